// Four-times oversampler: two 2x half-band interpolating stages up, two
// decimating stages down, around a caller's nonlinearity. The path delays the
// signal by exactly oversampler_latency input samples, at any sample rate.
#pragma once

#include <array>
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
};

}  // namespace vorlix::dsp
