// Coefficient designs for the state-variable and biquad sections.
#include "common/dsp/filters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/dsp/numeric.h"
#include "common/dsp/simd.h"
#include "maths/elementary.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix::dsp {
namespace {

// Single-precision pi and 2 pi, spelled as the designs use them so both
// targets compute the same coefficients.
constexpr float pi_f = 3.1415927f;
constexpr float two_pi_f = 6.2831855f;

// Relative frequency limits: the upper one keeps tan() away from its pole,
// the lower one keeps g above zero. A NaN becomes the floor.
constexpr float svf_min_ratio = 1e-6f;
constexpr float biquad_min_ratio = 1e-5f;
constexpr float max_ratio = 0.49f;
constexpr float min_q = 0.001f;

float clamped_ratio(float sample_rate, float freq, float floor) noexcept {
  return at_most(at_least(freq / sample_rate, floor), max_ratio);
}

// Prewarped integrator gain.
float svf_g(float sample_rate, float freq) noexcept {
  return maths::tan(pi_f * clamped_ratio(sample_rate, freq, svf_min_ratio));
}

// Damping 1/q, with q floored (a NaN q counts as the floor).
float svf_k(float q) noexcept { return 1.0f / at_least(q, min_q); }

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
float shelf_amplitude(float gain_db) noexcept { return maths::exp10(gain_db / 40.0f); }

struct Angle {
  float s;
  float c;
};

Angle biquad_angle(float sample_rate, float freq) noexcept {
  const float w = two_pi_f * clamped_ratio(sample_rate, freq, biquad_min_ratio);
  return {maths::sin(w), maths::cos(w)};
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

typedef std::int32_t Int4 __attribute__((vector_size(16)));

// Four sections' coefficients and one channel's states, a lane each.
struct Lanes {
  Float4 a1, a2, a3, m0, m1, m2;
};

struct LaneStates {
  Float4 ic1, ic2;
};

LaneStates gather_states(const SvfState* states, const std::uint8_t* order) noexcept {
  const SvfState& s0 = states[order[0]];
  const SvfState& s1 = states[order[1]];
  const SvfState& s2 = states[order[2]];
  const SvfState& s3 = states[order[3]];
  return {Float4{s0.ic1, s1.ic1, s2.ic1, s3.ic1}, Float4{s0.ic2, s1.ic2, s2.ic2, s3.ic2}};
}

void scatter_states(SvfState* states, const std::uint8_t* order, const LaneStates& v) noexcept {
  for (int k = 0; k < 4; ++k) states[order[k]] = {v.ic1[k], v.ic2[k]};
}

// svf_tick in every lane. With Masked, a lane whose mask is 0 keeps its states.
template <bool Masked>
Float4 tick4(const Lanes& c, LaneStates& s, Float4 x, Int4 mask) noexcept {
  const Float4 two = splat4(2.0f);
  const Float4 d = x - s.ic2;
  const Float4 b = c.a1 * s.ic1 + c.a2 * d;
  const Float4 l = s.ic2 + c.a2 * s.ic1 + c.a3 * d;
  const Float4 ic1 = two * b - s.ic1;
  const Float4 ic2 = two * l - s.ic2;
  if constexpr (Masked) {
    s.ic1 = mask ? ic1 : s.ic1;
    s.ic2 = mask ? ic2 : s.ic2;
  } else {
    (void)mask;
    s.ic1 = ic1;
    s.ic2 = ic2;
  }
  return c.m0 * x + c.m1 * b + c.m2 * l;
}

// The lane inputs of one step: the new sample in lane 0, lane k - 1's last
// output in lane k. With SSE2 a byte shift and a scalar move, which the
// generic shuffle does not find.
inline Float4 shift_in(Float4 previous, float x) noexcept {
#if defined(__SSE2__)
  const __m128 shifted = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(previous), 4));
  return _mm_move_ss(shifted, _mm_set_ss(x));
#else
  return __builtin_shufflevector(previous, splat4(x), 4, 0, 1, 2);
#endif
}

Lanes lanes_of(const std::array<float, 24>& g) noexcept {
  return {load4(&g[0]), load4(&g[4]), load4(&g[8]), load4(&g[12]), load4(&g[16]), load4(&g[20])};
}

// Lane by lane, a where mask is set, else b.
Lanes select(Int4 mask, const Lanes& a, const Lanes& b) noexcept {
  return {mask ? a.a1 : b.a1, mask ? a.a2 : b.a2, mask ? a.a3 : b.a3,
          mask ? a.m0 : b.m0, mask ? a.m1 : b.m1, mask ? a.m2 : b.m2};
}

// Four sections over samples[0, n) for Channels channels as a wavefront:
// step s feeds sample s to lane 0 and takes sample s - 3 out of lane 3; in
// the first three and the last three steps some lanes have no sample and
// hold. Lane k takes the coefficients of the segment that holds sample s - k.
template <int Channels>
void wavefront_segments(const SvfCascadeCoefs* segments, std::size_t group, const std::size_t* starts,
                        std::size_t count, LaneStates* s, float* const* samples, std::size_t n) noexcept {
  const Int4 lane{0, 1, 2, 3};
  const auto total = static_cast<std::int32_t>(n);
  std::array<Float4, Channels> out{};
  std::size_t newest = 0;  // the segment of sample step (lane 0)
  std::size_t oldest = 0;  // the segment of sample step - 3 (lane 3)
  Lanes oldest_lanes = lanes_of(segments[0].groups[group]);
  const std::int32_t last = total + 3;  // steps run 0 .. total + 2
  std::int32_t step = 0;
  while (step < last) {
    while (newest + 1 < count && static_cast<std::int32_t>(starts[newest + 1]) <= step) ++newest;
    while (oldest + 1 < count && static_cast<std::int32_t>(starts[oldest + 1]) <= step - 3) {
      ++oldest;
      oldest_lanes = lanes_of(segments[oldest].groups[group]);
    }
    if (newest == oldest && step >= 3 && step < total) {
      // Every lane inside one segment: as wavefront's inner loop, up to the
      // next segment's first sample or the last step that takes a sample.
      std::int32_t end = total;
      if (newest + 1 < count) end = std::min(end, static_cast<std::int32_t>(starts[newest + 1]));
      // States, outputs and buffers in locals: a store into a sample could
      // otherwise alias them and force every step through memory.
      const Lanes c = oldest_lanes;
      std::array<LaneStates, Channels> st;
      std::array<Float4, Channels> o;
      std::array<float*, Channels> x;
      for (int ch = 0; ch < Channels; ++ch) {
        st[ch] = s[ch];
        o[ch] = out[ch];
        x[ch] = samples[ch];
      }
      for (; step < end; ++step) {
        for (int ch = 0; ch < Channels; ++ch) {
          o[ch] = tick4<false>(c, st[ch], shift_in(o[ch], x[ch][step]), Int4{});
          x[ch][step - 3] = o[ch][3];
        }
      }
      for (int ch = 0; ch < Channels; ++ch) {
        s[ch] = st[ch];
        out[ch] = o[ch];
      }
      continue;
    }
    Lanes c = oldest_lanes;
    for (std::size_t j = oldest + 1; j <= newest; ++j) {
      const auto from = static_cast<std::int32_t>(starts[j]);
      const Int4 newer = (Int4{step, step, step, step} - lane) >= Int4{from, from, from, from};
      c = select(newer, lanes_of(segments[j].groups[group]), c);
    }
    if (step >= 3 && step < total) {
      for (int ch = 0; ch < Channels; ++ch) {
        out[ch] = tick4<false>(c, s[ch], shift_in(out[ch], samples[ch][step]), Int4{});
        samples[ch][step - 3] = out[ch][3];
      }
    } else {
      const Int4 at = Int4{step, step, step, step} - lane;
      const Int4 mask = (at >= Int4{}) & (at < Int4{total, total, total, total});
      for (int ch = 0; ch < Channels; ++ch) {
        const float x = step < total ? samples[ch][step] : 0.0f;
        out[ch] = tick4<true>(c, s[ch], shift_in(out[ch], x), mask);
        if (step >= 3) samples[ch][step - 3] = out[ch][3];
      }
    }
    ++step;
  }
}

template <int Channels>
void cascade_segments(const SvfCascadeCoefs* segments, const std::size_t* starts, std::size_t count,
                      SvfState* const* states, const std::uint8_t* order, std::size_t sections,
                      float* const* samples, std::size_t n) noexcept {
  if (n == 0 || count == 0) return;
  std::size_t k = 0;
  for (std::size_t group = 0; k + 4 <= sections; k += 4, ++group) {
    std::array<LaneStates, Channels> s;
    for (int ch = 0; ch < Channels; ++ch) s[ch] = gather_states(states[ch], order + k);
    wavefront_segments<Channels>(segments, group, starts, count, s.data(), samples, n);
    for (int ch = 0; ch < Channels; ++ch) scatter_states(states[ch], order + k, s[ch]);
  }
  for (std::size_t r = 0; k < sections; ++k, ++r) {
    for (int ch = 0; ch < Channels; ++ch) {
      SvfState st = states[ch][order[k]];
      float* x = samples[ch];
      for (std::size_t j = 0; j < count; ++j) {
        const SvfCoefs& c = segments[j].rest[r];
        const std::size_t end = j + 1 < count ? starts[j + 1] : n;
        for (std::size_t t = starts[j]; t < end; ++t) x[t] = svf_tick(c, st, x[t]);
      }
      states[ch][order[k]] = st;
    }
  }
}

}  // namespace

void svf_cascade_coefs(const SvfCoefs* coefs, const std::uint8_t* order, std::size_t sections,
                       SvfCascadeCoefs& out) noexcept {
  std::size_t k = 0;
  for (std::size_t group = 0; k + 4 <= sections; k += 4, ++group) {
    std::array<float, 24>& lanes = out.groups[group];
    for (std::size_t i = 0; i < 4; ++i) {
      const SvfCoefs& c = coefs[order[k + i]];
      lanes[i] = c.a1;
      lanes[4 + i] = c.a2;
      lanes[8 + i] = c.a3;
      lanes[12 + i] = c.m0;
      lanes[16 + i] = c.m1;
      lanes[20 + i] = c.m2;
    }
  }
  for (std::size_t r = 0; k < sections; ++k, ++r) out.rest[r] = coefs[order[k]];
}

void svf_cascade_segments(const SvfCascadeCoefs* segments, const std::size_t* starts, std::size_t count,
                          SvfState* states, const std::uint8_t* order, std::size_t sections, float* samples,
                          std::size_t n) noexcept {
  SvfState* const s[1] = {states};
  float* const x[1] = {samples};
  cascade_segments<1>(segments, starts, count, s, order, sections, x, n);
}

void svf_cascade_segments_pair(const SvfCascadeCoefs* segments, const std::size_t* starts, std::size_t count,
                               SvfState* states_a, SvfState* states_b, const std::uint8_t* order,
                               std::size_t sections, float* samples_a, float* samples_b, std::size_t n) noexcept {
  SvfState* const s[2] = {states_a, states_b};
  float* const x[2] = {samples_a, samples_b};
  cascade_segments<2>(segments, starts, count, s, order, sections, x, n);
}

void svf_cascade(const SvfCoefs* coefs, SvfState* states, const std::uint8_t* order, std::size_t sections,
                 float* samples, std::size_t n) noexcept {
  SvfCascadeCoefs lanes;
  svf_cascade_coefs(coefs, order, sections, lanes);
  const std::size_t start = 0;
  svf_cascade_segments(&lanes, &start, 1, states, order, sections, samples, n);
}

void svf_cascade_pair(const SvfCoefs* coefs, SvfState* states_a, SvfState* states_b, const std::uint8_t* order,
                      std::size_t sections, float* samples_a, float* samples_b, std::size_t n) noexcept {
  SvfCascadeCoefs lanes;
  svf_cascade_coefs(coefs, order, sections, lanes);
  const std::size_t start = 0;
  svf_cascade_segments_pair(&lanes, &start, 1, states_a, states_b, order, sections, samples_a, samples_b, n);
}

void svf_cascade_by_sample(const SvfCoefs* coefs, SvfState* states, const std::uint8_t* order,
                           std::size_t sections, float* samples, std::size_t n) noexcept {
  for (std::size_t t = 0; t < n; ++t) {
    float y = samples[t];
    for (std::size_t k = 0; k < sections; ++k) y = svf_tick(coefs[order[k]], states[order[k]], y);
    samples[t] = y;
  }
}

SvfCoefs svf_high_pass(float sample_rate, float freq, float q) noexcept {
  const float k = svf_k(q);
  return svf_core(svf_g(sample_rate, freq), k, 1.0f, -k, -1.0f);
}

SvfCoefs svf_low_pass(float sample_rate, float freq, float q) noexcept {
  return svf_core(svf_g(sample_rate, freq), svf_k(q), 0.0f, 0.0f, 1.0f);
}

SvfBellShape svf_bell_shape(float q, float gain_db) noexcept {
  const float a = shelf_amplitude(gain_db);
  const float k = 1.0f / (at_least(q, min_q) * a);
  return {k, k * (a * a - 1.0f)};
}

SvfCoefs svf_bell_at(float sample_rate, float freq, SvfBellShape shape) noexcept {
  return svf_core(svf_g(sample_rate, freq), shape.k, 1.0f, shape.m1, 0.0f);
}

SvfCoefs svf_bell(float sample_rate, float freq, float q, float gain_db) noexcept {
  return svf_bell_at(sample_rate, freq, svf_bell_shape(q, gain_db));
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
    const double k = maths::tan(pi_shelf_hz / sr);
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
    const double k = maths::tan(pi_high_pass_hz / sr);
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
