// Coefficient designs for the state-variable and biquad sections.
#include "common/dsp/filters.h"

#include <cmath>

namespace vorlix::dsp {
namespace {

// Single-precision pi and 2 pi, spelled as the designs use them so both
// targets compute the same coefficients.
constexpr float pi_f = 3.1415927f;
constexpr float two_pi_f = 6.2831855f;

// Relative frequency limits: the upper one keeps tan() away from its pole,
// the lower one keeps g above zero. fmax/fmin also turn a NaN into the floor.
constexpr float svf_min_ratio = 1e-6f;
constexpr float biquad_min_ratio = 1e-5f;
constexpr float max_ratio = 0.49f;
constexpr float min_q = 0.001f;

float clamped_ratio(float sample_rate, float freq, float floor) noexcept {
  return std::fmin(max_ratio, std::fmax(floor, freq / sample_rate));
}

// Prewarped integrator gain.
float svf_g(float sample_rate, float freq) noexcept {
  return std::tan(pi_f * clamped_ratio(sample_rate, freq, svf_min_ratio));
}

// Damping 1/q, with q floored (a NaN q counts as the floor).
float svf_k(float q) noexcept { return 1.0f / std::fmax(q, min_q); }

SvfCoefs svf_core(float g, float k, float m0, float m1, float m2) noexcept {
  SvfCoefs c;
  c.a1 = 1.0f / ((k + g) * g + 1.0f);
  c.a2 = g * c.a1;
  c.a3 = g * c.a2;
  c.m0 = m0;
  c.m1 = m1;
  c.m2 = m2;
  return c;
}

// 10^(gain_db / 40): the square root of the linear gain.
float shelf_amplitude(float gain_db) noexcept { return std::pow(10.0f, gain_db / 40.0f); }

struct Angle {
  float s;
  float c;
};

Angle biquad_angle(float sample_rate, float freq) noexcept {
  const float w = two_pi_f * clamped_ratio(sample_rate, freq, biquad_min_ratio);
  return {std::sin(w), std::cos(w)};
}

void set_low_pass(Biquad& f, Angle w, float alpha) noexcept {
  const float a0 = 1.0f + alpha;
  f.b0 = (1.0f - w.c) / 2.0f / a0;
  f.b1 = (1.0f - w.c) / a0;
  f.b2 = (1.0f - w.c) / 2.0f / a0;
  f.a1 = -2.0f * w.c / a0;
  f.a2 = (1.0f - alpha) / a0;
}

void set_high_pass(Biquad& f, Angle w, float alpha) noexcept {
  const float a0 = 1.0f + alpha;
  f.b0 = (1.0f + w.c) / 2.0f / a0;
  f.b1 = -(1.0f + w.c) / a0;
  f.b2 = (1.0f + w.c) / 2.0f / a0;
  f.a1 = -2.0f * w.c / a0;
  f.a2 = (1.0f - alpha) / a0;
}

// Butterworth: q = 1/sqrt(2), so alpha = sin(w) / sqrt(2).
constexpr float sqrt2_f = 1.4142135f;

void crossover_set(Crossover& x, float sample_rate, float freq) noexcept {
  const Angle w = biquad_angle(sample_rate, freq);
  const float alpha = w.s / sqrt2_f;
  set_low_pass(x.low1, w, alpha);
  set_low_pass(x.low2, w, alpha);
  set_high_pass(x.high1, w, alpha);
  set_high_pass(x.high2, w, alpha);
}

void clear_states(Biquad& f) noexcept {
  f.s1 = 0.0f;
  f.s2 = 0.0f;
}

}  // namespace

SvfCoefs svf_high_pass(float sample_rate, float freq, float q) noexcept {
  const float k = svf_k(q);
  return svf_core(svf_g(sample_rate, freq), k, 1.0f, -k, -1.0f);
}

SvfCoefs svf_low_pass(float sample_rate, float freq, float q) noexcept {
  return svf_core(svf_g(sample_rate, freq), svf_k(q), 0.0f, 0.0f, 1.0f);
}

SvfCoefs svf_bell(float sample_rate, float freq, float q, float gain_db) noexcept {
  const float a = shelf_amplitude(gain_db);
  const float k = 1.0f / (std::fmax(q, min_q) * a);
  return svf_core(svf_g(sample_rate, freq), k, 1.0f, k * (a * a - 1.0f), 0.0f);
}

SvfCoefs svf_all_pass(float sample_rate, float freq, float q) noexcept {
  const float k = svf_k(q);
  return svf_core(svf_g(sample_rate, freq), k, 1.0f, -2.0f * k, 0.0f);
}

SvfCoefs svf_high_shelf(float sample_rate, float freq, float q, float gain_db) noexcept {
  const float a = shelf_amplitude(gain_db);
  const float k = svf_k(q);
  const float g = svf_g(sample_rate, freq) * std::sqrt(a);
  return svf_core(g, k, a * a, k * (1.0f - a) * a, 1.0f - a * a);
}

Biquad biquad_peak(float sample_rate, float freq, float q, float gain_db) noexcept {
  const float a = shelf_amplitude(gain_db);
  const Angle w = biquad_angle(sample_rate, freq);
  const float alpha = w.s / (2.0f * q);
  const float a0 = 1.0f + alpha / a;
  Biquad f;
  f.b0 = (1.0f + alpha * a) / a0;
  f.b1 = -2.0f * w.c / a0;
  f.b2 = (1.0f - alpha * a) / a0;
  f.a1 = -2.0f * w.c / a0;
  f.a2 = (1.0f - alpha / a) / a0;
  return f;
}

Biquad biquad_low_pass(float sample_rate, float freq, float q) noexcept {
  const Angle w = biquad_angle(sample_rate, freq);
  Biquad f;
  set_low_pass(f, w, w.s / (2.0f * q));
  return f;
}

Biquad biquad_high_pass(float sample_rate, float freq, float q) noexcept {
  const Angle w = biquad_angle(sample_rate, freq);
  Biquad f;
  set_high_pass(f, w, w.s / (2.0f * q));
  return f;
}

Crossover crossover_design(float sample_rate, float freq) noexcept {
  Crossover x;
  crossover_set(x, sample_rate, freq);
  return x;
}

void crossover_retune(Crossover& crossover, float sample_rate, float freq) noexcept {
  crossover_set(crossover, sample_rate, freq);
}

void crossover_reset(Crossover& crossover) noexcept {
  clear_states(crossover.low1);
  clear_states(crossover.low2);
  clear_states(crossover.high1);
  clear_states(crossover.high2);
}

KWeighting k_weighting(float sample_rate) noexcept {
  const double sr = sample_rate;
  KWeighting kw;

  // Pre-filter: high shelf of about +4 dB above roughly 1.68 kHz.
  {
    constexpr double pi_shelf_hz = 5284.078578647628;
    constexpr double q = 0.7071752369554196;
    constexpr double vh = 1.5848647011308556;
    constexpr double vb = 1.2587209302325617;
    const double k = std::tan(pi_shelf_hz / sr);
    const double a0 = 1.0 + k / q + k * k;
    KWeightingStage& s = kw.stage1;
    s.b0 = (vh + vb * k / q + k * k) / a0;
    s.b1 = 2.0 * (k * k - vh) / a0;
    s.b2 = (vh - vb * k / q + k * k) / a0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
  }
  // High-pass at about 38 Hz; its numerator is left unnormalised.
  {
    constexpr double pi_high_pass_hz = 119.8061151453059;
    constexpr double q = 0.5003270373238773;
    const double k = std::tan(pi_high_pass_hz / sr);
    const double a0 = 1.0 + k / q + k * k;
    KWeightingStage& s = kw.stage2;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
    s.b0 = 1.0;
    s.b1 = -2.0;
    s.b2 = 1.0;
  }
  return kw;
}

}  // namespace vorlix::dsp
