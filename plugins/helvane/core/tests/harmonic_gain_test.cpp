/*
 * Checks harmonic_gain, the dB value a harmonic band gets, against worked cases built from the
 * default settings; each case names a harmonic number n and the gain expected to within 1e-5 dB.
 */
#include "helvane/core/harmonic_gain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vorlix {
namespace {

struct GainCase {
  const char* name;
  HelvaneSettings settings;
  std::uint64_t n;
  float expected_db;
};

HelvaneSettings with(float tilt, float odd_even, std::uint32_t harmonics = 24) {
  HelvaneSettings s = HelvaneSettings::defaults();
  s.tilt = tilt;
  s.odd_even = odd_even;
  s.harmonics = harmonics;
  return s;
}

// n counts from 1, so harmonic n's drawn gain is gains[n - 1]; harmonics 32 keeps every n up to 32
// in use.
HelvaneSettings with_gain(std::uint64_t n, float db, float tilt = 0.0f) {
  HelvaneSettings s = with(tilt, 0.0f, 32);
  s.gains[n - 1] = db;
  return s;
}

TEST(HarmonicGain, CombinesDrawnGainTiltAndOddEvenWithinTheBandLimits) {
  // Tilt adds its value once per octave above the fundamental, and the total is clamped to [-30,
  // +18]. Tilt -2 at harmonic 8 spans three octaves, giving -6, so a drawn +4 ends at -2.
  const std::array<GainCase, 12> cases{{
      {"n 0 is no harmonic", with(12.0f, 12.0f), 0, 0.0f},
      {"n 33 is beyond the bands", with(12.0f, 12.0f, 32), 33, 0.0f},
      {"n above harmonics", with(12.0f, 12.0f, 8), 9, 0.0f},
      {"last harmonic in use", with(12.0f, 0.0f, 8), 8, 18.0f},
      {"tilt per octave", with(12.0f, 0.0f), 2, 12.0f},
      {"tilt clamps at +18", with(12.0f, 0.0f), 4, 18.0f},
      {"tilt on the fundamental is 0", with(-12.0f, 0.0f), 1, 0.0f},
      {"odd harmonics get half", with(0.0f, 6.0f), 3, 3.0f},
      {"even harmonics lose half", with(0.0f, 6.0f), 4, -3.0f},
      {"drawn gain", with_gain(5, -7.5f), 5, -7.5f},
      {"drawn gain plus tilt", with_gain(8, 4.0f, -2.0f), 8, -2.0f},
      {"clamps at -30", with_gain(32, -24.0f, -12.0f), 32, -30.0f},
  }};
  for (const GainCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(harmonic_gain(c.settings, c.n), c.expected_db, 1e-5f);
  }
}

}  // namespace
}  // namespace vorlix
