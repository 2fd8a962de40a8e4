// Numeric helpers shared by every processor: saturating conversions, rounding,
// input sanitising, decibels, note frequencies and one-pole smoothing coefficients.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

#include "maths/elementary.h"

namespace vorlix::dsp {

// Float to integer: truncates toward zero and saturates. NaN gives 0, a value
// beyond the target's range gives its nearest limit (so negative values give 0
// for unsigned targets). A plain cast of such values is undefined behaviour.
template <std::integral To, std::floating_point From>
constexpr To saturate_cast(From x) noexcept {
  if (!(x == x)) return To{0};
  constexpr auto lo = static_cast<From>(std::numeric_limits<To>::min());
  // 2^bits is exactly representable; anything at or above it saturates.
  constexpr auto hi_excl = static_cast<From>(std::numeric_limits<To>::max() / 2 + 1) * From{2};
  if (x <= lo) return std::numeric_limits<To>::min();
  if (x >= hi_excl) return std::numeric_limits<To>::max();
  return static_cast<To>(x);
}

// Nearest integer value with halves away from zero, as a float.
inline float nearest(float x) noexcept { return std::round(x); }
inline double nearest(double x) noexcept { return std::round(x); }

// Nearest integer, saturated into To.
template <std::integral To, std::floating_point From>
To nearest_as(From x) noexcept {
  return saturate_cast<To>(std::round(x));
}

// The largest input sample taken as it comes: +120 dBFS, far above any real
// signal, yet small enough that no gain, square or sum of squares in the strip
// can overflow from it.
inline constexpr float max_input_sample = 1e6f;

// A host's input sample as the strip takes it at its entry. A non-finite one
// would poison every filter state until a reset, and a huge finite one would
// overflow a running level into the same state: the first enters as silence,
// the second clamped to max_input_sample.
inline float sanitize_input(float x) noexcept {
  return std::isfinite(x) ? std::clamp(x, -max_input_sample, max_input_sample) : 0.0f;
}

inline float db_to_gain(float db) noexcept { return maths::exp10(db * 0.05f); }

// A note number's frequency, fractional notes included: 440 Hz at note 69 (A4).
inline float note_to_hz(float note) noexcept { return 440.0f * maths::exp2((note - 69.0f) / 12.0f); }

// One-pole smoothing coefficient for a time constant of time_ms at rate_hz:
// 1 - e^(-1 / (T * rate * 0.001)).
inline float smoothing_coef(float time_ms, float rate_hz) noexcept {
  return 1.0f - maths::exp(-1.0f / (time_ms * rate_hz * 0.001f));
}

// std::fmax(x, floor) and std::fmin(x, ceiling) for a bound that is neither
// NaN nor zero, without a library call: a NaN x gives the bound, and a tie
// gives the same bits either way.
constexpr float at_least(float x, float floor) noexcept { return x > floor ? x : floor; }
constexpr float at_most(float x, float ceiling) noexcept { return x < ceiling ? x : ceiling; }

// Ring positions without a division (a 64-bit division costs tens of cycles,
// several times a sample). For a ring of n entries and positions i < n:
// (i + 1) mod n, and (i + n - k) mod n, the position k places back, for k <= n.
constexpr std::uint64_t ring_next(std::uint64_t i, std::uint64_t n) noexcept { return i + 1 == n ? 0 : i + 1; }
constexpr std::uint64_t ring_back(std::uint64_t i, std::uint64_t k, std::uint64_t n) noexcept {
  return i >= k ? i - k : i + n - k;
}

}  // namespace vorlix::dsp
