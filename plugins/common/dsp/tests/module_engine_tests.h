// The behaviour every standalone module engine shares: its delay, creation
// errors, settings refusal, input guards and real-time behaviour. Each module's
// test program instantiates the suite with a cases type of its own:
//
//   using Engine, Settings;
//   static constexpr std::uint32_t latency_48k;   // reported at 48 kHz
//   static constexpr std::uint32_t seed;          // of the random input
//   static Settings off();                        // the module switched off
//   static std::span<const CreateCase> create_errors();
//   static Settings good();                       // accepted first
//   static std::array<Settings, 3> bad();         // each refused
//   static constexpr bool legato_stamp_after_good;
//   static constexpr std::uint64_t guard_channels;
//   static constexpr Frame clean, poisoned;       // guard input, poisoned at sample 3
//   static Settings busy();                       // the real-time run's record
//   static Settings bad_busy();                   // a refused variant of it
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dsp/result.h"
#include "common/dsp/tests/alloc_count.h"
#include "common/dsp/tracker.h"
#include "common/dsp/types.h"

namespace vorlix::test {

struct CreateCase {
  float sample_rate;
  std::uint64_t channels;
  std::string_view error;
};

template <class Engine>
Engine make_engine(float sample_rate, std::uint64_t channels = 2) {
  Result<Engine> made = Engine::create(sample_rate, channels);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(made).value();  // throws (and fails the test) without a value
}

template <class Engine>
void run_silence(Engine& engine, std::uint64_t samples) {
  for (std::uint64_t i = 0; i < samples; ++i) (void)engine.process_sample({});
}

template <class Settings>
Settings switched_off() {
  Settings s = Settings::defaults();
  s.off = true;
  return s;
}

// The defaults with every field the tracker takes changed.
template <class Settings>
Settings with_tracker_fields() {
  Settings s = Settings::defaults();
  s.threshold = -30.0f;
  s.pitch = {.bends = true, .scale = Scale::Major, .note = 40};
  s.source = Source::Midi;
  return s;
}

// Three copies of the defaults whose tracker fields all differ from
// with_tracker_fields, for a case to make invalid each in its own way.
template <class Settings>
std::array<Settings, 3> with_other_tracker_fields() {
  Settings changed = Settings::defaults();
  changed.threshold = -50.0f;
  changed.pitch = {.bends = false, .scale = Scale::Minor, .note = 50};
  changed.source = Source::Note;
  return {changed, changed, changed};
}

template <class Cases>
class StandaloneEngine : public testing::Test {};

TYPED_TEST_SUITE_P(StandaloneEngine);

TYPED_TEST_P(StandaloneEngine, SwitchedOffIsTheInputDelayedByTheReportedLatency) {
  using C = TypeParam;
  auto engine = make_engine<typename C::Engine>(48000.0f);
  EXPECT_EQ(engine.snapshot().latency, C::latency_48k);
  ASSERT_TRUE(engine.set_settings(C::off()).ok());

  std::mt19937 rng(C::seed);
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

TYPED_TEST_P(StandaloneEngine, CreationRefusesBeforeBuildingAnyTracker) {
  using C = TypeParam;
  for (const CreateCase& c : C::create_errors()) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz, " << c.channels << " channels");
    const AllocationScope scope;
    const auto made = C::Engine::create(c.sample_rate, c.channels);
    EXPECT_EQ(made.error(), c.error);
    EXPECT_EQ(scope.allocations(), 0u);
  }
}

TYPED_TEST_P(StandaloneEngine, ARefusedRecordChangesNeitherModuleNorTracker) {
  using C = TypeParam;
  auto engine = make_engine<typename C::Engine>(48000.0f);
  const typename C::Settings good = C::good();
  ASSERT_TRUE(engine.set_settings(good).ok());

  for (const typename C::Settings& record : C::bad()) {
    const Status refused = engine.set_settings(record);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), record.validate().error());
    EXPECT_EQ(engine.module.settings, good);
    const dsp::Tracker& t = engine.tracker.tracker;
    EXPECT_EQ(t.threshold_db, good.threshold);
    EXPECT_EQ(t.note, good.pitch.note);
    EXPECT_EQ(t.scale, good.pitch.scale);
    EXPECT_EQ(t.follow_bends, good.pitch.bends);
    EXPECT_EQ(t.source, good.source);
    EXPECT_EQ(t.legato_stamp, C::legato_stamp_after_good);
  }
}

TYPED_TEST_P(StandaloneEngine, ANonFiniteSampleEntersAsSilence) {
  using C = TypeParam;
  auto engine = make_engine<typename C::Engine>(48000.0f, C::guard_channels);
  ASSERT_TRUE(engine.set_settings(C::off()).ok());
  const std::uint64_t latency = engine.snapshot().latency;
  // On one channel the right output is the module's own; only the left is the input's.
  const auto expect_heard = [](Frame out, Frame heard) {
    EXPECT_EQ(out.left, heard.left);
    if (C::guard_channels == 2) {
      EXPECT_EQ(out.right, heard.right);
    }
  };
  for (std::uint64_t i = 0; i < latency + 20; ++i) {
    const Frame out = engine.process_sample(i == 3 ? C::poisoned : C::clean);
    ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right)) << i;
    if (i == latency + 3) {
      expect_heard(out, Frame{});
    }
    if (i == latency + 4) {
      expect_heard(out, C::clean);
    }
  }
}

TYPED_TEST_P(StandaloneEngine, AHugeFiniteSampleDoesNotSilenceIt) {
  using C = TypeParam;
  constexpr float top = std::numeric_limits<float>::max();
  for (const Frame spike : {Frame{1e20f, 1e20f}, Frame{top, -top}}) {
    SCOPED_TRACE(testing::Message() << "spike " << spike.left << " " << spike.right);
    auto engine = make_engine<typename C::Engine>(48000.0f);
    ASSERT_TRUE(engine.set_settings(C::Settings::defaults()).ok());
    constexpr std::size_t samples = 24000;
    std::size_t first_bad = samples;
    float late_peak = 0.0f;
    for (std::size_t i = 0; i < samples; ++i) {
      // A 110 Hz tone with two partials, loud enough to open the gate.
      const float t = static_cast<float>(i) / 48000.0f;
      const float x = 0.4f * std::sin(691.15f * t) + 0.2f * std::sin(1382.3f * t);
      const Frame out = engine.process_sample(i == 6000 ? spike : Frame{x, 0.8f * x});
      if (first_bad == samples && !(std::isfinite(out.left) && std::isfinite(out.right))) first_bad = i;
      if (i >= samples - 2000) late_peak = std::max(late_peak, std::fabs(out.left));
    }
    EXPECT_EQ(first_bad, samples) << "first non-finite output";
    EXPECT_GT(late_peak, 0.01f);
  }
}

TYPED_TEST_P(StandaloneEngine, NothingAfterCreateAllocates) {
  using C = TypeParam;
  for (std::uint64_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    auto engine = make_engine<typename C::Engine>(44100.0f, channels);
    const typename C::Settings s = C::busy();
    typename C::Settings midi = s;
    midi.source = Source::Midi;
    const typename C::Settings bad = C::bad_busy();

    const AllocationScope scope;
    for (const typename C::Settings& record : {s, bad, midi}) {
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

REGISTER_TYPED_TEST_SUITE_P(StandaloneEngine, SwitchedOffIsTheInputDelayedByTheReportedLatency,
                            CreationRefusesBeforeBuildingAnyTracker, ARefusedRecordChangesNeitherModuleNorTracker,
                            ANonFiniteSampleEntersAsSilence, AHugeFiniteSampleDoesNotSilenceIt,
                            NothingAfterCreateAllocates);

}  // namespace vorlix::test
