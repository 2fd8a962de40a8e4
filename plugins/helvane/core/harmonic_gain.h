// The gain rule of the harmonic bands: drawn gain, tilt and odd/even balance,
// shared by the processor and the editor's effective curve.
#pragma once

#include <cstdint>

#include "common/dsp/settings.h"

namespace vorlix {

inline constexpr float helvane_min_band_db = -30.0f;
inline constexpr float helvane_max_band_db = 18.0f;

// Gain in dB of harmonic n (1-based): clamp(log2(n) x tilt + gains[n - 1] +/- odd_even / 2,
// -30, +18), odd harmonics raised and even ones lowered. 0 for n = 0, n > 32 or
// n beyond `harmonics`. Ignores the processor's unsure state and smoothing.
[[nodiscard]] float harmonic_gain(const HelvaneSettings& settings, std::uint64_t n) noexcept;

}  // namespace vorlix
