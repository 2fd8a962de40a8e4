// The tracker scoring run: exact figures where the tracker's answer is known
// (MIDI source, no notes), the lookahead alignment and note tolerance on a
// clean tone, and the figures on the synthetic signals.
#include "common/dsp/scoring.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "common/dsp/signals.h"
#include "common/dsp/tracker.h"

namespace vorlix::dsp {
namespace {

// The signals are built once and shared by every test. Tests rely on their fixed order: index 0 is
// the growl and index 7 the noise riser.
const std::vector<TestSignal>& signals_48k() {
  static const std::vector<TestSignal> s = test_signals(48000.0f);
  return s;
}

// Every scoring run here sets legato_stamp; the remaining tracker fields keep their defaults.
TrackerSettings with_source(Source source) {
  TrackerSettings s;
  s.source = source;
  s.legato_stamp = true;
  return s;
}

std::vector<SampleLabel> repeat(LabelKind kind, float note, std::size_t count) {
  return std::vector<SampleLabel>(count, SampleLabel{kind, note});
}

std::vector<SampleLabel> concat(std::initializer_list<std::vector<SampleLabel>> parts) {
  std::vector<SampleLabel> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(TrackerScoreExpectedStarts, CountsEachRunOfOneNoteOnce) {
  struct Case {
    const char* name;
    std::uint64_t starts;
  };
  // "808 slide" glides through Settling labels from 36 to 31: one run, two notes.
  const std::array<Case, 8> cases{{{"growl", 2},
                                   {"hard growl", 3},
                                   {"wobble", 1},
                                   {"reese", 2},
                                   {"formant", 1},
                                   {"808 slide", 2},
                                   {"layered", 1},
                                   {"noise riser", 0}}};
  ASSERT_EQ(signals_48k().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(signals_48k()[i].name, cases[i].name);
    EXPECT_EQ(expected_starts(signals_48k()[i].labels), cases[i].starts) << cases[i].name;
  }

  // The Settling labels between two runs of note 40 do not split them, but the NoNote label does,
  // so the count is 2.
  const auto run = concat({repeat(LabelKind::Sounding, 40.0f, 3), repeat(LabelKind::Settling, 0.0f, 2),
                           repeat(LabelKind::Sounding, 40.0f, 3), repeat(LabelKind::NoNote, 0.0f, 1),
                           repeat(LabelKind::Sounding, 40.0f, 1)});
  EXPECT_EQ(expected_starts(run), 2u);
}

// With the MIDI source and no notes the tracker never sounds, so every figure
// follows from the labels alone.
TEST(TrackerScoreMidi, WithoutNotesEveryScoredSoundingLabelIsMissed) {
  // 1000 samples at 8000 Hz give the 0.125 s every case expects.
  constexpr float rate = 8000.0f;
  const std::vector<float> samples(1000, 0.25f);
  const auto labels = concat({repeat(LabelKind::Settling, 0.0f, 300), repeat(LabelKind::NoNote, 0.0f, 200),
                              repeat(LabelKind::Sounding, 40.0f, 500)});
  struct Case {
    const char* what;
    std::vector<SampleLabel> labels;
    float missed;
  };
  // Missed is sounding / (sounding + no-note) over the scored labels, and Settling labels count in
  // neither. With all labels that is 500 / (500 + 200). Cut to 600 labels it is 100 / (100 + 200).
  // Labels past the 1000th sample are dropped, so the extra 500 change nothing.
  const std::vector<Case> cases{
      {"one label per sample", labels, 500.0f / 700.0f},
      {"labels shorter than the signal", {labels.begin(), labels.begin() + 600}, 100.0f / 300.0f},
      {"labels beyond the signal are not scored", concat({labels, repeat(LabelKind::Sounding, 41.0f, 500)}),
       500.0f / 700.0f},
      {"no labels", {}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TrackerScore s = score_tracker(rate, default_tracker_config, with_source(Source::Midi), samples, c.labels);
    EXPECT_EQ(s.seconds, 0.125f);
    EXPECT_EQ(s.starts_per_second, 0.0f);
    EXPECT_EQ(s.extra_starts_per_second, 0.0f);
    EXPECT_EQ(s.wrong_fraction, 0.0f);
    EXPECT_EQ(s.missed_fraction, c.missed);
  }
}

TEST(TrackerScoreMidi, OnTheTestSignalsTheFiguresFollowFromTheLabels) {
  for (const TestSignal& signal : signals_48k()) {
    SCOPED_TRACE(signal.name);
    std::uint64_t sounding = 0;
    std::uint64_t no_note = 0;
    for (const SampleLabel& l : signal.labels) {
      sounding += l.kind == LabelKind::Sounding;
      no_note += l.kind == LabelKind::NoNote;
    }
    const TrackerScore s =
        score_tracker(48000.0f, default_tracker_config, with_source(Source::Midi), signal.samples, signal.labels);
    EXPECT_EQ(s.seconds, static_cast<float>(signal.samples.size()) / 48000.0f);
    EXPECT_EQ(s.starts_per_second, 0.0f);
    EXPECT_EQ(s.extra_starts_per_second, 0.0f);
    EXPECT_EQ(s.wrong_fraction, 0.0f);
    EXPECT_EQ(s.missed_fraction, static_cast<float>(sounding) / static_cast<float>(sounding + no_note));
  }
}

// With no samples seconds is 0, so with labels both per-second rates come out NaN. Without labels
// only starts_per_second does, and extra_starts_per_second stays 0.
TEST(TrackerScoreEdges, NoSamplesScoreNothingAndDivideByAZeroLength) {
  const std::vector<float> none;
  const std::vector<SampleLabel> labels = repeat(LabelKind::Sounding, 40.0f, 100);
  const TrackerScore with_labels =
      score_tracker(48000.0f, default_tracker_config, with_source(Source::Audio), none, labels);
  EXPECT_EQ(with_labels.seconds, 0.0f);
  EXPECT_TRUE(std::isnan(with_labels.starts_per_second));
  EXPECT_TRUE(std::isnan(with_labels.extra_starts_per_second));
  EXPECT_EQ(with_labels.wrong_fraction, 0.0f);
  EXPECT_EQ(with_labels.missed_fraction, 0.0f);

  const TrackerScore without = score_tracker(48000.0f, default_tracker_config, with_source(Source::Audio), none, {});
  EXPECT_TRUE(std::isnan(without.starts_per_second));
  EXPECT_EQ(without.extra_starts_per_second, 0.0f);
}

// A clean 110 Hz tone (note 45) from 0.1 s to 0.9 s: the tracker's verdict on
// each sample arrives one lookahead late, and the scoring must line it up.
TEST(TrackerScoreAudio, ACleanToneScoresAgainstItsLabelsWithinHalfASemitone) {
  // One second in which fade_gate shapes the tone between 0.1 s and 0.9 s.
  constexpr float rate = 48000.0f;
  std::vector<float> samples(48000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float t = static_cast<float>(i) / rate;
    samples[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * t) * fade_gate(t, 0.1f, 0.9f);
  }
  struct Case {
    float label_note;
    bool right;
  };
  // The tolerance is half a semitone: a label of 45.4 still counts the tracked 45 as right, while
  // 45.6 does not.
  for (const Case c : {Case{45.0f, true}, Case{45.4f, true}, Case{45.6f, false}, Case{47.0f, false}}) {
    SCOPED_TRACE(testing::Message() << "labelled " << c.label_note);
    const std::array<NoteSegment, 1> segment{{{0.1f, 0.9f, c.label_note}}};
    // Labels for the one segment cover every sample from 0 to the signal's end.
    const std::vector<SampleLabel> labels = signal_labels(rate, segment, 0, samples.size());
    const TrackerScore s = score_tracker(rate, default_tracker_config, with_source(Source::Audio), samples, labels);
    EXPECT_EQ(s.starts_per_second, 1.0f);
    EXPECT_EQ(s.extra_starts_per_second, 0.0f);
    EXPECT_LT(s.missed_fraction, 0.01f);
    if (c.right) {
      // What is left: the note outlasting the tone by the release time.
      EXPECT_LT(s.wrong_fraction, 0.03f);
    } else {
      // Sounding labels are 0.77 s of the 0.97 s scored.
      EXPECT_GT(s.wrong_fraction, 0.75f);
    }
  }
}

// On the other signals the tracker's starts must match the labels' runs exactly. For example
// growl's 2 expected starts over its length give starts_per_second.
TEST(TrackerScoreAudio, OnTheClearSignalsEveryStartIsExpectedAndNearlyEverySampleRight) {
  for (const TestSignal& signal : signals_48k()) {
    if (signal.name == "hard growl" || signal.name == "wobble") continue;  // the hard cases
    SCOPED_TRACE(signal.name);
    const TrackerScore s =
        score_tracker(48000.0f, default_tracker_config, with_source(Source::Audio), signal.samples, signal.labels);
    EXPECT_EQ(s.extra_starts_per_second, 0.0f);
    EXPECT_EQ(s.starts_per_second, static_cast<float>(expected_starts(signal.labels)) / s.seconds);
    EXPECT_LT(s.wrong_fraction, 0.02f);
    EXPECT_LT(s.missed_fraction, 0.01f);
  }
}

TEST(TrackerScoreAudio, EmptyLabelsScoreOnlyTheStarts) {
  // The growl lasts 4 s and makes two starts, so 0.5 per second. With no labels, extra, wrong and
  // missed all stay 0.
  const TestSignal& growl = signals_48k()[0];
  const TrackerScore s = score_tracker(48000.0f, default_tracker_config, with_source(Source::Audio), growl.samples, {});
  EXPECT_EQ(s.seconds, 4.0f);
  EXPECT_EQ(s.starts_per_second, 0.5f);
  EXPECT_EQ(s.extra_starts_per_second, 0.0f);
  EXPECT_EQ(s.wrong_fraction, 0.0f);
  EXPECT_EQ(s.missed_fraction, 0.0f);
}

// The noise riser asks for no note: with the fixed-note source the gate starts
// notes anyway, and each one is surplus and wrong for as long as it sounds.
TEST(TrackerScoreNote, OnTheNoiseRiserEveryStartIsSurplus) {
  const TestSignal& riser = signals_48k()[7];
  ASSERT_EQ(riser.name, "noise riser");
  const TrackerScore s =
      score_tracker(48000.0f, default_tracker_config, with_source(Source::Note), riser.samples, riser.labels);
  // Every start is surplus, so the extra rate equals the total rate. Missed stays 0 because the
  // riser has no expected starts.
  EXPECT_GT(s.starts_per_second, 0.0f);
  EXPECT_EQ(s.extra_starts_per_second, s.starts_per_second);
  EXPECT_GT(s.wrong_fraction, 0.0f);
  EXPECT_EQ(s.missed_fraction, 0.0f);
}

}  // namespace
}  // namespace vorlix::dsp
