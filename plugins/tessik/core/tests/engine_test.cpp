// The standalone Tessik engine: the behaviour all engines share, its latency
// at two rates, and how every note start restarts the pattern.
#include "tessik/core/engine.h"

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

// Traits the shared StandaloneEngine typed suite reads for the Tessik engine: an off record,
// creation errors, one accepted and three refused records, and the frames and records its guard
// and busy cases use.
struct TessikCases {
  using Engine = TessikEngine;
  using Settings = TessikSettings;
  // The engine latency at 48 kHz, the same value the latency test below expects at that rate.
  static constexpr std::uint32_t latency_48k = 3425;
  static constexpr std::uint32_t seed = 13;

  static Settings off() { return test::switched_off<Settings>(); }

  static std::span<const test::CreateCase> create_errors() {
    // The rate cases lie below the lowest accepted rate of 8000 Hz or are infinite, and 3 channels
    // is above the stereo limit.
    static const std::array<test::CreateCase, 4> cases{{
        {7999.0f, 2, errors::unsupported_sample_rate.text},
        {-std::numeric_limits<float>::infinity(), 2, errors::unsupported_sample_rate.text},
        {48000.0f, 3, errors::unsupported_channel_count.text},
        // Would pass as 1 if the count were narrowed to 32 bits.
        {48000.0f, (std::uint64_t{1} << 32) + 1, errors::unsupported_channel_count.text},
    }};
    return cases;
  }

  static Settings good() {
    Settings s = test::with_tracker_fields<Settings>();
    s.steps = 7;
    return s;
  }
  static constexpr bool legato_stamp_after_good = false;

  // Each record breaks one rule: 17 steps is above the 16-step maximum, a NaN step level is not
  // finite, and note 73 is out of the note range.
  static std::array<Settings, 3> bad() {
    std::array<Settings, 3> bad = test::with_other_tracker_fields<Settings>();
    bad[0].steps = 17;
    bad[1].levels[3] = std::numeric_limits<float>::quiet_NaN();
    bad[2].pitch.note = 73;
    return bad;
  }

  static constexpr std::uint64_t guard_channels = 1;
  static constexpr Frame clean{0.25f, 0.0f};
  // Differs from clean only by a quiet NaN in the left channel.
  static constexpr Frame poisoned{std::numeric_limits<float>::quiet_NaN(), 0.0f};

  static Settings busy() {
    Settings s = Settings::defaults();
    s.seed = Seed::Free;
    return s;
  }
  static Settings bad_busy() {
    Settings s = busy();
    s.tone = 1.0f;
    return s;
  }
};

TEST(TessikEngineLatency, TheViewReportsLookaheadPlusTheModuleDelay) {
  struct Case {
    float sample_rate;
    std::uint32_t latency;
  };
  // 3425 × 44100/48000 ≈ 3146.7, so the reported count scales with the rate and is not fixed in
  // frames.
  for (const Case c : {Case{48000.0f, 3425}, Case{44100.0f, 3146}}) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz");
    TessikEngine engine = make_engine<TessikEngine>(c.sample_rate);
    EXPECT_EQ(engine.snapshot().latency, c.latency);
  }
}

TEST(TessikEngineNotes, ANoteOnOverAHeldNoteRestartsThePattern) {
  TessikEngine engine = make_engine<TessikEngine>(48000.0f);
  TessikSettings s = TessikSettings::defaults();
  s.source = Source::Midi;
  ASSERT_TRUE(engine.set_settings(s).ok());
  // A start reaches the pattern with its audio, one module latency after the event.
  const std::uint64_t delay = engine.tracker.tracker.lookahead + 1 + engine.module.latency();

  engine.note_on(40);
  run_silence(engine, delay);
  ASSERT_EQ(engine.module.note_count, 1u);
  // Note 40 is about 82.4 Hz, so 3000 frames at 48 kHz cover about 5.2 cycles, which is past cycle
  // 3.
  run_silence(engine, 3000);
  ASSERT_GE(engine.module.cycle, 3u);

  // No note off comes between the two starts, so both notes are held; the second start must still
  // reset the cycle count to 0 after the same delay.
  engine.note_on(43);
  run_silence(engine, delay);
  EXPECT_EQ(engine.module.note_count, 2u);
  EXPECT_EQ(engine.module.cycle, 0u);
  EXPECT_EQ(engine.tracker.tracker.held_count, 2u);
}

}  // namespace

namespace test {
// Runs every StandaloneEngine test against the TessikCases traits.
INSTANTIATE_TYPED_TEST_SUITE_P(TessikEngine, StandaloneEngine, TessikCases);
}  // namespace test
}  // namespace vorlix
