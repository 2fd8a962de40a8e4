// The standalone Grisk engine: its latency, creation errors, settings refusal,
// note handling and real-time behaviour.
#include "grisk/core/engine.h"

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

GriskEngine make_engine(float sample_rate, std::uint64_t channels = 2) {
  Result<GriskEngine> made = GriskEngine::create(sample_rate, channels);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(made).value();  // throws (and fails the test) without a value
}

void run_silence(GriskEngine& engine, std::uint64_t samples) {
  for (std::uint64_t i = 0; i < samples; ++i) (void)engine.process_sample({});
}

float hz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

GriskEngine make_midi_engine() {
  GriskEngine engine = make_engine(48000.0f);
  GriskSettings s = GriskSettings::defaults();
  s.source = Source::Midi;
  EXPECT_TRUE(engine.set_settings(s).ok());
  return engine;
}

TEST(GriskEngineLatency, TheViewReportsLookaheadPlusOversamplerAndTheAudioIsDelayedByIt) {
  GriskEngine engine = make_engine(48000.0f);
  EXPECT_EQ(engine.snapshot().latency, 3261u);
  GriskSettings off = GriskSettings::defaults();
  off.off = true;
  ASSERT_TRUE(engine.set_settings(off).ok());

  std::mt19937 rng(9);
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

TEST(GriskEngineCreate, RefusesBeforeBuildingAnyTracker) {
  struct Case {
    float sample_rate;
    std::uint64_t channels;
    std::string_view error;
  };
  const std::array<Case, 4> cases{{
      {7999.0f, 2, errors::unsupported_sample_rate.text},
      {768001.0f, 1, errors::unsupported_sample_rate.text},
      {48000.0f, 3, errors::unsupported_channel_count.text},
      // Would pass as 2 if the count were narrowed to 32 bits.
      {48000.0f, (std::uint64_t{1} << 32) + 2, errors::unsupported_channel_count.text},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz, " << c.channels << " channels");
    const test::AllocationScope scope;
    const Result<GriskEngine> made = GriskEngine::create(c.sample_rate, c.channels);
    EXPECT_EQ(made.error(), c.error);
    EXPECT_EQ(scope.allocations(), 0u);
  }
}

TEST(GriskEngineSettings, ARefusedRecordChangesNeitherModuleNorTracker) {
  GriskEngine engine = make_engine(48000.0f);
  GriskSettings good = GriskSettings::defaults();
  good.threshold = -30.0f;
  good.pitch = {.bends = true, .scale = Scale::Major, .note = 40};
  good.source = Source::Midi;
  good.drive = 20.0f;
  ASSERT_TRUE(engine.set_settings(good).ok());

  GriskSettings changed = GriskSettings::defaults();
  changed.threshold = -50.0f;
  changed.pitch = {.bends = false, .scale = Scale::Minor, .note = 50};
  changed.source = Source::Note;
  std::array<GriskSettings, 3> bad{changed, changed, changed};
  bad[0].push_at = 0;
  bad[1].drive = std::numeric_limits<float>::infinity();
  bad[2].pitch.note = 11;
  for (const GriskSettings& record : bad) {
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
    EXPECT_TRUE(t.legato_stamp);
  }
}

TEST(GriskEngineNotes, ANoteOnOverAHeldNoteGlidesWithoutRetriggering) {
  GriskEngine engine = make_midi_engine();
  const std::uint64_t lookahead = engine.tracker.tracker.lookahead;
  engine.note_on(40);
  run_silence(engine, lookahead + 1);
  ASSERT_FLOAT_EQ(engine.module.f0, hz(40.0f));
  run_silence(engine, 100);

  engine.note_on(43);
  run_silence(engine, lookahead);
  ASSERT_FLOAT_EQ(engine.module.f0, hz(40.0f));
  run_silence(engine, 1);
  EXPECT_FLOAT_EQ(engine.module.target_f0, hz(43.0f));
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

  for (std::uint8_t note : {41, 42, 43, 44, 45}) engine.note_on(note);
  run_silence(engine, lookahead + 1);
  EXPECT_EQ(engine.tracker.tracker.held_count, 5u);
  EXPECT_FLOAT_EQ(engine.module.target_f0, hz(45.0f));
  EXPECT_EQ(engine.module.f0, engine.module.target_f0);
}

TEST(GriskEngineInput, ANonFiniteSampleEntersAsSilence) {
  GriskEngine engine = make_engine(48000.0f);
  GriskSettings off = GriskSettings::defaults();
  off.off = true;
  ASSERT_TRUE(engine.set_settings(off).ok());
  const std::uint64_t latency = engine.snapshot().latency;
  for (std::uint64_t i = 0; i < latency + 20; ++i) {
    Frame in{0.25f, -0.25f};
    if (i == 3) in = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
    const Frame out = engine.process_sample(in);
    ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right)) << i;
    if (i == latency + 3) {
      EXPECT_EQ(out, Frame{});
    }
    if (i == latency + 4) {
      EXPECT_EQ(out, (Frame{0.25f, -0.25f}));
    }
  }
}

TEST(GriskEngineRealTime, NothingAfterCreateAllocates) {
  for (std::uint64_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    GriskEngine engine = make_engine(44100.0f, channels);
    GriskSettings s = GriskSettings::defaults();
    s.floor = 0.5f;
    s.bright = 8.0f;
    s.push = 6.0f;
    GriskSettings midi = s;
    midi.source = Source::Midi;
    GriskSettings bad = s;
    bad.bright = 2.0f;

    const test::AllocationScope scope;
    for (const GriskSettings& record : {s, bad, midi}) {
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
