// Per-harmonic level meter: 32 Goertzel bins at 1..32 x f0 over a Hann-windowed block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlix::dsp {

inline constexpr std::size_t meter_bin_count = 32;
inline constexpr float meter_floor_db = -120.0f;

// Levels change only when a block ends; a fundamental that changes within a
// block is ignored until the next block starts. Bins at or above
// 0.45 x sample_rate, and every bin of a block started with f0 <= 0, read -120 dB.
struct HarmonicMeter {
  std::vector<float> window;  // periodic Hann window of the block length N >= 64
  std::uint64_t index = 0;
  std::array<float, meter_bin_count> coefs{};
  std::array<float, meter_bin_count> s1{};
  std::array<float, meter_bin_count> s2{};
  std::array<float, meter_bin_count> levels{};  // dB, harmonic k at index k - 1
  float sample_rate = 0.0f;
  float block_f0 = 0.0f;

  [[nodiscard]] static HarmonicMeter create(float sample_rate, float window_ms);
  // Feeds one sample; f0 is the fundamental to measure (0 or less for none).
  void update(float x, float f0) noexcept;
  void reset() noexcept;
};

// w[i] = 0.5 - 0.5 cos(2 pi i / n) for i in [first, first + out.size()).
void hann_window(std::span<float> out, std::size_t first, std::size_t n) noexcept;
[[nodiscard]] std::vector<float> hann_window(std::size_t n);

}  // namespace vorlix::dsp
