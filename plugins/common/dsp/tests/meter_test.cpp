#include "common/dsp/meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "common/dsp/tests/alloc_count.h"

namespace vorlix::dsp {
namespace {

constexpr double pi = std::numbers::pi;
constexpr float sr = 48000.0f;
constexpr float block_ms = 85.0f;  // what the modules use: 4080 samples at 48 kHz

// Feeds one block of a sine of amplitude amp at freq_hz, measured against f0.
void feed_block(HarmonicMeter& m, double freq_hz, double amp, float f0, std::size_t start = 0) {
  for (std::size_t i = 0; i < m.window.size(); ++i) {
    const double t = static_cast<double>(start + i) / sr;
    m.update(static_cast<float>(amp * std::sin(2.0 * pi * freq_hz * t + 0.3)), f0);
  }
}

TEST(HarmonicMeterLevels, SineOnHarmonicReadsItsLevelInItsBin) {
  struct Case {
    float f0;
    int k;
    double amp;
  };
  const Case cases[] = {
      {100.0f, 3, 1.0}, {100.0f, 1, 0.5}, {220.0f, 5, 0.25}, {1000.0f, 21, 0.5}, {61.7f, 32, 0.1}, {440.0f, 2, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("f0 " + std::to_string(c.f0) + " harmonic " + std::to_string(c.k));
    HarmonicMeter m = HarmonicMeter::create(sr, block_ms);
    ASSERT_EQ(m.window.size(), 4080u);
    feed_block(m, static_cast<double>(c.f0) * c.k, c.amp, c.f0);
    const float want = static_cast<float>(20.0 * std::log10(c.amp));
    EXPECT_NEAR(m.levels[c.k - 1], want, 0.05f);
    // The neighbours lie outside the window's main lobe for f0 >= 100 Hz.
    for (int j = 1; j <= 32; ++j) {
      if (j != c.k && c.f0 >= 100.0f) {
        EXPECT_LT(m.levels[j - 1], want - 40.0f) << "bin " << j;
      }
    }
  }
}

TEST(HarmonicMeterLevels, SilenceAndNoFundamentalReadTheFloor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    double amp;
    float f0;
  };
  const Case cases[] = {{"silence", 0.0, 200.0f}, {"f0 zero", 1.0, 0.0f}, {"f0 negative", 1.0, -200.0f},
                        {"f0 NaN", 1.0, nan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarmonicMeter m = HarmonicMeter::create(sr, block_ms);
    // A first block with a real reading, so the floor is not just the initial value.
    feed_block(m, 400.0, 1.0, 200.0f);
    ASSERT_NEAR(m.levels[1], 0.0f, 0.05f);
    feed_block(m, 400.0, c.amp, c.f0);
    for (std::size_t b = 0; b < meter_bin_count; ++b) EXPECT_EQ(m.levels[b], meter_floor_db) << "bin " << b + 1;
  }
}

TEST(HarmonicMeterLevels, BinsAtOrAboveTheLimitReadTheFloor) {
  // f0 1000 Hz: harmonics 22 to 32 are at or above 21.6 kHz.
  {
    HarmonicMeter m = HarmonicMeter::create(sr, block_ms);
    feed_block(m, 22000.0, 1.0, 1000.0f);
    for (int k = 22; k <= 32; ++k) EXPECT_EQ(m.levels[k - 1], meter_floor_db) << "harmonic " << k;
    EXPECT_EQ(m.coefs[21], 0.0f);
    EXPECT_NE(m.coefs[20], 0.0f);
  }
  // f0 900 Hz: harmonic 24 lies exactly on 0.45 x 48 kHz and is off; 23 is on.
  {
    HarmonicMeter m = HarmonicMeter::create(sr, block_ms);
    feed_block(m, 23.0 * 900.0, 1.0, 900.0f);
    EXPECT_NEAR(m.levels[22], 0.0f, 0.05f);
    EXPECT_EQ(m.levels[23], meter_floor_db);
  }
}

TEST(HarmonicMeterBlocks, ShortBlocksAreSixtyFourSamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float rate;
    float ms;
    std::size_t n;
  } cases[] = {{sr, 1.0f, 64}, {sr, 0.0f, 64}, {sr, -10.0f, 64}, {sr, nan, 64},
               {8000.0f, 7.9f, 64}, {8000.0f, 8.0f, 64}, {8000.0f, 8.5f, 68}, {44100.0f, 85.0f, 3748}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.ms) + " ms");
    const HarmonicMeter m = HarmonicMeter::create(c.rate, c.ms);
    EXPECT_EQ(m.window.size(), c.n);
    EXPECT_EQ(m.index, 0u);
    EXPECT_EQ(m.block_f0, 0.0f);
    EXPECT_EQ(m.sample_rate, c.rate);
    for (const float l : m.levels) EXPECT_EQ(l, meter_floor_db);
  }
}

TEST(HarmonicMeterBlocks, LevelsChangeOnlyAtBlockEndsAndF0IsTakenAtTheBlockStart) {
  HarmonicMeter m = HarmonicMeter::create(sr, 10.0f);  // 480 samples
  const std::size_t n = m.window.size();
  // The first sample sets f0 = 100; the rest of the block asks for 150 Hz,
  // which must be ignored: a 300 Hz sine then reads on bin 3 (and would be on
  // bin 2 for 150 Hz).
  m.update(0.0f, 100.0f);
  for (std::size_t i = 1; i < n; ++i) {
    m.update(static_cast<float>(std::sin(2.0 * pi * 300.0 * i / sr)), 150.0f);
    if (i + 1 < n) {
      ASSERT_EQ(m.levels[2], meter_floor_db) << "sample " << i;
    }
  }
  EXPECT_EQ(m.block_f0, 100.0f);
  EXPECT_NEAR(m.levels[2], 0.0f, 0.5f);
  const auto held = m.levels;
  // The next block measures 150 Hz; until it ends the old levels stay.
  for (std::size_t i = 0; i + 1 < n; ++i) m.update(0.0f, 150.0f);
  EXPECT_EQ(m.levels, held);
  EXPECT_EQ(m.block_f0, 150.0f);
  m.update(0.0f, 150.0f);
  EXPECT_EQ(m.levels[2], meter_floor_db);
}

TEST(HarmonicMeterBlocks, ResetStartsANewBlockAndShowsTheFloor) {
  HarmonicMeter m = HarmonicMeter::create(sr, block_ms);
  feed_block(m, 300.0, 1.0, 100.0f);
  for (int i = 0; i < 1000; ++i) m.update(0.7f, 100.0f);
  m.reset();
  EXPECT_EQ(m.index, 0u);
  for (const float l : m.levels) EXPECT_EQ(l, meter_floor_db);
  // A whole block after the reset reads as if the meter were new.
  HarmonicMeter fresh = HarmonicMeter::create(sr, block_ms);
  feed_block(m, 500.0, 0.5, 250.0f);
  feed_block(fresh, 500.0, 0.5, 250.0f);
  EXPECT_EQ(m.levels, fresh.levels);
}

TEST(HarmonicMeterWindow, PeriodicHannAndRangesAgree) {
  const std::vector<float> w = hann_window(64);
  ASSERT_EQ(w.size(), 64u);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[32], 1.0f);
  EXPECT_NEAR(w[16], 0.5f, 1e-6f);
  for (std::size_t i = 1; i < 64; ++i) EXPECT_NEAR(w[i], w[64 - i], 1e-6f) << i;
  std::vector<float> part(10, -1.0f);
  hann_window(part, 20, 64);
  for (std::size_t i = 0; i < part.size(); ++i) EXPECT_EQ(part[i], w[20 + i]);
  EXPECT_EQ(HarmonicMeter::create(sr, 0.0f).window, w);
}

TEST(HarmonicMeterRealTime, UpdateAndResetDoNotAllocate) {
  HarmonicMeter m = HarmonicMeter::create(sr, block_ms);
  const test::AllocationScope scope;
  for (int i = 0; i < 10000; ++i) m.update(std::sin(0.05f * i), i < 5000 ? 110.0f : 0.0f);
  m.reset();
  m.update(0.5f, 220.0f);
  EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
}  // namespace vorlix::dsp
