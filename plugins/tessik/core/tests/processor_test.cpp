// The Tessik processor: delay, pattern, randomness, grit, scope, events, snapshot and settings.
#include "tessik/core/processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string_view>
#include <vector>

#include "common/dsp/errors.h"
#include "tessik/core/tests/harness.h"

namespace vorlix {
namespace {

using tessik_test::CycleClock;
using tessik_test::make_processor;
using tessik_test::note_start;
using tessik_test::quiet_settings;

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

std::vector<Frame> noise_frames(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<Frame> frames(n);
  for (Frame& f : frames) f = {dist(rng), dist(rng)};
  return frames;
}

// Runs the frames through the processor with one note start at start_frame and
// the sure flag held from then on.
std::vector<Frame> run_note(TessikProcessor& p, const std::vector<Frame>& in, std::size_t start_frame, float note) {
  std::vector<Frame> out(in.size());
  for (std::size_t n = 0; n < in.size(); ++n) {
    if (n == start_frame) p.on_event(note_start(note));
    out[n] = p.process(in[n], n >= start_frame, n >= start_frame);
  }
  return out;
}

// --- creation -----------------------------------------------------------------

TEST(TessikCreate, DelayLengthAndRingsFollowTheSampleRate) {
  struct Case {
    float rate;
    std::uint64_t delay_len;
  };
  for (const Case c : {Case{48000.0f, 200}, Case{44100.0f, 184}, Case{8000.0f, 34}, Case{768000.0f, 3200},
                       Case{96000.0f, 400}}) {
    SCOPED_TRACE(c.rate);
    const TessikProcessor p = make_processor(c.rate, 2);
    EXPECT_EQ(p.delay_len, c.delay_len);
    EXPECT_EQ(p.latency(), c.delay_len + 1);
    EXPECT_EQ(p.control_ring.size(), c.delay_len + 2);
    EXPECT_EQ(p.audio_ring.size(), 2 * c.delay_len + 4);
    EXPECT_EQ(p.settings, TessikSettings::defaults());
  }
}

TEST(TessikCreate, RefusesTheSampleRateBeforeTheChannelCount) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float rate;
    std::uint32_t channels;
    std::string_view error;
  };
  for (const Case c : {Case{7999.9f, 2, errors::unsupported_sample_rate.text},
                       Case{768000.1f, 2, errors::unsupported_sample_rate.text},
                       Case{nan, 1, errors::unsupported_sample_rate.text},
                       Case{inf, 3, errors::unsupported_sample_rate.text},
                       Case{-inf, 0, errors::unsupported_sample_rate.text},
                       Case{48000.0f, 0, errors::unsupported_channel_count.text},
                       Case{48000.0f, 3, errors::unsupported_channel_count.text}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
    const Result<TessikProcessor> r = TessikProcessor::create(c.rate, c.channels);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
}

// --- delay, off, channels ----------------------------------------------------

// With every step at 0 dB, no jitter and no burst the module is a pure delay of
// its latency, before the note and while it sounds.
TEST(TessikDelay, QuietSettingsDelayTheInputExactly) {
  for (const std::uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    TessikProcessor p = make_processor(48000.0f, channels);
    ASSERT_TRUE(p.set_settings(quiet_settings()));
    const std::vector<Frame> in = noise_frames(30000, 7);
    const std::vector<Frame> out = run_note(p, in, 500, 45.0f);
    ASSERT_GT(p.sure_env, 0.99f);
    const std::size_t latency = p.latency();
    for (std::size_t n = 0; n < in.size(); ++n) {
      const Frame expected = n < latency ? Frame{} : in[n - latency];
      ASSERT_EQ(out[n].left, expected.left) << "frame " << n;
      ASSERT_EQ(out[n].right, channels == 2 ? expected.right : 0.0f) << "frame " << n;
    }
  }
}

TEST(TessikDelay, OffCrossfadesToTheDelayedInput) {
  TessikSettings loud = TessikSettings::defaults();
  loud.level_jitter = 6.0f;
  loud.time_jitter = 10.0f;
  loud.grit = 0.0f;
  TessikSettings off = loud;
  off.off = true;
  const std::vector<Frame> in = noise_frames(48000, 11);

  // Off from the first settings on: the delayed input from the first frame.
  {
    TessikProcessor p = make_processor(48000.0f, 2);
    ASSERT_TRUE(p.set_settings(off));
    const std::vector<Frame> out = run_note(p, in, 100, 45.0f);
    for (std::size_t n = p.latency(); n < in.size(); ++n) {
      ASSERT_EQ(out[n], in[n - p.latency()]) << "frame " << n;
    }
  }
  // Switched off while the note sounds: a 10 ms fade, then the delayed input.
  {
    TessikProcessor p = make_processor(48000.0f, 2);
    ASSERT_TRUE(p.set_settings(loud));
    p.on_event(note_start(45.0f));
    const std::size_t switch_frame = 24000;
    double diff_before = 0.0;
    double diff_after = 0.0;
    for (std::size_t n = 0; n < in.size(); ++n) {
      if (n == switch_frame) {
        ASSERT_TRUE(p.set_settings(off));
      }
      const Frame out = p.process(in[n], true, true);
      if (n < p.latency()) continue;
      const Frame dry = in[n - p.latency()];
      const double diff = std::max(std::abs(out.left - dry.left), std::abs(out.right - dry.right));
      if (n < switch_frame) diff_before = std::max(diff_before, diff);
      if (n >= switch_frame + 9600) diff_after = std::max(diff_after, diff);  // 200 ms later
    }
    EXPECT_GT(diff_before, 0.1);
    EXPECT_EQ(diff_after, 0.0);  // the fade ends on the delayed input, not just near it
  }
}

// Both channels take one gain and one burst; a mono processor measures and
// draws its left channel only and leaves the right output silent.
TEST(TessikChannels, StereoSharesGainAndBurstMonoUsesTheLeftChannel) {
  TessikSettings s = TessikSettings::defaults();
  s.grit = 0.0f;
  s.level_jitter = 6.0f;
  std::vector<Frame> in(24000);
  for (std::size_t n = 0; n < in.size(); ++n) {
    const float x = 0.5f * std::sin(two_pi * 110.0f * static_cast<float>(n) / 48000.0f);
    in[n] = {x, x};
  }
  {
    TessikProcessor p = make_processor(48000.0f, 2);
    ASSERT_TRUE(p.set_settings(s));
    const std::vector<Frame> out = run_note(p, in, 0, 45.0f);
    for (std::size_t n = 0; n < in.size(); ++n) ASSERT_EQ(out[n].left, out[n].right) << "frame " << n;
  }
  {
    TessikProcessor reference = make_processor(48000.0f, 1);
    TessikProcessor p = make_processor(48000.0f, 1);
    ASSERT_TRUE(reference.set_settings(s));
    ASSERT_TRUE(p.set_settings(s));
    std::vector<Frame> loud_right = in;
    for (Frame& f : loud_right) f.right = 0.9f;
    const std::vector<Frame> expected = run_note(reference, in, 0, 45.0f);
    const std::vector<Frame> out = run_note(p, loud_right, 0, 45.0f);
    for (std::size_t n = 0; n < in.size(); ++n) {
      ASSERT_EQ(out[n], expected[n]) << "frame " << n;
      ASSERT_EQ(out[n].right, 0.0f);
    }
    const TessikView view = p.snapshot();
    EXPECT_EQ(view.scope, reference.scope);
    EXPECT_NEAR(view.in_db, -9.03f, 0.05f);  // a 0.5 sine on the left; the right is ignored
  }
}

// --- the pattern ---------------------------------------------------------------

// A tracked 110 Hz tone: within each cycle the output is the delayed input times
// the level of the cycle's step, crossfading into the next step's level over the
// cycle's last `edge` percent.
TEST(TessikPattern, StepLevelsFollowThePatternCycleByCycle) {
  const float rate = 48000.0f;
  TessikSettings s = quiet_settings();
  s.steps = 5;
  s.levels = {0.0f, -6.0f, -12.0f, -18.0f, -3.0f, -24.0f, -24.0f, -24.0f,
              -24.0f, -24.0f, -24.0f, -24.0f, -24.0f, -24.0f, -24.0f, -24.0f};
  s.edge = 5.0f;
  TessikProcessor p = make_processor(rate, 2);
  ASSERT_TRUE(p.set_settings(s));

  const std::size_t cycles = 80;
  const std::size_t frames = static_cast<std::size_t>(cycles * rate / 110.0f);
  std::vector<Frame> in(frames);
  for (std::size_t n = 0; n < frames; ++n) {
    const float x = std::sin(two_pi * 110.0f * static_cast<float>(n) / rate);
    in[n] = {0.5f * x, -0.25f * x};
  }
  const std::vector<Frame> out = run_note(p, in, 0, 45.0f);
  ASSERT_EQ(p.f0, 110.0f);

  const std::size_t latency = p.latency();
  CycleClock clock(110.0f, rate);
  std::size_t checked = 0;
  for (std::size_t n = latency; n < frames; ++n, clock.advance()) {
    if (clock.cycle < 40) continue;  // the 20 ms note gate has settled
    const Frame dry = in[n - latency];
    if (std::abs(dry.left) < 0.05f) continue;
    const float w = clock.w();
    const double g = std::pow(10.0, s.levels[clock.cycle % s.steps] / 20.0);
    const double g_next = std::pow(10.0, s.levels[(clock.cycle + 1) % s.steps] / 20.0);
    const double x = std::clamp((w - 0.95) / 0.05, 0.0, 1.0);
    const double e = 0.5 - 0.5 * std::cos(std::numbers::pi * x);
    const double expected = (1.0 - e) * g + e * g_next;
    SCOPED_TRACE(testing::Message() << "cycle " << clock.cycle << ", w " << w);
    ASSERT_NEAR(out[n].left / dry.left, expected, 2e-4 * expected);
    ASSERT_NEAR(out[n].right / dry.right, expected, 2e-4 * expected);
    ++checked;
  }
  EXPECT_GT(checked, 10000u);
}

// --- randomness ------------------------------------------------------------------

struct TwoNotes {
  std::vector<float> first;
  std::vector<float> second;
};

// Plays three equal notes (the first warms the note gate up) and returns what
// the randomness did in the second and third, frame by frame from each start:
// with a constant input the output itself (level draws and grit noise), with a
// ramp the timing offset in frames read off the output.
TwoNotes play_two_notes(Seed seed, bool timing) {
  const float rate = 48000.0f;
  TessikSettings s = quiet_settings();
  s.seed = seed;
  if (timing) {
    s.time_jitter = 10.0f;
  } else {
    s.level_jitter = 6.0f;
    s.grit = 0.0f;
  }
  TessikProcessor p = make_processor(rate, 1);
  EXPECT_TRUE(p.set_settings(s));
  constexpr float slope = 1.0f / 1024.0f;  // ramp per frame
  const std::size_t note_frames = 24000;   // 0.5 s: the note gate and the input level have settled
  const std::size_t latency = p.latency();
  std::vector<float> input(3 * note_frames + latency);
  for (std::size_t n = 0; n < input.size(); ++n) input[n] = timing ? static_cast<float>(n) * slope : 1.0f;

  std::vector<float> measured(input.size());
  for (std::size_t n = 0; n < input.size(); ++n) {
    if (n % note_frames == 0 && n < 3 * note_frames) p.on_event(note_start(45.0f));
    const float out = p.process({input[n], 0.0f}, true, true).left;
    const float dry = n < latency ? 0.0f : input[n - latency];
    measured[n] = timing ? (dry - out) / slope : out;
  }
  TwoNotes notes;
  notes.first.assign(measured.begin() + note_frames + latency, measured.begin() + 2 * note_frames + latency);
  notes.second.assign(measured.begin() + 2 * note_frames + latency, measured.end());
  return notes;
}

TEST(TessikRandom, SameEveryNoteRepeatsItsDrawsFreeDoesNot) {
  for (const bool timing : {false, true}) {
    SCOPED_TRACE(timing ? "timing draws" : "level draws and grit noise");
    const double tolerance = timing ? 0.05 : 1e-4;  // frames; linear output
    for (const Seed seed : {Seed::SameEveryNote, Seed::Free}) {
      SCOPED_TRACE(seed == Seed::Free ? "Free" : "Same every note");
      const TwoNotes notes = play_two_notes(seed, timing);
      double largest = 0.0;
      double spread = 0.0;
      // Skip the first frames: the grit high-pass still carries the previous note.
      for (std::size_t i = 200; i < notes.first.size(); ++i) {
        largest = std::max(largest, static_cast<double>(std::abs(notes.first[i] - notes.second[i])));
        spread = std::max(spread, static_cast<double>(std::abs(notes.first[i] - notes.first[200])));
      }
      EXPECT_GT(spread, timing ? 5.0 : 0.2);  // the draws do vary within a note
      if (seed == Seed::SameEveryNote) {
        EXPECT_LT(largest, tolerance);
      } else {
        EXPECT_GT(largest, timing ? 5.0 : 0.2);
      }
    }
  }
}

// The hash is SplitMix64's finaliser: seed 0, stream 1, index 0 mixes to the
// golden-ratio increment, whose finalised value is SplitMix64's first output
// for seed 0 (0xe220a8397b1dcdaf).
TEST(TessikRandom, DrawsAreStatelessHashes) {
  TessikProcessor p = make_processor(48000.0f, 2);
  p.note_seed = 0;
  EXPECT_EQ(p.uniform(1, 0), static_cast<float>(0xe220a8u) * 0x1p-24f);
  EXPECT_EQ(p.uniform(1, 0), p.uniform(1, 0));

  double sum = 0.0;
  double squares = 0.0;
  float largest = 0.0f;
  constexpr int count = 20000;
  for (const std::uint64_t seed : {0u, 1u, 7u}) {
    p.note_seed = seed;
    for (int c = 0; c < count; ++c) {
      const float g = p.gauss(2, static_cast<std::uint64_t>(c));
      sum += g;
      squares += static_cast<double>(g) * g;
      largest = std::max(largest, std::abs(g));
    }
  }
  const double mean = sum / (3 * count);
  EXPECT_NEAR(mean, 0.0, 0.03);
  EXPECT_NEAR(std::sqrt(squares / (3 * count) - mean * mean), 1.0, 0.03);
  EXPECT_LE(largest, 3.0f);
  EXPECT_GT(largest, 2.5f);

  p.note_seed = 1;
  const float seeded = p.gauss(1, 5);
  p.note_seed = 2;
  EXPECT_NE(p.gauss(1, 5), seeded);
  EXPECT_NE(p.gauss(2, 5), p.gauss(1, 5));
}

// Reset clears every part of the note state: the same run after a reset gives
// the same output, bit for bit, including the "Free" seeds, which start again at 1.
TEST(TessikRandom, AfterResetARunRepeatsExactly) {
  TessikSettings s = TessikSettings::defaults();
  s.seed = Seed::Free;
  s.level_jitter = 6.0f;
  s.time_jitter = 10.0f;
  s.grit = 0.0f;
  s.output = -6.0f;
  TessikProcessor p = make_processor(44100.0f, 2);
  const std::vector<Frame> in = noise_frames(20000, 3);
  const auto run = [&] {
    EXPECT_TRUE(p.set_settings(s));
    std::vector<Frame> out(in.size());
    for (std::size_t n = 0; n < in.size(); ++n) {
      if (n == 300 || n == 9000) p.on_event(note_start(n == 300 ? 40.0f : 52.0f));
      out[n] = p.process(in[n], true, n < 15000);
    }
    return out;
  };
  const std::vector<Frame> first = run();
  EXPECT_EQ(p.note_count, 2u);
  p.reset();
  const std::vector<Frame> second = run();
  EXPECT_EQ(p.note_seed, 2u);
  ASSERT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Frame)), 0);
}

// Time jitter at the lowest rate and a low note asks for offsets beyond the
// delay; they are held at the delay length, so every read stays in the ring.
TEST(TessikTiming, OffsetIsHeldWithinTheDelay) {
  TessikSettings s = quiet_settings();
  s.time_jitter = 10.0f;
  TessikProcessor p = make_processor(8000.0f, 1);
  ASSERT_TRUE(p.set_settings(s));
  p.on_event(note_start(12.0f));  // 16.4 Hz: 10 % of a cycle is 49 frames, the delay 34
  constexpr float slope = 1.0f / 256.0f;
  const std::size_t latency = p.latency();
  double largest = 0.0;
  for (std::size_t n = 0; n < 40000; ++n) {
    const float out = p.process({static_cast<float>(n) * slope, 0.0f}, true, true).left;
    if (n < 2 * latency) continue;
    const double offset = (static_cast<double>(n - latency) * slope - out) / slope;
    ASSERT_LE(std::abs(offset), static_cast<double>(p.delay_len) + 0.1) << "frame " << n;
    largest = std::max(largest, std::abs(offset));
  }
  EXPECT_GT(largest, static_cast<double>(p.delay_len) - 0.01);  // the clamp was reached
}

// A minute of one note: the cycle count and position keep to f0 x time; a
// single-precision phase would have drifted by a sizeable part of a cycle.
TEST(TessikTiming, PhaseDoesNotDriftOverALongNote) {
  const float rate = 48000.0f;
  TessikProcessor p = make_processor(rate, 1);
  ASSERT_TRUE(p.set_settings(quiet_settings()));
  p.on_event(note_start(45.0f));
  const std::size_t frames = 60 * 48000;
  for (std::size_t n = 0; n < frames; ++n) (void)p.process({}, true, true);
  const double elapsed = static_cast<double>(frames - p.latency()) * static_cast<double>(110.0f / rate);
  EXPECT_NEAR(static_cast<double>(p.cycle) + p.phase, elapsed, 1e-6);
  EXPECT_EQ(p.cycle, static_cast<std::uint64_t>(elapsed));
}

// --- grit ------------------------------------------------------------------------

// Constant input at 0 dB levels and no jitter: whatever the output adds to the
// input is the burst.
std::vector<float> burst_of(const TessikSettings& s, float level, std::size_t frames, std::uint64_t* noise_pos) {
  TessikProcessor p = make_processor(48000.0f, 1);
  EXPECT_TRUE(p.set_settings(s));
  std::vector<float> burst(frames);
  p.on_event(note_start(45.0f));
  for (std::size_t n = 0; n < frames; ++n) burst[n] = p.process({level, 0.0f}, true, true).left - level;
  if (noise_pos != nullptr) *noise_pos = p.noise_pos;
  return burst;
}

TEST(TessikGrit, BurstPlaysWhereItsStepHasTheFlagEvenAcrossTheCycleEnd) {
  TessikSettings s = quiet_settings();
  s.grit = 0.0f;
  s.position = 95.0f;
  s.length = 10.0f;
  s.steps = 2;
  s.grit_flags.fill(false);
  s.grit_flags[0] = true;  // even cycles carry the burst, odd ones do not
  const std::size_t frames = 30 * 437;
  const std::vector<float> burst = burst_of(s, 1.0f, frames, nullptr);

  const std::size_t latency = 201;
  CycleClock clock(110.0f, 48000.0f);
  std::array<double, 2> energy_by_flag{};
  for (std::size_t n = latency; n < frames; ++n, clock.advance()) {
    const float w = clock.w();
    float p = w - s.position / 100.0f;
    p -= std::floor(p);
    const bool in_window = p < s.length / 100.0f;  // the last 5 % of a cycle and the first 5 % of the next
    const bool flag = clock.cycle % 2 == 0;
    if (!in_window || !flag) {
      ASSERT_EQ(burst[n], 0.0f) << "frame " << n << ", cycle " << clock.cycle << ", w " << w;
    } else if (clock.cycle >= 2) {
      energy_by_flag[clock.cycle % 2] += static_cast<double>(burst[n]) * burst[n];
    }
  }
  EXPECT_GT(energy_by_flag[0], 0.5);

  // The burst follows the input's level: half the input, half the burst.
  const std::vector<float> half = burst_of(s, 0.5f, frames, nullptr);
  for (std::size_t n = 4000; n < frames; ++n) ASSERT_NEAR(half[n], 0.5f * burst[n], 1e-5f) << "frame " << n;
}

TEST(TessikGrit, AtMinus60TheBurstIsOffAndDrawsNoNoise) {
  TessikSettings s = quiet_settings();
  s.grit = -60.0f;
  std::uint64_t noise_pos = 1;
  const std::vector<float> burst = burst_of(s, 1.0f, 10000, &noise_pos);
  EXPECT_EQ(noise_pos, 0u);
  for (std::size_t n = 201; n < burst.size(); ++n) ASSERT_EQ(burst[n], 0.0f) << "frame " << n;

  s.grit = -59.99f;
  burst_of(s, 1.0f, 10000, &noise_pos);
  EXPECT_GT(noise_pos, 0u);
}

// --- scope ------------------------------------------------------------------------

// Input frame n carries the value n, and quiet settings pass it unchanged, so
// each scope point names the frame it last took.
TEST(TessikScope, HoldsTheLastEightCyclesOldestFirst) {
  const float rate = 48000.0f;
  TessikSettings s = quiet_settings();
  s.snap = false;
  TessikProcessor p = make_processor(rate, 1);
  ASSERT_TRUE(p.set_settings(s));
  const float note = 69.0f + 12.0f * std::log2(100.0f / 440.0f);  // about 100 Hz, 480 frames a cycle
  const std::size_t latency = p.latency();
  const std::size_t start = 1000;

  for (std::size_t n = 0; n < start; ++n) (void)p.process({static_cast<float>(n), 0.0f}, false, false);
  EXPECT_FALSE(p.snapshot().has_scope);
  p.on_event({TrackerEventKind::NoteStart, false, note});
  CycleClock clock(p.target_f0, rate);

  // last[c][i]: the input frame whose output the point i of cycle c took last.
  std::vector<std::array<float, tessik_scope_points>> last(64);
  const std::size_t frames = start + latency + 20 * 480 + 200;  // stop inside cycle 20
  for (std::size_t n = start; n < frames; ++n) {
    const float out = p.process({static_cast<float>(n), 0.0f}, true, true).left;
    if (n < start + latency) continue;
    // The point comes from the position before the frame's step, the row from the
    // cycle after it: the frame that completes a cycle lands in the next row.
    const std::size_t point = std::min<std::size_t>(static_cast<std::size_t>(64.0f * clock.w()), 63);
    clock.advance();
    if (clock.cycle < last.size()) last[clock.cycle][point] = out;
  }
  ASSERT_EQ(p.cycle, 20u);
  ASSERT_EQ(clock.cycle, 20u);
  const TessikView view = p.snapshot();
  EXPECT_TRUE(view.has_scope);
  for (std::size_t row = 0; row < tessik_scope_rows; ++row) {
    const std::size_t c = 20 - 7 + row;
    for (std::size_t i = 0; i < tessik_scope_points; ++i) {
      ASSERT_EQ(view.scope[row][i], last[c][i]) << "row " << row << ", point " << i;
    }
  }
  EXPECT_GT(view.scope[7][20], 0.0f);  // the running cycle has passed point 20...
  EXPECT_EQ(view.scope[7][40], 0.0f);  // ...but not point 40
  EXPECT_NEAR(view.scope[0][63], static_cast<float>(start + 480 * 14 - 2), 2.0f);  // row 0: cycle 13
}

// --- events -----------------------------------------------------------------------

TEST(TessikEvents, NoteStartsSetTheFundamentalSnapIgnoresPitchMoves) {
  struct Case {
    const char* name;
    bool snap;
    std::array<TrackerEvent, 3> events;
    float expected_hz;
  };
  const TrackerEvent release{TrackerEventKind::Release, false, 0.0f};
  const TrackerEvent move_57{TrackerEventKind::PitchMove, false, 57.0f};
  const std::array<Case, 5> cases{{
      {"snapped start", true, {note_start(45.4f), release, release}, 110.0f},
      {"snapped start, move ignored", true, {note_start(44.6f), move_57, release}, 110.0f},
      {"free start", false, {note_start(45.5f), release, release}, 440.0f * std::exp2((45.5f - 69.0f) / 12.0f)},
      {"free move", false, {note_start(45.0f), move_57, release}, 220.0f},
      {"legato start", true, {note_start(57.0f), note_start(45.0f, true), release}, 110.0f},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TessikProcessor p = make_processor(48000.0f, 2);
    TessikSettings s = TessikSettings::defaults();
    s.snap = c.snap;
    ASSERT_TRUE(p.set_settings(s));
    for (const TrackerEvent& e : c.events) p.on_event(e);
    EXPECT_NEAR(p.target_f0, c.expected_hz, 1e-4f * c.expected_hz);
    EXPECT_TRUE(p.restart);
  }
}

// A legato note start restarts the pattern one latency later, like any other.
TEST(TessikEvents, LegatoStartRestartsThePatternAfterTheLatency) {
  TessikProcessor p = make_processor(48000.0f, 2);
  ASSERT_TRUE(p.set_settings(TessikSettings::defaults()));
  p.on_event(note_start(45.0f));
  for (int n = 0; n < 5000; ++n) (void)p.process({}, true, true);
  ASSERT_GT(p.cycle, 5u);
  p.on_event(note_start(47.0f, true));
  for (std::uint32_t n = 0; n < p.latency(); ++n) (void)p.process({}, true, true);
  EXPECT_GT(p.cycle, 5u);  // the start is still in the control ring
  (void)p.process({}, true, true);
  EXPECT_EQ(p.cycle, 0u);
  EXPECT_EQ(p.note_count, 2u);
}

// The sure flag travels with the note control: the gate falls one latency after
// the tracker stops being sure, with the audio that flag belonged to.
TEST(TessikEvents, SureFlagActsOneLatencyLater) {
  TessikProcessor p = make_processor(48000.0f, 2);
  ASSERT_TRUE(p.set_settings(TessikSettings::defaults()));
  p.on_event(note_start(45.0f));
  for (int n = 0; n < 2000; ++n) (void)p.process({}, true, true);
  for (std::uint32_t n = 0; n < p.latency(); ++n) {
    const float before = p.sure_env;
    (void)p.process({}, false, false);
    ASSERT_GT(p.sure_env, before) << "frame " << n;
  }
  const float before = p.sure_env;
  (void)p.process({}, false, false);
  EXPECT_LT(p.sure_env, before);
}

// --- snapshot -------------------------------------------------------------------------

TEST(TessikSnapshot, ReportsLevelsNoteAndStepThenRestartsTheLevels) {
  TessikSettings s = quiet_settings();
  s.output = -6.0f;
  s.steps = 3;
  TessikProcessor p = make_processor(48000.0f, 2);
  ASSERT_TRUE(p.set_settings(s));
  TessikView view = p.snapshot();
  EXPECT_FALSE(view.note_valid);
  EXPECT_EQ(view.note, 0);
  EXPECT_EQ(view.in_db, -120.0f);

  std::vector<Frame> in(48000);
  for (std::size_t n = 0; n < in.size(); ++n) {
    const float x = std::sin(two_pi * 110.0f * static_cast<float>(n) / 48000.0f);
    in[n] = {x, x};
  }
  (void)run_note(p, in, 0, 45.0f);
  view = p.snapshot();
  EXPECT_NEAR(view.in_db, -3.01f, 0.05f);
  EXPECT_NEAR(view.out_db, -9.01f, 0.05f);
  EXPECT_TRUE(view.note_valid);
  EXPECT_EQ(view.note, 45);
  EXPECT_EQ(view.f0, 110.0f);
  EXPECT_EQ(view.step, p.cycle % 3);
  EXPECT_EQ(view.sample_rate, 48000.0f);
  EXPECT_EQ(view.latency, 0u);

  view = p.snapshot();  // no frame since the last one
  EXPECT_EQ(view.in_db, -120.0f);
  EXPECT_EQ(view.out_db, -120.0f);

  (void)p.process({}, true, false);  // the tracker is no longer sure
  EXPECT_FALSE(p.snapshot().note_valid);
}

// --- settings -----------------------------------------------------------------------

TEST(TessikSettingsUse, RefusedRecordLeavesTheOutputBitIdentical) {
  TessikSettings good = TessikSettings::defaults();
  good.seed = Seed::Free;
  good.grit = -3.0f;
  struct Case {
    const char* name;
    TessikSettings record;
    std::string_view error;
  };
  std::vector<Case> cases;
  const auto add = [&](const char* name, auto change, std::string_view error) {
    TessikSettings bad = good;
    bad.mix = 20.0f;  // a visible change, had the record been taken
    bad.output = 6.0f;
    change(bad);
    cases.push_back({name, bad, error});
  };
  add("NaN level", [](TessikSettings& b) { b.levels[3] = std::numeric_limits<float>::quiet_NaN(); },
      errors::non_finite_setting.text);
  add("zero steps", [](TessikSettings& b) { b.steps = 0; }, errors::setting_out_of_range.text);
  add("17 steps", [](TessikSettings& b) { b.steps = 17; }, errors::setting_out_of_range.text);
  add("edge 4.9", [](TessikSettings& b) { b.edge = 4.9f; }, errors::setting_out_of_range.text);
  add("grit below -60", [](TessikSettings& b) { b.grit = -60.5f; }, errors::setting_out_of_range.text);
  add("note 73 and infinite tone",
      [](TessikSettings& b) {
        b.pitch.note = 73;
        b.tone = std::numeric_limits<float>::infinity();
      },
      errors::note_out_of_range.text);

  const std::vector<Frame> in = noise_frames(12000, 5);
  const auto run = [&](const TessikSettings* refused, std::string_view error) {
    TessikProcessor p = make_processor(48000.0f, 2);
    EXPECT_TRUE(p.set_settings(good));
    std::vector<Frame> out(in.size());
    for (std::size_t n = 0; n < in.size(); ++n) {
      if (n == 200) p.on_event(note_start(45.0f));
      if (refused != nullptr && n == 6000) {
        const Status status = p.set_settings(*refused);
        EXPECT_EQ(status.error(), error);
        EXPECT_EQ(p.settings, good);
      }
      out[n] = p.process(in[n], true, true);
    }
    return out;
  };
  const std::vector<Frame> reference = run(nullptr, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Frame> out = run(&c.record, c.error);
    ASSERT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(Frame)), 0);
  }
}

// The output of a frame reads the pattern, the jitter depth and the grit level
// in force at that frame, also in the middle of a cycle: after the change a
// processor plays exactly what one given the new record from the start plays.
TEST(TessikSettingsUse, PatternJitterAndGritChangesActFromTheNextFrame) {
  TessikSettings base = TessikSettings::defaults();
  base.level_jitter = 2.0f;
  base.grit = -12.0f;
  base.seed = Seed::Free;
  struct Case {
    const char* name;
    void (*change)(TessikSettings&);
  };
  const Case cases[] = {
      {"levels", [](TessikSettings& s) { s.levels = {-3.0f, -20.0f, 0.0f, -7.0f}; }},
      {"steps", [](TessikSettings& s) { s.steps = 3; }},
      {"level jitter", [](TessikSettings& s) { s.level_jitter = 5.5f; }},
      {"grit level", [](TessikSettings& s) { s.grit = -2.0f; }},
  };
  const std::vector<Frame> in = noise_frames(9000, 8);
  constexpr std::size_t change_at = 5170;  // inside a cycle of 110 Hz
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TessikSettings changed = base;
    c.change(changed);
    TessikProcessor late = make_processor(48000.0f, 2);
    TessikProcessor early = make_processor(48000.0f, 2);
    ASSERT_TRUE(late.set_settings(base));
    ASSERT_TRUE(early.set_settings(changed));
    std::vector<Frame> late_out, early_out;
    for (std::size_t n = 0; n < in.size(); ++n) {
      if (n == 100) {
        late.on_event(note_start(45.0f));
        early.on_event(note_start(45.0f));
      }
      if (n == change_at) {
        ASSERT_TRUE(late.set_settings(changed));
      }
      const Frame a = late.process(in[n], true, true);
      const Frame b = early.process(in[n], true, true);
      if (n >= change_at) {
        late_out.push_back(a);
        early_out.push_back(b);
      }
    }
    ASSERT_EQ(std::memcmp(late_out.data(), early_out.data(), late_out.size() * sizeof(Frame)), 0);
  }
}

// The first settings after creation or a reset set mix, output gain and off at
// once; later ones glide over 10 ms.
TEST(TessikSettingsUse, FirstSettingsApplyAtOnceLaterOnesGlide) {
  TessikProcessor p = make_processor(48000.0f, 2);
  TessikSettings s = TessikSettings::defaults();
  s.output = -12.0f;
  s.mix = 40.0f;
  ASSERT_TRUE(p.set_settings(s));
  EXPECT_FLOAT_EQ(p.gain_now, std::pow(10.0f, -12.0f / 20.0f));
  EXPECT_FLOAT_EQ(p.mix_now, 0.4f);
  s.output = 0.0f;
  s.off = true;
  ASSERT_TRUE(p.set_settings(s));
  (void)p.process({}, false, false);
  EXPECT_GT(p.gain_now, 0.25f);
  EXPECT_LT(p.gain_now, 0.3f);
  EXPECT_GT(p.off_now, 0.0f);
  EXPECT_LT(p.off_now, 0.01f);
  p.reset();
  ASSERT_TRUE(p.set_settings(s));
  EXPECT_EQ(p.gain_now, 1.0f);
  EXPECT_EQ(p.off_now, 1.0f);
}

}  // namespace
}  // namespace vorlix
