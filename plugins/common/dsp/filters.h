// Filter designs: the state-variable section every module runs, the biquad
// section of the tracker's prefilter and the cookbook designs, a two-band
// crossover and the BS.1770 K-weighting pair.
//
// Designs are pure functions. Frequencies are in Hz, gains in dB, and every
// design clamps its frequency into [floor, 0.49] x sample_rate (floor 1e-6
// for the SVF, 1e-5 for the biquads), so no design is unstable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlix::dsp {

// State-variable section with trapezoidal integrators. The output is
// m0*x + m1*band + m2*low. {1, 0, 0, 1, 0, 0} is the identity: it passes its
// input and holds its states, so a section switched back on resumes from them.
struct SvfCoefs {
  float a1 = 1.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
  float m0 = 1.0f;
  float m1 = 0.0f;
  float m2 = 0.0f;
  friend bool operator==(const SvfCoefs&, const SvfCoefs&) = default;
};

inline constexpr SvfCoefs svf_identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// One channel's state of one section.
struct SvfState {
  float ic1 = 0.0f;
  float ic2 = 0.0f;
};

[[nodiscard]] SvfCoefs svf_high_pass(float sample_rate, float freq, float q) noexcept;
[[nodiscard]] SvfCoefs svf_low_pass(float sample_rate, float freq, float q) noexcept;
[[nodiscard]] SvfCoefs svf_bell(float sample_rate, float freq, float q, float gain_db) noexcept;
// svf_bell in two parts, for a bell that moves in frequency only: what its q
// and gain give, then the design at a frequency. svf_bell_at(sample_rate, freq,
// svf_bell_shape(q, gain_db)) is svf_bell(sample_rate, freq, q, gain_db).
struct SvfBellShape {
  float k = 1.0f;   // damping
  float m1 = 0.0f;  // band output weight
};
[[nodiscard]] SvfBellShape svf_bell_shape(float q, float gain_db) noexcept;
[[nodiscard]] SvfCoefs svf_bell_at(float sample_rate, float freq, SvfBellShape shape) noexcept;
[[nodiscard]] SvfCoefs svf_all_pass(float sample_rate, float freq, float q) noexcept;
[[nodiscard]] SvfCoefs svf_high_shelf(float sample_rate, float freq, float q, float gain_db) noexcept;

// One sample through one section.
inline float svf_tick(const SvfCoefs& c, float& ic1, float& ic2, float x) noexcept {
  const float d = x - ic2;
  const float b = c.a1 * ic1 + c.a2 * d;
  const float l = ic2 + c.a2 * ic1 + c.a3 * d;
  ic1 = 2.0f * b - ic1;
  ic2 = 2.0f * l - ic2;
  return c.m0 * x + c.m1 * b + c.m2 * l;
}

inline float svf_tick(const SvfCoefs& c, SvfState& s, float x) noexcept { return svf_tick(c, s.ic1, s.ic2, x); }

// A run of samples through sections in series (at most
// svf_segment_max_sections), in place: sample t passes sections
// coefs[order[0]], coefs[order[1]], ... with the states of the same index. Four sections run at once as a wavefront (lane k runs section 4g + k
// on sample t - k), each lane doing svf_tick's arithmetic, so the samples and
// states come out as svf_cascade_by_sample leaves them, bit for bit. The pair
// form runs two channels through the same sections, each with its states.
void svf_cascade(const SvfCoefs* coefs, SvfState* states, const std::uint8_t* order, std::size_t sections,
                 float* samples, std::size_t n) noexcept;
void svf_cascade_pair(const SvfCoefs* coefs, SvfState* states_a, SvfState* states_b, const std::uint8_t* order,
                      std::size_t sections, float* samples_a, float* samples_b, std::size_t n) noexcept;
// Most sections a cascade takes.
inline constexpr std::size_t svf_segment_max_sections = 64;

// A cascade's coefficients for one stretch of samples, as
// svf_cascade_segments reads them: sections 4g .. 4g + 3 side by side (the
// four a1, then the four a2, ... m2), the last sections % 4 one by one.
struct SvfCascadeCoefs {
  std::array<std::array<float, 24>, svf_segment_max_sections / 4> groups{};
  std::array<SvfCoefs, 3> rest{};
};
// From coefs[order[0]], coefs[order[1]], ... (at most svf_segment_max_sections).
void svf_cascade_coefs(const SvfCoefs* coefs, const std::uint8_t* order, std::size_t sections,
                       SvfCascadeCoefs& out) noexcept;

// svf_cascade over samples [starts[j], starts[j + 1]) with the coefficients
// segments[j], for j = 0 .. count - 1 in turn (starts[0] = 0, starts rising,
// the last segment ending at n): the same samples and states bit for bit, but
// each lane takes the coefficients of the sample it runs, so the wavefront
// fills and drains once per call instead of once per segment.
void svf_cascade_segments(const SvfCascadeCoefs* segments, const std::size_t* starts, std::size_t count,
                          SvfState* states, const std::uint8_t* order, std::size_t sections, float* samples,
                          std::size_t n) noexcept;
void svf_cascade_segments_pair(const SvfCascadeCoefs* segments, const std::size_t* starts, std::size_t count,
                               SvfState* states_a, SvfState* states_b, const std::uint8_t* order,
                               std::size_t sections, float* samples_a, float* samples_b, std::size_t n) noexcept;

// The same, sample by sample, each through every section in turn.
void svf_cascade_by_sample(const SvfCoefs* coefs, SvfState* states, const std::uint8_t* order,
                           std::size_t sections, float* samples, std::size_t n) noexcept;

// Transposed direct form II section; coefficients already divided by a0.
struct Biquad {
  float b0 = 1.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float s1 = 0.0f;
  float s2 = 0.0f;

  float tick(float x) noexcept {
    const float y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }
};

// The Butterworth q, 1/sqrt(2); twice it is the single-precision sqrt(2),
// 1.4142135, exactly.
inline constexpr float butterworth_q = 0.70710677f;

[[nodiscard]] Biquad biquad_peak(float sample_rate, float freq, float q, float gain_db) noexcept;
[[nodiscard]] Biquad biquad_low_pass(float sample_rate, float freq, float q) noexcept;
[[nodiscard]] Biquad biquad_high_pass(float sample_rate, float freq, float q) noexcept;

// Two-band crossover: two identical Butterworth low-pass sections and two
// identical high-pass sections at one frequency.
struct Crossover {
  Biquad low1;
  Biquad low2;
  Biquad high1;
  Biquad high2;
};

[[nodiscard]] Crossover crossover_design(float sample_rate, float freq) noexcept;
// Rewrites the coefficients of all four sections and keeps their states.
void crossover_retune(Crossover& crossover, float sample_rate, float freq) noexcept;
void crossover_reset(Crossover& crossover) noexcept;

// One double-precision stage of the K-weighting filter.
struct KWeightingStage {
  double a1 = 0.0;
  double a2 = 0.0;
  double z1 = 0.0;
  double z2 = 0.0;
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
};

// BS.1770 K-weighting: stage 1 the pre-filter (high shelf), stage 2 the high-pass.
struct KWeighting {
  KWeightingStage stage1;
  KWeightingStage stage2;
};

[[nodiscard]] KWeighting k_weighting(float sample_rate) noexcept;

}  // namespace vorlix::dsp
