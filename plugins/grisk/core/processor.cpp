// Grisk processor: creation, settings, reset, snapshot and the per-sample path.
#include "grisk/core/processor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/dsp/numeric.h"
#include "grisk/core/curves.h"
#include "maths/elementary.h"

namespace vorlix {
namespace {

inline constexpr float meter_window_ms = 85.0f;
// Time constants in ms; the constructor turns each into a per-sample coefficient at the
// processor's rate with dsp::smoothing_coef.
inline constexpr float normalize_ms = 5.0f;
inline constexpr float user_smoothing_ms = 10.0f;  // drive, bias, mix, output, off
inline constexpr float auto_gain_ms = 50.0f;
inline constexpr float glide_ms = 5.0f;
inline constexpr float detector_mean_square_time_constant_ms = 10.0f;
// Sets hold_decay = exp(-1 / (1500 ms × rate / 1000)). At 48 kHz that is exp(-1/72000), so the
// held mean square falls by a factor e every 1.5 s.
inline constexpr float hold_ms = 1500.0f;
inline constexpr float level_ms = 300.0f;
// The drive the smoother starts at, before any settings are accepted.
inline constexpr float default_drive_db = 12.0f;
// 1 - 2 pi 10 Hz / sample_rate: the DC blocker's pole for a 10 Hz corner.
inline constexpr float dc_corner_rad = 62.831856f;

// A section at or above this fraction of the sample rate is switched off.
inline constexpr float section_limit = 0.45f;
// The push bell is 0.6 x f0 wide at any harmonic: q = harmonic / 0.6.
inline constexpr float bell_width_in_f0 = 0.6f;
// update_filters sets the countdown to 15, and drive_sample counts it down once per sample. The
// coefficients are therefore recomputed on every 16th sample while f0 glides.
inline constexpr std::uint64_t update_interval_samples = 16;

// Per-note level evening toward a mean square of -12 dB; below -60 dB the gain
// holds, and it is limited to -24..+36 dB so quiet notes do not blow up.
inline constexpr float normalize_target_db = -12.0f;
// Below -60 dB the detector is taken as silence and the evening gain is held rather than chased.
inline constexpr float normalize_floor_db = -60.0f;
inline constexpr float normalize_min_db = -24.0f;
inline constexpr float normalize_max_db = 36.0f;
// Keeps log10 finite on silence. A zero mean square reads as -120 dB, which is under the -60 dB
// floor, so the gain holds.
inline constexpr float detector_mean_square_floor = 1e-12f;

// The auto gain holds while either level is below its floor.
inline constexpr float level_in_mean_square_floor = 1e-7f;
inline constexpr float level_out_mean_square_floor = 1e-9f;
// The auto gain target is clamped to -36..+24 dB.
inline constexpr float auto_gain_min_db = -36.0f;
inline constexpr float auto_gain_max_db = 24.0f;

inline constexpr float bias_per_percent = 0.008f;  // 100 % bias = 0.8 before the curve
// Turns percentages into fractions, so mix 50 becomes 0.5 and normalize 100 becomes 1.
inline constexpr float percent = 0.01f;
inline constexpr float shaper_floor = 1e-9f;       // -180 dB in the view

}  // namespace

GriskProcessor::GriskProcessor(float rate, std::uint64_t channel_count)
    : input_meter(dsp::HarmonicMeter::create(rate, meter_window_ms)),
      output_meter(dsp::HarmonicMeter::create(rate, meter_window_ms)),
      channels(channel_count),
      sample_rate(rate) {
  // Both channels get an oversampler, even with one channel, so switching the channel loops
  // between 1 and 2 needs no allocation.
  for (GriskChannel& channel : channel_state) channel.oversampler = dsp::Oversampler::create();
  // The evening gain starts at 0 dB.
  normalize_db = {0.0f, dsp::smoothing_coef(normalize_ms, rate)};
  const float user_coef = dsp::smoothing_coef(user_smoothing_ms, rate);
  drive_gain = {dsp::db_to_gain(default_drive_db), user_coef};
  bias_amount = {0.0f, user_coef};
  mix_amount = {1.0f, user_coef};
  output_gain = {1.0f, user_coef};
  off_amount = {0.0f, user_coef};
  auto_gain_db = {0.0f, dsp::smoothing_coef(auto_gain_ms, rate)};
  glide_coef = dsp::smoothing_coef(glide_ms, rate);
  detector_coef = dsp::smoothing_coef(detector_mean_square_time_constant_ms, rate);
  hold_decay = maths::exp(-1.0f / (hold_ms * rate * 0.001f));
  level_coef = dsp::smoothing_coef(level_ms, rate);
  // At 48 kHz the pole is 1 - 62.83/48000 ≈ 0.99869.
  dc_coef = 1.0f - dc_corner_rad / rate;
  // Without this, targets_ would hold its default gain of 1 and the drive would slide from +12 dB
  // to 0 dB before the first settings arrive.
  targets_.drive_gain = drive_gain.value;
}

Result<GriskProcessor> GriskProcessor::create(float sample_rate, std::uint32_t channels) {
  // The format is checked before anything is built, so a refused rate or channel count constructs
  // nothing.
  if (Status s = check_audio_format(sample_rate, channels); !s) return Error{s.error()};
  GriskProcessor processor{sample_rate, channels};
  // The defaults always pass; validating them keeps the processor's record a
  // checked one from the start.
  if (Status s = processor.settings.validate(); !s) return Error{s.error()};
  return processor;
}

Status GriskProcessor::set_settings(const GriskSettings& next) noexcept {
  // Validation comes first, so a refused record leaves settings, targets and smoothers untouched.
  if (Status s = next.validate(); !s) return s;
  apply_settings(next);
  return Status::success();
}

void GriskProcessor::apply_settings(const GriskSettings& next) noexcept {
  Targets t;
  // For example, drive 6 dB gives a gain of about 1.995, bias 50 % gives 0.4, and mix 75 % gives
  // 0.75.
  t.drive_gain = dsp::db_to_gain(next.drive);
  t.bias_amount = next.bias * bias_per_percent;
  t.mix_amount = next.mix * percent;
  t.output_gain = dsp::db_to_gain(next.output);
  t.off_amount = next.off ? 1.0f : 0.0f;
  // The first record after creation or reset jumps the five user smoothers to their targets, so
  // playback does not open with a 10 ms ramp from the defaults. Later records glide. The normalize
  // and auto gain smoothers are never jumped.
  if (first_settings) {
    first_settings = false;
    bias_amount.jump(t.bias_amount);
    mix_amount.jump(t.mix_amount);
    drive_gain.jump(t.drive_gain);
    output_gain.jump(t.output_gain);
    off_amount.jump(t.off_amount);
  }
  // Curve, floor, push and bright are read straight from settings. Filter changes therefore land
  // at the next update, within 16 samples.
  settings = next;
  targets_ = t;
}

void GriskProcessor::reset() noexcept {
  sure = false;
  for (GriskChannel& channel : channel_state) {
    channel.high_pass_state = {};
    channel.bell_state = {};
    channel.low_pass_state = {};
    channel.oversampler.reset();
    channel.dry_ring.fill(0.0f);
    channel.dc_in = 0.0f;
    channel.dc_out = 0.0f;
  }
  detector_ms = 0.0f;
  detector_hold = 0.0f;
  level_in_ms = 0.0f;
  level_out_ms = 0.0f;
  shaper_peak = 0.0f;
  input_meter.reset();
  output_meter.reset();
  // A zero countdown makes the next non-jumping sample recompute the filters.
  update_countdown = 0;
  // The settings applied after a reset jump the smoothers again.
  first_settings = true;
}

GriskView GriskProcessor::snapshot() noexcept {
  GriskView view;
  view.f0 = f0;
  std::copy_n(input_meter.levels.begin(), grisk_view_harmonics, view.in_levels.begin());
  std::copy_n(output_meter.levels.begin(), grisk_view_harmonics, view.out_levels.begin());
  // shaper_floor keeps log10 finite, so an idle shaper reads -180 dB.
  view.shaper_peak_db = 20.0f * maths::log10(std::fmax(shaper_peak, shaper_floor));
  view.normalize_db = normalize_db.value;
  view.auto_gain_db = auto_gain_db.value;
  view.latency = 0;
  view.sample_rate = sample_rate;
  // A note is reported only when the tracker is sure and there is a fundamental.
  view.note_valid = f0 > 0.0f && sure;
  if (view.note_valid) {
    // MIDI note = 12 log2(f0 / 440) + 69. For example, 220 Hz gives 57.
    const float note = dsp::nearest(12.0f * maths::log2(std::fmax(f0, 0.001f) / 440.0f) + 69.0f);
    view.note = dsp::saturate_cast<std::uint8_t>(std::clamp(note, 0.0f, 127.0f));
  }
  // Each snapshot restarts the peak, so shaper_peak_db covers only the time since the previous
  // call.
  shaper_peak = 0.0f;
  return view;
}

void GriskProcessor::observe_input(float x) noexcept {
  // One-pole mean square of the detector signal.
  detector_ms += (x * x - detector_ms) * detector_coef;
  // fmax ignores a NaN mean square: the hold then only decays.
  detector_hold = std::fmax(detector_hold * hold_decay, detector_ms);
}

void GriskProcessor::on_event(const TrackerEvent& event) noexcept {
  switch (event.kind) {
    case TrackerEventKind::NoteStart:
      target_f0 = dsp::note_to_hz(event.note);
      if (!event.legato) {
        // Measure the level afresh for the new note.
        retrigger = true;
        // Drops the held peak to the current mean square, so the previous note's level no longer
        // holds the evening gain down.
        detector_hold = detector_ms;
      }
      break;
    case TrackerEventKind::PitchMove:
      // Only the target moves, so f0 glides toward it rather than jumping.
      target_f0 = dsp::note_to_hz(event.note);
      break;
    case TrackerEventKind::Release:
      break;
  }
}

void GriskProcessor::update_filters() noexcept {
  const float f = f0;
  const float limit = section_limit * sample_rate;
  const GriskSettings& s = settings;

  // Floor is a multiple of f0. For example, floor 2 at 110 Hz puts the high-pass at 220 Hz.
  const float floor_hz = s.floor * f;
  // Each section becomes identity without a fundamental, when its setting is zero, or at or above
  // 0.45 × rate (21600 Hz at 48 kHz).
  high_pass = f > 0.0f && s.floor > 0.0f && floor_hz < limit
                  ? dsp::svf_high_pass(sample_rate, floor_hz, dsp::butterworth_q)
                  : dsp::svf_identity;

  const float harmonic = static_cast<float>(s.push_at);
  const float push_hz = harmonic * f;
  // For harmonic 3, q = 3 / 0.6 = 5. The bell is then 0.6 × f0 wide at 3 × f0.
  bell = f > 0.0f && s.push_at != 0 && push_hz < limit && s.push != 0.0f
             ? dsp::svf_bell(sample_rate, push_hz, harmonic / bell_width_in_f0, s.push)
             : dsp::svf_identity;

  const float bright_hz = s.bright * f;
  low_pass = f > 0.0f && s.bright > 0.0f && bright_hz < limit
                 ? dsp::svf_low_pass(sample_rate, bright_hz, dsp::butterworth_q)
                 : dsp::svf_identity;

  update_countdown = update_interval_samples - 1;
}

// Dispatches once per sample to a body compiled for the current curve.
Frame GriskProcessor::process(Frame in, bool /*has_note*/, bool sure_flag) noexcept {
  sure = sure_flag;
  switch (settings.curve) {
    case Curve::Soft: return process_with<Curve::Soft>(in);
    case Curve::Hard: return process_with<Curve::Hard>(in);
    case Curve::Fold: return process_with<Curve::Fold>(in);
    case Curve::Tube: break;
  }
  return process_with<Curve::Tube>(in);
}

template <Curve C>
float GriskProcessor::drive_sample(const std::array<float, 2>& input, std::array<float, 2>& dry,
                                   std::array<float, 2>& driven, float& offset) noexcept {
  // Fundamental and tracked filters.
  const bool jump = retrigger || (f0 == 0.0f && target_f0 > 0.0f);
  // A retrigger is consumed by exactly one sample.
  retrigger = false;
  // On a non-legato note, or on the first note after f0 was 0, f0 jumps and the filters update at
  // once instead of gliding.
  if (jump) {
    f0 = target_f0;
    update_filters();
  } else {
    f0 += (target_f0 - f0) * glide_coef;
    if (update_countdown > 0) {
      --update_countdown;
    } else {
      update_filters();
    }
  }

  // Normalise toward the target level; below the floor the gain holds.
  const float level_db = 10.0f * maths::log10(dsp::at_least(detector_hold, detector_mean_square_floor));
  // Target = (-12 - level) × normalize %. For example, a -30 dB note with normalize 100 gives +18
  // dB, and with normalize 50 gives +9 dB. The result is clamped to -24..+36 dB.
  const float normalize_target =
      level_db > normalize_floor_db
          ? std::clamp((normalize_target_db - level_db) * settings.normalize * percent, normalize_min_db,
                       normalize_max_db)
          : normalize_db.value;
  normalize_db.step(normalize_target);
  const float n = dsp::db_to_gain(normalize_db.value);

  drive_gain.step(targets_.drive_gain);
  bias_amount.step(targets_.bias_amount);
  mix_amount.step(targets_.mix_amount);
  output_gain.step(targets_.output_gain);
  off_amount.step(targets_.off_amount);

  const float bias = bias_amount.value;
  // The bias rests at its target most of the time; the curve's value at it is
  // worked out again only when it moves.
  const auto bias_bits = std::bit_cast<std::uint32_t>(bias);
  // The cache is keyed on the bit pattern, so only an exact change of bias or curve recomputes the
  // curve value.
  if (offset_cache_.curve != C || offset_cache_.bias_bits != bias_bits) {
    offset_cache_ = {C, bias_bits, apply_curve<C>(bias)};
  }
  // The offset is subtracted after the curve, so a zero input still gives zero output whatever the
  // bias.
  offset = offset_cache_.offset;
  const float gain = n * drive_gain.value;

  // Reads grisk_latency samples behind the write position, modulo 64. The dry path is thus delayed
  // by the oversampler latency and lines up with the wet path.
  const std::uint64_t dry_read = (dry_write + grisk_dry_ring_length - grisk_latency) % grisk_dry_ring_length;
  for (std::uint64_t c = 0; c < channels; ++c) {
    GriskChannel& ch = channel_state[c];
    const float x = input[c];
    // The write comes before the read, so a latency of 0 would read the current sample.
    ch.dry_ring[dry_write] = x;
    dry[c] = ch.dry_ring[dry_read];
    const float y = dsp::svf_tick(high_pass, ch.high_pass_state, x);
    driven[c] = dsp::svf_tick(bell, ch.bell_state, y) * gain;
  }
  dry_write = (dry_write + 1) % grisk_dry_ring_length;
  return bias;
}

Frame GriskProcessor::finish_sample(const std::array<float, 2>& dry, const std::array<float, 2>& shaped,
                                    const SampleControl& control) noexcept {
  std::array<float, 2> wet{0.0f, 0.0f};
  for (std::uint64_t c = 0; c < channels; ++c) {
    GriskChannel& ch = channel_state[c];
    const float v = dsp::svf_tick(control.low_pass, ch.low_pass_state, shaped[c]);
    // DC blocker: y = x - x[n-1] + dc_coef × y[n-1].
    const float blocked = v - ch.dc_in + dc_coef * ch.dc_out;
    ch.dc_in = v;
    ch.dc_out = blocked;
    wet[c] = blocked;
  }

  const bool stereo = channels == 2;
  // The mono sums feed only the level trackers and the input meter.
  const float dry_m = stereo ? (dry[0] + dry[1]) * 0.5f : dry[0];
  const float wet_m = stereo ? (wet[0] + wet[1]) * 0.5f : wet[0];

  // Auto gain: match the wet level to the dry level.
  level_in_ms += (dry_m * dry_m - level_in_ms) * level_coef;
  level_out_ms += (wet_m * wet_m - level_out_ms) * level_coef;
  float auto_target = 0.0f;
  if (settings.auto_gain) {
    // Target = 10 log10(in / out). For example, in 0.01 and out 0.04 give -6 dB. With auto gain
    // off the target is 0, so the gain glides back to unity.
    auto_target = level_in_ms > level_in_mean_square_floor && level_out_ms > level_out_mean_square_floor
                      ? std::clamp(10.0f * maths::log10(level_in_ms / level_out_ms), auto_gain_min_db,
                                   auto_gain_max_db)
                      : auto_gain_db.value;
  }
  auto_gain_db.step(auto_target);
  const float a = dsp::db_to_gain(auto_gain_db.value);

  const float m = control.mix;
  const float g = control.output;
  const float k = control.off;
  Frame out;
  // At off = 1 the output is the delayed dry alone and bypasses the output gain. At m = 1 it is
  // the wet signal scaled by the auto gain and the output gain.
  out.left = k * dry[0] + (1.0f - k) * g * ((1.0f - m) * dry[0] + m * wet[0] * a);
  if (stereo) out.right = k * dry[1] + (1.0f - k) * g * ((1.0f - m) * dry[1] + m * wet[1] * a);

  // The meter fundamental is 0 when the tracker is not sure.
  input_meter.update(dry_m, control.meter_f0);
  output_meter.update(stereo ? (out.left + out.right) * 0.5f : out.left, control.meter_f0);
  return out;
}

template <Curve C>
Frame GriskProcessor::process_with(Frame in) noexcept {
  std::array<float, 2> dry{0.0f, 0.0f};
  std::array<float, 2> driven{0.0f, 0.0f};
  float offset = 0.0f;
  const float bias = drive_sample<C>({in.left, in.right}, dry, driven, offset);

  // The peak is kept in a local for the shaping loop and stored back once.
  float peak = shaper_peak;
  auto shape = [&](std::array<float, 4>& w) {
    for (float& wi : w) {
      peak = std::fmax(peak, std::fabs(wi));  // a NaN leaves the peak as it is
      // Each of the four high-rate samples is shaped with this sample's bias and offset.
      wi = apply_curve<C>(wi + bias) - offset;
    }
  };
  std::array<float, 2> shaped{0.0f, 0.0f};
  if (channels == 2) {
    // Both channels through their oversamplers side by side: the same samples
    // as one after the other, in about half the time.
    auto [wl, wr] = dsp::upsample_pair(channel_state[0].oversampler, channel_state[1].oversampler, driven[0],
                                       driven[1]);
    shape(wl);
    shape(wr);
    shaped = dsp::downsample_pair(channel_state[0].oversampler, channel_state[1].oversampler, wl, wr);
  } else {
    std::array<float, 4> w = channel_state[0].oversampler.upsample(driven[0]);
    shape(w);
    shaped[0] = channel_state[0].oversampler.downsample(w);
  }
  shaper_peak = peak;

  // This sample's low-pass coefficients are captured, so finish_sample filters with the same
  // section the drive step left.
  const SampleControl control{bias, offset, mix_amount.value, output_gain.value, off_amount.value,
                              sure ? f0 : 0.0f, low_pass};
  return finish_sample(dry, shaped, control);
}

template <Curve C>
void GriskProcessor::run_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept {
  const std::size_t n = frames.size();
  // Up to the curve, sample by sample.
  for (std::size_t i = 0; i < n; ++i) {
    const TrackRecord& record = records[i];
    // The record is fed and its sure flag stored before the drive step, in the same order process
    // follows per sample.
    feed_record(*this, record);
    sure = record.sure;
    std::array<float, 2> dry{0.0f, 0.0f};
    std::array<float, 2> driven{0.0f, 0.0f};
    // Everything the second and third passes need is saved per sample, because the smoothers and
    // filters keep moving through the first pass.
    SampleControl& control = block_control_[i];
    control.bias = drive_sample<C>({frames[i].left, frames[i].right}, dry, driven, control.offset);
    control.mix = mix_amount.value;
    control.output = output_gain.value;
    control.off = off_amount.value;
    control.meter_f0 = sure ? f0 : 0.0f;
    control.low_pass = low_pass;
    // Both channels are stored even with one channel, so finish_sample reads written values for
    // index 1.
    for (std::size_t c = 0; c < 2; ++c) {
      block_dry_[c][i] = dry[c];
      block_driven_[c][i] = driven[c];
    }
  }

  // Up, through the curve and down, over the whole stretch.
  for (std::uint64_t c = 0; c < channels; ++c)
    channel_state[c].oversampler.upsample_span(block_driven_[c].data(), n, block_high_[c].data());
  float peak = shaper_peak;
  for (std::size_t i = 0; i < n; ++i) {
    const SampleControl& control = block_control_[i];
    for (std::uint64_t c = 0; c < channels; ++c) {
      // Input sample i owns high-rate samples 4i..4i+3, and its own bias and offset are applied to
      // them.
      for (std::size_t q = 4 * i; q < 4 * i + 4; ++q) {
        float& wi = block_high_[c][q];
        // std::fmax(peak, |w|) without its library call: the peak is never
        // NaN and a NaN |w| compares false, so it leaves the peak as it is.
        const float magnitude = std::fabs(wi);
        peak = magnitude > peak ? magnitude : peak;
        wi = apply_curve<C>(wi + control.bias) - control.offset;
      }
    }
  }
  shaper_peak = peak;
  for (std::uint64_t c = 0; c < channels; ++c)
    channel_state[c].oversampler.downsample_span(block_high_[c].data(), n, block_driven_[c].data());

  // After the curve, sample by sample.
  for (std::size_t i = 0; i < n; ++i) {
    frames[i] = finish_sample({block_dry_[0][i], block_dry_[1][i]}, {block_driven_[0][i], block_driven_[1][i]},
                              block_control_[i]);
  }
}

void GriskProcessor::process_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept {
  // Works in chunks of at most block_frames, the size of the block arrays and the oversampler's
  // largest span. The last chunk holds the remainder.
  for (std::size_t first = 0; first < frames.size(); first += block_frames) {
    const std::size_t n = std::min(block_frames, frames.size() - first);
    const std::span<Frame> f = frames.subspan(first, n);
    const std::span<const TrackRecord> r = records.subspan(first, n);
    // The curve is read per chunk. Any value other than the first three runs Tube, as in process.
    switch (settings.curve) {
      case Curve::Soft: run_block<Curve::Soft>(f, r); break;
      case Curve::Hard: run_block<Curve::Hard>(f, r); break;
      case Curve::Fold: run_block<Curve::Fold>(f, r); break;
      default: run_block<Curve::Tube>(f, r); break;
    }
  }
}

}  // namespace vorlix
