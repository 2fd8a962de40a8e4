#include "grisk/core/processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "common/dsp/filters.h"
#include "common/dsp/numeric.h"
#include "grisk/core/curves.h"

namespace vorlix {
namespace {

constexpr float rate = 48000.0f;
constexpr std::size_t latency_samples = 37;

// Settings under which the wet path is close to linear and nothing adapts.
GriskSettings plain() {
  GriskSettings s;
  s.drive = 0.0f;
  s.normalize = 0.0f;
  s.auto_gain = false;
  return s;
}

GriskProcessor make(const GriskSettings& s, std::uint32_t channels = 2, float sample_rate = rate) {
  Result<GriskProcessor> created = GriskProcessor::create(sample_rate, channels);
  EXPECT_TRUE(created.ok()) << created.error();
  GriskProcessor p = std::move(created).value();
  EXPECT_TRUE(p.set_settings(s).ok());
  return p;
}

void start_note(GriskProcessor& p, float note, bool legato = false) {
  p.on_event({TrackerEventKind::NoteStart, legato, note});
}

// One sample as the chain drives it: the detector sample (the mean of both
// channels in stereo), then process.
Frame step(GriskProcessor& p, Frame in, bool sure = true) {
  p.observe_input(p.channels == 2 ? (in.left + in.right) * 0.5f : in.left);
  return p.process(in, true, sure);
}

std::vector<Frame> run(GriskProcessor& p, const std::vector<Frame>& in, bool sure = true) {
  std::vector<Frame> out;
  out.reserve(in.size());
  for (const Frame& f : in) out.push_back(step(p, f, sure));
  return out;
}

std::vector<Frame> sine(float freq_hz, float amplitude, std::size_t length, float right_scale = 1.0f) {
  std::vector<Frame> out(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double phase = 2.0 * std::numbers::pi * freq_hz * static_cast<double>(i) / rate;
    const float x = amplitude * static_cast<float>(std::sin(phase));
    out[i] = {x, x * right_scale};
  }
  return out;
}

std::vector<Frame> noise(std::size_t length, std::uint32_t seed, float amplitude = 0.5f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<Frame> out(length);
  for (Frame& f : out) f = {dist(gen), dist(gen)};
  return out;
}

std::size_t ms(float milliseconds) { return static_cast<std::size_t>(milliseconds * rate * 0.001f); }

double rms_db(const std::vector<Frame>& x, std::size_t from, bool right = false) {
  double sum = 0.0;
  for (std::size_t i = from; i < x.size(); ++i) {
    const double v = right ? x[i].right : x[i].left;
    sum += v * v;
  }
  return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

bool same_bits(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Frame)) == 0;
}

TEST(GriskCreate, RefusesTheRateFirstThenTheChannelCount) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float sample_rate;
    std::uint32_t channels;
    std::string_view error;
  };
  const Case cases[] = {
      {nan, 3, "unsupported sample rate"},     {inf, 2, "unsupported sample rate"},
      {7999.0f, 0, "unsupported sample rate"}, {768001.0f, 2, "unsupported sample rate"},
      {48000.0f, 0, "unsupported channel count"}, {48000.0f, 3, "unsupported channel count"},
      {8000.0f, 1, ""},                        {768000.0f, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz, " << c.channels << " channels");
    Result<GriskProcessor> created = GriskProcessor::create(c.sample_rate, c.channels);
    EXPECT_EQ(created.error(), c.error);
    if (created.ok()) {
      EXPECT_EQ(created->latency(), 37u);
      EXPECT_EQ(created->settings, GriskSettings::defaults());
    }
  }
}

TEST(GriskView, ShaperPeakReadsMinus180UntilSomethingEntersTheCurve) {
  GriskSettings s = plain();
  s.drive = 12.0f;
  GriskProcessor p = make(s);
  GriskView fresh = p.snapshot();
  EXPECT_FLOAT_EQ(fresh.shaper_peak_db, -180.0f);
  EXPECT_EQ(fresh.sample_rate, rate);
  EXPECT_EQ(fresh.latency, 0u);
  EXPECT_FALSE(fresh.note_valid);
  for (float level : fresh.in_levels) EXPECT_EQ(level, -120.0f);

  run(p, std::vector<Frame>(ms(20)));  // silence
  EXPECT_FLOAT_EQ(p.snapshot().shaper_peak_db, -180.0f);

  // The peak is a magnitude: a signal that only swings negative counts too.
  std::vector<Frame> below = sine(110.0f, 0.25f, ms(20));
  for (Frame& f : below) f = {-std::fabs(f.left), -std::fabs(f.right)};
  run(p, below);
  // 0.25 x the drive of 12 dB: about -0.04 dB into the curve.
  EXPECT_NEAR(p.snapshot().shaper_peak_db, 20.0f * std::log10(0.25f * 3.981072f), 0.1f);
  EXPECT_FLOAT_EQ(p.snapshot().shaper_peak_db, -180.0f);  // nothing processed since
}

TEST(GriskView, ReportsTheNoteOnlyWhileTheTrackerIsSure) {
  GriskProcessor p = make(plain(), 1);
  start_note(p, 45.0f);
  const std::vector<Frame> tone = sine(110.0f, 0.5f, ms(300));
  run(p, tone, false);
  GriskView unsure = p.snapshot();
  EXPECT_NEAR(unsure.f0, 110.0f, 1e-3f);
  EXPECT_FALSE(unsure.note_valid);
  EXPECT_EQ(unsure.note, 0);
  EXPECT_EQ(unsure.in_levels[0], -120.0f);  // the meters measure nothing while unsure

  run(p, tone, true);
  GriskView sure = p.snapshot();
  EXPECT_TRUE(sure.note_valid);
  EXPECT_EQ(sure.note, 45);
  // The input meter reads the dry input: a 0.5 sine on the fundamental.
  EXPECT_NEAR(sure.in_levels[0], 20.0f * std::log10(0.5f), 0.2f);
  EXPECT_LT(sure.in_levels[1], -60.0f);
}

TEST(GriskSmoother, LandsExactlyOnItsTarget) {
  const float coef = dsp::smoothing_coef(10.0f, rate);
  struct Case {
    float from;
    float to;
  };
  // Toward 1 a plain one-pole stalls 1.4e-5 short in single precision.
  for (const Case c : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{0.0f, 3.981072f}, Case{0.8f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    Smoother s{c.from, coef};
    std::size_t steps = 0;
    while (s.value != c.to && steps < ms(1000)) {
      s.step(c.to);
      ++steps;
    }
    EXPECT_EQ(s.value, c.to);
    EXPECT_GT(steps, ms(50));
  }
}

// Mix 0 or off: the output is the input of 37 samples ago, bit for bit,
// whatever the wet path does with it.
TEST(GriskDryPath, OffOrMixZeroGiveTheInputDelayedByTheLatency) {
  struct Case {
    bool off;
    float mix;
    std::uint32_t channels;
  };
  for (const Case c : {Case{true, 100.0f, 2}, Case{false, 0.0f, 2}, Case{true, 100.0f, 1}}) {
    SCOPED_TRACE(testing::Message() << "off " << c.off << " mix " << c.mix << " channels " << c.channels);
    GriskSettings s = GriskSettings::defaults();
    s.drive = 30.0f;
    s.off = c.off;
    s.mix = c.mix;
    s.floor = 1.0f;
    s.push = 6.0f;
    GriskProcessor p = make(s, c.channels);
    start_note(p, 45.0f);
    std::vector<Frame> in = noise(2000, 7);
    in[100] = {1.0f, -1.0f};  // an impulse among the noise
    const std::vector<Frame> out = run(p, in);
    for (std::size_t i = 0; i < in.size(); ++i) {
      const Frame expected = i < latency_samples ? Frame{} : in[i - latency_samples];
      ASSERT_EQ(out[i].left, expected.left) << "sample " << i;
      ASSERT_EQ(out[i].right, c.channels == 2 ? expected.right : 0.0f) << "sample " << i;
    }
  }
}

TEST(GriskDryPath, SwitchingOffFadesToTheDelayedInputIn10ms) {
  GriskSettings s = GriskSettings::defaults();
  s.drive = 24.0f;
  GriskProcessor p = make(s, 1);
  const std::vector<Frame> in = noise(ms(400), 3);
  std::vector<Frame> head(in.begin(), in.begin() + ms(100));
  run(p, head);
  s.off = true;
  ASSERT_TRUE(p.set_settings(s).ok());
  // A second record is not a first one: off fades rather than jumps.
  for (std::size_t i = ms(100); i < ms(110); ++i) step(p, in[i]);
  EXPECT_NEAR(p.off_amount.value, 1.0f - std::exp(-1.0f), 2e-3f);
  for (std::size_t i = ms(110); i < ms(260); ++i) step(p, in[i]);
  EXPECT_EQ(p.off_amount.value, 1.0f);
  for (std::size_t i = ms(260); i < in.size(); ++i) ASSERT_EQ(step(p, in[i]).left, in[i - latency_samples].left);
}

TEST(GriskWetPath, AQuietSignalComesOutAlignedWithTheDryTap) {
  GriskProcessor p = make(plain());
  std::vector<Frame> impulse(200);
  impulse[10] = {0.01f, 0.01f};
  const std::vector<Frame> response = run(p, impulse);
  const auto peak = std::max_element(response.begin(), response.end(), [](const Frame& a, const Frame& b) {
    return std::fabs(a.left) < std::fabs(b.left);
  });
  EXPECT_EQ(peak - response.begin(), 10 + 37);

  // A 3 kHz tone through the nearly linear wet path matches the input 37
  // samples earlier; the DC blocker's phase at 3 kHz is about 3e-3 rad.
  GriskProcessor q = make(plain());
  const std::vector<Frame> in = sine(3000.0f, 0.01f, 4000);
  const std::vector<Frame> out = run(q, in);
  for (std::size_t i = 2000; i < in.size(); ++i) ASSERT_NEAR(out[i].left, in[i - latency_samples].left, 1e-4f) << i;
}

TEST(GriskDrive, RaisesTheLevelIntoTheCurveByItsDecibels) {
  for (float drive_db : {0.0f, 12.0f, 24.0f, 36.0f}) {
    SCOPED_TRACE(testing::Message() << "drive " << drive_db);
    GriskSettings s = plain();
    s.drive = drive_db;
    GriskProcessor p = make(s);
    run(p, sine(200.0f, 0.1f, ms(50)));
    (void)p.snapshot();
    run(p, sine(200.0f, 0.1f, ms(50)));
    EXPECT_NEAR(p.snapshot().shaper_peak_db, -20.0f + drive_db, 0.05f);
  }
}

TEST(GriskBias, SilenceStaysSilentWithAnyCurve) {
  for (Curve curve : {Curve::Soft, Curve::Hard, Curve::Fold, Curve::Tube}) {
    SCOPED_TRACE(static_cast<int>(curve));
    GriskSettings s = GriskSettings::defaults();
    s.bias = 100.0f;
    s.curve = curve;
    GriskProcessor p = make(s);
    for (const Frame& f : run(p, std::vector<Frame>(ms(50)))) {
      ASSERT_EQ(f.left, 0.0f);
      ASSERT_EQ(f.right, 0.0f);
    }
  }
  // Also when the curve changes under a steady bias.
  GriskSettings s = GriskSettings::defaults();
  s.bias = 60.0f;
  GriskProcessor p = make(s);
  for (Curve curve : {Curve::Hard, Curve::Fold, Curve::Tube, Curve::Soft, Curve::Fold}) {
    SCOPED_TRACE(testing::Message() << "switched to " << static_cast<int>(curve));
    s.curve = curve;
    ASSERT_TRUE(p.set_settings(s).ok());
    for (const Frame& f : run(p, std::vector<Frame>(ms(5)))) {
      ASSERT_EQ(f.left, 0.0f);
      ASSERT_EQ(f.right, 0.0f);
    }
  }
}

// Without bias every curve but "Tube" is odd, so x and -x give mirrored
// outputs; bias tilts the working point and breaks the symmetry.
TEST(GriskBias, MakesAnOddCurveLopsided) {
  for (float bias : {0.0f, 100.0f}) {
    SCOPED_TRACE(testing::Message() << "bias " << bias);
    GriskSettings s = plain();
    s.drive = 12.0f;
    s.bias = bias;
    GriskProcessor up = make(s, 1);
    GriskProcessor down = make(s, 1);
    std::vector<Frame> in = sine(300.0f, 0.4f, ms(100));
    std::vector<Frame> negated = in;
    for (Frame& f : negated) f.left = -f.left;
    const std::vector<Frame> a = run(up, in);
    const std::vector<Frame> b = run(down, negated);
    std::vector<Frame> sum(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) sum[i].left = a[i].left + b[i].left;
    const double asymmetry_db = rms_db(sum, ms(50)) - rms_db(a, ms(50));
    if (bias == 0.0f)
      EXPECT_LT(asymmetry_db, -100.0);
    else
      EXPECT_GT(asymmetry_db, -20.0);
  }
}

TEST(GriskDcBlocker, RemovesAConstantWithATenHertzCorner) {
  GriskProcessor p = make(plain(), 1);
  const std::vector<Frame> out = run(p, std::vector<Frame>(ms(1000), Frame{0.25f, 0.0f}));
  // One time constant of a 10 Hz one-pole is 1 / (2 pi 10) s, 764 samples.
  const std::size_t t0 = latency_samples + 200;
  EXPECT_NEAR(out[t0 + 764].left / out[t0].left, std::exp(-1.0f), 0.01f);
  EXPECT_LT(std::fabs(out.back().left), 1e-5f);
}

TEST(GriskCurve, TheProcessorShapesWithTheChosenCurve) {
  // A 0.3 sine driven by 14 dB reaches u = 1.5 in the curve; peak to peak of
  // the output is c(1.5) - c(-1.5), which the DC blocker leaves alone.
  struct Case {
    Curve curve;
    float peak_to_peak;
  };
  const float u = 0.3f * dsp::db_to_gain(14.0f);
  for (const Case c : {Case{Curve::Soft, 2.0f * soft_curve(u)}, Case{Curve::Hard, 2.0f * hard_curve(u)},
                       Case{Curve::Fold, 2.0f * fold_curve(u)}, Case{Curve::Tube, tube_curve(u) - tube_curve(-u)}}) {
    SCOPED_TRACE(static_cast<int>(c.curve));
    GriskSettings s = plain();
    s.drive = 14.0f;
    s.curve = c.curve;
    GriskProcessor p = make(s, 1);
    const std::vector<Frame> out = run(p, sine(400.0f, 0.3f, ms(300)));
    const auto [lo, hi] = std::minmax_element(out.begin() + ms(200), out.end(),
                                              [](const Frame& a, const Frame& b) { return a.left < b.left; });
    EXPECT_NEAR(hi->left - lo->left, c.peak_to_peak, 0.03f);
  }
}

// Normalise evens out the level per note: two input levels 20 dB apart reach
// the curve at the same level with 100 %, 10 dB apart with 50 %.
TEST(GriskNormalize, EvensOutTheLevelOfANote) {
  for (float amount : {100.0f, 50.0f, 0.0f}) {
    SCOPED_TRACE(testing::Message() << "normalize " << amount);
    float peak_db[2] = {};
    for (int i = 0; i < 2; ++i) {
      GriskSettings s = plain();
      s.normalize = amount;
      GriskProcessor p = make(s);
      start_note(p, 45.0f);
      const float amplitude = i == 0 ? 0.03f : 0.3f;
      run(p, sine(110.0f, amplitude, ms(300)));
      (void)p.snapshot();
      run(p, sine(110.0f, amplitude, ms(100)));
      const GriskView view = p.snapshot();
      peak_db[i] = view.shaper_peak_db;
      if (amount == 100.0f) {
        // -12 dB mean square is a sine peak of about -9 dB; the held level
        // sits a little above the mean on the detector's ripple.
        EXPECT_NEAR(view.shaper_peak_db, -9.0f, 0.6f);
      }
    }
    EXPECT_NEAR(peak_db[1] - peak_db[0], 20.0f * (1.0f - amount * 0.01f), 0.1f);
  }
}

TEST(GriskNormalize, AQuietNoteStartKeepsThePreviousGain) {
  GriskSettings s = plain();
  s.normalize = 100.0f;
  GriskProcessor p = make(s, 1);
  start_note(p, 45.0f);
  run(p, sine(110.0f, 0.05f, ms(300)));
  run(p, std::vector<Frame>(ms(300)));  // the detector falls, the hold barely does
  const float gain_db = p.normalize_db.value;
  EXPECT_GT(gain_db, 10.0f);
  start_note(p, 47.0f);  // measured afresh: the level is now below -60 dB
  run(p, sine(123.47f, 1e-4f, ms(200)));
  EXPECT_EQ(p.normalize_db.value, gain_db);
  // A louder note after it is measured again and brought to the target.
  start_note(p, 45.0f);
  run(p, sine(110.0f, 0.5f, ms(200)));
  EXPECT_LT(p.normalize_db.value, 0.0f);
}

TEST(GriskAutoGain, MatchesTheOutputLevelToTheInputLevel) {
  GriskSettings s = plain();
  s.drive = 24.0f;
  s.auto_gain = true;
  GriskProcessor p = make(s);
  const std::vector<Frame> in = sine(220.0f, 0.1f, ms(2500));
  const std::vector<Frame> out = run(p, in);
  // The level followers have a 300 ms time constant, the gain 50 ms.
  EXPECT_NEAR(rms_db(out, ms(2000)), rms_db(in, ms(2000)), 0.2);
  EXPECT_NEAR(rms_db(out, ms(2000), true), rms_db(in, ms(2000), true), 0.2);
  const float matched_db = p.snapshot().auto_gain_db;
  EXPECT_LT(matched_db, -10.0f);

  GriskSettings without = s;
  without.auto_gain = false;
  GriskProcessor q = make(without);
  EXPECT_GT(rms_db(run(q, in), ms(2000)), rms_db(in, ms(2000)) + 10.0);

  // Switched off, the gain fades to 0 dB with its 50 ms time constant.
  ASSERT_TRUE(p.set_settings(without).ok());
  run(p, sine(220.0f, 0.1f, ms(50)));
  EXPECT_NEAR(p.auto_gain_db.value, matched_db * std::exp(-1.0f), std::fabs(matched_db) * 0.01f);
  run(p, sine(220.0f, 0.1f, ms(1000)));
  EXPECT_EQ(p.auto_gain_db.value, 0.0f);
}

TEST(GriskAutoGain, HoldsOnSilence) {
  GriskSettings s = plain();
  s.drive = 24.0f;
  s.auto_gain = true;
  GriskProcessor p = make(s, 1);
  run(p, sine(220.0f, 0.1f, ms(1500)));
  run(p, std::vector<Frame>(ms(5000)));  // both levels fall below their floors
  const float held = p.auto_gain_db.value;
  EXPECT_LT(held, -10.0f);
  run(p, std::vector<Frame>(ms(500)));
  EXPECT_EQ(p.auto_gain_db.value, held);
}

struct FilterCase {
  const char* name;
  float note;
  float floor;
  std::uint32_t push_at;
  float push;
  float bright;
  bool has_high_pass;
  bool has_bell;
  bool has_low_pass;
};

// The tracked sections sit at multiples of the note's fundamental; a section
// that is off, or at or above 0.45 x the sample rate, is the identity.
TEST(GriskTrackedFilters, SitAtMultiplesOfTheNote) {
  const FilterCase cases[] = {
      {"all on at A2", 45.0f, 2.0f, 3, 6.0f, 8.0f, true, true, true},
      {"all on at a fractional note", 57.3f, 0.25f, 16, -12.0f, 64.0f, true, true, true},
      {"push 0 dB", 45.0f, 2.0f, 3, 0.0f, 8.0f, true, false, true},
      {"floor and bright off", 45.0f, 0.0f, 1, 3.0f, 0.0f, false, true, false},
      {"bright beyond the limit", 72.0f, 2.0f, 16, 4.0f, 64.0f, true, true, false},
      {"push beyond the limit", 90.0f, 2.0f, 16, 4.0f, 4.0f, true, false, true},
      {"floor beyond the limit", 130.0f, 2.0f, 1, 3.0f, 0.0f, false, true, false},
      {"no note", -1.0f, 2.0f, 3, 6.0f, 8.0f, false, false, false},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    GriskSettings s = plain();
    s.floor = c.floor;
    s.push_at = c.push_at;
    s.push = c.push;
    s.bright = c.bright;
    GriskProcessor p = make(s, 1);
    if (c.note > 0.0f) start_note(p, c.note);
    step(p, {0.1f, 0.0f});
    const float f0 = c.note > 0.0f ? 440.0f * std::exp2((c.note - 69.0f) / 12.0f) : 0.0f;
    EXPECT_NEAR(p.f0, f0, f0 * 1e-6f);
    const float h = static_cast<float>(c.push_at);
    const dsp::SvfCoefs high_pass =
        c.has_high_pass ? dsp::svf_high_pass(rate, c.floor * p.f0, 0.70710677f) : dsp::svf_identity;
    const dsp::SvfCoefs bell = c.has_bell ? dsp::svf_bell(rate, h * p.f0, h / 0.6f, c.push) : dsp::svf_identity;
    const dsp::SvfCoefs low_pass =
        c.has_low_pass ? dsp::svf_low_pass(rate, c.bright * p.f0, 0.70710677f) : dsp::svf_identity;
    EXPECT_EQ(p.high_pass, high_pass);
    EXPECT_EQ(p.bell, bell);
    EXPECT_EQ(p.low_pass, low_pass);
  }
}

TEST(GriskTrackedFilters, JumpOnANewNoteAndGlideOnLegato) {
  GriskSettings s = plain();
  s.floor = 1.0f;
  s.push = 6.0f;
  s.bright = 16.0f;
  GriskProcessor p = make(s, 1);
  start_note(p, 45.0f, true);  // the first note jumps even when legato
  step(p, {});
  EXPECT_EQ(p.f0, p.target_f0);
  run(p, std::vector<Frame>(100));

  start_note(p, 57.0f, true);  // legato: glide with 5 ms, redesign every 16 samples
  std::vector<std::size_t> redesigns;
  dsp::SvfCoefs last = p.high_pass;
  for (std::size_t i = 0; i < 80; ++i) {
    step(p, {});
    if (!(p.high_pass == last)) redesigns.push_back(i);
    last = p.high_pass;
  }
  ASSERT_GE(redesigns.size(), 4u);
  for (std::size_t i = 1; i < redesigns.size(); ++i) EXPECT_EQ(redesigns[i] - redesigns[i - 1], 16u);
  EXPECT_LT(p.f0, 220.0f);
  EXPECT_GT(p.f0, 110.0f);
  run(p, std::vector<Frame>(ms(200)));
  // In single precision the glide settles about 0.002 Hz short of 220 Hz (0.015 cent).
  EXPECT_NEAR(p.f0, 220.0f, 0.005f);
  EXPECT_EQ(p.high_pass, dsp::svf_high_pass(rate, p.f0, 0.70710677f));

  start_note(p, 45.0f);  // not legato: jump and redesign on the next sample
  step(p, {});
  EXPECT_EQ(p.f0, p.target_f0);
  EXPECT_EQ(p.low_pass, dsp::svf_low_pass(rate, 16.0f * p.f0, 0.70710677f));

  p.on_event({TrackerEventKind::PitchMove, false, 46.0f});  // a move glides
  step(p, {});
  EXPECT_GT(p.f0, 110.0f);
  EXPECT_LT(p.f0, p.target_f0);
}

// The high-pass at twice the fundamental: a tone on the fundamental loses
// 12.3 dB, whatever the note.
TEST(GriskTrackedFilters, AttenuateRelativeToTheNote) {
  for (float note : {33.0f, 45.0f, 57.0f}) {
    SCOPED_TRACE(testing::Message() << "note " << note);
    const float f0 = 440.0f * std::exp2((note - 69.0f) / 12.0f);
    GriskSettings s = plain();
    GriskProcessor open = make(s, 1);
    s.floor = 2.0f;
    GriskProcessor filtered = make(s, 1);
    start_note(open, note);
    start_note(filtered, note);
    const std::vector<Frame> in = sine(f0, 0.01f, ms(500));
    const double loss_db = rms_db(run(filtered, in), ms(300)) - rms_db(run(open, in), ms(300));
    EXPECT_NEAR(loss_db, 20.0 * std::log10(0.25 / std::sqrt(1.0625)), 0.2);  // Butterworth at f0 / fc = 0.5
  }
}

TEST(GriskChannels, StereoChannelsAreIndependentAndMonoIgnoresTheRight) {
  GriskSettings s = plain();
  s.drive = 18.0f;
  s.normalize = 100.0f;
  s.floor = 0.5f;
  s.push = -6.0f;
  std::vector<Frame> in = noise(ms(200), 11);
  const std::vector<Frame> tone = sine(110.0f, 0.3f, in.size());
  for (std::size_t i = 0; i < in.size(); ++i) in[i].left = tone[i].left;

  GriskProcessor stereo = make(s, 2);
  start_note(stereo, 45.0f);
  const std::vector<Frame> both = run(stereo, in);

  // Each channel alone in a mono processor that sees the same detector signal.
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel);
    GriskProcessor mono = make(s, 1);
    start_note(mono, 45.0f);
    for (std::size_t i = 0; i < in.size(); ++i) {
      mono.observe_input((in[i].left + in[i].right) * 0.5f);
      const float x = channel == 0 ? in[i].left : in[i].right;
      const Frame out = mono.process({x, std::numeric_limits<float>::quiet_NaN()}, true, true);
      ASSERT_EQ(out.left, channel == 0 ? both[i].left : both[i].right) << i;
      ASSERT_EQ(out.right, 0.0f) << i;
    }
  }
}

struct Refused {
  const char* name;
  void (*spoil)(GriskSettings&);
  std::string_view error;
};

TEST(GriskSettingsRecord, ARefusedRecordChangesNothing) {
  const Refused cases[] = {
      {"NaN drive", [](GriskSettings& s) { s.drive = std::numeric_limits<float>::quiet_NaN(); },
       "non-finite setting"},
      {"floor 0.1", [](GriskSettings& s) { s.floor = 0.1f; }, "setting out of range"},
      {"push_at 0", [](GriskSettings& s) { s.push_at = 0; }, "setting out of range"},
      {"note 73", [](GriskSettings& s) { s.pitch.note = 73; }, "Note out of range"},
  };
  GriskSettings good = GriskSettings::defaults();
  good.floor = 0.5f;
  good.push = 4.0f;
  good.bright = 12.0f;
  good.bias = 30.0f;
  const std::vector<Frame> in = noise(ms(100), 5, 0.3f);

  GriskProcessor reference = make(good);
  start_note(reference, 50.0f);
  const std::vector<Frame> expected = run(reference, in);

  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    GriskSettings bad = good;
    bad.drive = 30.0f;
    bad.off = true;
    bad.curve = Curve::Fold;
    c.spoil(bad);
    // Refused as the very first record too: the next good one still jumps.
    Result<GriskProcessor> created = GriskProcessor::create(rate, 2);
    ASSERT_TRUE(created.ok());
    GriskProcessor p = std::move(created).value();
    EXPECT_EQ(p.set_settings(bad).error(), c.error);
    ASSERT_TRUE(p.set_settings(good).ok());
    start_note(p, 50.0f);
    std::vector<Frame> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (i % 97 == 0) {
        EXPECT_EQ(p.set_settings(bad).error(), c.error);
      }
      out.push_back(step(p, in[i]));
    }
    EXPECT_TRUE(same_bits(out, expected));
    EXPECT_EQ(p.settings, good);
  }
}

// After a reset the processor sounds like a new one given the same record and note.
TEST(GriskReset, ClearsTheProcessingState) {
  GriskSettings s = plain();
  s.drive = 20.0f;
  s.floor = 1.0f;
  s.push = 6.0f;
  s.bright = 8.0f;
  s.bias = 40.0f;
  const std::vector<Frame> in = noise(ms(100), 9);

  GriskProcessor used = make(s);
  start_note(used, 40.0f);
  run(used, noise(ms(100), 10));
  used.reset();
  EXPECT_FLOAT_EQ(used.snapshot().shaper_peak_db, -180.0f);
  EXPECT_EQ(used.snapshot().in_levels[0], -120.0f);
  EXPECT_TRUE(used.first_settings);
  ASSERT_TRUE(used.set_settings(s).ok());
  start_note(used, 45.0f);

  GriskProcessor fresh = make(s);
  start_note(fresh, 45.0f);
  EXPECT_TRUE(same_bits(run(used, in), run(fresh, in)));
}

}  // namespace
}  // namespace vorlix
