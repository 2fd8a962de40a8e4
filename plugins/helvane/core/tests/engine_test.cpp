// The standalone Helvane engine: the behaviour all engines share, and how its
// glide setting decides which pitch changes retrigger the bands.
#include "helvane/core/engine.h"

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

float hz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

struct HelvaneCases {
  using Engine = HelvaneEngine;
  using Settings = HelvaneSettings;
  static constexpr std::uint32_t latency_48k = 3224;
  static constexpr std::uint32_t seed = 5;

  static Settings off() { return test::switched_off<Settings>(); }

  static std::span<const test::CreateCase> create_errors() {
    static const std::array<test::CreateCase, 5> cases{{
        {7999.0f, 2, errors::unsupported_sample_rate.text},
        {std::numeric_limits<float>::quiet_NaN(), 1, errors::unsupported_sample_rate.text},
        {48000.0f, 3, errors::unsupported_channel_count.text},
        {48000.0f, 0, errors::unsupported_channel_count.text},
        // Would pass as 1 if the count were narrowed to 32 bits.
        {48000.0f, (std::uint64_t{1} << 32) + 1, errors::unsupported_channel_count.text},
    }};
    return cases;
  }

  // With no glide the tracker stamps nothing legato.
  static Settings good() {
    Settings s = test::with_tracker_fields<Settings>();
    s.smooth = 0.0f;
    s.gains[2] = 6.0f;
    return s;
  }
  static constexpr bool legato_stamp_after_good = false;

  static std::array<Settings, 3> bad() {
    std::array<Settings, 3> bad = test::with_other_tracker_fields<Settings>();
    bad[0].mix = 150.0f;
    bad[1].tilt = std::numeric_limits<float>::quiet_NaN();
    bad[2].pitch.note = 80;
    return bad;
  }

  static constexpr std::uint64_t guard_channels = 2;
  static constexpr Frame clean{0.25f, -0.25f};
  static constexpr Frame poisoned{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};

  static Settings busy() {
    Settings s = Settings::defaults();
    s.gains.fill(3.0f);
    s.harmonics = 32;
    return s;
  }
  static Settings bad_busy() {
    Settings s = busy();
    s.width = -1.0f;
    return s;
  }
};

// With no glide the bands move to every new note at once, legato or not; with
// a glide a held-note change slides there.
TEST(HelvaneEngineNotes, WithoutAGlideEveryPitchChangeRedesignsTheBandsAtOnce) {
  HelvaneEngine engine = make_engine<HelvaneEngine>(48000.0f);
  HelvaneSettings s = HelvaneSettings::defaults();
  s.source = Source::Midi;
  s.smooth = 0.0f;
  s.gains[0] = 6.0f;
  ASSERT_TRUE(engine.set_settings(s).ok());
  EXPECT_FALSE(engine.tracker.tracker.legato_stamp);
  const std::uint64_t lookahead = engine.tracker.tracker.lookahead;

  engine.note_on(40);
  run_silence(engine, lookahead + 1);
  ASSERT_FLOAT_EQ(engine.module.f0, hz(40.0f));
  run_silence(engine, 100);

  // Changes 5 samples apart: at most one of them can meet a regular 16-sample
  // band update.
  const std::array<std::uint8_t, 4> notes{43, 45, 47, 48};
  for (std::uint8_t note : notes) {
    engine.note_on(note);
    run_silence(engine, 5);
  }
  run_silence(engine, lookahead + 1 - 5 * notes.size());
  for (std::uint8_t note : notes) {
    SCOPED_TRACE(testing::Message() << "note " << int{note});
    ASSERT_FLOAT_EQ(engine.module.target_f0, hz(note));
    EXPECT_EQ(engine.module.f0, engine.module.target_f0);
    EXPECT_EQ(engine.module.update_countdown, helvane_update_interval - 1);
    run_silence(engine, 5);
  }

  s.smooth = 10.0f;
  ASSERT_TRUE(engine.set_settings(s).ok());
  EXPECT_TRUE(engine.tracker.tracker.legato_stamp);
  engine.note_on(50);
  run_silence(engine, lookahead + 1);
  EXPECT_FLOAT_EQ(engine.module.target_f0, hz(50.0f));
  EXPECT_GT(engine.module.f0, hz(48.0f));
  EXPECT_LT(engine.module.f0, hz(50.0f));
}

}  // namespace

namespace test {
INSTANTIATE_TYPED_TEST_SUITE_P(HelvaneEngine, StandaloneEngine, HelvaneCases);
}  // namespace test
}  // namespace vorlix
