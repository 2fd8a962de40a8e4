// Four-times oversampler: two 2x half-band interpolating stages up, two
// decimating stages down, around a caller's nonlinearity. The path delays the
// signal by exactly oversampler_latency input samples, at any sample rate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlix::dsp {

inline constexpr std::uint32_t oversampler_latency = 37;

struct OversamplerStage {
  std::vector<float> taps;     // n taps
  std::vector<float> history;  // 2n inputs, each written at newest and newest + n
  std::uint64_t newest = 0;
};

// Raw Kaiser-windowed (beta 9) half-band taps, 2c + 1 of them, before normalisation.
[[nodiscard]] std::vector<float> design_halfband_fir(std::uint32_t c);
// Pushes x into the stage and returns its output.
float fir_push(OversamplerStage& stage, float x) noexcept;

// A default-constructed oversampler is the same as a created one: its taps are
// designed and its state is zero.
struct Oversampler {
  Oversampler();

  OversamplerStage up1;
  OversamplerStage up2;
  OversamplerStage down1;
  OversamplerStage down2;
  std::array<float, 2> carry{};

  [[nodiscard]] static Oversampler create();
  void reset() noexcept;
  // One input sample to four high-rate samples.
  [[nodiscard]] std::array<float, 4> upsample(float x) noexcept;
  // Four high-rate samples to one output sample.
  [[nodiscard]] float downsample(const std::array<float, 4>& s) noexcept;

  // Runs of 0 to oversampler_max_span samples (more would overrun the work
  // buffers on the stack): n input samples to 4n high-rate
  // samples, and 4n high-rate samples to n outputs. Each FIR output is the same
  // dot product as upsample and downsample take, in the same order, with four
  // consecutive outputs side by side, so samples and state come out as n calls
  // of upsample (or downsample) leave them, bit for bit.
  void upsample_span(const float* x, std::size_t n, float* w) noexcept;
  void downsample_span(const float* s, std::size_t n, float* y) noexcept;
};

inline constexpr std::size_t oversampler_max_span = 64;

// Two channels' oversamplers run side by side: the same samples as upsample
// and downsample on each, to the bit, in about the time of one. Both must
// have been created or reset together.
[[nodiscard]] std::array<std::array<float, 4>, 2> upsample_pair(Oversampler& a, Oversampler& b, float xa,
                                                                float xb) noexcept;
[[nodiscard]] std::array<float, 2> downsample_pair(Oversampler& a, Oversampler& b, const std::array<float, 4>& sa,
                                                   const std::array<float, 4>& sb) noexcept;

}  // namespace vorlix::dsp
