// The harmonic equaliser.
#include "helvane/core/processor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "common/dsp/numeric.h"
#include "helvane/core/harmonic_gain.h"
#include "maths/elementary.h"

namespace vorlix {
namespace {

// A smoothed band gain this close to its target lands on it, so a band fading
// to 0 dB reaches exactly 0 and stops costing anything.
inline constexpr float band_gain_snap_db = 1e-4f;
// The glide's time constant is a third of the smooth time.
inline constexpr float glide_time_divisor = 3.0f;
// Lower bound for f0 inside the log in snapshot, which keeps the computed note finite;
// max_view_note caps the reported note at 127.
inline constexpr float min_view_f0_hz = 0.001f;
inline constexpr float max_view_note = 127.0f;

// One step of a per-sample one-pole. A step that no longer changes the value
// lands on the target: in single precision a 10 ms fade toward 1 stalls at
// 1 - 1.4e-5, which would leave a switched-off processor leaking its wet signal.
inline float smooth_step(float value, float target, float coef) noexcept {
  // When coef × (target - value) is too small to change value in float, next equals value and the
  // step returns the target, ending the approach.
  const float next = value + (target - value) * coef;
  return next == value ? target : next;
}

}  // namespace

// Validates the format, builds both meters over the same window and derives the smoothing
// coefficients before the defaults are applied, because apply_settings reads sample_rate.
Result<HelvaneProcessor> HelvaneProcessor::create(float sample_rate, std::uint32_t channels) {
  if (Status s = check_audio_format(sample_rate, channels); !s) return Error{s.error()};

  HelvaneProcessor p;
  p.input_meter = dsp::HarmonicMeter::create(sample_rate, helvane_meter_window_ms);
  p.output_meter = dsp::HarmonicMeter::create(sample_rate, helvane_meter_window_ms);
  p.channels = channels;
  p.sample_rate = sample_rate;
  // Band gains advance only in update_bands, once per helvane_update_interval samples, so their
  // coefficient is computed at that reduced rate. Mix, output and off step every sample and use
  // the full rate.
  p.gain_coef = dsp::smoothing_coef(helvane_band_gain_ms, sample_rate / static_cast<float>(helvane_update_interval));
  p.mix_coef = dsp::smoothing_coef(helvane_mix_ms, sample_rate);
  // The defaults always validate; the owner's first record jumps again.
  (void)p.set_settings(HelvaneSettings::defaults());
  p.first_settings = true;
  return Result<HelvaneProcessor>(std::move(p));
}

// A settings record that fails validation leaves every field unchanged and returns the failing
// status.
Status HelvaneProcessor::set_settings(const HelvaneSettings& next) noexcept {
  if (Status s = next.validate(); !s) return s;
  apply_settings(next);
  return {};
}

// Smooth 30 gives a 10 ms glide constant. Smooth 0 sets glide_coef to 1, so f0 reaches its target
// in one step.
void HelvaneProcessor::apply_settings(const HelvaneSettings& next) noexcept {
  const float glide_ms = next.smooth / glide_time_divisor;
  glide_coef = glide_ms <= 0.0f ? 1.0f : dsp::smoothing_coef(glide_ms, sample_rate);
  settings = next;

  // Bands above settings.harmonics keep a 0 dB target, and update_bands stops running a band once
  // its gain reaches exactly 0.
  targets_.fill(0.0f);
  for (std::uint32_t n = 1; n <= settings.harmonics; ++n) {
    targets_[n - 1] = harmonic_gain(settings, n);
    // Each harmonic n has a between band at index helvane_first_between_band - 1 + n, and all of
    // them share the one between gain.
    targets_[helvane_first_between_band - 1 + n] = settings.between;
  }
  mix_target_ = settings.mix * 0.01f;
  // Output dB to linear amplitude: -6 dB gives about 0.501.
  output_target_ = maths::exp10(settings.output / 20.0f);
  off_target_ = settings.off ? 1.0f : 0.0f;

  // The first settings after create or reset jump the smoothed values straight to their targets.
  // Band gains start flat when unsure, otherwise at their targets; later records move them only
  // through update_bands.
  if (first_settings) {
    first_settings = false;
    mix_smoothed = mix_target_;
    output_smoothed = output_target_;
    off_smoothed = off_target_;
    if (unsure)
      band_gains.fill(0.0f);
    else
      band_gains = targets_;
  }
}

// Clears pitch, filter states, meters and the sure and unsure flags. Settings and targets stay,
// and first_settings makes the next apply_settings jump again.
void HelvaneProcessor::reset() noexcept {
  f0 = 0.0f;
  target_f0 = 0.0f;
  retrigger = false;
  for (auto& channel : band_states) channel.fill(dsp::SvfState{});
  update_countdown = 0;
  input_meter.reset();
  output_meter.reset();
  sure = false;
  unsure = false;
  first_settings = true;
}

HelvaneView HelvaneProcessor::snapshot() const noexcept {
  HelvaneView view;
  view.in_levels = input_meter.levels;
  view.out_levels = output_meter.levels;
  view.f0 = f0;
  view.latency = 0;
  view.sample_rate = sample_rate;
  view.note_valid = f0 > 0.0f && sure;
  if (view.note_valid) {
    // Nearest MIDI note of f0: 220 Hz gives 12 × log2(0.5) + 69 = 57. It is clamped to 0..127
    // before narrowing to a byte.
    const float note = dsp::nearest(12.0f * maths::log2(std::fmax(f0, min_view_f0_hz) / 440.0f) + 69.0f);
    view.note = dsp::saturate_cast<std::uint8_t>(std::clamp(note, 0.0f, max_view_note));
  }
  view.unsure = unsure;
  return view;
}

void HelvaneProcessor::on_event(const TrackerEvent& event) noexcept {
  // On a release the bands stay on the last note until the next one starts.
  if (const std::optional<float> note = tracked_note(event, settings.snap)) target_f0 = dsp::note_to_hz(*note);
  // A retrigger makes the next advance set f0 to its target at once and update the bands. A legato
  // start while smooth > 0 sets no retrigger and glides instead.
  if (event.kind == TrackerEventKind::NoteStart && !(event.legato && settings.smooth > 0.0f)) retrigger = true;
}

// Moves each band gain toward its target (to 0 while unsure, or straight there on a jump), decides
// whether the band runs, redesigns changed bells and rebuilds the active list. before_change runs
// at most once per call, before the first change to the running set or to any coefficient.
template <class BeforeChange>
void HelvaneProcessor::update_bands(bool jump, BeforeChange&& before_change) noexcept {
  const bool has_f0 = f0 > 0.0f;
  const float max_freq_hz = helvane_max_band_ratio * sample_rate;
  const float width_fraction = settings.width * 0.01f;
  bool changed = false;
  auto change = [&] {
    if (!changed) before_change();
    changed = true;
  };
  std::size_t count = 0;
  for (std::size_t j = 0; j < helvane_band_count; ++j) {
    const float t = unsure ? 0.0f : targets_[j];
    float g = jump ? t : band_gains[j] + (t - band_gains[j]) * gain_coef;
    if (std::fabs(g - t) < band_gain_snap_db) g = t;
    band_gains[j] = g;

    const float m = helvane_band_multiple(j);
    const float freq_hz = f0 * m;
    // A band runs only while there is a pitch and its frequency is below helvane_max_band_ratio ×
    // sample_rate. Otherwise it is marked inactive without its states being touched.
    if (has_f0 && max_freq_hz > freq_hz) {
      const bool runs = g != 0.0f;  // a NaN gain counts as not 0
      if (runs != active[j]) change();
      // A band that was not running starts from cleared states rather than whatever it last held.
      if (!active[j]) {
        band_states[0][j] = {};
        band_states[1][j] = {};
      }
      active[j] = runs;
      if (runs) {
        // Bandwidth freq/q equals f0 × width fraction for every band: f0 200 Hz at width 50 makes
        // each band 100 Hz wide.
        const float q = m / width_fraction;
        Design& d = designs_[j];
        // The shape depends only on q and gain, so a pure frequency move from a glide reuses it
        // and only re-places it.
        const bool new_shape = d.q != q || d.gain_db != g;
        if (new_shape || d.freq_hz != freq_hz) {
          change();
          if (new_shape) d.shape = dsp::svf_bell_shape(q, g);
          bands[j] = dsp::svf_bell_at(sample_rate, freq_hz, d.shape);
          d.freq_hz = freq_hz;
          d.q = q;
          d.gain_db = g;
        }
        active_list_[count++] = static_cast<std::uint8_t>(j);
      }
    } else {
      if (active[j]) change();
      active[j] = false;
    }
  }
  active_count_ = count;
  // The countdown is decremented once per advance, so the next regular update comes
  // helvane_update_interval samples later.
  update_countdown = helvane_update_interval - 1;
}

template <class BeforeChange>
void HelvaneProcessor::advance(bool has_note, bool is_sure, BeforeChange&& before_change) noexcept {
  sure = is_sure;
  // unsure changes only on samples with a note; without one it keeps its last value.
  if (has_note) unsure = !is_sure;

  const bool was_retriggered = std::exchange(retrigger, false);
  // A retrigger, or the first pitch after none, sets f0 straight to the target. Gains jump only in
  // the second case, since jump requires f0 == 0.
  if (was_retriggered || (f0 == 0.0f && target_f0 > 0.0f)) {
    const bool jump = f0 == 0.0f;
    f0 = target_f0;
    update_bands(jump, before_change);
  } else {
    // The bands follow this glide only at the regular updates, not every sample.
    f0 = f0 + (target_f0 - f0) * glide_coef;
    if (update_countdown > 0)
      --update_countdown;
    else
      update_bands(false, before_change);
  }

  mix_smoothed = smooth_step(mix_smoothed, mix_target_, mix_coef);
  output_smoothed = smooth_step(output_smoothed, output_target_, mix_coef);
  off_smoothed = smooth_step(off_smoothed, off_target_, mix_coef);
}

template <bool Stereo>
Frame HelvaneProcessor::run(Frame frame) noexcept {
  const float x_l = frame.left;
  const float x_r = Stereo ? frame.right : 0.0f;
  float y_l = x_l;
  float y_r = x_r;
  const std::size_t count = active_count_;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t j = active_list_[k];
    const dsp::SvfCoefs& c = bands[j];
    y_l = dsp::svf_tick(c, band_states[0][j], y_l);
    if constexpr (Stereo) y_r = dsp::svf_tick(c, band_states[1][j], y_r);
  }

  const float off = off_smoothed;
  // off = 1 passes the input through unchanged. off = 0 gives output gain times the dry/wet blend:
  // with output 1 and mix 0.5, out = 0.5 x + 0.5 y.
  const float wet = (1.0f - off) * output_smoothed;
  const float mix = mix_smoothed;
  Frame out;
  out.left = off * x_l + wet * ((1.0f - mix) * x_l + mix * y_l);
  if constexpr (Stereo) out.right = off * x_r + wet * ((1.0f - mix) * x_r + mix * y_r);

  // Both meters get the pitch only while the tracker is sure, and 0 otherwise.
  const float meter_f0 = sure ? f0 : 0.0f;
  const float mono_in = Stereo ? (x_l + x_r) * 0.5f : x_l;
  const float mono_out = Stereo ? (out.left + out.right) * 0.5f : out.left;
  input_meter.update(mono_in, meter_f0);
  output_meter.update(mono_out, meter_f0);
  return out;
}

// Per-sample path: control first, so the filters already use this sample's band update.
Frame HelvaneProcessor::process(Frame frame, bool has_note, bool is_sure) noexcept {
  advance(has_note, is_sure, [] {});
  return channels == 2 ? run<true>(frame) : run<false>(frame);
}

// Freezes the running section list so that every segment of this stretch designs coefficients for
// the same sections.
void HelvaneProcessor::begin_stretch() noexcept {
  stretch_list_ = active_list_;
  stretch_count_ = active_count_;
  segment_count_ = 0;
  begin_segment(0);
}

void HelvaneProcessor::begin_segment(std::size_t at) noexcept {
  // A segment that would start where the last one does replaces it.
  if (segment_count_ == 0 || segment_starts_[segment_count_ - 1] != at) ++segment_count_;
  segment_starts_[segment_count_ - 1] = at;
  // The segment's coefficients are taken from the current bands, after the update that opened it.
  dsp::svf_cascade_coefs(bands.data(), stretch_list_.data(), stretch_count_, segment_coefs_[segment_count_ - 1]);
}

// Copies input samples [first, last) into the cascade buffers at the same offsets and filters them
// in place in one pass. Segment starts are offsets from first.
template <bool Stereo>
void HelvaneProcessor::run_stretch(std::span<const Frame> frames, std::size_t first, std::size_t last) noexcept {
  float* y_l = cascade_[0].data() + first;
  float* y_r = cascade_[1].data() + first;
  const std::size_t n = last - first;
  for (std::size_t t = 0; t < n; ++t) {
    y_l[t] = frames[first + t].left;
    if constexpr (Stereo) y_r[t] = frames[first + t].right;
  }
  if constexpr (Stereo) {
    dsp::svf_cascade_segments_pair(segment_coefs_.data(), segment_starts_.data(), segment_count_,
                                   band_states[0].data(), band_states[1].data(), stretch_list_.data(),
                                   stretch_count_, y_l, y_r, n);
  } else {
    dsp::svf_cascade_segments(segment_coefs_.data(), segment_starts_.data(), segment_count_, band_states[0].data(),
                              stretch_list_.data(), stretch_count_, y_l, n);
  }
}

template <bool Stereo>
void HelvaneProcessor::run_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept {
  // The control runs sample by sample. A band update that changes only the
  // coefficients of the running sections starts a segment of the stretch; one
  // that changes which sections run ends the stretch, which the cascade then
  // runs in one pass, as it does the last one at the end. An update leaves the
  // states of the sections that ran untouched, so the stretch may run later.
  const std::size_t n = frames.size();
  std::size_t pending = 0;  // first sample the cascade has not run
  begin_stretch();
  for (std::size_t i = 0; i < n; ++i) {
    const TrackRecord& record = records[i];
    feed_record(*this, record);
    bool changed = false;
    advance(record.has_note, record.sure, [&] { changed = true; });
    if (changed) {
      // The sections match only if both the count and the band indices, in order, are the same.
      const bool same_sections =
          active_count_ == stretch_count_ &&
          std::equal(active_list_.begin(), active_list_.begin() + static_cast<std::ptrdiff_t>(active_count_),
                     stretch_list_.begin());
      if (same_sections) {
        // Segment starts are relative to pending: with pending 40 and a change at sample 100 the
        // segment starts at 60.
        begin_segment(i - pending);
      } else {
        // Samples before i run with the old sections. Sample i begins the new stretch because its
        // band update has already happened.
        run_stretch<Stereo>(frames, pending, i);
        pending = i;
        begin_stretch();
      }
    }
    // The smoothed mix values keep moving during this loop, so each sample's values are stored for
    // the second pass.
    block_mix_[i] = {mix_smoothed, output_smoothed, off_smoothed, sure ? f0 : 0.0f};
  }
  // Filters the remaining stretch, from the last section change to the end of the chunk.
  run_stretch<Stereo>(frames, pending, n);

  // Mix and meters as run does them, sample by sample.
  for (std::size_t i = 0; i < n; ++i) {
    const SampleMix& g = block_mix_[i];
    const float x_l = frames[i].left;
    const float x_r = Stereo ? frames[i].right : 0.0f;
    const float wet = (1.0f - g.off) * g.output;
    Frame out;
    out.left = g.off * x_l + wet * ((1.0f - g.mix) * x_l + g.mix * cascade_[0][i]);
    if constexpr (Stereo) out.right = g.off * x_r + wet * ((1.0f - g.mix) * x_r + g.mix * cascade_[1][i]);
    const float mono_in = Stereo ? (x_l + x_r) * 0.5f : x_l;
    const float mono_out = Stereo ? (out.left + out.right) * 0.5f : out.left;
    input_meter.update(mono_in, g.meter_f0);
    output_meter.update(mono_out, g.meter_f0);
    frames[i] = out;
  }
}

// Splits the buffer into chunks of at most helvane_block_frames, the range that the per-sample
// indices of run_block cover. records must be at least as long as frames, since it is split by the
// same offsets.
void HelvaneProcessor::process_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept {
  for (std::size_t first = 0; first < frames.size(); first += helvane_block_frames) {
    const std::size_t n = std::min(helvane_block_frames, frames.size() - first);
    if (channels == 2)
      run_block<true>(frames.subspan(first, n), records.subspan(first, n));
    else
      run_block<false>(frames.subspan(first, n), records.subspan(first, n));
  }
}

}  // namespace vorlix
