// The synthetic tracker test signals and their per-sample labels.
#include "common/dsp/signals.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/dsp/filters.h"
#include "common/dsp/numeric.h"
#include "maths/elementary.h"

namespace vorlix::dsp {
namespace {

constexpr float two_pi = 6.2831855f;
constexpr float settle_s = 0.03f;
constexpr float fade_s = 0.005f;
// Swept filters are redesigned on sample indices that are multiples of this.
constexpr std::size_t redesign_interval = 32;

// Phase accumulator in [0, 1).
void advance(float& phase, float increment) {
  // Subtracting the integer part keeps the phase in [0, 1) for any non-negative increment.
  // Example: 0.9 + 0.2 gives 1.1, then 0.1.
  const float p = phase + increment;
  phase = p - std::trunc(p);
}

// Sawtooth in [-1, 1] with a polynomial band-limited step (PolyBLEP).
struct Saw {
  float phase = 0.0f;
  float increment = 0.0f;

  // The plain ramp 2p - 1 jumps from 1 to -1 at the wrap; c is a quadratic correction applied only
  // within one increment of the wrap on either side. Example: increment 0.01 and phase 0.005 give
  // u = 0.5, c = -0.25 and y = -0.74 instead of -0.99.
  float next() {
    const float p = phase;
    const float dp = increment;
    float c = 0.0f;
    if (p < dp) {
      const float u = p / dp;
      c = 2.0f * u - u * u - 1.0f;
    } else if (p > 1.0f - dp) {
      const float u = (p - 1.0f) / dp;
      c = u * u + 2.0f * u + 1.0f;
    }
    const float y = 2.0f * p - 1.0f - c;
    phase = p + dp;
    if (phase >= 1.0f) phase -= 1.0f;
    return y;
  }
};

// xorshift32: one draw per use, uniform in [-1, 1].
struct Noise {
  std::uint32_t x;

  // The three shift-xor steps update the state in place. Multiplying by 2^-32 maps it to [0, 1),
  // and the affine step maps that to [-1, 1]. A fixed seed makes each signal repeat exactly.
  float draw() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return (static_cast<float>(x) * 0x1p-32f) * 2.0f - 1.0f;
  }
};

// A filter that is swept outputs 0 until its first design.
constexpr Biquad silent_biquad{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// Clamping fc / sample_rate to 0.00001..0.49 keeps the angle inside (0, pi) for any fc. Example:
// 900 Hz at 48000 Hz gives 0.01875, about 0.118 rad.
float cookbook_angle(float sample_rate, float fc) { return two_pi * std::clamp(fc / sample_rate, 0.00001f, 0.49f); }

// Cookbook low-pass; alpha = sin w / two_q. Rewrites the coefficients only.
void design_low_pass(Biquad& f, float sample_rate, float fc, float two_q) {
  // two_q is 2Q, so alpha is sin w / (2Q). Every coefficient is divided by a0, which normalises
  // the leading denominator term to 1.
  const float w = cookbook_angle(sample_rate, fc);
  const float cw = maths::cos(w);
  const float alpha = maths::sin(w) / two_q;
  const float a0 = 1.0f + alpha;
  f.b0 = (1.0f - cw) / 2.0f / a0;
  f.b1 = (1.0f - cw) / a0;
  f.b2 = (1.0f - cw) / 2.0f / a0;
  f.a1 = -2.0f * cw / a0;
  f.a2 = (1.0f - alpha) / a0;
}

// Cookbook peaking filter with gain factor a (the square root of the linear gain).
void design_peak(Biquad& f, float sample_rate, float fc, float two_q, float a) {
  // Alpha is divided by a in the denominator and multiplied by it in the numerator, which gives a
  // linear boost of a squared at fc. Example: a = 1.9952624 gives +12 dB.
  const float w = cookbook_angle(sample_rate, fc);
  const float cw = maths::cos(w);
  const float alpha = maths::sin(w) / two_q;
  const float a0 = 1.0f + alpha / a;
  f.b0 = (1.0f + alpha * a) / a0;
  f.b1 = -2.0f * cw / a0;
  f.b2 = (1.0f - alpha * a) / a0;
  f.a1 = -2.0f * cw / a0;
  f.a2 = (1.0f - alpha / a) / a0;
}

constexpr float butterworth_ish_two_q = 1.4f;  // Q = 0.7

std::size_t length_samples(float seconds, float sample_rate) {
  return static_cast<std::size_t>(saturate_cast<std::uint64_t>(seconds * sample_rate));
}

float time_s(std::size_t i, float sample_rate) { return static_cast<float>(i) / sample_rate; }

// Intervals are half-open and the first match wins. At a shared boundary, such as 1.0 s in hard
// growl, the later segment covers t.
const NoteSegment* covering(std::span<const NoteSegment> segments, float t) {
  for (const NoteSegment& s : segments) {
    if (s.start_s <= t && t < s.end_s) return &s;
  }
  return nullptr;
}

TestSignal start_signal(const char* name, float seconds, float sample_rate, std::span<const NoteSegment> segments) {
  TestSignal s;
  s.name = name;
  const std::size_t n = length_samples(seconds, sample_rate);
  s.samples.assign(n, 0.0f);
  s.labels = signal_labels(sample_rate, segments, 0, n);
  return s;
}

// An FM tone: the carrier is at the note and the modulator at twice it, with the index swinging 0
// to 6 at 3 Hz, then tanh saturation. Phases advance only on covered samples, so they hold through
// the gap from 1.9 s to 2.0 s.
TestSignal growl(float sr) {
  constexpr std::array<NoteSegment, 2> segments{{{0.1f, 1.9f, 29.0f}, {2.0f, 3.9f, 32.0f}}};
  TestSignal s = start_signal("growl", 4.0f, sr, segments);
  float pc = 0.0f;
  float pm = 0.0f;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    const NoteSegment* seg = covering(segments, t);
    if (!seg) continue;
    const float f = note_to_hz(seg->note);
    advance(pc, f / sr);
    advance(pm, 2.0f * f / sr);
    const float index = 3.0f + 3.0f * maths::sin(two_pi * 3.0f * t);
    const float y = maths::tanh(2.5f * maths::sin(two_pi * pc + index * maths::sin(two_pi * pm)));
    s.samples[i] = 0.5f * y * fade_gate(t, seg->start_s, seg->end_s);
  }
  return s;
}

// With m in [-1, 1], the FM index spans 2..12 and the +12 dB peak sweeps 200..2000 Hz at 6 Hz. The
// modulator and carrier share the note frequency.
TestSignal hard_growl(float sr) {
  constexpr std::array<NoteSegment, 3> segments{{{0.1f, 1.0f, 31.0f}, {1.0f, 2.0f, 34.0f}, {2.1f, 3.9f, 29.0f}}};
  constexpr float peak_two_q = 6.0f;    // Q = 3
  constexpr float peak_a = 1.9952624f;  // +12 dB
  TestSignal s = start_signal("hard growl", 4.0f, sr, segments);
  Biquad peak = silent_biquad;
  float pc = 0.0f;
  float pm = 0.0f;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    const NoteSegment* seg = covering(segments, t);
    if (!seg) continue;
    const float m = maths::sin(two_pi * 6.0f * t);
    // The peak is redesigned only on indices divisible by 32. Until the first such covered index,
    // the filter is still silent_biquad and outputs 0. Uncovered samples neither tick nor redesign
    // it.
    if (i % redesign_interval == 0) design_peak(peak, sr, 200.0f + 1800.0f * (0.5f + 0.5f * m), peak_two_q, peak_a);
    const float f = note_to_hz(seg->note);
    advance(pc, f / sr);
    advance(pm, f / sr);
    const float index = 7.0f + 5.0f * m;
    const float y = maths::tanh(4.0f * maths::sin(two_pi * pc + index * maths::sin(two_pi * pm)));
    s.samples[i] = 0.15f * peak.tick(y) * fade_gate(t, seg->start_s, seg->end_s);
  }
  return s;
}

// A 48.99942 Hz PolyBLEP saw runs through two low-pass sections whose shared cutoff follows a
// raised cosine at 14/3 Hz. x = 0 gives 80 Hz and x = 1 gives 80 * 18.75 = 1500 Hz.
TestSignal wobble(float sr) {
  constexpr std::array<NoteSegment, 1> segments{{{0.1f, 3.9f, 31.0f}}};
  constexpr float lfo_rad_per_s = 29.3215313f;  // 2 pi x 14/3 Hz
  TestSignal s = start_signal("wobble", 4.0f, sr, segments);
  Biquad section1 = silent_biquad;
  Biquad section2 = silent_biquad;
  Saw saw{0.0f, 48.99942f / sr};
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    if (!covering(segments, t)) continue;
    if (i % redesign_interval == 0) {
      const float x = 0.5f - 0.5f * maths::cos(lfo_rad_per_s * t);
      const float fc = 80.0f * maths::pow(18.75f, x);  // 80 to 1500 Hz
      design_low_pass(section1, sr, fc, 12.0f);     // Q = 6
      design_low_pass(section2, sr, fc, butterworth_ish_two_q);
    }
    const float y = section2.tick(section1.tick(saw.next() * 0.3f));
    s.samples[i] = y * fade_gate(t, 0.1f, 3.9f);
  }
  return s;
}

// Two saws detuned by plus and minus 6 cents run through two copies of one fixed 900 Hz low-pass.
// section2 is copied after the design, so both carry the same coefficients.
TestSignal reese(float sr) {
  constexpr std::array<NoteSegment, 2> segments{{{0.1f, 2.0f, 33.0f}, {2.0f, 3.9f, 38.0f}}};
  constexpr float cents_up = 1.0034717f;     // +6 cents
  constexpr float cents_down = 0.99654025f;  // -6 cents
  TestSignal s = start_signal("reese", 4.0f, sr, segments);
  Biquad section1 = silent_biquad;
  design_low_pass(section1, sr, 900.0f, butterworth_ish_two_q);
  Biquad section2 = section1;
  Saw saw1;
  Saw saw2;
  bool has_note = false;
  float stored_note = 0.0f;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    const NoteSegment* seg = covering(segments, t);
    if (!seg) continue;
    // On the first covered sample, and at each note change, both saws restart at phase 0 with the
    // new increments. At 2.0 s, note 38 takes over.
    if (!has_note || seg->note != stored_note) {
      has_note = true;
      stored_note = seg->note;
      const float f = note_to_hz(stored_note);
      saw1 = {0.0f, f * cents_up / sr};
      saw2 = {0.0f, f * cents_down / sr};
    }
    const float x = 0.3f * (saw1.next() + saw2.next());
    // One fade over both notes, so the change at 2 s is not faded.
    s.samples[i] = section2.tick(section1.tick(x)) * fade_gate(t, 0.1f, 3.9f);
  }
  return s;
}

// A 41.2 Hz saw at low level runs through two +18 dB peaks swept together at 1.5 Hz (300..800 Hz
// and 900..1800 Hz). An unfiltered sine at the same frequency is added.
TestSignal formant(float sr) {
  constexpr std::array<NoteSegment, 1> segments{{{0.1f, 3.9f, 28.0f}}};
  constexpr float saw_hz = 41.20344f;
  constexpr float peak_two_q = 8.0f;    // Q = 4
  constexpr float peak_a = 2.8183829f;  // +18 dB
  TestSignal s = start_signal("formant", 4.0f, sr, segments);
  Biquad peak1 = silent_biquad;
  Biquad peak2 = silent_biquad;
  Saw saw{0.0f, saw_hz / sr};
  float phi = 0.0f;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    if (!covering(segments, t)) continue;
    if (i % redesign_interval == 0) {
      const float x = 0.5f + 0.5f * maths::sin(two_pi * 1.5f * t);
      design_peak(peak1, sr, 300.0f + 500.0f * x, peak_two_q, peak_a);
      design_peak(peak2, sr, 900.0f + 900.0f * x, peak_two_q, peak_a);
    }
    advance(phi, saw_hz / sr);
    const float filtered = peak2.tick(peak1.tick(saw.next() * 0.05f));
    s.samples[i] = (0.4f * filtered + 0.06f * maths::sin(two_pi * phi)) * fade_gate(t, 0.1f, 3.9f);
  }
  return s;
}

TestSignal slide_808(float sr) {
  constexpr std::array<NoteSegment, 2> segments{{{0.1f, 1.0f, 36.0f}, {1.0f, 3.0f, 31.0f}}};
  constexpr float glide_s = 0.06f;
  constexpr float decay_s = 2.5f;
  TestSignal s = start_signal("808 slide", 3.2f, sr, segments);
  // The glide and the time the tracker needs to follow it are not scored.
  for (std::size_t i = 0; i < s.labels.size(); ++i) {
    const float t = time_s(i, sr);
    // signal_labels already marks 1.0 to 1.03 s as Settling, because the second segment starts
    // there; this stretches the unscored span to 1.1 s.
    if (1.0f <= t && t < 1.1f) s.labels[i].kind = LabelKind::Settling;
  }
  float p = 0.0f;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    if (!(0.1f <= t && t < 3.0f)) continue;
    // The note glides linearly from 36 down to 31 over 60 ms after 1.0 s, then holds. Example: t =
    // 1.03 gives 33.5.
    const float note = t < 1.0f ? 36.0f : 36.0f - 5.0f * std::fmin((t - 1.0f) / glide_s, 1.0f);
    advance(p, note_to_hz(note) / sr);
    const float y = maths::tanh(2.0f * maths::sin(two_pi * p));
    s.samples[i] = 0.6f * maths::exp(-(t - 0.1f) / decay_s) * y * fade_gate(t, 0.1f, 3.0f);
  }
  return s;
}

// A sine at f is mixed with an FM voice (carrier 2f, modulator 3f, index swinging 0..4 at 2 Hz)
// and low-level noise from a fixed seed.
TestSignal layered(float sr) {
  constexpr std::array<NoteSegment, 1> segments{{{0.1f, 3.9f, 29.0f}}};
  constexpr float f = 43.6535f;
  TestSignal s = start_signal("layered", 4.0f, sr, segments);
  Noise noise{0x9e3779b9u};
  float p1 = 0.0f;
  float p2 = 0.0f;
  float p3 = 0.0f;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    if (!covering(segments, t)) continue;
    advance(p1, f / sr);
    advance(p2, 2.0f * f / sr);
    advance(p3, 3.0f * f / sr);
    const float m = maths::sin(two_pi * 2.0f * t);
    const float v = maths::tanh(2.0f * maths::sin(two_pi * p2 + (2.0f + 2.0f * m) * maths::sin(two_pi * p3)));
    const float r = noise.draw();
    s.samples[i] = fade_gate(t, 0.1f, 3.9f) * (0.05f * r + 0.3f * maths::sin(two_pi * p1) + 0.35f * v);
  }
  return s;
}

TestSignal noise_riser(float sr) {
  TestSignal s = start_signal("noise riser", 3.0f, sr, {});
  Noise noise{0x12345678u};
  Biquad section1 = silent_biquad;
  design_low_pass(section1, sr, 600.0f, butterworth_ish_two_q);
  Biquad section2 = section1;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const float t = time_s(i, sr);
    const float x = (t / 3.0f) * 0.6f * noise.draw();
    s.samples[i] = section2.tick(section1.tick(x));
  }
  return s;
}

}  // namespace

// The result is the product of a rising and a falling ramp. Example: t = a + 0.0025 gives 0.5.
// When b - a is under 10 ms, the ramps overlap and the peak stays below 1.
float fade_gate(float t, float a, float b) noexcept {
  return std::clamp((t - a) / fade_s, 0.0f, 1.0f) * std::clamp((b - t) / fade_s, 0.0f, 1.0f);
}

void signal_labels(float sample_rate, std::span<const NoteSegment> segments, std::size_t first, std::size_t last,
                   std::vector<SampleLabel>& out) {
  // Reserves only when the range is non-empty, so last <= first appends nothing and skips the
  // unsigned subtraction.
  if (last > first) out.reserve(out.size() + (last - first));
  for (std::size_t i = first; i < last; ++i) {
    const float t = time_s(i, sample_rate);
    const NoteSegment* seg = covering(segments, t);
    if (!seg) {
      out.push_back({LabelKind::NoNote, t});
    } else if (t - seg->start_s < settle_s) {
      out.push_back({LabelKind::Settling, t - seg->start_s});
    } else {
      out.push_back({LabelKind::Sounding, seg->note});
    }
  }
}

std::vector<SampleLabel> signal_labels(float sample_rate, std::span<const NoteSegment> segments, std::size_t first,
                                       std::size_t last) {
  std::vector<SampleLabel> out;
  signal_labels(sample_rate, segments, first, last, out);
  return out;
}

std::vector<TestSignal> test_signals(float sample_rate) {
  std::vector<TestSignal> out;
  out.reserve(8);
  out.push_back(growl(sample_rate));
  out.push_back(hard_growl(sample_rate));
  out.push_back(wobble(sample_rate));
  out.push_back(reese(sample_rate));
  out.push_back(formant(sample_rate));
  out.push_back(slide_808(sample_rate));
  out.push_back(layered(sample_rate));
  out.push_back(noise_riser(sample_rate));
  return out;
}

}  // namespace vorlix::dsp
