// The standalone Grisk engine: the behaviour all engines share, and how its
// held notes glide instead of retriggering.
#include "grisk/core/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "common/dsp/errors.h"
#include "common/dsp/tests/module_engine_tests.h"

namespace vorlix {
namespace {

using test::make_engine;
using test::run_silence;

// Equal temperament with note 69 at 440 Hz; for example, note 45 gives 440 * 2^(-2) = 110 Hz.
float hz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

// Uses the Midi source so that note_on and note_off feed the tracker; a refused record fails the
// test here.
GriskEngine make_midi_engine() {
  GriskEngine engine = make_engine<GriskEngine>(48000.0f);
  GriskSettings s = GriskSettings::defaults();
  s.source = Source::Midi;
  EXPECT_TRUE(engine.set_settings(s).ok());
  return engine;
}

// Supplies the shared StandaloneEngine typed suite with Grisk's engine, settings, expected
// latency, seed and example records.
struct GriskCases {
  using Engine = GriskEngine;
  using Settings = GriskSettings;
  static constexpr std::uint32_t latency_48k = 3261;
  static constexpr std::uint32_t seed = 9;

  static Settings off() { return test::switched_off<Settings>(); }

  static std::span<const test::CreateCase> create_errors() {
    static const std::array<test::CreateCase, 4> cases{{
        {7999.0f, 2, errors::unsupported_sample_rate.text},
        {768001.0f, 1, errors::unsupported_sample_rate.text},
        {48000.0f, 3, errors::unsupported_channel_count.text},
        // Would pass as 2 if the count were narrowed to 32 bits.
        {48000.0f, (std::uint64_t{1} << 32) + 2, errors::unsupported_channel_count.text},
    }};
    return cases;
  }

  static Settings good() {
    Settings s = test::with_tracker_fields<Settings>();
    s.drive = 20.0f;
    return s;
  }
  static constexpr bool legato_stamp_after_good = true;

  // Each record spoils one field on top of the shared tracker variants: push_at 0, an infinite
  // drive, or note 11.
  static std::array<Settings, 3> bad() {
    std::array<Settings, 3> bad = test::with_other_tracker_fields<Settings>();
    bad[0].push_at = 0;
    bad[1].drive = std::numeric_limits<float>::infinity();
    bad[2].pitch.note = 11;
    return bad;
  }

  static constexpr std::uint64_t guard_channels = 2;
  static constexpr Frame clean{0.25f, -0.25f};
  // Both channels are non-finite: NaN on the left, negative infinity on the right.
  static constexpr Frame poisoned{std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};

  static Settings busy() {
    Settings s = Settings::defaults();
    s.floor = 0.5f;
    s.bright = 8.0f;
    s.push = 6.0f;
    return s;
  }
  // Differs from busy only in bright.
  static Settings bad_busy() {
    Settings s = busy();
    s.bright = 2.0f;
    return s;
  }
};

// The tracker holds each note back by its lookahead, so f0 changes only after lookahead + 1
// samples.
TEST(GriskEngineNotes, ANoteOnOverAHeldNoteGlidesWithoutRetriggering) {
  GriskEngine engine = make_midi_engine();
  const std::uint64_t lookahead = engine.tracker.tracker.lookahead;
  engine.note_on(40);
  run_silence(engine, lookahead + 1);
  ASSERT_FLOAT_EQ(engine.module.f0, hz(40.0f));
  run_silence(engine, 100);

  engine.note_on(43);
  // Exactly lookahead samples after the second note_on, the module still sits on note 40.
  run_silence(engine, lookahead);
  ASSERT_FLOAT_EQ(engine.module.f0, hz(40.0f));
  run_silence(engine, 1);
  EXPECT_FLOAT_EQ(engine.module.target_f0, hz(43.0f));
  // One sample later the target is note 43 while f0 lies strictly between the two pitches, which
  // is a glide rather than a jump.
  EXPECT_GT(engine.module.f0, hz(40.0f));
  EXPECT_LT(engine.module.f0, hz(43.0f));
}

// The first of the five starts from no held note, so only it retriggers; the
// newest four alone would make the module glide.
TEST(GriskEngineNotes, FiveNoteOnsInOneSampleAllReachTheModuleInOrder) {
  GriskEngine engine = make_midi_engine();
  const std::uint64_t lookahead = engine.tracker.tracker.lookahead;
  engine.note_on(40);
  run_silence(engine, 50);
  engine.note_off(40);
  run_silence(engine, lookahead + 1);
  ASSERT_FALSE(engine.tracker.tracker.has_note);
  ASSERT_FLOAT_EQ(engine.module.f0, hz(40.0f));

  // All five arrive before any sample runs.
  for (std::uint8_t note : {41, 42, 43, 44, 45}) engine.note_on(note);
  run_silence(engine, lookahead + 1);
  EXPECT_EQ(engine.tracker.tracker.held_count, 5u);
  EXPECT_FLOAT_EQ(engine.module.target_f0, hz(45.0f));
  // f0 already equals the target, so the module jumped rather than glided.
  EXPECT_EQ(engine.module.f0, engine.module.target_f0);
}

}  // namespace

namespace test {
// Runs every shared StandaloneEngine test with the GriskCases traits.
INSTANTIATE_TYPED_TEST_SUITE_P(GriskEngine, StandaloneEngine, GriskCases);
}  // namespace test
}  // namespace vorlix
