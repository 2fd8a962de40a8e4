#include "common/dsp/oversample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "common/dsp/tests/alloc_count.h"

namespace vorlix::dsp {
namespace {

constexpr double pi = std::numbers::pi;
constexpr float sr = 48000.0f;

float round_trip(Oversampler& o, float x) { return o.downsample(o.upsample(x)); }

std::vector<float> run(Oversampler& o, const std::vector<float>& in) {
  std::vector<float> out;
  out.reserve(in.size());
  for (const float x : in) out.push_back(round_trip(o, x));
  return out;
}

// Level in dB of the component at cycles_per_sample in y[from, end), by correlation.
double level_db(const std::vector<float>& y, std::size_t from, double cycles_per_sample) {
  double re = 0.0;
  double im = 0.0;
  for (std::size_t i = from; i < y.size(); ++i) {
    re += y[i] * std::cos(2.0 * pi * cycles_per_sample * i);
    im += y[i] * std::sin(2.0 * pi * cycles_per_sample * i);
  }
  const double amp = 2.0 * std::hypot(re, im) / static_cast<double>(y.size() - from);
  return 20.0 * std::log10(std::max(amp, 1e-12));
}

TEST(OversamplerDelay, ImpulseComesOutThirtySevenSamplesLater) {
  Oversampler o = Oversampler::create();
  std::vector<float> in(128, 0.0f);
  in[0] = 1.0f;
  const std::vector<float> out = run(o, in);
  const auto peak = std::max_element(out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_EQ(peak - out.begin(), oversampler_latency);
  EXPECT_NEAR(out[36], out[38], 1e-6f);
  EXPECT_GT(out[37], 0.9f);
  // A linear-phase path: the response is symmetric about its centre.
  for (std::size_t d = 1; d <= 20; ++d) EXPECT_NEAR(out[37 - d], out[37 + d], 1e-6f) << d;
}

TEST(OversamplerDelay, InBandSineMatchesTheDelayedInput) {
  // The pass band's ripple grows toward its edge.
  const struct {
    double f;
    float tolerance;
  } cases[] = {{100.0, 1e-5f}, {1000.0, 1e-5f}, {5000.0, 1e-4f}, {15000.0, 1e-3f}};
  for (const auto& [f, tolerance] : cases) {
    SCOPED_TRACE(f);
    Oversampler o = Oversampler::create();
    std::vector<float> in(4800);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(2.0 * pi * f * i / sr));
    const std::vector<float> out = run(o, in);
    float worst = 0.0f;
    // Skip the start-up, where the filters fill.
    for (std::size_t i = 200; i < in.size(); ++i) worst = std::max(worst, std::fabs(out[i] - in[i - oversampler_latency]));
    EXPECT_LT(worst, tolerance);
  }
}

TEST(OversamplerDelay, ConstantSettlesToItself) {
  Oversampler o = Oversampler::create();
  float y = 0.0f;
  for (int i = 0; i < 400; ++i) y = round_trip(o, 1.0f);
  EXPECT_NEAR(y, 1.0f, 1e-5f);
}

// High-rate content above the base rate's band, as a nonlinearity makes it,
// must not fold back into the output.
TEST(OversamplerBand, ToneAboveTheBandIsRemovedOnTheWayDown) {
  // Frequencies as fractions of the base sample rate, within the high rate's 0 .. 2.
  for (const double f : {0.6, 0.75, 1.0, 1.25, 1.4, 1.9}) {
    SCOPED_TRACE(f);
    Oversampler o = Oversampler::create();
    std::vector<float> out(6000);
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::array<float, 4> s;
      for (std::size_t j = 0; j < 4; ++j) s[j] = static_cast<float>(std::sin(2.0 * pi * f * (4 * i + j) / 4.0));
      out[i] = o.downsample(s);
    }
    float peak = 0.0f;
    for (std::size_t i = 200; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
    EXPECT_LT(20.0 * std::log10(std::max(peak, 1e-12f)), -85.0);
  }
}

TEST(OversamplerBand, ImagesAreRemovedOnTheWayUp) {
  // A 1 kHz tone at 48 kHz: at 192 kHz its images lie at 47, 49, 95 and 97 kHz.
  // Every 192 high-rate samples hold whole periods of all of them.
  Oversampler o = Oversampler::create();
  const double f = 1000.0 / sr;
  std::vector<float> high;
  for (std::size_t i = 0; i < 4800; ++i) {
    const auto s = o.upsample(static_cast<float>(std::sin(2.0 * pi * f * i)));
    high.insert(high.end(), s.begin(), s.end());
  }
  EXPECT_NEAR(level_db(high, 3840, f / 4.0), 0.0, 0.01);
  for (const double image : {1.0 - f, 1.0 + f, 2.0 - f, 2.0 + f}) {
    SCOPED_TRACE(image);
    EXPECT_LT(level_db(high, 3840, image / 4.0), -85.0);
  }
}

TEST(OversamplerState, ResetClearsTheStateAndKeepsTheTaps) {
  const Oversampler fresh = Oversampler::create();
  Oversampler o = Oversampler::create();
  for (int i = 0; i < 500; ++i) (void)round_trip(o, std::sin(0.3f * i));
  o.reset();
  EXPECT_EQ(o.up1.taps, fresh.up1.taps);
  EXPECT_EQ(o.down2.taps, fresh.down2.taps);
  EXPECT_EQ(o.up2.history.size(), 46u);
  // The first high-rate samples after a reset start with the two carried zeros.
  const auto s = o.upsample(1.0f);
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_NE(s[2], 0.0f);
  (void)o.downsample(s);
  // From there on it runs exactly like a new one; silence stays silent.
  Oversampler other = Oversampler::create();
  (void)other.downsample(other.upsample(1.0f));
  for (int i = 0; i < 300; ++i) {
    const float x = i < 100 ? std::cos(0.05f * i) : 0.0f;
    ASSERT_EQ(round_trip(o, x), round_trip(other, x)) << i;
  }
  o.reset();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(round_trip(o, 0.0f), 0.0f);
}

TEST(OversamplerState, DefaultValueIsACreatedOversampler) {
  const Oversampler created = Oversampler::create();
  Oversampler plain;
  EXPECT_EQ(plain.up1.taps, created.up1.taps);
  EXPECT_EQ(plain.up2.taps, created.up2.taps);
  EXPECT_EQ(plain.down1.taps, created.down1.taps);
  EXPECT_EQ(plain.down2.taps, created.down2.taps);
  EXPECT_EQ(plain.carry, created.carry);
  Oversampler c = created;
  EXPECT_EQ(round_trip(plain, 0.25f), round_trip(c, 0.25f));
}

// Every bit of an oversampler's state.
std::vector<std::uint32_t> state_bits(const Oversampler& o) {
  std::vector<std::uint32_t> bits;
  for (const OversamplerStage* stage : {&o.up1, &o.up2, &o.down1, &o.down2}) {
    for (const float h : stage->history) bits.push_back(std::bit_cast<std::uint32_t>(h));
    bits.push_back(static_cast<std::uint32_t>(stage->newest));
  }
  for (const float c : o.carry) bits.push_back(std::bit_cast<std::uint32_t>(c));
  return bits;
}

TEST(OversamplerSpan, RunsGiveTheSampleBySampleSamplesAndStateToTheBit) {
  // Runs of every length up to the longest, so each one ends on a different
  // lane and the histories wrap at every point; a curve between the two
  // halves, and a loud input with quiet stretches so any reordered sum shows.
  std::mt19937 rng(41);
  std::uniform_int_distribution<std::size_t> length(1, oversampler_max_span);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  Oversampler by_sample;
  Oversampler by_run;
  std::vector<float> x(oversampler_max_span), w(4 * oversampler_max_span), y(oversampler_max_span);
  for (int run = 0; run < 300; ++run) {
    SCOPED_TRACE(run);
    const std::size_t n = run < 64 ? static_cast<std::size_t>(run) + 1 : length(rng);
    const float scale = run % 7 == 3 ? 1e-6f : 4.0f;
    for (std::size_t i = 0; i < n; ++i) x[i] = scale * unit(rng);

    by_run.upsample_span(x.data(), n, w.data());
    for (std::size_t i = 0; i < 4 * n; ++i) w[i] = std::tanh(1.5f * w[i]);
    by_run.downsample_span(w.data(), n, y.data());

    for (std::size_t i = 0; i < n; ++i) {
      std::array<float, 4> high = by_sample.upsample(x[i]);
      for (std::size_t q = 0; q < 4; ++q) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(std::tanh(1.5f * high[q])), std::bit_cast<std::uint32_t>(w[4 * i + q]))
            << "high-rate sample " << 4 * i + q;
        high[q] = w[4 * i + q];
      }
      ASSERT_EQ(std::bit_cast<std::uint32_t>(by_sample.downsample(high)), std::bit_cast<std::uint32_t>(y[i]))
          << "output " << i;
    }
    ASSERT_EQ(state_bits(by_run), state_bits(by_sample));
  }
}

TEST(OversamplerDesign, StagesAreSymmetricHalfBandsWithTheirSums) {
  const Oversampler o = Oversampler::create();
  const struct {
    const OversamplerStage* stage;
    std::size_t n;
    float sum;
  } stages[] = {{&o.up1, 63, 2.0f}, {&o.up2, 23, 2.0f}, {&o.down1, 23, 1.0f}, {&o.down2, 63, 1.0f}};
  for (std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE("stage " + std::to_string(s + 1));
    const std::vector<float>& t = stages[s].stage->taps;
    ASSERT_EQ(t.size(), stages[s].n);
    EXPECT_EQ(stages[s].stage->history.size(), 2 * stages[s].n);
    float sum = 0.0f;
    for (const float x : t) sum += x;
    EXPECT_NEAR(sum, stages[s].sum, 1e-6f);
    const std::size_t c = t.size() / 2;
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i], t[t.size() - 1 - i]) << i;
    // Every second tap from the centre is (almost) zero: the half-band property.
    for (std::size_t d = 2; d <= c; d += 2) EXPECT_LT(std::fabs(t[c + d]), 1e-6f * stages[s].sum) << d;
  }
  const std::vector<float> raw = design_halfband_fir(31);
  ASSERT_EQ(raw.size(), 63u);
  // The window peaks at exactly 1: its divisor is I0(9) rounded to single
  // precision, the value the series gives at the centre.
  EXPECT_EQ(raw[31], 0.5f);
  // At its edge the window is 1 / I0(9).
  EXPECT_NEAR(raw[0], (-1.0f / (31.0f * 3.1415927f)) / 1093.58837890625f, 1e-9f);
}

TEST(OversamplerRealTime, ProcessingAndResetDoNotAllocate) {
  Oversampler o = Oversampler::create();
  const test::AllocationScope scope;
  float sink = 0.0f;
  for (int i = 0; i < 10000; ++i) sink += round_trip(o, std::sin(0.01f * i));
  o.reset();
  sink += round_trip(o, 1.0f);
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace
}  // namespace vorlix::dsp

namespace vorlix::dsp {
namespace {

// The textbook path: every stage output a full fir_push.
struct ReferencePath {
  Oversampler o = Oversampler::create();
  std::array<float, 4> up(float x) {
    const float y0 = fir_push(o.up1, x);
    const float y1 = fir_push(o.up1, 0.0f);
    const float z0 = fir_push(o.up2, y0);
    const float z1 = fir_push(o.up2, 0.0f);
    const float z2 = fir_push(o.up2, y1);
    const float z3 = fir_push(o.up2, 0.0f);
    const std::array<float, 4> out{o.carry[0], o.carry[1], z0, z1};
    o.carry = {z2, z3};
    return out;
  }
};

float shape(float u) { return std::tanh(3.0f * u + 0.2f); }

TEST(OversamplerPaths, SkippedZerosAndPairedChannelsGiveTheSameSamples) {
  const unsigned seed = 20261215;
  SCOPED_TRACE(::testing::Message() << "SEED=" << seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  ReferencePath ref;
  Oversampler mono = Oversampler::create();
  Oversampler a = Oversampler::create();
  Oversampler b = Oversampler::create();
  Oversampler b_alone = Oversampler::create();
  for (int i = 0; i < 4000; ++i) {
    const float xa = dist(rng);
    const float xb = i % 500 < 250 ? 0.0f : dist(rng);
    std::array<float, 4> wr = ref.up(xa);
    std::array<float, 4> wm = mono.upsample(xa);
    ASSERT_EQ(wm, wr) << i;
    auto [wa, wb] = upsample_pair(a, b, xa, xb);
    std::array<float, 4> wb_alone = b_alone.upsample(xb);
    // As bits: a zero of the other sign would pass ==.
    using Bits = std::array<std::uint32_t, 4>;
    ASSERT_EQ(std::bit_cast<Bits>(wa), std::bit_cast<Bits>(wm)) << i;
    ASSERT_EQ(std::bit_cast<Bits>(wb), std::bit_cast<Bits>(wb_alone)) << i;
    for (int k = 0; k < 4; ++k) {
      wm[k] = shape(wm[k]);
      wa[k] = shape(wa[k]);
      wb[k] = shape(wb[k]);
      wb_alone[k] = shape(wb_alone[k]);
    }
    const float ym = mono.downsample(wm);
    const float yb = b_alone.downsample(wb_alone);
    const auto y = downsample_pair(a, b, wa, wb);
    ASSERT_EQ(y[0], ym) << i;
    ASSERT_EQ(y[1], yb) << i;
  }
}

}  // namespace
}  // namespace vorlix::dsp
