// Tessik processor: step pattern, jitter and grit burst per cycle of the tracked note.
#include "tessik/core/processor.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "common/dsp/numeric.h"
#include "maths/elementary.h"

namespace vorlix {
namespace {

// The delay is sample rate x 0.125 / 30 frames (1/240 s, rounded up): a unit
// timing draw at 10 % of a 30 Hz cycle (3.3 ms) fits; larger offsets are held
// at the delay length. Worked in this order, in single precision.
inline constexpr float delay_scale = 0.125f;
inline constexpr float delay_divisor = 30.0f;
inline constexpr float sure_ms = 20.0f;
inline constexpr float in_mean_square_time_constant_ms = 30.0f;
inline constexpr float smooth_ms = 10.0f;
inline constexpr float max_grit_cutoff_ratio = 0.45f;  // of the sample rate
inline constexpr std::uint64_t grit_design_interval = 16;
// Each uniform has variance 1/12, so four sum to variance 1/3, and scaling by sqrt 3 brings that
// to 1.
inline constexpr float sqrt3 = 1.7320508f;  // sum of four uniforms - 2, times this: unit spread
inline constexpr float max_draw = 3.0f;
inline constexpr double level_floor_db = -120.0;
// 1e-12 in power is -120 dB, so the power floor and the dB floor agree.
inline constexpr double level_floor_power = 1e-12;

// Distinct stream numbers enter the hash, so level, timing and noise draws from one seed form
// separate sequences.
inline constexpr std::uint64_t stream_level = 1;
inline constexpr std::uint64_t stream_timing = 2;
inline constexpr std::uint64_t stream_noise = 3;

inline float gain_of_db(float db) noexcept { return maths::exp10(db / 20.0f); }

// Raised cosine over [0, 1]: 0 at 0, 1 at 1.
inline float raised_cosine(float x) noexcept {
  // The clamp holds inputs outside [0, 1] at the ends, which the edge fade relies on: its argument
  // is negative for most of the cycle.
  return 0.5f - 0.5f * maths::cos(std::numbers::pi_v<float> * std::clamp(x, 0.0f, 1.0f));
}

inline float mono_of(const Frame& f, std::uint64_t channels) noexcept {
  return channels == 2 ? (f.left + f.right) / 2.0f : f.left;
}

// One smoothing step that lands on the goal once a step no longer changes the
// value: in single precision a 10 ms glide toward 1 stalls at 1 - 1.4e-5, which
// would leave an off module leaking its texture at about -97 dB.
inline float glide(float value, float goal, float coef) noexcept {
  const float next = value + (goal - value) * coef;
  return next == value ? goal : next;
}

inline double level_db(double sum, double n) noexcept {
  // Mean power over n frames in dB; a sum of 0 gives the -120 dB floor.
  return std::max(10.0 * maths::log10(std::max(sum / n, level_floor_power)), level_floor_db);
}

}  // namespace

Result<TessikProcessor> TessikProcessor::create(float sample_rate, std::uint32_t channels) {
  if (Status s = check_audio_format(sample_rate, channels); !s) return Error{s.error()};

  TessikProcessor p;
  // At 48 kHz, 48000 x 0.125 / 30 = 200, so delay_len is 200, the latency 201 frames, the control
  // ring 202 entries and the audio ring 404 frames.
  p.delay_len = dsp::saturate_cast<std::uint64_t>(std::ceil(sample_rate * delay_scale / delay_divisor));
  // With delay_len + 2 entries, process writes at control_pos, advances, then reads the entry
  // there, which was written delay_len + 1 frames earlier, the same delay the dry audio gets.
  p.control_ring.assign(p.delay_len + 2, TessikControl{});
  // The deepest cubic read is delay_len + 1 + delay_len plus two neighbours, 2 * delay_len + 3
  // frames back, which still fits in 2 * delay_len + 4.
  p.audio_ring.assign(2 * p.delay_len + 4, Frame{});
  p.settings = TessikSettings::defaults();
  p.output_gain_ = gain_of_db(p.settings.output);
  p.grit_gain_ = gain_of_db(p.settings.grit);
  // The default record goes through the same validation as any other, and a failure is returned as
  // an error.
  if (Status s = p.settings.validate(); !s) return Error{s.error()};
  p.channels = channels;
  p.sample_rate = sample_rate;
  p.sure_coef = dsp::smoothing_coef(sure_ms, sample_rate);
  p.in_ms_coef = dsp::smoothing_coef(in_mean_square_time_constant_ms, sample_rate);
  p.smooth_coef = dsp::smoothing_coef(smooth_ms, sample_rate);
  return p;
}

Status TessikProcessor::set_settings(const TessikSettings& s) noexcept {
  if (Status status = s.validate(); !status) return status;
  apply_settings(s);
  return Status::success();
}

void TessikProcessor::apply_settings(const TessikSettings& s) noexcept {
  // The per-cycle values follow the steps, their levels and the level jitter
  // alone (a zero of either sign gives the same gain).
  if (s.steps != settings.steps || s.levels != settings.levels || s.level_jitter != settings.level_jitter)
    cycle_values_.valid = false;
  settings = s;
  output_gain_ = gain_of_db(settings.output);
  grit_gain_ = gain_of_db(settings.grit);
  // The first record after creation or reset sets the smoothed mix, gain and off values directly
  // instead of gliding toward them from their starting values.
  if (first_settings) {
    mix_now = settings.mix / 100.0f;
    gain_now = gain_of_db(settings.output);
    off_now = settings.off ? 1.0f : 0.0f;
  }
  first_settings = false;
}

// Positions, scope rows, level sums and the smoothed mix, gain and off values are left untouched;
// first_settings makes the next record snap the latter.
void TessikProcessor::reset() noexcept {
  std::fill(control_ring.begin(), control_ring.end(), TessikControl{});
  std::fill(audio_ring.begin(), audio_ring.end(), Frame{});
  sure = false;
  first_settings = true;
  sure_env = 0.0f;
  in_ms = 0.0f;
  has_scope = false;
  phase = 0.0;
  cycle = 0;
  note_seed = 0;
  note_count = 0;
  noise_pos = 0;
  grit_state = {};
  coef_countdown = 0;
  target_f0 = 0.0f;
  f0 = 0.0f;
  restart = false;
}

TessikView TessikProcessor::snapshot() noexcept {
  // With no frames since the last snapshot, n is 1 and both sums are 0, so the levels read -120
  // dB.
  const double n = static_cast<double>(level_count == 0 ? 1 : level_count);
  TessikView view;
  view.scope = scope;
  view.step = cycle % settings.steps;
  view.f0 = f0;
  view.in_db = static_cast<float>(level_db(in_sum, n));
  view.out_db = static_cast<float>(level_db(out_sum, n));
  view.latency = 0;
  view.sample_rate = sample_rate;
  view.has_scope = has_scope;
  if (f0 > 0.0f && sure) {
    // MIDI number from f0: 110 Hz gives 12 x log2(0.25) + 69 = 45; the max keeps log2 away from
    // zero.
    const float note = dsp::nearest(12.0f * maths::log2(std::max(f0, 0.001f) / 440.0f) + 69.0f);
    view.note_valid = true;
    view.note = static_cast<std::uint8_t>(std::clamp(dsp::saturate_cast<int>(note), 0, 127));
  }
  // Each snapshot starts a new measurement window.
  in_sum = 0.0;
  out_sum = 0.0;
  level_count = 0;
  return view;
}

std::uint32_t TessikProcessor::latency() const noexcept {
  return static_cast<std::uint32_t>(delay_len + 1);
}

void TessikProcessor::on_event(const TrackerEvent& event) noexcept {
  // target_f0 changes only when the event yields a note; process copies it into f0 on the next
  // frame.
  if (const std::optional<float> note = tracked_note(event, settings.snap)) target_f0 = dsp::note_to_hz(*note);
  if (event.kind == TrackerEventKind::NoteStart) restart = true;
}

const Frame& TessikProcessor::frame_ago(std::uint64_t k) const noexcept {
  const std::uint64_t n = audio_ring.size();
  // Offsets of the ring size or more are reduced modulo it, so any k lands on a stored frame.
  return audio_ring[dsp::ring_back(audio_pos, k < n ? k : k % n, n)];
}

Frame TessikProcessor::read_cubic(float delay_samples) const noexcept {
  const float whole = std::floor(delay_samples);
  // Bounded so that the deepest read (i + 2) stays inside the ring whatever the argument.
  const std::uint64_t i = std::min(dsp::saturate_cast<std::uint64_t>(whole), audio_ring.size() - 3);
  const float t = delay_samples - whole;
  const Frame& p1 = frame_ago(i);
  if (t == 0.0f) return p1;
  // Lower offsets are newer frames; at i 0 there is no newer one, so p1 stands in for p0.
  const Frame& p0 = frame_ago(i == 0 ? 0 : i - 1);
  const Frame& p2 = frame_ago(i + 1);
  const Frame& p3 = frame_ago(i + 2);
  // Catmull-Rom in Horner form: t 0 gives x1 and t 1 gives x2, so t moves from p1 toward the older
  // frame p2.
  const auto cubic = [t](float x0, float x1, float x2, float x3) {
    return x1 + t * (0.5f * (x2 - x0) +
                     t * (x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3 + t * (1.5f * (x1 - x2) + 0.5f * (x3 - x0))));
  };
  return {cubic(p0.left, p1.left, p2.left, p3.left), cubic(p0.right, p1.right, p2.right, p3.right)};
}

// SplitMix64's finaliser over a mix of seed, stream and index: a 24-bit value in [0, 1).
float TessikProcessor::uniform(std::uint64_t stream, std::uint64_t index) const noexcept {
  // Seed, stream and index each get their own multiplier before the mixing steps; the same triple
  // always yields the same value.
  std::uint64_t z = note_seed * 0xbf58476d1ce4e5b9ull + stream * 0x9e3779b97f4a7c15ull + index * 0x94d049bb133111ebull;
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ull;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The top 24 bits fit a float's mantissa exactly, and scaled by 2^-24 their largest value stays
  // below 1.
  return static_cast<float>(z >> 40) * 0x1p-24f;
}

// Mean 0, spread about 1, within +-3.
float TessikProcessor::gauss(std::uint64_t stream, std::uint64_t cycle_index) const noexcept {
  // Each cycle takes four consecutive indices, so cycle 3 uses 12 to 15 and no two cycles share a
  // uniform within a stream.
  const std::uint64_t i = 4 * cycle_index;
  const float sum = uniform(stream, i) + uniform(stream, i + 1) + uniform(stream, i + 2) + uniform(stream, i + 3);
  return std::clamp((sum - 2.0f) * sqrt3, -max_draw, max_draw);
}

const TessikProcessor::CycleValues& TessikProcessor::cycle_values() noexcept {
  CycleValues& cv = cycle_values_;
  if (cv.valid && cv.cycle == cycle && cv.note_seed == note_seed) return cv;
  cv.cycle = cycle;
  cv.note_seed = note_seed;
  cv.valid = true;
  cv.step = cycle % settings.steps;
  cv.step_gain = gain_of_db(settings.levels[cv.step]);
  // The next step wraps: with 4 steps at cycle 3 it is step 0.
  cv.next_step_gain = gain_of_db(settings.levels[(cycle + 1) % settings.steps]);
  // level_jitter is in dB per unit draw: 2 dB with a draw of 1.5 gives 3 dB, a gain of about 1.41.
  cv.jitter = gain_of_db(settings.level_jitter * gauss(stream_level, cycle));
  cv.next_jitter = gain_of_db(settings.level_jitter * gauss(stream_level, cycle + 1));
  cv.timing = gauss(stream_timing, cycle);
  cv.next_timing = gauss(stream_timing, cycle + 1);
  return cv;
}

Frame TessikProcessor::process(Frame frame, bool /*has_note*/, bool sure_in) noexcept {
  // Note control enters the control ring and comes out with the audio it belongs to.
  sure = sure_in;
  // A note starts on an explicit restart, or when the first pitch arrives after silence.
  const bool starts = restart || (f0 == 0.0f && target_f0 > 0.0f);
  restart = false;
  f0 = target_f0;
  control_ring[control_pos] = {f0, starts, sure_in};
  control_pos = dsp::ring_next(control_pos, delay_len + 2);
  const TessikControl control = control_ring[control_pos];
  const float c_f0 = control.f0;

  audio_pos = dsp::ring_next(audio_pos, 2 * delay_len + 4);
  audio_ring[audio_pos] = frame;
  // The newest frame is written first, so delay_len + 1 back matches the control just read from
  // its ring.
  const Frame dry = frame_ago(delay_len + 1);

  if (control.restart) {
    phase = 0.0;
    cycle = 0;
    note_count += 1;
    noise_pos = 0;
    // A free seed gives each note its own draws; any other setting uses seed 0, so every note
    // repeats the same texture.
    note_seed = settings.seed == Seed::Free ? note_count : 0;
    coef_countdown = 0;
  }

  const bool gate = c_f0 > 0.0f && control.sure;
  sure_env += ((gate ? 1.0f : 0.0f) - sure_env) * sure_coef;

  const float w = static_cast<float>(phase - std::trunc(phase));
  const float a = settings.edge / 100.0f;
  // e stays 0 until the last edge fraction of the cycle, then rises to 1: with edge 20 and w 0.9
  // the argument is 0.5 and e is 0.5.
  const float e = raised_cosine((w - (1.0f - a)) / a);
  // j is 0 through the first half of the cycle and rises to 1 over the second, moving the level
  // jitter toward the next cycle's draw.
  const float j = raised_cosine(2.0f * w - 1.0f);
  const float m = raised_cosine(w);

  const CycleValues& cv = cycle_values();
  const std::uint64_t s = cv.step;
  const float g = cv.step_gain;
  const float g_next = cv.next_step_gain;
  const float jitter = cv.jitter;
  const float jitter_next = cv.next_jitter;

  const float period = c_f0 > 0.0f ? sample_rate / c_f0 : 0.0f;
  const float max_offset = static_cast<float>(delay_len);
  // The timing draws are crossfaded over the cycle and scaled by time_jitter percent of the
  // period: at 110 Hz and 48 kHz, 10 % with a draw of 1 is 43.6 frames, within the 200-frame
  // clamp.
  const float offset = std::clamp(((1.0f - m) * cv.timing + m * cv.next_timing) *
                                      settings.time_jitter * 0.01f * period * sure_env,
                                  -max_offset, max_offset);
  // The read delay stays between 1 and 2 * delay_len + 1, the range read_cubic accepts.
  const Frame wet = offset == 0.0f ? dry : read_cubic(static_cast<float>(delay_len + 1) + offset);

  float burst = 0.0f;
  // Grit needs a pitch, a grit level above the off threshold and the current step's flag.
  if (c_f0 > 0.0f && settings.grit > tessik_grit_off_db && settings.grit_flags[s]) {
    if (coef_countdown == 0) {
      const float cutoff = std::min(settings.tone * c_f0, max_grit_cutoff_ratio * sample_rate);
      grit_coefs = dsp::svf_high_pass(sample_rate, cutoff, dsp::butterworth_q);
      coef_countdown = grit_design_interval;
    }
    coef_countdown -= 1;
    noise_pos += 1;
    const float x = (2.0f * uniform(stream_noise, noise_pos) - 1.0f) * sqrt3;
    const float h = dsp::svf_tick(grit_coefs, grit_state, x);
    float p = w - settings.position / 100.0f;
    // p is the cycle position measured from the burst start, wrapped into [0, 1); the burst spans
    // the length fraction with a sine-squared window.
    p -= std::floor(p);
    const float l = settings.length / 100.0f;
    if (p < l) {
      const float shape = maths::sin(std::numbers::pi_v<float> * p / l);
      // Scaled by the dry signal's running RMS, so the burst follows the input level; in_ms is
      // updated only after this.
      burst = grit_gain_ * std::sqrt(in_ms) * (shape * shape) * h * sure_env;
    }
  }

  const float mono_dry = mono_of(dry, channels);
  in_ms += (mono_dry * mono_dry - in_ms) * in_ms_coef;

  if (c_f0 > 0.0f) {
    phase += static_cast<double>(c_f0 / sample_rate);
    const double k = std::floor(phase);
    if (k >= 1.0) {
      phase -= k;
      const std::uint64_t completed = dsp::saturate_cast<std::uint64_t>(k);
      // Completed cycles move the scope rows toward the front, and the row for the new cycle
      // starts at zeros.
      cycle += completed;
      const auto turn = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(completed, tessik_scope_rows));
      std::rotate(scope.begin(), scope.begin() + (turn % static_cast<std::ptrdiff_t>(tessik_scope_rows)), scope.end());
      scope[tessik_scope_rows - 1].fill(0.0f);
    }
  }

  mix_now = glide(mix_now, settings.mix / 100.0f, smooth_coef);
  gain_now = glide(gain_now, output_gain_, smooth_coef);
  off_now = glide(off_now, settings.off ? 1.0f : 0.0f, smooth_coef);

  // With sure_env 0 the gain is 1; when fully sure, a step gain of 0.5 with no jitter and e 0
  // gives 0.5.
  const float gain =
      1.0f + sure_env * (((1.0f - j) * jitter + j * jitter_next) * ((1.0f - e) * g + e * g_next) - 1.0f);
  const auto shape_channel = [&](float d, float wt) {
    // off_now 1 passes the dry frame unchanged; mix 0 gives the dry frame at the output gain.
    return d * off_now + ((1.0f - mix_now) * d + mix_now * (wt * gain + burst)) * gain_now * (1.0f - off_now);
  };
  Frame out{shape_channel(dry.left, wet.left), 0.0f};
  // With one channel only left is computed and right stays 0.
  if (channels == 2) out.right = shape_channel(dry.right, wet.right);

  const float mono_out = mono_of(out, channels);
  if (gate) {
    // Cycle position maps to one of 64 points, capped at 63; a later frame in the same point
    // overwrites it.
    const auto point = std::min(dsp::saturate_cast<std::size_t>(64.0f * w), tessik_scope_points - 1);
    scope[tessik_scope_rows - 1][point] = mono_out;
    has_scope = true;
  }

  in_sum += static_cast<double>(mono_dry) * static_cast<double>(mono_dry);
  out_sum += static_cast<double>(mono_out) * static_cast<double>(mono_out);
  level_count += 1;
  return out;
}

void pattern_from_levels(TessikSettings& settings, std::span<const float> levels_db) noexcept {
  // At most tessik_step_count values are copied; the levels after them are zeroed.
  const std::size_t n = std::min(levels_db.size(), tessik_step_count);
  settings.levels.fill(0.0f);
  std::copy_n(levels_db.begin(), n, settings.levels.begin());
  settings.steps = n == 0 ? 1 : n;
}

}  // namespace vorlix
