/*
 * Drives HelvaneProcessor through create, set_settings, on_event and process, then reads its
 * public fields (f0, bands, active, band_gains, the smoothed mix, output and off) and its
 * snapshot. Each test calls set_settings first, then sends a note_start event, then processes
 * samples with has_note and sure flags. Expected responses come from a double-precision model
 * built here from the settings alone: bell_db for one bell and cascade_db for their sum. Measured
 * partials are compared against that model through single-frequency correlations. Other tests
 * check which bands run, glide and snap, crossfades, the meter view, the fade while the pitch is
 * unsure, and that a refused record leaves the output bit-identical.
 */
#include "helvane/core/processor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string_view>
#include <type_traits>
#include <vector>

#include "helvane/core/harmonic_gain.h"

namespace vorlix {
namespace {

constexpr float rate_hz = 48000.0f;
constexpr float a2_note = 45.0f;  // 110 Hz exactly
constexpr float a3_note = 57.0f;  // 220 Hz exactly

// The processor can be moved but not copied; make relies on the nothrow move to take it out of the
// Result.
static_assert(!std::is_copy_constructible_v<HelvaneProcessor>);
static_assert(!std::is_copy_assignable_v<HelvaneProcessor>);
static_assert(std::is_nothrow_move_constructible_v<HelvaneProcessor>);

// Defaults to 48 kHz stereo; a failed create is reported with its error text.
HelvaneProcessor make(float sample_rate = rate_hz, std::uint32_t channels = 2) {
  Result<HelvaneProcessor> made = HelvaneProcessor::create(sample_rate, channels);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(made).value();
}

// Fields are kind, legato and note. The note is a fractional note number, so 60.4 lies between
// semitones.
TrackerEvent note_start(float note, bool legato = false) { return {TrackerEventKind::NoteStart, legato, note}; }
TrackerEvent pitch_move(float note) { return {TrackerEventKind::PitchMove, false, note}; }

// Equal-tempered note to Hz with note 69 at 440 Hz; for example 57 gives 440 * 2^-1 = 220.
double hz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

// Compares the bit patterns, not the values, so 0.0 and -0.0 differ; used wherever the output must
// be the input unchanged.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A sum of sines at the given multiples of f0, each at its own phase.
struct MultiSine {
  double f0_hz;
  std::vector<double> multiples;
  double amplitude = 0.02;

  float at(std::size_t i, float sample_rate) const {
    double sum = 0.0;
    for (std::size_t k = 0; k < multiples.size(); ++k) {
      const double w = 2.0 * std::numbers::pi * multiples[k] * f0_hz / sample_rate;
      // The 0.7 k phase offset keeps the partials from all peaking together at sample 0; the sum
      // is formed in double and rounded to float once.
      sum += amplitude * std::sin(w * static_cast<double>(i) + 0.7 * static_cast<double>(k));
    }
    return static_cast<float>(sum);
  }
};

// Correlation of a signal with a complex exponential at freq_hz.
std::complex<double> bin(const std::vector<float>& x, double freq_hz, float sample_rate) {
  // Not normalised: the tests only divide an output bin by the input bin at the same frequency, so
  // the scale cancels.
  std::complex<double> sum{};
  const double w = 2.0 * std::numbers::pi * freq_hz / sample_rate;
  for (std::size_t i = 0; i < x.size(); ++i)
    sum += static_cast<double>(x[i]) * std::polar(1.0, -w * static_cast<double>(i));
  return sum;
}

double db(double ratio) { return 20.0 * std::log10(ratio); }

// Magnitude in dB, at freq_hz, of the bilinear-transformed analog bell
// (s^2 + s A/q + 1) / (s^2 + s / (q A) + 1) with A = 10^(gain/40): what a
// state-variable bell with trapezoidal integrators is designed to be.
double bell_db(double freq_hz, double centre_hz, double q, double gain_db, double sample_rate) {
  // At the centre the prewarped w is 1, so the ratio becomes (A / q) / (1 / (q A)) = A^2 =
  // 10^(gain/20): the peak is exactly gain_db, e.g. +12 dB gives about 3.98.
  const double a = std::pow(10.0, gain_db / 40.0);
  // The tan ratio is the bilinear transform's frequency warping, so freq_hz == centre_hz gives w
  // == 1 exactly, whatever the sample rate.
  const double w =
      std::tan(std::numbers::pi * freq_hz / sample_rate) / std::tan(std::numbers::pi * centre_hz / sample_rate);
  const std::complex<double> s{0.0, w};
  return db(std::abs((s * s + s * (a / q) + 1.0) / (s * s + s / (q * a) + 1.0)));
}

// The designed response of the whole cascade at freq_hz, derived from the
// settings alone: harmonic bands from harmonic_gain, in-between bands from
// `between`, every band below 0.45 x the sample rate with a gain other than 0.
double cascade_db(const HelvaneSettings& s, double f0_hz, double freq_hz, double sample_rate) {
  // Sections in series multiply their magnitudes, so their dB values add.
  double total = 0.0;
  for (std::uint32_t n = 1; n <= s.harmonics; ++n) {
    // For each harmonic n in use there are two bells: harmonic n at its harmonic_gain and the band
    // at n + 0.5 at s.between. With harmonics 8 the in-between bells therefore end at 8.5.
    const std::array<std::pair<double, double>, 2> bands{{{n, harmonic_gain(s, n)}, {n + 0.5, s.between}}};
    for (const auto& [multiple, gain_db] : bands) {
      const double centre = multiple * f0_hz;
      // Skips the same bands that HelvaneActiveBands expects idle: gain exactly 0, or a centre at
      // or above 0.45 of the sample rate.
      if (gain_db == 0.0 || centre >= 0.45 * sample_rate) continue;
      // q = multiple / (width / 100), so every bell's bandwidth in Hz is width percent of f0. With
      // width 20, harmonic 3 of 110 Hz gets q 15, i.e. 330 / 15 = 22 Hz.
      total += bell_db(freq_hz, centre, multiple / (s.width * 0.01), gain_db, sample_rate);
    }
  }
  return total;
}

// {0, 3} reports the sample rate, which shows the rate is checked before the channel count. Both
// bounds, 8000 and 768000, are accepted, and infinity fails like NaN.
TEST(HelvaneCreate, RefusesBadSampleRatesFirstThenBadChannelCounts) {
  struct Case {
    float sample_rate;
    std::uint32_t channels;
    std::string_view error;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::array<Case, 10> cases{{
      {nan, 2, "unsupported sample rate"},
      {inf, 2, "unsupported sample rate"},
      {7999.0f, 1, "unsupported sample rate"},
      {768001.0f, 1, "unsupported sample rate"},
      {0.0f, 3, "unsupported sample rate"},
      {48000.0f, 0, "unsupported channel count"},
      {48000.0f, 3, "unsupported channel count"},
      {8000.0f, 1, ""},
      {768000.0f, 2, ""},
      {44100.0f, 2, ""},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz, " << c.channels << " channels");
    Result<HelvaneProcessor> made = HelvaneProcessor::create(c.sample_rate, c.channels);
    EXPECT_EQ(made.error(), c.error);
    if (made.ok()) {
      EXPECT_EQ(made->latency(), 0u);
      // A processor that was just created holds the defaults and still counts its next accepted
      // record as the first.
      EXPECT_EQ(made->settings, HelvaneSettings::defaults());
      EXPECT_TRUE(made->first_settings);
    }
  }
}

// Default settings give every band 0 dB, so no band runs. The output must equal the input across a
// note start, a legato start at sample 9000, and a right input unrelated to the tracked note.
TEST(HelvaneIdentity, FlatSettingsPassEveryChannelBitForBit) {
  for (std::uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    HelvaneProcessor p = make(rate_hz, channels);
    ASSERT_TRUE(p.set_settings(HelvaneSettings::defaults()).ok());
    const MultiSine left{110.0, {1, 2, 3, 5, 8, 13}, 0.3};
    const MultiSine right{173.0, {1, 2, 7}, 0.4};
    p.on_event(note_start(a2_note));
    for (std::size_t i = 0; i < 20000; ++i) {
      if (i == 9000) p.on_event(note_start(60.0f, true));
      const Frame in{left.at(i, rate_hz), right.at(i, rate_hz)};
      // has_note and sure are both set, so any non-zero band gain would be applied.
      const Frame out = p.process(in, true, true);
      ASSERT_TRUE(same_bits(out.left, in.left)) << "sample " << i;
      if (channels == 2)
        ASSERT_TRUE(same_bits(out.right, in.right)) << "sample " << i;
      else
        ASSERT_EQ(out.right, 0.0f) << "sample " << i;
    }
    // f0 above 0 shows the note was tracked; the bands stayed idle only because their gains are 0.
    EXPECT_GT(p.f0, 0.0f);
    for (bool a : p.active) EXPECT_FALSE(a);
  }
}

struct ResponseCase {
  const char* name;
  HelvaneSettings settings;
  std::uint32_t channels;
  std::vector<double> multiples;  // partials measured, as multiples of 110 Hz
};

// gains[2] is harmonic 3: a +12 dB bell on 330 Hz for a 110 Hz note.
HelvaneSettings third_harmonic_boost() {
  HelvaneSettings s = HelvaneSettings::defaults();
  s.gains[2] = 12.0f;
  return s;
}

HelvaneSettings tilt_and_odd_even() {
  HelvaneSettings s = HelvaneSettings::defaults();
  s.harmonics = 8;
  s.tilt = 3.0f;
  s.odd_even = 6.0f;
  s.gains[0] = -6.0f;
  s.gains[5] = 4.0f;
  return s;
}

// Narrow bells at -12 dB midway between harmonics 1.5 to 8.5, with no gain on the harmonics
// themselves.
HelvaneSettings between_cut() {
  HelvaneSettings s = HelvaneSettings::defaults();
  s.harmonics = 8;
  s.width = 10.0f;
  s.between = -12.0f;
  return s;
}

HelvaneSettings narrow_cut_wide_boost() {
  HelvaneSettings s = HelvaneSettings::defaults();
  s.width = 5.0f;
  s.gains[1] = -24.0f;
  s.gains[3] = 12.0f;
  s.between = 6.0f;
  return s;
}

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

class HelvaneResponse : public testing::TestWithParam<ResponseCase> {};

// Measured steady-state gain of every partial against the designed cascade.
TEST_P(HelvaneResponse, MeasuredPartialsMatchTheDesignedBells) {
  const ResponseCase& c = GetParam();
  constexpr double f0_hz = 110.0;
  // Half a second for glides, fades and bell transients to die away before measuring.
  constexpr std::size_t settle = 24000;
  constexpr std::size_t window = 9600;  // 5 Hz bins: every partial and half-partial is on one
  HelvaneProcessor p = make(rate_hz, c.channels);
  ASSERT_TRUE(p.set_settings(c.settings).ok());
  const MultiSine signal{f0_hz, c.multiples};
  std::vector<float> in, out_l, out_r;
  p.on_event(note_start(a2_note));
  for (std::size_t i = 0; i < settle + window; ++i) {
    const float x = signal.at(i, rate_hz);
    const Frame out = p.process({x, -0.5f * x}, true, true);
    if (i < settle) continue;
    in.push_back(x);
    out_l.push_back(out.left);
    out_r.push_back(out.right);
  }
  // The note start must land exactly on 110 Hz, because the model assumes that f0.
  ASSERT_EQ(p.f0, 110.0f);
  for (double m : c.multiples) {
    SCOPED_TRACE(testing::Message() << "partial " << m << " x f0");
    const double freq = m * f0_hz;
    // Each partial is a multiple of 55 Hz, and 9600 samples are 0.2 s, so every partial completes
    // whole cycles in the window. The other partials then add almost nothing to this correlation,
    // and the output/input ratio is the gain at freq.
    const std::complex<double> x = bin(in, freq, rate_hz);
    const double expected = cascade_db(c.settings, f0_hz, freq, rate_hz);
    // 0.05 dB is the tolerance against the model, summed over all active bells.
    EXPECT_NEAR(db(std::abs(bin(out_l, freq, rate_hz) / x)), expected, 0.05);
    if (c.channels == 2) {
      EXPECT_NEAR(db(std::abs(bin(out_r, freq, rate_hz) / (-0.5 * x))), expected, 0.05);
    }
  }
}

// The mono case checks the left channel only; the half-harmonic multiples measure the skirts of
// the bells between the harmonics.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelvaneResponse,
    testing::Values(ResponseCase{"third_harmonic_boost", third_harmonic_boost(), 2, {1, 2, 3, 4, 5, 6, 1.5, 2.5, 3.5}},
                    ResponseCase{"third_harmonic_boost_mono", third_harmonic_boost(), 1, {1, 2, 3, 4, 5}},
                    ResponseCase{"tilt_and_odd_even", tilt_and_odd_even(), 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2.5}},
                    ResponseCase{"between_cut", between_cut(), 2, {1, 1.5, 2, 2.5, 4.5, 8, 8.5, 9, 9.5, 10.5}},
                    ResponseCase{"narrow_cut_wide_boost", narrow_cut_wide_boost(), 2, {1, 2, 2.5, 3, 4, 5, 24.5}}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// The figures of the expected curve itself: the bell on harmonic 3 reads +12 dB
// and its skirts fall off by the neighbours.
TEST(HelvaneResponseModel, ThirdHarmonicBoostReadsTwelveDecibelsWithSmallSkirts) {
  const HelvaneSettings s = third_harmonic_boost();
  // At 330 Hz the harmonic-3 bell's own contribution is exactly +12 dB by the A^2 argument in
  // bell_db.
  EXPECT_NEAR(cascade_db(s, 110.0, 330.0, rate_hz), 12.0, 1e-3);
  EXPECT_LT(cascade_db(s, 110.0, 220.0, rate_hz), 0.25);
  EXPECT_LT(cascade_db(s, 110.0, 440.0, rate_hz), 0.25);
}

struct ActiveCase {
  const char* name;
  float sample_rate;
  float note;
  HelvaneSettings settings;
  std::vector<std::size_t> active;  // bands expected to run
};

// Gives all 64 bands the same gain; snap off keeps a fractional note where it is.
HelvaneSettings every_band(float db) {
  HelvaneSettings s = HelvaneSettings::defaults();
  s.harmonics = 32;
  s.gains.fill(db);
  s.between = db;
  s.snap = false;
  return s;
}

std::vector<std::size_t> range(std::size_t first, std::size_t last) {
  std::vector<std::size_t> out;
  for (std::size_t j = first; j <= last; ++j) out.push_back(j);
  return out;
}

std::vector<std::size_t> join(std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

HelvaneSettings single_gain(std::size_t index, float db, std::uint32_t harmonics) {
  HelvaneSettings s = HelvaneSettings::defaults();
  s.harmonics = harmonics;
  s.gains[index] = db;
  return s;
}

TEST(HelvaneActiveBands, RunOnlyBandsInUseBelowTheLimitWithAGain) {
  // A fractional note for 2000 Hz, held there because every_band switches snap off.
  const float note_2000_hz = static_cast<float>(69.0 + 12.0 * std::log2(2000.0 / 440.0));
  const std::array<ActiveCase, 6> cases{{
      // 10 x 2000 Hz lies below 21600 Hz, 11 x does not; the in-between bands end at 10.5 x.
      {"2000 Hz at 48 kHz", rate_hz, note_2000_hz, every_band(6.0f), join(range(0, 9), range(32, 41))},
      // 9 x 440 Hz is exactly 0.45 x 8800 Hz and stays off.
      {"band exactly at the limit", 8800.0f, 69.0f, every_band(6.0f), join(range(0, 7), range(32, 39))},
      {"harmonics 8 at 110 Hz", rate_hz, a2_note,
       [] {
         // Harmonics 8 limits the running bands to harmonics 1 to 8 (bands 0 to 7) and 1.5 to 8.5
         // (bands 32 to 39).
         HelvaneSettings s = every_band(-3.0f);
         s.harmonics = 8;
         return s;
       }(),
       join(range(0, 7), range(32, 39))},
      {"0 dB is not run", rate_hz, a2_note, single_gain(4, 0.0f, 24), {}},
      {"0.5 dB is run", rate_hz, a2_note, single_gain(4, 0.5f, 24), {4}},
      {"a gain beyond harmonics is not used", rate_hz, a2_note, single_gain(20, 6.0f, 20), {}},
  }};
  for (const ActiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    HelvaneProcessor p = make(c.sample_rate, 2);
    ASSERT_TRUE(p.set_settings(c.settings).ok());
    p.on_event(note_start(c.note));
    // 64 samples are four 16-sample band updates. The first record's gains jump, so the active
    // flags have settled by then.
    for (int i = 0; i < 64; ++i) {
      const Frame out = p.process({0.25f, -0.25f}, true, true);
      ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right));
    }
    std::array<bool, helvane_band_count> expected{};
    for (std::size_t j : c.active) expected[j] = true;
    for (std::size_t j = 0; j < helvane_band_count; ++j) EXPECT_EQ(p.active[j], expected[j]) << "band " << j;
    // With no band running, the output is the input exactly.
    if (c.active.empty()) {
      const Frame out = p.process({0.25f, -0.25f}, true, true);
      EXPECT_EQ(out.left, 0.25f);
      EXPECT_EQ(out.right, -0.25f);
    }
  }
}

// Only q changes here. After the update that follows, band 2 must be redesigned: q 3 / 0.2 = 15
// becomes 3 / 0.1 = 30 at 330 Hz and +12 dB.
TEST(HelvaneActiveBands, RedesignWhenOnlyTheWidthChanges) {
  HelvaneProcessor p = make();
  HelvaneSettings s = third_harmonic_boost();
  ASSERT_TRUE(p.set_settings(s).ok());
  p.on_event(note_start(a2_note));
  for (int i = 0; i < 32; ++i) (void)p.process({0.1f, 0.1f}, true, true);
  EXPECT_EQ(p.bands[2], dsp::svf_bell(rate_hz, 330.0f, 3.0f / (20.0f * 0.01f), 12.0f));
  s.width = 10.0f;
  ASSERT_TRUE(p.set_settings(s).ok());
  // 16 samples cover one full update interval, whatever the countdown stands at.
  for (int i = 0; i < 16; ++i) (void)p.process({0.1f, 0.1f}, true, true);
  EXPECT_EQ(p.bands[2], dsp::svf_bell(rate_hz, 330.0f, 3.0f / (10.0f * 0.01f), 12.0f));
}

// The bells kept between updates must be the designs of what the band is now:
// through a glide, gains fading to new targets and a change of width.
TEST(HelvaneActiveBands, EveryBellIsTheDesignOfItsFrequencyWidthAndGainThroughAGlide) {
  // The bells are stressed in turn. A 3-semitone pitch move glides at sample 300, since snap is
  // off. The width changes at 500, and at 900 every gain is sent from +4 to -6 dB, fading over
  // several updates.
  HelvaneProcessor p = make();
  HelvaneSettings s = every_band(4.0f);
  s.smooth = 30.0f;
  s.snap = false;
  ASSERT_TRUE(p.set_settings(s).ok());
  p.on_event(note_start(a2_note));
  std::size_t checked = 0;
  for (int i = 0; i < 1600; ++i) {
    if (i == 300) p.on_event({TrackerEventKind::PitchMove, false, a2_note + 3.0f});
    if (i == 500) {
      s.width = 35.0f;
      ASSERT_TRUE(p.set_settings(s).ok());
    }
    if (i == 900) {
      s.gains.fill(-6.0f);
      ASSERT_TRUE(p.set_settings(s).ok());
    }
    (void)p.process({0.1f, -0.1f}, true, true);
    // Countdown at interval - 1 marks a sample in which an update has just run. Only those samples
    // are checked, since the bells may lag f0 between updates.
    if (p.update_countdown != helvane_update_interval - 1) continue;
    for (std::size_t j = 0; j < helvane_band_count; ++j) {
      if (!p.active[j]) continue;
      const float m = helvane_band_multiple(j);
      // A fresh design from the current f0, width and faded gain; the kept coefficients must match
      // it byte for byte.
      const dsp::SvfCoefs design = dsp::svf_bell(rate_hz, p.f0 * m, m / (s.width * 0.01f), p.band_gains[j]);
      ASSERT_EQ(std::memcmp(&p.bands[j], &design, sizeof(design)), 0) << "band " << j << " at sample " << i;
      ++checked;
    }
  }
  // Proves the loop compared bells rather than skipping every sample or band.
  EXPECT_GT(checked, 1000u);
}

struct GlideCase {
  const char* name;
  bool snap;
  float smooth_ms;
  TrackerEvent second;
  std::size_t samples;  // processed after the second event
  double expected_hz;
  bool bands_at_once;   // the bells follow the fundamental in the event's first sample
};

TEST(HelvaneFundamental, NoteStartsJumpOrGlideAndSnapIgnoresPitchMoves) {
  const double from = hz(a3_note);
  const double glide_left = std::exp(-1.0);  // after one 10 ms time constant
  // Snap rounds a note start to the semitone and ignores pitch moves. A new non-legato note always
  // jumps. Legato starts and pitch moves glide when smooth is above 0; 480 samples are 10 ms at 48
  // kHz.
  const std::array<GlideCase, 8> cases{{
      {"snap moves a start to the semitone", true, 10.0f, note_start(60.4f), 1, hz(60.0), true},
      {"snap ignores pitch moves", true, 0.0f, pitch_move(62.0f), 4800, from, true},
      {"without snap a start keeps its fraction", false, 10.0f, note_start(60.4f), 1, hz(60.4), true},
      {"without snap and glide a pitch move is immediate", false, 0.0f, pitch_move(62.0f), 1, hz(62.0), false},
      {"without snap a pitch move glides", false, 30.0f, pitch_move(62.0f), 480,
       hz(62.0) + (from - hz(62.0)) * glide_left, false},
      {"a legato start without glide jumps", true, 0.0f, note_start(64.0f, true), 1, hz(64.0), true},
      {"a legato start glides", true, 30.0f, note_start(64.0f, true), 480, hz(64.0) + (from - hz(64.0)) * glide_left,
       false},
      {"a new note jumps even with glide", true, 30.0f, note_start(64.0f), 1, hz(64.0), true},
  }};
  for (const GlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    HelvaneSettings s = third_harmonic_boost();
    s.snap = c.snap;
    s.smooth = c.smooth_ms;
    HelvaneProcessor p = make();
    ASSERT_TRUE(p.set_settings(s).ok());
    p.on_event(note_start(a3_note));
    // 100 samples settle the first note at exactly 220 Hz.
    for (int i = 0; i < 100; ++i) (void)p.process({0.1f, 0.1f}, true, true);
    ASSERT_EQ(p.f0, 220.0f);
    p.on_event(c.second);
    // A jump redesigns the bells in its own sample; a glide, even one that
    // arrives at once, leaves them for the next 16-sample update.
    (void)p.process({0.1f, 0.1f}, true, true);
    const float m = helvane_band_multiple(2);
    // Designed from the f0 after the event's sample: equal bytes mean the bells moved with it at
    // once.
    const dsp::SvfCoefs on_f0 = dsp::svf_bell(rate_hz, p.f0 * m, m / (s.width * 0.01f), p.band_gains[2]);
    EXPECT_EQ(std::memcmp(&p.bands[2], &on_f0, sizeof(on_f0)) == 0, c.bands_at_once);
    for (std::size_t i = 1; i < c.samples; ++i) (void)p.process({0.1f, 0.1f}, true, true);
    EXPECT_NEAR(p.f0, c.expected_hz, 0.02);
  }
}

struct FadeCase {
  const char* name;
  HelvaneSettings initial;
  HelvaneSettings settings;
  float gain;  // final output over input
};

// Copies s and applies one edit; captureless lambdas convert to the function pointer.
HelvaneSettings changed(HelvaneSettings s, void (*edit)(HelvaneSettings&)) {
  edit(s);
  return s;
}

TEST(HelvaneCrossfades, OffMixAndOutputFadeInTenMilliseconds) {
  const HelvaneSettings boosted = third_harmonic_boost();
  // Output -6 dB is a linear gain of 10^(-6/20) = 0.5011872.
  const std::array<FadeCase, 3> cases{{
      {"off fades to the input", boosted, changed(boosted, [](HelvaneSettings& s) { s.off = true; }), 1.0f},
      {"mix 0 fades to the input", boosted, changed(boosted, [](HelvaneSettings& s) { s.mix = 0.0f; }), 1.0f},
      {"output -6 dB", HelvaneSettings::defaults(),
       changed(HelvaneSettings::defaults(), [](HelvaneSettings& s) { s.output = -6.0f; }), 0.5011872f},
  }};
  const MultiSine signal{110.0, {1, 2, 3, 4}, 0.2};
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HelvaneProcessor p = make();
    ASSERT_TRUE(p.set_settings(c.initial).ok());
    p.on_event(note_start(a2_note));
    std::size_t i = 0;
    for (; i < 4800; ++i) (void)p.process({signal.at(i, rate_hz), 0.0f}, true, true);
    ASSERT_TRUE(p.set_settings(c.settings).ok());
    // Before any later record, off, mix and output stand at 0, 1 and 1, summing to 2. An unchanged
    // sum after set_settings shows a later record starts a fade instead of jumping.
    EXPECT_FLOAT_EQ(p.off_smoothed + p.mix_smoothed + p.output_smoothed, 2.0f) << "a later record fades";
    for (std::size_t end = i + 480; i < end; ++i) (void)p.process({signal.at(i, rate_hz), 0.0f}, true, true);
    // 480 samples are one 10 ms time constant, leaving e^-1 of the distance. Off 0 to 1 reads
    // about 0.632, mix 1 to 0 about 0.368, and output 1 to 0.501 about 0.685.
    const float remaining = static_cast<float>(std::exp(-1.0));
    EXPECT_NEAR(p.off_smoothed, c.settings.off ? 1.0f - remaining : 0.0f, 1e-3f);
    EXPECT_NEAR(p.mix_smoothed, c.settings.mix == 0.0f ? remaining : 1.0f, 1e-3f);
    EXPECT_NEAR(p.output_smoothed, 1.0f + (c.gain - 1.0f) * (1.0f - remaining), 1e-3f);
    // 14400 more samples are 30 time constants. The next loop then requires each fade to sit
    // exactly on its target, not close to it.
    for (std::size_t end = i + 14400; i < end; ++i) (void)p.process({signal.at(i, rate_hz), 0.0f}, true, true);
    // A fade lands exactly on its target: off and mix 0 give back the input bit for bit.
    for (std::size_t end = i + 1000; i < end; ++i) {
      const float x = signal.at(i, rate_hz);
      const float out = p.process({x, 0.0f}, true, true).left;
      if (c.gain == 1.0f) {
        ASSERT_TRUE(same_bits(out, x)) << "sample " << i << ": " << out << " for " << x;
      } else {
        // Output gain is a multiply, so only rounding separates it from gain * x.
        ASSERT_NEAR(out, c.gain * x, 1e-6f) << "sample " << i;
      }
    }
  }
}

TEST(HelvaneCrossfades, FirstRecordAfterCreateOrResetJumps) {
  // With off set in the first record, a jump means the output is the input from sample 0; a fade
  // from on would boost harmonic 3 at first.
  HelvaneSettings s = third_harmonic_boost();
  s.off = true;
  HelvaneProcessor p = make();
  const MultiSine signal{110.0, {1, 2, 3, 4}, 0.2};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "after create" : "after reset");
    ASSERT_TRUE(p.set_settings(s).ok());
    // An accepted record clears first_settings; reset sets it again for round 1.
    EXPECT_FALSE(p.first_settings);
    p.on_event(note_start(a2_note));
    for (std::size_t i = 0; i < 2000; ++i) {
      const float x = signal.at(i, rate_hz);
      ASSERT_TRUE(same_bits(p.process({x, x}, true, true).left, x)) << "sample " << i;
    }
    p.reset();
    // Reset forgets the note: with the bands idle and fully on, the output is the input.
    s.off = false;
    ASSERT_TRUE(p.set_settings(s).ok());
    for (std::size_t i = 0; i < 100; ++i) {
      const float x = signal.at(i, rate_hz);
      // has_note is false and reset forgot the note, so no band runs even though off is now false.
      ASSERT_TRUE(same_bits(p.process({x, x}, false, false).left, x)) << "sample " << i;
    }
    p.reset();
    s.off = true;
  }
}

TEST(HelvaneView, LevelsReadAKnownSineAndFollowTheSureFlag) {
  HelvaneProcessor p = make();
  ASSERT_TRUE(p.set_settings(third_harmonic_boost()).ok());
  p.on_event(note_start(a3_note));
  // Three meter windows of input fill the meters with steady levels.
  const std::size_t block = p.input_meter.window.size();
  auto run = [&](std::size_t samples, bool has_note, bool sure) {
    for (std::size_t i = 0; i < samples; ++i) {
      const double t = static_cast<double>(i) / rate_hz;
      const float x = static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                                         0.5 * std::sin(2.0 * std::numbers::pi * 660.0 * t));
      (void)p.process({x, x}, has_note, sure);
    }
  };
  run(3 * block, true, true);
  HelvaneView v = p.snapshot();
  // Amplitudes 0.25 and 0.5 read 20 log10 0.25 = -12.04 dB and 20 log10 0.5 = -6.02 dB. Harmonic 2
  // is absent from the input.
  EXPECT_NEAR(v.in_levels[0], -12.04f, 0.1f);
  EXPECT_NEAR(v.in_levels[2], -6.02f, 0.1f);
  EXPECT_LT(v.in_levels[1], -60.0f);
  EXPECT_NEAR(v.out_levels[0], -12.04f, 0.1f);
  // Harmonic 3 carries the +12 dB boost: -6.02 + 12 = 5.98 dB, while the fundamental passes
  // unchanged.
  EXPECT_NEAR(v.out_levels[2], 5.98f, 0.1f);
  EXPECT_TRUE(v.note_valid);
  EXPECT_EQ(v.note, 57);
  EXPECT_EQ(v.f0, 220.0f);
  EXPECT_EQ(v.latency, 0u);
  EXPECT_EQ(v.sample_rate, rate_hz);
  EXPECT_FALSE(v.unsure);

  // With sure false, the view marks the pitch unsure, drops the note to 0 and sets every level bin
  // to -120.
  run(3 * block, true, false);
  v = p.snapshot();
  EXPECT_TRUE(v.unsure);
  EXPECT_FALSE(v.note_valid);
  EXPECT_EQ(v.note, 0);
  for (std::size_t k = 0; k < dsp::meter_bin_count; ++k) {
    EXPECT_EQ(v.in_levels[k], -120.0f) << "harmonic " << k + 1;
    EXPECT_EQ(v.out_levels[k], -120.0f) << "harmonic " << k + 1;
  }
}

TEST(HelvaneUnsure, GainsFadeToZeroWhileUnsureAndBackWhenSure) {
  HelvaneProcessor p = make();
  HelvaneSettings s = third_harmonic_boost();
  s.between = -6.0f;
  ASSERT_TRUE(p.set_settings(s).ok());
  p.on_event(note_start(a2_note));
  // 4800 samples, 100 ms, bring the boost fully in so band 2 runs before the unsure stretch.
  for (int i = 0; i < 4800; ++i) (void)p.process({0.1f, 0.1f}, true, true);
  ASSERT_TRUE(p.active[2]);

  // One second unsure is 50 gain fade constants of 20 ms. Every gain must land on exactly 0, and
  // each band must switch off.
  for (int i = 0; i < 48000; ++i) (void)p.process({0.1f, 0.1f}, true, false);
  for (std::size_t j = 0; j < helvane_band_count; ++j) {
    EXPECT_EQ(p.band_gains[j], 0.0f) << "band " << j;
    EXPECT_FALSE(p.active[j]) << "band " << j;
  }
  for (int i = 0; i < 4800; ++i) {
    const float x = 0.1f * static_cast<float>(i % 5) - 0.2f;
    // The input steps through -0.2 to 0.2 in 0.1 steps; with every band off it must pass bit for
    // bit.
    ASSERT_TRUE(same_bits(p.process({x, -x}, false, true).left, x)) << "no band runs; sample " << i;
  }
  EXPECT_TRUE(p.unsure) << "a sample without a note keeps the latch";

  for (int i = 0; i < 480; ++i) (void)p.process({0.1f, 0.1f}, true, true);
  EXPECT_FALSE(p.unsure);
  // 480 samples are 30 updates of a 20 ms fade at 3 kHz: 1 - e^-0.5 of the way back.
  EXPECT_NEAR(p.band_gains[2], 12.0f * (1.0f - std::exp(-0.5f)), 0.2f);
  EXPECT_NEAR(p.band_gains[32], -6.0f * (1.0f - std::exp(-0.5f)), 0.1f);
  EXPECT_TRUE(p.active[2]);
}

// A band coming back on must clear its section states. Otherwise the ringing held in ic1 would
// leak into silent input once the pitch is sure again.
TEST(HelvaneUnsure, ABandSwitchedBackOnStartsFromRest) {
  HelvaneProcessor p = make();
  ASSERT_TRUE(p.set_settings(third_harmonic_boost()).ok());
  p.on_event(note_start(a2_note));
  const MultiSine signal{110.0, {1, 3}, 0.5};
  for (std::size_t i = 0; i < 4800; ++i) (void)p.process({signal.at(i, rate_hz), 0.0f}, true, true);
  // A non-zero state proves there is something left to ring before the band is switched off.
  ASSERT_NE(p.band_states[0][2].ic1, 0.0f);
  for (std::size_t i = 0; i < 48000; ++i) (void)p.process({signal.at(i, rate_hz), 0.0f}, true, false);
  ASSERT_FALSE(p.active[2]);
  // Silence in: a bell that resumed from its old states would ring.
  for (std::size_t i = 0; i < 4800; ++i) {
    const Frame out = p.process({0.0f, 0.0f}, true, true);
    ASSERT_EQ(out.left, 0.0f) << "sample " << i;
    ASSERT_EQ(out.right, 0.0f) << "sample " << i;
  }
  // Band 2 has run again, so the silent output tested a live bell, not an idle one.
  EXPECT_TRUE(p.active[2]);
}

struct RefusedCase {
  const char* name;
  HelvaneSettings settings;
  std::string_view error;
};

TEST(HelvaneSettingsRefused, ARefusedRecordLeavesTheOutputBitIdentical) {
  const HelvaneSettings good = third_harmonic_boost();
  auto bad = [&](void (*edit)(HelvaneSettings&)) { return changed(good, edit); };
  // Each bad record also carries off, mix 0 or output -12 dB, which would change the output if any
  // part of it were applied. The last case shows a non-finite value is reported ahead of an
  // out-of-range note.
  const std::array<RefusedCase, 5> cases{{
      {"NaN gain", bad([](HelvaneSettings& s) { s.gains[7] = std::numeric_limits<float>::quiet_NaN(); }),
       "non-finite setting"},
      {"harmonics 7", bad([](HelvaneSettings& s) {
         s.harmonics = 7;
         s.off = true;
       }),
       "setting out of range"},
      {"gain +12.01", bad([](HelvaneSettings& s) {
         s.gains[0] = 12.01f;
         s.mix = 0.0f;
       }),
       "setting out of range"},
      {"note 73", bad([](HelvaneSettings& s) {
         s.pitch.note = 73;
         s.output = -12.0f;
       }),
       "Note out of range"},
      {"infinite width and note 73 report the width", bad([](HelvaneSettings& s) {
         s.width = std::numeric_limits<float>::infinity();
         s.pitch.note = 73;
       }),
       "non-finite setting"},
  }};
  const MultiSine signal{110.0, {1, 2, 3, 5}, 0.2};
  auto run = [&](const RefusedCase* refused) {
    HelvaneProcessor p = make();
    EXPECT_TRUE(p.set_settings(good).ok());
    p.on_event(note_start(a2_note));
    std::vector<float> out;
    for (std::size_t i = 0; i < 6000; ++i) {
      // Sample 3001 falls 9 samples into a 16-sample update interval, away from any update
      // boundary.
      if (i == 3001 && refused) {
        EXPECT_EQ(p.set_settings(refused->settings).error(), refused->error);
      }
      const float x = signal.at(i, rate_hz);
      const Frame f = p.process({x, 0.5f * x}, true, true);
      out.push_back(f.left);
      out.push_back(f.right);
    }
    EXPECT_EQ(p.settings, good);
    return out;
  };
  const std::vector<float> reference = run(nullptr);
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    HelvaneProcessor probe = make();
    // A refused record sent first must leave first_settings set, so the next accepted record still
    // jumps.
    EXPECT_EQ(probe.set_settings(c.settings).error(), c.error);
    EXPECT_TRUE(probe.first_settings) << "a refused record is not the first accepted one";
    const std::vector<float> out = run(&c);
    ASSERT_EQ(out.size(), reference.size());
    // The whole stereo output, 12000 floats, must match the run with no refused record byte for
    // byte.
    EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0);
  }
}

}  // namespace
}  // namespace vorlix
