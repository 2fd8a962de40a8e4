/*
 * Tests the filter designs and runners from filters.h: state-variable sections driven by svf_tick
 * and its cascade runners, biquad designs, a two-band crossover and K-weighting coefficients.
 * Responses are measured by driving a running single-precision filter with a cosine and
 * correlating its steady-state output with cos and sin. The measured responses are compared with
 * analog prototypes taken through the prewarped bilinear map. The cascade tests treat
 * svf_cascade_by_sample, or the pair runner run segment by segment, as the reference, and require
 * the other runners to match its output and final states bit for bit. Limit tests check that
 * frequency and q are clamped and that extreme designs stay bounded.
 */
#include "common/dsp/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vorlix::dsp {
namespace {

using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;
constexpr float sr = 48000.0f;

// Steady-state complex response of a running single-precision filter to a
// sine at freq_hz (an integer, so one second holds whole periods): settle for
// one second, then correlate one second of output with cos and sin.
template <class Tick>
cplx measure(Tick&& tick, double freq_hz) {
  // One second of samples, 48000; with an integer freq_hz that span holds whole periods, so the
  // double-frequency terms of the correlation cancel.
  const int n = static_cast<int>(sr);
  const double w = 2.0 * pi * freq_hz / sr;
  // Settling outputs are thrown away so start-up transients do not bias the correlation.
  for (int i = 0; i < n; ++i) tick(static_cast<float>(std::cos(w * i)));
  double re = 0.0;
  double im = 0.0;
  // The index carries on from n, so the input phase stays continuous with the settling second.
  for (int i = n; i < 2 * n; ++i) {
    const double y = tick(static_cast<float>(std::cos(w * i)));
    re += y * std::cos(w * i);
    im -= y * std::sin(w * i);
  }
  // With y = |H| cos(w i + phi), the cos sum tends to n |H| cos(phi) / 2 and the negated sin sum
  // to n |H| sin(phi) / 2, so scaling by 2/n gives |H| e^(j phi), the complex response.
  return {2.0 * re / n, 2.0 * im / n};
}

// A zero magnitude gives minus infinity.
double db(cplx h) { return 20.0 * std::log10(std::abs(h)); }

// A fresh SvfState for each measurement, so no earlier run leaks into the response.
cplx measure_svf(const SvfCoefs& c, double freq_hz) {
  SvfState s;
  return measure([&](float x) { return svf_tick(c, s, x); }, freq_hz);
}

// Designed responses: the analog prototypes, evaluated through the bilinear
// map with the cut-off prewarped, s = j tan(pi f / sr) / tan(pi fc / sr).
cplx prewarped_s(double f, double fc) { return {0.0, std::tan(pi * f / sr) / std::tan(pi * fc / sr)}; }

enum class Kind { LowPass, HighPass, Bell, AllPass, HighShelf };

// fc, q and gain_db feed the design; f is the frequency at which the response is measured and
// evaluated.
struct SvfCase {
  Kind kind;
  double fc;
  double q;
  double gain_db;
  double f;
};

// Example: gain_db 12 gives a = 10^0.3, about 1.995. At f = fc, s = j, so the bell's s*s + 1 terms
// cancel and it returns a * a, about 3.98, which is +12 dB.
cplx designed(const SvfCase& c) {
  const double a = std::pow(10.0, c.gain_db / 40.0);
  cplx s = prewarped_s(c.f, c.fc);
  switch (c.kind) {
    // At f = fc the low-pass is 1 / (j / q) = -j q; with q = 1/sqrt(2) that is 0.707, or -3.01 dB.
    case Kind::LowPass: return 1.0 / (s * s + s / c.q + 1.0);
    case Kind::HighPass: return s * s / (s * s + s / c.q + 1.0);
    case Kind::Bell: return (s * s + s * a / c.q + 1.0) / (s * s + s / (c.q * a) + 1.0);
    // On the unit circle the numerator is the conjugate of the denominator, so the magnitude is 1
    // at every frequency.
    case Kind::AllPass: return (s * s - s / c.q + 1.0) / (s * s + s / c.q + 1.0);
    case Kind::HighShelf:
      // Scaling s by 1/sqrt(a) makes the magnitude at f = fc exactly a, half the shelf gain in dB,
      // so the -10 dB case expects -5 dB there. It tends to 1 at low and a * a at high
      // frequencies.
      s /= std::sqrt(a);
      return (a * a * s * s + a * s / c.q + 1.0) / (s * s + s / c.q + 1.0);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

// The design functions take floats, so the double case fields are narrowed first.
SvfCoefs design(const SvfCase& c) {
  const auto fc = static_cast<float>(c.fc);
  const auto q = static_cast<float>(c.q);
  const auto g = static_cast<float>(c.gain_db);
  switch (c.kind) {
    case Kind::LowPass: return svf_low_pass(sr, fc, q);
    case Kind::HighPass: return svf_high_pass(sr, fc, q);
    case Kind::Bell: return svf_bell(sr, fc, q, g);
    case Kind::AllPass: return svf_all_pass(sr, fc, q);
    case Kind::HighShelf: return svf_high_shelf(sr, fc, q, g);
  }
  return svf_identity;
}

TEST(SvfResponse, RunningFilterMatchesDesignedResponse) {
  // 1/sqrt(2) rounded to float, the Butterworth q.
  constexpr double butterworth = 0.70710677;
  const SvfCase cases[] = {
      // The -3 dB points of the Butterworth low- and high-pass.
      {Kind::LowPass, 1000, butterworth, 0, 1000},
      {Kind::HighPass, 1000, butterworth, 0, 1000},
      {Kind::LowPass, 200, butterworth, 0, 50},
      {Kind::LowPass, 200, butterworth, 0, 3000},
      {Kind::HighPass, 5000, butterworth, 0, 400},
      {Kind::HighPass, 5000, 4.0, 0, 5000},
      // Bell centre gains, boost and cut, narrow and wide, and its skirts.
      {Kind::Bell, 440, 8.0, 12, 440},
      {Kind::Bell, 440, 8.0, -18, 440},
      {Kind::Bell, 3000, 0.5, 6, 3000},
      {Kind::Bell, 3000, 0.5, 6, 700},
      {Kind::Bell, 100, 30.0, 9, 120},
      {Kind::AllPass, 2000, 1.0, 0, 1500},
      {Kind::HighShelf, 2000, butterworth, 6, 100},
      {Kind::HighShelf, 2000, butterworth, 6, 15000},
      {Kind::HighShelf, 2000, butterworth, -10, 2000},
  };
  for (const SvfCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + " fc " + std::to_string(c.fc) + " at " +
                 std::to_string(c.f));
    const cplx want = designed(c);
    const cplx got = measure_svf(design(c), c.f);
    // The dB check covers magnitude only; the next check compares the complex values, so the phase
    // must agree too.
    EXPECT_NEAR(db(got), db(want), 0.01);
    // The tolerance scales with the designed magnitude once it exceeds 1: for the +12 dB bell,
    // about 3.98, the allowed error is about 4e-3.
    EXPECT_NEAR(std::abs(got - want), 0.0, 1e-3 * std::max(1.0, std::abs(want)));
  }
}

TEST(SvfResponse, KeyPointsOfTheDesigns) {
  // -3.0103 dB is 20 log10(1/sqrt(2)).
  EXPECT_NEAR(db(measure_svf(svf_low_pass(sr, 1000, 0.70710677f), 1000)), -3.0103, 0.01);
  EXPECT_NEAR(db(measure_svf(svf_high_pass(sr, 1000, 0.70710677f), 1000)), -3.0103, 0.01);
  EXPECT_NEAR(db(measure_svf(svf_bell(sr, 600, 6.0f, 9.0f), 600)), 9.0, 0.01);
  EXPECT_NEAR(db(measure_svf(svf_bell(sr, 600, 6.0f, -24.0f), 600)), -24.0, 0.01);
  // An all-pass reads 0 dB far from its centre as well as near it.
  EXPECT_NEAR(db(measure_svf(svf_all_pass(sr, 600, 2.0f), 3000)), 0.0, 0.01);
}

TEST(SvfIdentity, PassesInputAndHoldsStates) {
  // Nonzero starting states show that the identity section leaves them exactly as they were.
  SvfState s{0.25f, -0.5f};
  for (const float x : {0.0f, 1.0f, -0.75f, 3.5e-3f, 1e6f}) {
    EXPECT_EQ(svf_tick(svf_identity, s, x), x);
    EXPECT_EQ(s.ic1, 0.25f);
    EXPECT_EQ(s.ic2, -0.5f);
  }
  // A default-constructed SvfCoefs must compare equal to svf_identity.
  EXPECT_EQ(SvfCoefs{}, svf_identity);
}

// At 0 dB, a = 1 and both designs reduce to a plain pass, so the checks use exact equality, not
// tolerances.
TEST(SvfIdentity, BellAndShelfAtZeroDecibelsPassTheInput) {
  const SvfCoefs bell = svf_bell(sr, 1000, 2.0f, 0.0f);
  const SvfCoefs shelf = svf_high_shelf(sr, 1000, 0.7f, 0.0f);
  EXPECT_EQ(bell.m0, 1.0f);
  EXPECT_EQ(bell.m1, 0.0f);
  EXPECT_EQ(bell.m2, 0.0f);
  EXPECT_EQ(shelf.m0, 1.0f);
  EXPECT_EQ(shelf.m1, 0.0f);
  EXPECT_EQ(shelf.m2, 0.0f);
  SvfState a;
  SvfState b;
  // A fixed seed keeps the noise the same from run to run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 1000; ++i) {
    const float x = u(rng);
    ASSERT_EQ(svf_tick(bell, a, x), x);
    ASSERT_EQ(svf_tick(shelf, b, x), x);
  }
}

::testing::AssertionResult same_design(const SvfCoefs& a, const SvfCoefs& b) {
  const float x[] = {a.a1, a.a2, a.a3, a.m0, a.m1, a.m2};
  const float y[] = {b.a1, b.a2, b.a3, b.m0, b.m1, b.m2};
  for (int i = 0; i < 6; ++i) {
    // Written as a negated <= so that a NaN on either side fails, because every comparison with
    // NaN is false. The tolerance is 1e-5 relative to the expected value, or absolute below 1.
    if (!(std::fabs(x[i] - y[i]) <= 1e-5f * std::fmax(1.0f, std::fabs(y[i])))) {
      return ::testing::AssertionFailure() << "coefficient " << i << ": " << x[i] << " vs " << y[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// States of 64 sections left from an earlier run and samples to run, for two
// channels, all in -1..1.
std::pair<std::array<std::vector<SvfState>, 2>, std::array<std::vector<float>, 2>> random_cascade_run(
    std::mt19937& rng, std::size_t samples) {
  // States are made for all 64 sections whatever the case's section count, so the tests can check
  // that runners leave unused sections untouched.
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::array<std::vector<SvfState>, 2> states;
  for (auto& channel : states) {
    channel.resize(64);
    for (SvfState& st : channel) st = {unit(rng), unit(rng)};
  }
  std::array<std::vector<float>, 2> x;
  for (auto& channel : x) {
    channel.resize(samples);
    for (float& v : channel) v = unit(rng);
  }
  return {states, x};
}

// A design is the same as the one at its clamped frequency or q.
TEST(SvfCascade, FourSectionsAtOnceMatchSampleBySampleToTheBit) {
  // Section counts that leave 0 to 3 sections past the groups of four, run
  // lengths shorter and longer than the wavefront's ramps, random sections of
  // every kind in a scrambled order, and states left from an earlier run.
  struct Case {
    std::size_t sections;
    std::size_t samples;
  };
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> hz(20.0f, 20000.0f);
  std::uniform_real_distribution<float> db(-24.0f, 18.0f);
  // Counts of 4 to 7 leave 0 to 3 sections past the groups of four. Zero sections must pass the
  // samples and states through. Run lengths range from 1 to 64 samples.
  for (const Case c : {Case{64, 40}, Case{4, 1}, Case{5, 2}, Case{6, 3}, Case{7, 4}, Case{11, 16}, Case{0, 9},
                       Case{3, 7}, Case{33, 64}}) {
    SCOPED_TRACE(testing::Message() << c.sections << " sections, " << c.samples << " samples");
    // All 64 designs are made even when fewer sections run; order picks which ones are used.
    std::vector<SvfCoefs> coefs(64);
    for (std::size_t j = 0; j < coefs.size(); ++j) {
      // j % 4 cycles through four kinds, and the shuffle then spreads them across group positions.
      switch (j % 4) {
        case 0: coefs[j] = svf_bell(48000.0f, hz(rng), 2.0f, db(rng)); break;
        case 1: coefs[j] = svf_high_pass(48000.0f, hz(rng), 0.7f); break;
        case 2: coefs[j] = svf_low_pass(48000.0f, hz(rng), 1.3f); break;
        default: coefs[j] = svf_high_shelf(48000.0f, hz(rng), 0.8f, db(rng)); break;
      }
    }
    // order maps each cascade position to a section index 0..63, as bytes; the shuffle scrambles
    // which coefficients and states each position uses.
    std::vector<std::uint8_t> order(64);
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = static_cast<std::uint8_t>(j);
    std::shuffle(order.begin(), order.end(), rng);
    auto [states, x] = random_cascade_run(rng, c.samples);

    auto reference_states = states;
    auto reference = x;
    // The reference runs each channel separately through the sample-by-sample runner.
    for (std::size_t ch = 0; ch < 2; ++ch)
      svf_cascade_by_sample(coefs.data(), reference_states[ch].data(), order.data(), c.sections,
                            reference[ch].data(), c.samples);
    // Comparing bit patterns, not float values, also catches 0 versus -0 and differing NaNs, which
    // == would hide or always fail.
    auto bits = [](const std::vector<float>& v) {
      std::vector<std::uint32_t> b;
      for (const float f : v) b.push_back(std::bit_cast<std::uint32_t>(f));
      return b;
    };
    auto state_bits = [](const std::vector<SvfState>& v) {
      std::vector<std::uint32_t> b;
      for (const SvfState& st : v) b.insert(b.end(), {std::bit_cast<std::uint32_t>(st.ic1), std::bit_cast<std::uint32_t>(st.ic2)});
      return b;
    };

    auto pair_states = states;
    auto pair = x;
    // The pair runner takes both channels in one call and must match two independent reference
    // runs.
    svf_cascade_pair(coefs.data(), pair_states[0].data(), pair_states[1].data(), order.data(), c.sections,
                     pair[0].data(), pair[1].data(), c.samples);
    auto mono_states = states;
    auto mono = x;
    // The mono runner uses channel 0's copies only.
    svf_cascade(coefs.data(), mono_states[0].data(), order.data(), c.sections, mono[0].data(), c.samples);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(bits(pair[ch]), bits(reference[ch])) << "channel " << ch;
      // Every one of the 64 states is compared, so sections outside the first c.sections must come
      // back unchanged.
      EXPECT_EQ(state_bits(pair_states[ch]), state_bits(reference_states[ch])) << "channel " << ch;
    }
    EXPECT_EQ(bits(mono[0]), bits(reference[0]));
    EXPECT_EQ(state_bits(mono_states[0]), state_bits(reference_states[0]));
  }
}

// Segments of every length from one sample up, so lanes straddle one, two or
// three changes at once, against the cascade run segment by segment.
TEST(SvfCascade, CoefficientsChangingBetweenSegmentsMatchRunningEachSegmentToTheBit) {
  struct Case {
    std::size_t sections;
    // The sample index at which each segment begins; every case starts with 0.
    std::vector<std::size_t> starts;
    std::size_t samples;
  };
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> hz(20.0f, 20000.0f);
  std::uniform_real_distribution<float> db(-24.0f, 18.0f);
  // Start lists with gaps of one sample make segments one sample long, so one group of four lanes
  // crosses several segment changes at once.
  const Case cases[] = {
      {64, {0, 16, 32, 48}, 64}, {64, {0, 1, 2, 3, 5, 9, 10, 30}, 33}, {7, {0, 2, 3}, 6},
      {33, {0, 4, 8}, 9},        {4, {0}, 1},                           {6, {0, 1}, 2},
      {0, {0, 3}, 5},            {13, {0, 5, 6, 7, 8, 60}, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sections << " sections, " << c.starts.size() << " segments, " << c.samples
                                    << " samples");
    std::vector<std::uint8_t> order(64);
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = static_cast<std::uint8_t>(j);
    std::shuffle(order.begin(), order.end(), rng);
    // Each segment gets its own 64 bell designs, prepared into an SvfCascadeCoefs with the same
    // order and section count.
    std::vector<std::vector<SvfCoefs>> coefs(c.starts.size(), std::vector<SvfCoefs>(64));
    std::vector<SvfCascadeCoefs> segments(c.starts.size());
    for (std::size_t g = 0; g < coefs.size(); ++g) {
      for (SvfCoefs& x : coefs[g]) x = svf_bell(48000.0f, hz(rng), 1.5f, db(rng));
      svf_cascade_coefs(coefs[g].data(), order.data(), c.sections, segments[g]);
    }
    auto [states, x] = random_cascade_run(rng, c.samples);

    auto reference_states = states;
    auto reference = x;
    for (std::size_t g = 0; g < c.starts.size(); ++g) {
      // A segment ends at the next start or at c.samples: starts {0, 2, 3} with 6 samples give
      // lengths 2, 1 and 3.
      const std::size_t end = g + 1 < c.starts.size() ? c.starts[g + 1] : c.samples;
      // The states carry from one call to the next, so the reference is the cascade run
      // continuously with its coefficients switched at each start.
      svf_cascade_pair(coefs[g].data(), reference_states[0].data(), reference_states[1].data(), order.data(),
                       c.sections, reference[0].data() + c.starts[g], reference[1].data() + c.starts[g],
                       end - c.starts[g]);
    }
    auto pair_states = states;
    auto pair = x;
    svf_cascade_segments_pair(segments.data(), c.starts.data(), c.starts.size(), pair_states[0].data(),
                              pair_states[1].data(), order.data(), c.sections, pair[0].data(), pair[1].data(),
                              c.samples);
    auto mono_states = states;
    auto mono = x;
    svf_cascade_segments(segments.data(), c.starts.data(), c.starts.size(), mono_states[0].data(), order.data(),
                         c.sections, mono[0].data(), c.samples);
    const auto same_bits = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    // ASSERT stops at the first differing sample, so the message shows where the segment runners
    // first drift.
    for (std::size_t t = 0; t < c.samples; ++t) {
      for (std::size_t ch = 0; ch < 2; ++ch) ASSERT_TRUE(same_bits(pair[ch][t], reference[ch][t])) << ch << " at " << t;
      ASSERT_TRUE(same_bits(mono[0][t], reference[0][t])) << t;
    }
    for (std::size_t j = 0; j < 64; ++j) {
      for (std::size_t ch = 0; ch < 2; ++ch) {
        ASSERT_TRUE(same_bits(pair_states[ch][j].ic1, reference_states[ch][j].ic1)) << ch << " section " << j;
        ASSERT_TRUE(same_bits(pair_states[ch][j].ic2, reference_states[ch][j].ic2)) << ch << " section " << j;
      }
      ASSERT_TRUE(same_bits(mono_states[0][j].ic1, reference_states[0][j].ic1)) << j;
      ASSERT_TRUE(same_bits(mono_states[0][j].ic2, reference_states[0][j].ic2)) << j;
    }
  }
}

TEST(SvfLimits, FrequencyAndQAreClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // top is 23520 Hz and bottom 0.048 Hz at 48 kHz.
  const float top = 0.49f * sr;
  const float bottom = 1e-6f * sr;
  // Frequencies at or above top, infinity included, must design the same as top.
  for (const float f : {top, 0.5f * sr, 2.0f * sr, inf}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(same_design(svf_low_pass(sr, f, 0.7f), svf_low_pass(sr, top, 0.7f)));
    EXPECT_TRUE(same_design(svf_bell(sr, f, 3.0f, 6.0f), svf_bell(sr, top, 3.0f, 6.0f)));
  }
  // Zero, negative, NaN and sub-bottom frequencies must design the same as bottom.
  for (const float f : {0.0f, -100.0f, -inf, nan, 1e-9f}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(same_design(svf_high_pass(sr, f, 0.7f), svf_high_pass(sr, bottom, 0.7f)));
    EXPECT_TRUE(same_design(svf_bell(sr, f, 3.0f, 6.0f), svf_bell(sr, bottom, 3.0f, 6.0f)));
  }
  // q values of zero, negative, NaN or below 0.001 must give exactly the q = 0.001 design.
  for (const float q : {0.0f, -1.0f, nan, 1e-5f}) {
    SCOPED_TRACE(q);
    const SvfCoefs hp = svf_high_pass(sr, 500, q);
    EXPECT_EQ(hp, svf_high_pass(sr, 500, 0.001f));
    // -1000 equals -1 / 0.001, so the clamped q shows up directly in this coefficient.
    EXPECT_FLOAT_EQ(hp.m1, -1000.0f);
  }
}

// Noise through sections designed at the frequency limits, with extreme q and
// gains, stays finite and bounded.
TEST(SvfLimits, SectionsAtTheLimitsAreStable) {
  struct Case {
    const char* name;
    SvfCoefs c;
    float bound;
    // Cases with decays false skip the silence check.
    bool decays;  // poles near z = 1 at the bottom take minutes to die out
  };
  // Frequencies of sr and 0 are clamped to the top and bottom limits, so these run the most
  // extreme designs the clamps allow.
  const Case cases[] = {
      {"low-pass at top", svf_low_pass(sr, sr, 0.001f), 1e4f, true},
      {"low-pass at bottom", svf_low_pass(sr, 0.0f, 40.0f), 1e4f, false},
      {"high-pass at top", svf_high_pass(sr, sr, 40.0f), 1e4f, true},
      {"high-pass at bottom", svf_high_pass(sr, 0.0f, 0.001f), 1e4f, false},
      {"bell at top", svf_bell(sr, sr, 40.0f, 24.0f), 1e4f, true},
      {"bell at bottom", svf_bell(sr, 0.0f, 0.001f, -60.0f), 1e4f, false},
      {"shelf at top", svf_high_shelf(sr, sr, 10.0f, 24.0f), 1e4f, true},
      {"all-pass at top", svf_all_pass(sr, sr, 0.001f), 1e4f, true},
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SvfState s;
    float peak = 0.0f;
    // 200000 samples of uniform noise, a little over four seconds.
    for (int i = 0; i < 200000; ++i) peak = std::fmax(peak, std::fabs(svf_tick(c.c, s, u(rng))));
    EXPECT_TRUE(std::isfinite(s.ic1) && std::isfinite(s.ic2));
    EXPECT_LT(peak, c.bound);
    if (!c.decays) continue;
    // Silence afterwards decays instead of ringing on.
    for (int i = 0; i < 2000000 && (s.ic1 != 0.0f || s.ic2 != 0.0f); ++i) svf_tick(c.c, s, 0.0f);
    EXPECT_LT(std::fabs(s.ic1) + std::fabs(s.ic2), 1e-3f);
  }
}

// The Biquad is taken by value, so tick changes only this copy and each measurement starts from
// the design passed in.
cplx measure_biquad(Biquad f, double freq_hz) {
  return measure([&](float x) { return f.tick(x); }, freq_hz);
}

TEST(BiquadResponse, CookbookDesignsHitTheirKeyPoints) {
  EXPECT_NEAR(db(measure_biquad(biquad_peak(sr, 1000, 2.0f, 6.0f), 1000)), 6.0, 0.01);
  EXPECT_NEAR(db(measure_biquad(biquad_peak(sr, 250, 10.0f, -12.0f), 250)), -12.0, 0.01);
  // Far out on the skirt of a narrow peak the level is close to 0 dB, so the tolerance is looser.
  EXPECT_NEAR(db(measure_biquad(biquad_peak(sr, 250, 10.0f, 12.0f), 5000)), 0.0, 0.05);
  EXPECT_NEAR(db(measure_biquad(biquad_low_pass(sr, 2000, 0.70710677f), 2000)), -3.0103, 0.01);
  EXPECT_NEAR(db(measure_biquad(biquad_high_pass(sr, 80, 0.70710677f), 80)), -3.0103, 0.01);
  // Deep in the stop bands.
  EXPECT_LT(db(measure_biquad(biquad_low_pass(sr, 500, 0.70710677f), 15000)), -60.0);
  EXPECT_LT(db(measure_biquad(biquad_high_pass(sr, 5000, 0.70710677f), 50)), -80.0);
}

TEST(BiquadLimits, FrequencyIsClamped) {
  // An absolute tolerance of 1e-6 on each of the five coefficients.
  const auto same = [](const Biquad& a, const Biquad& b) {
    const auto eq = [](float x, float y) { return std::fabs(x - y) <= 1e-6f; };
    return eq(a.b0, b.b0) && eq(a.b1, b.b1) && eq(a.b2, b.b2) && eq(a.a1, b.a1) && eq(a.a2, b.a2);
  };
  EXPECT_TRUE(same(biquad_low_pass(sr, sr, 0.7f), biquad_low_pass(sr, 0.49f * sr, 0.7f)));
  EXPECT_TRUE(same(biquad_high_pass(sr, -5.0f, 0.7f), biquad_high_pass(sr, 1e-5f * sr, 0.7f)));
  EXPECT_TRUE(same(biquad_peak(sr, 0.0f, 1.0f, 3.0f), biquad_peak(sr, 1e-5f * sr, 1.0f, 3.0f)));
  // A frequency above Nyquist is clamped, and the design still comes back with zeroed s1 and s2.
  const Biquad f = biquad_low_pass(sr, 30000.0f, 0.7f);
  EXPECT_EQ(f.s1, 0.0f);
  EXPECT_EQ(f.s2, 0.0f);
}

// Each band is two sections in series, first one then two.
float tick_low(Crossover& x, float in) { return x.low2.tick(x.low1.tick(in)); }
float tick_high(Crossover& x, float in) { return x.high2.tick(x.high1.tick(in)); }

TEST(Crossover, BandsAreMinusSixDecibelsAtTheCrossoverAndSumFlat) {
  for (const double f : {100.0, 1000.0, 4000.0}) {
    SCOPED_TRACE(f);
    Crossover lo = crossover_design(sr, 1000);
    // A copy, so the low and high bands run from separate states.
    Crossover hi = lo;
    const cplx l = measure([&](float x) { return tick_low(lo, x); }, f);
    const cplx h = measure([&](float x) { return tick_high(hi, x); }, f);
    if (f == 1000.0) {
      // -6.0206 dB is 20 log10(0.5): each squared Butterworth band is at half amplitude at the
      // crossover.
      EXPECT_NEAR(db(l), -6.0206, 0.01);
      EXPECT_NEAR(db(h), -6.0206, 0.01);
    }
    // Squared Butterworth bands are in phase and add up to an all-pass.
    EXPECT_NEAR(std::abs(l + h), 1.0, 1e-3);
  }
}

TEST(Crossover, RetuneKeepsStatesAndResetKeepsCoefficients) {
  Crossover x = crossover_design(sr, 500);
  // Running the filters first leaves nonzero states, so the retune has something to keep.
  for (int i = 0; i < 100; ++i) {
    tick_low(x, std::sin(0.1f * i));
    tick_high(x, std::sin(0.1f * i));
  }
  const Crossover before = x;
  crossover_retune(x, sr, 2000);
  const Crossover fresh = crossover_design(sr, 2000);
  const Biquad* got[] = {&x.low1, &x.low2, &x.high1, &x.high2};
  const Biquad* old[] = {&before.low1, &before.low2, &before.high1, &before.high2};
  const Biquad* want[] = {&fresh.low1, &fresh.low2, &fresh.high1, &fresh.high2};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // This guards the following equality, which would pass trivially if the state were still zero.
    EXPECT_NE(old[i]->s1, 0.0f);
    EXPECT_EQ(got[i]->s1, old[i]->s1);
    EXPECT_EQ(got[i]->s2, old[i]->s2);
    // After crossover_retune the coefficients equal a fresh design at 2000 Hz, while s1 and s2
    // keep their old values.
    EXPECT_EQ(got[i]->b0, want[i]->b0);
    EXPECT_EQ(got[i]->a2, want[i]->a2);
    EXPECT_EQ(want[i]->s1, 0.0f);
  }
  // crossover_reset must clear s1 and s2 but keep the retuned coefficients.
  crossover_reset(x);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]->s1, 0.0f);
    EXPECT_EQ(got[i]->s2, 0.0f);
    EXPECT_EQ(got[i]->b1, want[i]->b1);
    EXPECT_EQ(got[i]->a1, want[i]->a1);
  }
}

// Published BS.1770 coefficients at 48 kHz.
TEST(KWeighting, MatchesTheStandardAt48k) {
  // Stage 1 is checked against the published values to 1e-9.
  const KWeighting k = k_weighting(48000.0f);
  EXPECT_NEAR(k.stage1.b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(k.stage1.b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(k.stage1.b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(k.stage1.a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(k.stage1.a2, 0.73248077421585, 1e-9);
  EXPECT_NEAR(k.stage2.a1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(k.stage2.a2, 0.99007225036621, 1e-9);
  // Stage 2's numerator must be exactly 1, -2, 1, and both stages start with zeroed z1 and z2.
  EXPECT_EQ(k.stage2.b0, 1.0);
  EXPECT_EQ(k.stage2.b1, -2.0);
  EXPECT_EQ(k.stage2.b2, 1.0);
  EXPECT_EQ(k.stage1.z1, 0.0);
  EXPECT_EQ(k.stage2.z2, 0.0);
}

}  // namespace
}  // namespace vorlix::dsp
