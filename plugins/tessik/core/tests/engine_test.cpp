// The standalone Tessik engine: its latency, creation errors, settings
// refusal, note handling and real-time behaviour.
#include "tessik/core/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "common/dsp/errors.h"
#include "common/dsp/tests/alloc_count.h"

namespace vorlix {
namespace {

TessikEngine make_engine(float sample_rate, std::uint64_t channels = 2) {
  Result<TessikEngine> made = TessikEngine::create(sample_rate, channels);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(made).value();  // throws (and fails the test) without a value
}

void run_silence(TessikEngine& engine, std::uint64_t samples) {
  for (std::uint64_t i = 0; i < samples; ++i) (void)engine.process_sample({});
}

TEST(TessikEngineLatency, TheViewReportsLookaheadPlusTheModuleDelay) {
  struct Case {
    float sample_rate;
    std::uint32_t latency;
  };
  for (const Case c : {Case{48000.0f, 3425}, Case{44100.0f, 3146}}) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz");
    TessikEngine engine = make_engine(c.sample_rate);
    EXPECT_EQ(engine.snapshot().latency, c.latency);
  }
}

TEST(TessikEngineLatency, SwitchedOffIsTheInputDelayedByTheReportedLatency) {
  TessikEngine engine = make_engine(48000.0f);
  TessikSettings off = TessikSettings::defaults();
  off.off = true;
  ASSERT_TRUE(engine.set_settings(off).ok());

  std::mt19937 rng(13);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<Frame> in(8000);
  for (Frame& f : in) f = {dist(rng), dist(rng)};
  const std::uint32_t latency = engine.snapshot().latency;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Frame out = engine.process_sample(in[i]);
    const Frame expected = i >= latency ? in[i - latency] : Frame{};
    ASSERT_EQ(out, expected) << "sample " << i;
  }
}

TEST(TessikEngineCreate, RefusesBeforeBuildingAnyTracker) {
  struct Case {
    float sample_rate;
    std::uint64_t channels;
    std::string_view error;
  };
  const std::array<Case, 4> cases{{
      {7999.0f, 2, errors::unsupported_sample_rate.text},
      {-std::numeric_limits<float>::infinity(), 2, errors::unsupported_sample_rate.text},
      {48000.0f, 3, errors::unsupported_channel_count.text},
      // Would pass as 1 if the count were narrowed to 32 bits.
      {48000.0f, (std::uint64_t{1} << 32) + 1, errors::unsupported_channel_count.text},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz, " << c.channels << " channels");
    const test::AllocationScope scope;
    const Result<TessikEngine> made = TessikEngine::create(c.sample_rate, c.channels);
    EXPECT_EQ(made.error(), c.error);
    EXPECT_EQ(scope.allocations(), 0u);
  }
}

TEST(TessikEngineSettings, ARefusedRecordChangesNeitherModuleNorTracker) {
  TessikEngine engine = make_engine(48000.0f);
  TessikSettings good = TessikSettings::defaults();
  good.threshold = -30.0f;
  good.pitch = {.bends = true, .scale = Scale::Major, .note = 40};
  good.source = Source::Midi;
  good.steps = 7;
  ASSERT_TRUE(engine.set_settings(good).ok());

  TessikSettings changed = TessikSettings::defaults();
  changed.threshold = -50.0f;
  changed.pitch = {.bends = false, .scale = Scale::Minor, .note = 50};
  changed.source = Source::Note;
  std::array<TessikSettings, 3> bad{changed, changed, changed};
  bad[0].steps = 17;
  bad[1].levels[3] = std::numeric_limits<float>::quiet_NaN();
  bad[2].pitch.note = 73;
  for (const TessikSettings& record : bad) {
    const Status refused = engine.set_settings(record);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), record.validate().error());
    EXPECT_EQ(engine.module.settings, good);
    const dsp::Tracker& t = engine.tracker.tracker;
    EXPECT_EQ(t.threshold_db, -30.0f);
    EXPECT_EQ(t.note, 40);
    EXPECT_EQ(t.scale, Scale::Major);
    EXPECT_TRUE(t.follow_bends);
    EXPECT_EQ(t.source, Source::Midi);
    EXPECT_FALSE(t.legato_stamp);
  }
}

TEST(TessikEngineNotes, ANoteOnOverAHeldNoteRestartsThePattern) {
  TessikEngine engine = make_engine(48000.0f);
  TessikSettings s = TessikSettings::defaults();
  s.source = Source::Midi;
  ASSERT_TRUE(engine.set_settings(s).ok());
  // A start reaches the pattern with its audio, one module latency after the event.
  const std::uint64_t delay = engine.tracker.tracker.lookahead + 1 + engine.module.latency();

  engine.note_on(40);
  run_silence(engine, delay);
  ASSERT_EQ(engine.module.note_count, 1u);
  run_silence(engine, 3000);
  ASSERT_GE(engine.module.cycle, 3u);

  engine.note_on(43);
  run_silence(engine, delay);
  EXPECT_EQ(engine.module.note_count, 2u);
  EXPECT_EQ(engine.module.cycle, 0u);
  EXPECT_EQ(engine.tracker.tracker.held_count, 2u);
}

TEST(TessikEngineInput, ANonFiniteSampleEntersAsSilence) {
  TessikEngine engine = make_engine(48000.0f, 1);
  TessikSettings off = TessikSettings::defaults();
  off.off = true;
  ASSERT_TRUE(engine.set_settings(off).ok());
  const std::uint64_t latency = engine.snapshot().latency;
  for (std::uint64_t i = 0; i < latency + 20; ++i) {
    Frame in{0.25f, 0.0f};
    if (i == 3) in.left = std::numeric_limits<float>::quiet_NaN();
    const Frame out = engine.process_sample(in);
    ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right)) << i;
    if (i == latency + 3) {
      EXPECT_EQ(out.left, 0.0f);
    }
    if (i == latency + 4) {
      EXPECT_EQ(out.left, 0.25f);
    }
  }
}

TEST(TessikEngineRealTime, NothingAfterCreateAllocates) {
  for (std::uint64_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    TessikEngine engine = make_engine(44100.0f, channels);
    TessikSettings s = TessikSettings::defaults();
    s.seed = Seed::Free;
    TessikSettings midi = s;
    midi.source = Source::Midi;
    TessikSettings bad = s;
    bad.tone = 1.0f;

    const test::AllocationScope scope;
    for (const TessikSettings& record : {s, bad, midi}) {
      (void)engine.set_settings(record);
      engine.note_on(45);
      for (int i = 0; i < 8000; ++i) {
        const float x = 0.4f * std::sin(0.016f * static_cast<float>(i));
        if (i == 4000) engine.note_on(52);
        if (i == 6000) engine.note_off(52);
        (void)engine.process_sample({x, -x});
      }
      (void)engine.snapshot();
      engine.reset();
    }
    EXPECT_EQ(scope.allocations(), 0u);
  }
}

}  // namespace
}  // namespace vorlix
