/*
 * Tests the synthetic signal set and its per-sample labels. `test_signals(rate)` returns eight
 * named signals, each with one label per sample marking no note, a settling stretch, or a sounding
 * note with its number. `signal_labels` builds such labels from a list of note segments over any
 * sample range, and `fade_gate` shapes the segment edges. The 48 kHz set is generated once and
 * shared by the tests, which relies on generation being deterministic;
 * `SameRateGivesTheSameSamples` checks exactly that.
 */
#include "common/dsp/signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorlix::dsp {
namespace {

const std::vector<TestSignal>& signals_48k() {
  // A function-local static is built on the first call and then reused by every test, which only
  // read it through a const reference.
  static const std::vector<TestSignal> s = test_signals(48000.0f);
  return s;
}

const TestSignal& named(const std::vector<TestSignal>& all, const std::string& name) {
  for (const TestSignal& s : all) {
    if (s.name == name) return s;
  }
  // On a miss it records a non-fatal failure and returns the first signal, so the caller still
  // gets a reference and the test goes on.
  ADD_FAILURE() << "no signal " << name;
  return all.front();
}

// Note starts the labels ask for: a Sounding run counts once, a Settling
// stretch inside it does not split it, a NoNote label ends it, and a new note
// after Settling is a new start.
std::uint64_t expected_starts(const std::vector<SampleLabel>& labels) {
  std::uint64_t starts = 0;
  bool in_note = false;
  // Only compared once `in_note` is true, which needs an earlier Sounding label that also sets it,
  // so the initial 0 is never used.
  float last_note = 0.0f;
  for (const SampleLabel& l : labels) {
    if (l.kind == LabelKind::Sounding) {
      // Example: labels Sounding 29, Settling, Sounding 29, NoNote, Sounding 29. The first label
      // counts (1). Settling leaves `in_note` set, so the matching 29 is skipped. NoNote clears
      // `in_note`, so the last 29 counts again (2).
      if (!(in_note && l.value == last_note)) {
        ++starts;
        last_note = l.value;
      }
      in_note = true;
    } else if (l.kind == LabelKind::NoNote) {
      in_note = false;
    }
  }
  return starts;
}

TEST(TestSignals, NamesLengthsAndStartsPerSignal) {
  const struct {
    const char* name;
    std::size_t length_48k;
    std::size_t length_44k;
    std::uint64_t starts;
  } want[] = {
      {"growl", 192000, 176400, 2},     {"hard growl", 192000, 176400, 3}, {"wobble", 192000, 176400, 1},
      {"reese", 192000, 176400, 2},     {"formant", 192000, 176400, 1},    {"808 slide", 153600, 141120, 2},
      {"layered", 192000, 176400, 1},   {"noise riser", 144000, 132300, 0},
  };
  const std::vector<TestSignal>& a = signals_48k();
  const std::vector<TestSignal> b = test_signals(44100.0f);
  ASSERT_EQ(a.size(), 8u);
  ASSERT_EQ(b.size(), 8u);
  // The size ASSERTs above stop the test before this indexing if either set lacks eight signals.
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(a[i].name, want[i].name);
    EXPECT_EQ(b[i].name, want[i].name);
    EXPECT_EQ(a[i].samples.size(), want[i].length_48k);
    EXPECT_EQ(b[i].samples.size(), want[i].length_44k);
    EXPECT_EQ(a[i].labels.size(), a[i].samples.size());
    EXPECT_EQ(b[i].labels.size(), b[i].samples.size());
    EXPECT_EQ(expected_starts(a[i].labels), want[i].starts);
    EXPECT_EQ(expected_starts(b[i].labels), want[i].starts);
    float peak = 0.0f;
    for (const float x : a[i].samples) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::fmax(peak, std::fabs(x));
    }
    // The peak floor catches a signal that came out silent or nearly so. The ASSERT on finiteness
    // stops at the first NaN or infinity.
    EXPECT_GT(peak, 0.01f);
  }
}

TEST(TestSignals, BadRatesGiveEmptySignals) {
  // Zero, negative and NaN rates still yield all eight names, only with no samples or labels.
  for (const float sr : {0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(sr);
    const std::vector<TestSignal> s = test_signals(sr);
    ASSERT_EQ(s.size(), 8u);
    for (const TestSignal& x : s) {
      EXPECT_TRUE(x.samples.empty()) << x.name;
      EXPECT_TRUE(x.labels.empty()) << x.name;
    }
  }
}

TEST(TestSignals, SameRateGivesTheSameSamples) {
  const std::vector<TestSignal> again = test_signals(48000.0f);
  const std::vector<TestSignal>& first = signals_48k();
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(first[i].name);
    EXPECT_EQ(again[i].samples, first[i].samples);
    EXPECT_EQ(again[i].labels, first[i].labels);
  }
}

// At 48 kHz the first segment runs from 0.1 s (4800) to 1.9 s (91200), with 1441 settling labels
// through 6240, which includes the 30 ms mark. The second segment starts at 2.0 s (96000) and is
// silent from 3.9 s (187200).
TEST(TestSignalLabels, GrowlRunsAt48k) {
  const TestSignal& g = named(signals_48k(), "growl");
  EXPECT_EQ(g.labels[4799].kind, LabelKind::NoNote);
  for (std::size_t i = 4800; i <= 6240; ++i) ASSERT_EQ(g.labels[i].kind, LabelKind::Settling) << i;
  EXPECT_EQ(g.labels[6241], (SampleLabel{LabelKind::Sounding, 29.0f}));
  EXPECT_EQ(g.labels[91199], (SampleLabel{LabelKind::Sounding, 29.0f}));
  EXPECT_EQ(g.labels[91200].kind, LabelKind::NoNote);
  EXPECT_EQ(g.labels[96000].kind, LabelKind::Settling);
  EXPECT_EQ(g.labels[100000], (SampleLabel{LabelKind::Sounding, 32.0f}));
  // Silent outside the segments: before, between and after.
  for (const std::size_t i : {0u, 4799u, 91200u, 95999u, 187200u, 191999u}) EXPECT_EQ(g.samples[i], 0.0f) << i;
}

TEST(TestSignalLabels, HardGrowlSecondNoteStartsAtOneSecond) {
  const TestSignal& g = named(signals_48k(), "hard growl");
  EXPECT_EQ(g.labels[47999], (SampleLabel{LabelKind::Sounding, 31.0f}));
  // 1.0 s belongs to the second segment, whose first 30 ms settle.
  for (std::size_t i = 48000; i < 49440; ++i) ASSERT_EQ(g.labels[i].kind, LabelKind::Settling) << i;
  // Settling ends before 49440 (1440 samples, 30 ms, after the seam), so 49500 already sounds the
  // new note.
  EXPECT_EQ(g.labels[49500], (SampleLabel{LabelKind::Sounding, 34.0f}));
  // The two notes meet with a fade out and in: silent at the seam.
  EXPECT_EQ(g.samples[48000], 0.0f);
  // 120 samples is 2.5 ms into the new segment's fade-in, where `fade_gate` is at half level, so
  // the sample cannot be zero.
  EXPECT_NE(g.samples[48000 + 120], 0.0f);
}

TEST(TestSignalLabels, SlideSettlesFromOneToOnePointOneSeconds) {
  const TestSignal& s = named(signals_48k(), "808 slide");
  EXPECT_EQ(s.labels[47999], (SampleLabel{LabelKind::Sounding, 36.0f}));
  // The slide settles for 4800 samples (100 ms), longer than the 30 ms of the growls. The note
  // change after Settling is why its start count is 2.
  for (std::size_t i = 48000; i < 52800; ++i) ASSERT_EQ(s.labels[i].kind, LabelKind::Settling) << i;
  EXPECT_EQ(s.labels[52800], (SampleLabel{LabelKind::Sounding, 31.0f}));
  EXPECT_EQ(s.labels[143999], (SampleLabel{LabelKind::Sounding, 31.0f}));
  EXPECT_EQ(s.labels[144000].kind, LabelKind::NoNote);
  EXPECT_EQ(s.samples[144000], 0.0f);
  EXPECT_EQ(s.samples[153599], 0.0f);
}

TEST(TestSignalLabels, NoiseRiserHasNoNotes) {
  const TestSignal& s = named(signals_48k(), "noise riser");
  for (const SampleLabel& l : s.labels) ASSERT_EQ(l.kind, LabelKind::NoNote);
}

// Zero crossings per second of the 808's sine: twice its frequency.
TEST(TestSignalPitch, SlideSoundsItsLabelledNotes) {
  const TestSignal& s = named(signals_48k(), "808 slide");
  // Counts sign changes between neighbouring samples in [from, to). Zero counts as non-negative.
  const auto crossings = [&](std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s.samples[i - 1] < 0.0f) != (s.samples[i] < 0.0f);
    return n;
  };
  // 36 is 65.41 Hz over 0.2 to 0.95 s; 31 is 49.00 Hz over 1.5 to 2.5 s.
  EXPECT_NEAR(crossings(9600, 45600), 2.0 * 65.406 * 0.75, 2.0);
  EXPECT_NEAR(crossings(72000, 120000), 2.0 * 48.999, 2.0);
}

TEST(TestSignalFilters, SweptFiltersAreSilentUntilTheirFirstDesign) {
  const std::vector<TestSignal> s = test_signals(44100.0f);
  // 0.1 s is index 4410, not a multiple of 32: the first design is at 4416.
  for (const char* name : {"hard growl", "wobble"}) {
    SCOPED_TRACE(name);
    const TestSignal& x = named(s, name);
    // 4416 is the first multiple of 32 at or after 4410 (138 × 32).
    for (std::size_t i = 0; i < 4416; ++i) ASSERT_EQ(x.samples[i], 0.0f) << i;
    EXPECT_NE(x.samples[4416], 0.0f);
  }
  // "formant" carries only its quiet sine until then.
  const TestSignal& f = named(s, "formant");
  for (std::size_t i = 4411; i < 4416; ++i) {
    EXPECT_NE(f.samples[i], 0.0f) << i;
    EXPECT_LT(std::fabs(f.samples[i]), 0.06f) << i;
  }
}

TEST(TestSignalFilters, NoiseRiserRisesFromSilence) {
  const TestSignal& s = named(signals_48k(), "noise riser");
  EXPECT_EQ(s.samples[0], 0.0f);
  // Each window is 4800 samples (100 ms) summed in double. The last window, from 139200, ends
  // exactly at the signal's 144000th sample.
  const auto rms = [&](std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + 4800; ++i) sum += static_cast<double>(s.samples[i]) * s.samples[i];
    return std::sqrt(sum / 4800.0);
  };
  // Level before the filter is t / 3 x 0.6: the RMS grows in proportion to t.
  const double at_half = rms(24000 - 2400);
  const double at_end = rms(144000 - 4800);
  EXPECT_GT(at_half, 0.0);
  // The windows are centred on 0.5 s and 2.95 s, so a level proportional to t gives a ratio near
  // 5.9.
  EXPECT_NEAR(at_end / at_half, 2.95 / 0.5, 1.0);
}

TEST(SignalLabels, RangesAppendAndEmptySegmentLists) {
  const NoteSegment segments[] = {{0.5f, 1.0f, 40.0f}, {0.75f, 2.0f, 45.0f}};
  const float sr = 1000.0f;
  const std::vector<SampleLabel> whole = signal_labels(sr, segments, 0, 2500);
  ASSERT_EQ(whole.size(), 2500u);
  EXPECT_EQ(whole[499].kind, LabelKind::NoNote);
  // NoNote and Settling labels carry a time value. At 1 kHz, index 499 gives 0.499, and index 520,
  // 20 samples into the segment starting at 0.5 s, gives 0.02.
  EXPECT_NEAR(whole[499].value, 0.499f, 1e-6f);
  EXPECT_EQ(whole[500].kind, LabelKind::Settling);
  EXPECT_EQ(whole[520].kind, LabelKind::Settling);
  EXPECT_NEAR(whole[520].value, 0.02f, 1e-6f);
  EXPECT_EQ(whole[531], (SampleLabel{LabelKind::Sounding, 40.0f}));
  // The first segment in list order wins where two overlap; after it the
  // second one is already past its settling time.
  EXPECT_EQ(whole[800], (SampleLabel{LabelKind::Sounding, 40.0f}));
  EXPECT_EQ(whole[1000], (SampleLabel{LabelKind::Sounding, 45.0f}));
  // The second segment ends at 2.0 s, and index 2000 is already NoNote, so a segment's end is
  // exclusive.
  EXPECT_EQ(whole[2000].kind, LabelKind::NoNote);

  const std::vector<SampleLabel> part = signal_labels(sr, segments, 490, 1010);
  // A partial range equals the same slice of the whole, so a label depends on its absolute index
  // and not on where the range begins.
  EXPECT_EQ(part, std::vector<SampleLabel>(whole.begin() + 490, whole.begin() + 1010));
  std::vector<SampleLabel> appended(whole.begin(), whole.begin() + 490);
  // This overload appends to an existing vector instead of returning a new one.
  signal_labels(sr, segments, 490, 2500, appended);
  EXPECT_EQ(appended, whole);

  EXPECT_TRUE(signal_labels(sr, segments, 10, 10).empty());
  // An empty range gives no labels, and an empty segment list gives all NoNote.
  for (const SampleLabel& l : signal_labels(sr, {}, 0, 3000)) ASSERT_EQ(l.kind, LabelKind::NoNote);
}

TEST(SignalLabels, FadeGateRampsOverFiveMilliseconds) {
  const struct {
    float t;
    float want;
  } cases[] = {{0.0f, 0.0f},   {1.0f, 0.0f},    {1.0025f, 0.5f}, {1.005f, 1.0f}, {1.5f, 1.0f},
               {1.995f, 1.0f}, {1.9975f, 0.5f}, {2.0f, 0.0f},    {3.0f, 0.0f}};
  // The gate is 0 at and before the start and at and after the end, with a linear 5 ms ramp at
  // each edge: 2.5 ms in gives 0.5.
  for (const auto& c : cases) EXPECT_NEAR(fade_gate(c.t, 1.0f, 2.0f), c.want, 1e-4f) << c.t;
  // Segments shorter than both ramps never reach full level.
  EXPECT_NEAR(fade_gate(1.002f, 1.0f, 1.004f), 0.16f, 1e-4f);
}

}  // namespace
}  // namespace vorlix::dsp
