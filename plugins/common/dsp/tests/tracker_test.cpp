#include "common/dsp/tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "common/dsp/tests/alloc_count.h"

namespace vorlix::dsp {
namespace {

constexpr float rate_48k = 48000.0f;
constexpr std::uint64_t lookahead_48k = 3224;
constexpr std::uint64_t hop_48k = 240;  // input samples per analysis

double midi_to_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct StampedEvent {
  std::uint64_t at;  // sample index
  TrackerEvent event;
};

// A 48 kHz tracker fed with synthesised signals, recording every event with the
// index of the sample that made it.
class TrackerRun : public testing::Test {
 protected:
  TrackerRun(TrackerSettings settings = {}) : t(Tracker::create(rate_48k, default_tracker_config)) {
    t.configure(settings);
  }

  void feed(float x) {
    EventList list;
    const StepResult r = t.step_with_events(x, list);
    for (std::uint64_t i = 0; i < list.count; ++i) events.push_back({index, list.events[i]});
    last = r;
    ++index;
    if (after_step) after_step();
  }

  // A phase-continuous sine at a (fractional) MIDI note.
  void tone(double note, double seconds, double amplitude = 0.5) {
    const double step = midi_to_hz(note) / rate_48k;
    for (std::uint64_t i = 0, n = samples(seconds); i < n; ++i) {
      feed(static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * phase)));
      phase += step;
      phase -= std::floor(phase);
    }
  }

  void silence(double seconds) {
    for (std::uint64_t i = 0, n = samples(seconds); i < n; ++i) feed(0.0f);
  }

  // Uniform white noise, seeded, so every run sees the same samples.
  void noise(double seconds, float amplitude) {
    for (std::uint64_t i = 0, n = samples(seconds); i < n; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const float u = static_cast<float>(seed >> 40) / static_cast<float>(1ull << 24);
      feed(amplitude * (2.0f * u - 1.0f));
    }
  }

  static std::uint64_t samples(double seconds) { return static_cast<std::uint64_t>(seconds * rate_48k); }

  std::vector<StampedEvent> of_kind(TrackerEventKind kind) const {
    std::vector<StampedEvent> out;
    for (const StampedEvent& e : events)
      if (e.event.kind == kind) out.push_back(e);
    return out;
  }

  Tracker t;
  std::vector<StampedEvent> events;
  StepResult last{};
  std::function<void()> after_step;  // runs after every sample
  std::uint64_t index = 0;
  double phase = 0.0;
  std::uint64_t seed = 12345;
};

// ---------------------------------------------------------------------------
// Construction

TEST(TrackerCreate, DerivesDecimationWindowHopAndCountsFromTheRate) {
  struct Case {
    float sr;
    std::uint64_t d;
    float ar;
    std::uint64_t w;
    std::uint64_t l;
    std::uint64_t lookahead;
    std::uint64_t hop;
    std::uint32_t up, down, other, silent;
    std::uint64_t gate_hold;
  };
  constexpr std::array<Case, 8> cases{{
      {8000, 1, 8000, 267, 537, 537, 40, 40, 16, 8, 4, 160},
      {22050, 4, 5512.5f, 184, 371, 1484, 27, 41, 16, 8, 4, 441},
      {44100, 7, 6300, 210, 423, 2961, 31, 41, 16, 8, 4, 882},
      {48000, 8, 6000, 200, 403, 3224, 30, 40, 16, 8, 4, 960},
      {88200, 15, 5880, 196, 395, 5925, 29, 41, 16, 8, 4, 1764},
      {96000, 16, 6000, 200, 403, 6448, 30, 40, 16, 8, 4, 1920},
      {192000, 32, 6000, 200, 403, 12896, 30, 40, 16, 8, 4, 3840},
      {768000, 128, 6000, 200, 403, 51584, 30, 40, 16, 8, 4, 15360},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sr=" << c.sr);
    Tracker t = Tracker::create(c.sr, default_tracker_config);
    EXPECT_EQ(t.decimation, c.d);
    EXPECT_EQ(t.analysis_rate, c.ar);
    EXPECT_EQ(t.analysis_ring.size(), c.l);
    EXPECT_EQ(t.window.size(), c.l);
    EXPECT_EQ(t.scratch.differences.size(), c.w + 4);
    EXPECT_EQ(t.scratch.threshold, 0.15f);
    EXPECT_EQ(t.lookahead, c.lookahead);
    EXPECT_EQ(t.hop, c.hop);
    EXPECT_EQ(t.confirm_octave_up, c.up);
    EXPECT_EQ(t.confirm_octave_down, c.down);
    EXPECT_EQ(t.confirm_other, c.other);
    EXPECT_EQ(t.silent_hops_to_release, c.silent);
    EXPECT_NEAR(t.release_coef, std::exp(-1.0 / (c.sr * 0.03)), 1e-6);

    // A loud input opens the gate and loads the 20 ms hold.
    EventList list;
    for (int i = 0; i < 2000; ++i) (void)t.step_with_events(1.0f, list);
    EXPECT_TRUE(t.gate_open);
    EXPECT_EQ(t.gate_hold, c.gate_hold);
  }
}

TEST(TrackerCreate, StartsIdleWithDefaultSettings) {
  const Tracker t = Tracker::create(rate_48k, default_tracker_config);
  EXPECT_EQ(t.threshold_db, -42.0f);
  EXPECT_EQ(t.note, 29);
  EXPECT_EQ(t.scale, Scale::Off);
  EXPECT_EQ(t.source, Source::Audio);
  EXPECT_FALSE(t.legato_stamp);
  EXPECT_FALSE(t.follow_bends);
  EXPECT_FALSE(t.has_note || t.waiting || t.armed || t.sure || t.gate_open);
  EXPECT_EQ(t.queue_count, 0u);
  EXPECT_EQ(t.held_count, 0u);
  for (const TrackerQueueEntry& e : t.queue) {
    EXPECT_EQ(e.queued_at, 0u);
    EXPECT_EQ(e.kind, TrackerQueueKind::GateOff);
  }
}

// Two Butterworth sections at 1 kHz: unity at DC, -6 dB at the cut-off, and
// steep above it, so harmonics above the analysis band do not alias.
TEST(TrackerCreate, PrefilterIsAFourthOrderLowPassAtOneKilohertz) {
  struct Case {
    double hz;
    double gain_db;
    double tolerance_db;
  };
  // Bilinear design: at 4 kHz each section is down by 1 + (tan(pi/12) / tan(pi/48))^4.
  constexpr std::array<Case, 4> cases{{{0.0, 0.0, 0.01}, {110.0, 0.0, 0.01}, {1000.0, -6.02, 0.02}, {4000.0, -48.94, 0.05}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz");
    Tracker t = Tracker::create(rate_48k, default_tracker_config);
    double in = 0.0;
    double out = 0.0;
    for (int i = 0; i < 48000; ++i) {  // whole periods in the measured second half
      const float x = c.hz == 0.0 ? 1.0f : static_cast<float>(std::sin(2.0 * std::numbers::pi * c.hz * i / 48000.0));
      const float y = t.prefilter[1].tick(t.prefilter[0].tick(x));
      if (i >= 24000) {
        in += static_cast<double>(x) * x;
        out += static_cast<double>(y) * y;
      }
    }
    EXPECT_NEAR(10.0 * std::log10(out / in), c.gain_db, c.tolerance_db);
  }
}

// ---------------------------------------------------------------------------
// Queue, configure and reset

TEST(TrackerQueue, AFullQueueDropsItsOldestEntryAndClampsNotes) {
  Tracker t = Tracker::create(rate_48k, default_tracker_config);
  for (int i = 0; i < 65; ++i) t.queue_note_on(static_cast<std::uint8_t>(i));
  EXPECT_EQ(t.queue_count, 64u);
  EXPECT_EQ(t.queue[t.queue_read].note, 1);
  EXPECT_EQ(t.queue[(t.queue_read + 63) % 64].note, 64);

  t.queue_note_off(200);
  EXPECT_EQ(t.queue_count, 64u);
  const TrackerQueueEntry& newest = t.queue[(t.queue_read + 63) % 64];
  EXPECT_EQ(newest.kind, TrackerQueueKind::NoteOff);
  EXPECT_EQ(newest.note, 127);
}

TEST(TrackerQueue, ResetDropsEntriesButKeepsTheClockAndQueuePosition) {
  Tracker t = Tracker::create(rate_48k, default_tracker_config);
  t.configure({.source = Source::Midi});
  for (int i = 0; i < 3; ++i) {
    t.queue_note_on(40);
    EventList list;
    (void)t.step_with_events(0.0f, list);
  }
  t.queue_read = 5;
  t.reset();
  EXPECT_EQ(t.queue_count, 0u);
  EXPECT_EQ(t.queue_read, 5u);
  EXPECT_EQ(t.sample_counter, 3u);
  EXPECT_EQ(t.source, Source::Midi);

  // Nothing queued before the reset fires afterwards.
  EventList list;
  for (std::uint64_t i = 0; i < lookahead_48k + 10; ++i) (void)t.step_with_events(0.0f, list);
  EXPECT_EQ(list.count, 0u);
  EXPECT_FALSE(t.has_note);
}

TEST(TrackerQueue, ResetWithDelayZeroesTheRingAndKeepsItsPosition) {
  TrackerWithDelay td = Tracker::create_with_delay(rate_48k, default_tracker_config);
  ASSERT_EQ(td.delay_ring.size(), lookahead_48k + 1);
  td.delay_ring[7] = {1.0f, -1.0f};
  td.delay_write = 7;
  td.tracker.queue_note_on(40);
  Tracker::reset_with_delay(td);
  EXPECT_EQ(td.delay_write, 7u);
  EXPECT_EQ(td.delay_ring[7], Frame{});
  EXPECT_EQ(td.tracker.queue_count, 0u);
}

// A reset tracker repeats what a new one does with the same input: event for
// event, at the same distance from the start, with the same notes.
class TrackerReset : public TrackerRun {};

TEST_F(TrackerReset, BehavesLikeANewTracker) {
  const auto play = [this] {
    phase = 0.0;
    tone(45.0, 0.3);
    silence(0.05);
    tone(50.0, 0.3);
    silence(0.4);
  };
  play();
  const std::vector<StampedEvent> fresh = events;
  ASSERT_GE(fresh.size(), 3u);

  tone(38.0, 0.2);  // leave state behind: an open gate, a note, queued entries
  t.reset();
  events.clear();
  const std::uint64_t start = index;
  play();
  ASSERT_EQ(events.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].at - start, fresh[i].at);
    EXPECT_EQ(events[i].event, fresh[i].event);
  }
}

// ---------------------------------------------------------------------------
// Pitch estimation

std::vector<float> sine_window(double hz, double rate, std::size_t len, double amplitude = 0.5) {
  std::vector<float> x(len);
  for (std::size_t k = 0; k < len; ++k) x[k] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * k / rate));
  return x;
}

TEST(EstimatePitch, FindsTheFundamentalOfSines) {
  constexpr std::array<double, 6> tones_hz{31.0, 55.0, 110.0, 233.08, 440.0, 495.0};
  for (const double hz : tones_hz) {
    SCOPED_TRACE(testing::Message() << hz << " Hz");
    EstimatorScratch scratch = EstimatorScratch::create(202);
    const std::vector<float> x = sine_window(hz, 6000.0, 403);
    const PitchEstimate e = estimate_pitch(x, 6000.0f, 30.0f, 500.0f, scratch);
    ASSERT_TRUE(e.found);
    EXPECT_NEAR(e.hz, hz, hz * 0.005);  // under 9 cents
    EXPECT_GT(e.clarity, 0.95f);
  }
}

TEST(EstimatePitch, TheDifferenceFunctionOfFourLagsAtOnceIsTheOneByLagToTheBit) {
  // Lag counts that end on every path (groups of sixteen and of four, single
  // lags), among them the tracker's own at 48 kHz (201 lags of 202 terms),
  // 44.1 kHz (211 of 212) and 8 kHz (268 of 269). The samples span a wide
  // range of magnitudes, so any change in the order of a sum shows.
  struct Case {
    std::size_t terms;
    std::size_t lags;
  };
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> octaves(-12.0f, 4.0f);
  for (const Case c : {Case{202, 201}, Case{212, 211}, Case{269, 268}, Case{5, 1}, Case{9, 3}, Case{30, 4},
                       Case{31, 16}, Case{40, 19}, Case{1, 33}}) {
    SCOPED_TRACE(testing::Message() << c.terms << " terms, " << c.lags << " lags");
    std::vector<float> x(c.terms + c.lags);
    for (float& v : x) v = unit(rng) * std::exp2(octaves(rng));
    std::vector<float> fast(c.lags + 1, -1.0f), by_lag(c.lags + 1, -1.0f);
    difference_function(x.data(), c.terms, fast);
    difference_function_by_lag(x.data(), c.terms, by_lag);
    EXPECT_EQ(fast[0], -1.0f);
    for (std::size_t tau = 1; tau <= c.lags; ++tau)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[tau]), std::bit_cast<std::uint32_t>(by_lag[tau])) << tau;
  }
}

TEST(EstimatePitch, HonoursTheLagRangeOfTheScratch) {
  // With room for lags up to 100 only, a 40 Hz tone (lag 150) is out of reach.
  EstimatorScratch small = EstimatorScratch::create(100);
  const std::vector<float> x = sine_window(40.0, 6000.0, 403);
  const PitchEstimate e = estimate_pitch(x, 6000.0f, 30.0f, 500.0f, small);
  EXPECT_FALSE(e.found && std::fabs(e.hz - 40.0f) < 2.0f);
}

TEST(EstimatePitch, ReportsDegenerateWindowsAsNotFound) {
  EstimatorScratch scratch = EstimatorScratch::create(202);
  std::vector<float> noise(403);
  std::uint64_t s = 99;
  for (float& v : noise) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<float>(s >> 40) / static_cast<float>(1ull << 24) - 0.5f;
  }
  struct Case {
    const char* what;
    std::vector<float> x;
    float min_hz, max_hz;
  };
  const std::array<Case, 6> cases{{
      {"silence", std::vector<float>(403, 0.0f), 30, 500},
      {"near silence", sine_window(110.0, 6000.0, 403, 0.00003), 30, 500},
      {"white noise", noise, 30, 500},
      {"window shorter than 2 * maxlag + 1", sine_window(110.0, 6000.0, 400), 30, 500},
      {"empty window", {}, 30, 500},
      {"lag range too narrow", sine_window(110.0, 6000.0, 403), 2000, 2400},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(estimate_pitch(c.x, 6000.0f, c.min_hz, c.max_hz, scratch).found);
  }
  EstimatorScratch tiny = EstimatorScratch::create(0);
  EXPECT_FALSE(estimate_pitch(sine_window(110.0, 6000.0, 403), 6000.0f, 30.0f, 500.0f, tiny).found);
}

TEST(EstimatePitch, FallsBackToTheDeepestDipInNoise) {
  // Noise with a third of the sine's power: the dip at the period lies near
  // 0.25, above the absolute threshold but below the 0.35 limit.
  std::vector<float> x = sine_window(110.0, 6000.0, 403, 1.0);
  std::uint64_t s = 7;
  for (float& v : x) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    v += 0.7f * (2.0f * static_cast<float>(s >> 40) / static_cast<float>(1ull << 24) - 1.0f);
  }
  EstimatorScratch scratch = EstimatorScratch::create(202);
  const PitchEstimate e = estimate_pitch(x, 6000.0f, 30.0f, 500.0f, scratch);
  ASSERT_TRUE(e.found);
  // Nothing under the threshold: the estimate is the deepest dip, refined.
  const std::vector<float>& d = scratch.differences;
  std::size_t deepest = 12;
  for (std::size_t tau = 12; tau < 200; ++tau) {
    EXPECT_GE(d[tau], 0.15f) << "lag " << tau;
    if (d[tau] < d[deepest]) deepest = tau;
  }
  EXPECT_EQ(e.clarity, 1.0f - d[deepest]);
  EXPECT_GT(e.clarity, 0.65f);
  EXPECT_LT(e.clarity, 0.85f);
  EXPECT_GE(e.hz, 6000.0f / static_cast<float>(deepest + 1));
  EXPECT_LE(e.hz, 6000.0f / static_cast<float>(deepest - 1));
  // The deepest dip lies on a whole number of periods of the sine.
  const double periods = static_cast<double>(deepest) * 110.0 / 6000.0;
  EXPECT_NEAR(periods, std::round(periods), 0.05);
}

// ---------------------------------------------------------------------------
// Key lock

TEST(SnapToScale, LocksToTheNearestDegreeAndTheLowerOnATie) {
  struct Case {
    Scale scale;
    std::uint8_t root;
    float note;
    float locked;
  };
  constexpr std::array<Case, 10> cases{{
      {Scale::Minor, 29, 52.4f, 53.0f},   // E is not in F minor; F beats D#
      {Scale::Minor, 65, 52.4f, 53.0f},   // any octave of the root locks alike
      {Scale::Minor, 5, 52.4f, 53.0f},
      {Scale::RootOnly, 60, 66.0f, 60.0f},  // 60 and 72 tie
      {Scale::RootOnly, 60, 66.01f, 72.0f},
      {Scale::Major, 60, 61.5f, 62.0f},
      {Scale::Major, 60, 60.4f, 60.0f},
      {Scale::Major, 62, 62.6f, 62.0f},   // D major has no D#; 62 beats 64
      {Scale::Off, 29, 52.4f, 52.4f},
      {Scale::RootOnly, 0, 0.3f, 0.0f},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << int(c.scale) << " root " << int(c.root) << " note " << c.note);
    EXPECT_EQ(snap_to_scale(c.scale, c.root, c.note), c.locked);
  }
}

// ---------------------------------------------------------------------------
// Detection

class TrackerDetect : public testing::Test {
 protected:
  // Fills the analysis ring, oldest first from ring_write, with the first hop
  // at `oldest` and the rest a 110 Hz sine.
  // A 110 Hz sine written oldest first from ring_write; the oldest hop, when
  // given, is replaced by a level of exactly that rms.
  void fill(float oldest_rms = -1.0f, std::uint64_t ring_write = 17) {
    t.ring_write = ring_write;
    const std::size_t len = t.analysis_ring.size();
    const std::vector<float> sine = sine_window(110.0, 6000.0, len);
    for (std::size_t j = 0; j < len; ++j) {
      const bool oldest = oldest_rms >= 0.0f && j < t.hop;
      t.analysis_ring[(ring_write + j) % len] = oldest ? oldest_rms * (j % 2 ? 1.0f : -1.0f) : sine[j];
    }
  }

  Tracker t = Tracker::create(rate_48k, default_tracker_config);
};

TEST_F(TrackerDetect, JudgesSilenceOnTheOldestHopOnly) {
  const float edge = std::pow(10.0f, (-42.0f - 6.0f) / 20.0f);  // rms at the silence threshold
  fill(edge * 0.999f);
  EXPECT_EQ(t.detect().status, DetectStatus::Silent);
  fill(edge * 1.001f);
  EXPECT_NE(t.detect().status, DetectStatus::Silent);

  t.threshold_db = -30.0f;  // the silence threshold follows the gate threshold
  EXPECT_EQ(t.detect().status, DetectStatus::Silent);
}

TEST_F(TrackerDetect, ReportsAFractionalNoteOrTheKeyLockedOne) {
  fill();
  const Detection free = t.detect();
  ASSERT_EQ(free.status, DetectStatus::Pitched);
  EXPECT_NEAR(free.note, 45.0f, 0.05f);
  EXPECT_NE(free.note, std::round(free.note));

  t.scale = Scale::Major;  // A is a degree of F major
  const Detection locked = t.detect();
  ASSERT_EQ(locked.status, DetectStatus::Pitched);
  EXPECT_EQ(locked.note, 45.0f);

  t.note = 31;  // root only on G: the nearest G is 43
  t.scale = Scale::RootOnly;
  EXPECT_EQ(t.detect().note, 43.0f);
}

TEST_F(TrackerDetect, CallsNoiseUnsure) {
  std::uint64_t s = 3;
  for (float& v : t.analysis_ring) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<float>(s >> 40) / static_cast<float>(1ull << 24) - 0.5f;
  }
  EXPECT_EQ(t.detect().status, DetectStatus::Unsure);
}

// ---------------------------------------------------------------------------
// Gate, onset and release

class TrackerGate : public TrackerRun {};

TEST_F(TrackerGate, OnsetStartsTheNoteOneLookaheadLater) {
  silence(0.1);
  std::uint64_t opened = 0;
  const double step = midi_to_hz(45.0) / rate_48k;
  for (int i = 0; i < 24000; ++i) {
    const bool was_open = t.gate_open;
    feed(static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * step * i)));
    if (!was_open && t.gate_open) opened = index - 1;
  }
  ASSERT_NE(opened, 0u);
  const auto starts = of_kind(TrackerEventKind::NoteStart);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].at, opened + lookahead_48k);
  EXPECT_FALSE(starts[0].event.legato);
  EXPECT_NEAR(starts[0].event.note, 45.0f, 0.05f);
  EXPECT_TRUE(last.has_note);
  EXPECT_TRUE(last.sure);
}

TEST_F(TrackerGate, HysteresisAndHoldDelayTheClose) {
  const auto dc_db = [this](float db, int n) {
    for (int i = 0; i < n; ++i) feed(std::pow(10.0f, db / 20.0f));
  };
  dc_db(0.0f, 2000);
  ASSERT_TRUE(t.gate_open);
  dc_db(-45.0f, 20000);  // between the edges: nothing changes, the hold stays loaded
  EXPECT_TRUE(t.gate_open);
  EXPECT_EQ(t.gate_hold, 960u);
  EXPECT_EQ(t.queue_count, 0u);  // the GateOn has fired by now

  std::uint64_t below = 0;
  std::uint64_t closed = 0;
  for (int i = 0; i < 4000 && closed == 0; ++i) {
    feed(std::pow(10.0f, -60.0f / 20.0f));
    if (below == 0 && 20.0f * std::log10(t.envelope) < -48.0f) below = index - 1;
    if (!t.gate_open) closed = index - 1;
  }
  ASSERT_NE(below, 0u);
  EXPECT_EQ(closed, below + 960);
  ASSERT_EQ(t.queue_count, 1u);
  EXPECT_EQ(t.queue[t.queue_read].kind, TrackerQueueKind::GateOff);
  EXPECT_EQ(t.queue[t.queue_read].queued_at, closed);
}

TEST_F(TrackerGate, SilenceReleasesAndArmsAndTheNextSoundStartsWithoutAGate) {
  tone(45.0, 0.3);
  silence(0.05);  // 20 ms of silent analyses, but too short for the gate to close
  const std::uint64_t second = index;
  tone(50.0, 0.3);
  EXPECT_TRUE(t.gate_open);

  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event.kind, TrackerEventKind::NoteStart);
  EXPECT_EQ(events[1].event, (TrackerEvent{TrackerEventKind::Release, false, 0.0f}));
  EXPECT_EQ(events[2].event.kind, TrackerEventKind::NoteStart);
  EXPECT_FALSE(events[2].event.legato);
  EXPECT_NEAR(events[2].event.note, 50.0f, 0.05f);
  // Analysis events come on the hop grid, a lookahead after the audio they describe.
  EXPECT_EQ((events[1].at + 1) % hop_48k, 0u);
  EXPECT_EQ((events[2].at + 1) % hop_48k, 0u);
  EXPECT_GE(events[2].at, second + lookahead_48k - hop_48k);
  EXPECT_LT(events[2].at, second + lookahead_48k + 2 * hop_48k);
}

TEST_F(TrackerGate, ReleaseBySilenceComesFourAnalysesAfterTheAudioStops) {
  tone(45.0, 0.3);
  const std::uint64_t stop = index;
  std::uint64_t first_silent = 0;
  after_step = [&] {
    if (first_silent == 0 && t.silent_hops == 1) first_silent = index - 1;
  };
  silence(0.5);
  const auto releases = of_kind(TrackerEventKind::Release);
  ASSERT_EQ(releases.size(), 1u);
  // The silent audio reaches the oldest hop one lookahead after it was played.
  EXPECT_GE(first_silent + hop_48k, stop + lookahead_48k);
  EXPECT_LE(first_silent, stop + lookahead_48k + hop_48k);
  EXPECT_EQ(releases[0].at, first_silent + 3 * hop_48k);
  // The gate closes later and disarms without a second release.
  EXPECT_FALSE(t.gate_open);
  EXPECT_FALSE(t.armed);
  EXPECT_FALSE(last.has_note);
}

TEST_F(TrackerGate, AWaitingNoteEndsOnlyAtTheGateOff) {
  noise(0.2, 0.5);
  EXPECT_TRUE(t.has_note);
  EXPECT_TRUE(t.waiting);
  EXPECT_FALSE(last.sure);
  EXPECT_TRUE(events.empty());
  silence(0.1);  // silence alone does not end a waiting note
  EXPECT_TRUE(t.waiting);
  silence(0.4);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event.kind, TrackerEventKind::Release);
  EXPECT_FALSE(t.has_note || t.waiting);
}

TEST_F(TrackerGate, AWaitingNoteStartsAtTheFirstPitchedAnalysis) {
  noise(0.2, 0.5);
  ASSERT_TRUE(t.waiting);
  tone(45.0, 0.3);
  const auto starts = of_kind(TrackerEventKind::NoteStart);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_FALSE(starts[0].event.legato);
  EXPECT_NEAR(starts[0].event.note, 45.0f, 0.3f);  // the window may still hold some noise
  EXPECT_TRUE(last.sure);
}

// ---------------------------------------------------------------------------
// Pitch changes

struct JumpCase {
  const char* what;
  double from, to;
  bool bends;
  bool stamp;
  std::uint32_t needed;  // folded analyses that confirm the change
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.what; }

class TrackerPitchChange : public TrackerRun, public testing::WithParamInterface<JumpCase> {
 protected:
  TrackerPitchChange()
      : TrackerRun({.pitch = {.bends = GetParam().bends}, .legato_stamp = GetParam().stamp}) {}
};

TEST_P(TrackerPitchChange, IsConfirmedByItsCountOfAgreeingAnalyses) {
  const JumpCase& c = GetParam();
  tone(c.from, 0.4);
  ASSERT_EQ(of_kind(TrackerEventKind::NoteStart).size(), 1u);
  events.clear();

  // Watch the candidate's count up to the start that confirms it.
  std::uint32_t count_before_start = 0;
  const double step = midi_to_hz(c.to) / rate_48k;
  for (int i = 0; i < 24000 && of_kind(TrackerEventKind::NoteStart).empty(); ++i) {
    count_before_start = t.candidate_active ? t.candidate_count : 0;
    feed(static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * phase)));
    phase += step;
    phase -= std::floor(phase);
  }
  const auto starts = of_kind(TrackerEventKind::NoteStart);
  ASSERT_EQ(starts.size(), 1u);
  const TrackerEvent& e = starts[0].event;
  EXPECT_EQ(e.kind, TrackerEventKind::NoteStart);
  EXPECT_EQ(e.legato, c.stamp);
  EXPECT_EQ(count_before_start + 1, c.needed);
  EXPECT_EQ(t.current_note, e.note);
  EXPECT_TRUE(last.sure);
  if (c.bends) {
    // Confirmed on the first two agreeing windows, which may still be mixed;
    // the followed bend then reaches the new pitch.
    tone(c.to, 0.2);
    EXPECT_NEAR(t.current_note, c.to, 0.05);
  } else {
    EXPECT_NEAR(e.note, c.to, 0.1);  // the mean of the agreeing detections
  }
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, TrackerPitchChange,
    testing::Values(JumpCase{"three semitones up", 45, 48, false, true, 8},
                    JumpCase{"five semitones down", 50, 45, false, false, 8},
                    JumpCase{"octave up", 45, 57, false, true, 40},
                    JumpCase{"octave down", 57, 45, false, true, 16},
                    // An abrupt change passes through mixed windows that pull the
                    // current note a little toward the new one, so these stay clear
                    // of the 0.7 semitone octave tolerance.
                    JumpCase{"13.5 semitones is no octave", 45, 58.5, false, true, 8},
                    JumpCase{"11 semitones is no octave", 45, 56, false, true, 8},
                    JumpCase{"two octaves and a bit", 33, 57.3, false, true, 40},
                    JumpCase{"followed bend, three semitones", 45, 48, true, true, 2},
                    JumpCase{"followed bend, octave up", 45, 57, true, false, 2}),
    [](const testing::TestParamInfo<JumpCase>& info) { return "case" + std::to_string(info.index); });

class TrackerPitchFollow : public TrackerRun {
 protected:
  void configure_bends(bool bends, Scale scale = Scale::Off) {
    t.configure({.pitch = {.bends = bends, .scale = scale}, .legato_stamp = true});
  }

  // The analysis ring, oldest first from ring_write: a sine at a note, or
  // seeded noise that analyses as unsure.
  void fill_ring(double note, bool noisy, std::uint64_t seed) {
    const std::size_t len = t.analysis_ring.size();
    const std::vector<float> sine = sine_window(midi_to_hz(note), 6000.0, len);
    for (std::size_t j = 0; j < len; ++j) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const float noise = static_cast<float>(seed >> 40) / static_cast<float>(1ull << 24) - 0.5f;
      t.analysis_ring[(t.ring_write + j) % len] = noisy ? noise : sine[j];
    }
  }
};

TEST_F(TrackerPitchFollow, AShortExcursionCancelsTheCandidate) {
  tone(45.0, 0.4);
  std::uint32_t most = 0;
  after_step = [&] { most = std::max(most, t.candidate_active ? t.candidate_count : 0u); };
  tone(48.0, 0.03);  // a few agreeing analyses, fewer than eight
  tone(45.0, 0.4);
  EXPECT_GE(most, 2u);
  EXPECT_EQ(of_kind(TrackerEventKind::NoteStart).size(), 1u);
  EXPECT_FALSE(t.candidate_active);
  EXPECT_TRUE(last.sure);
}

// The candidate rules on one analysis, from a candidate of seven earlier
// detections put on record by hand: a detection within the spread confirms
// at the mean of all eight, one outside restarts the count, and an unsure
// window leaves the candidate as it was.
TEST_F(TrackerPitchFollow, TheEighthAgreeingAnalysisStartsAtTheirMean) {
  struct Case {
    const char* what;
    float candidate;
    bool noisy;
  };
  constexpr std::array<Case, 3> cases{{{"within the spread", 48.2f, false},
                                       {"outside the spread", 48.8f, false},
                                       {"unsure", 48.2f, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t = Tracker::create(rate_48k, default_tracker_config);
    configure_bends(false);
    events.clear();
    tone(45.0, 0.4);
    ASSERT_TRUE(t.has_note);
    events.clear();

    fill_ring(48.0, c.noisy, 5);
    t.candidate_active = true;
    t.candidate_note = c.candidate;
    t.candidate_min = c.candidate;
    t.candidate_max = c.candidate;
    t.candidate_count = 7;
    t.decimation_counter = t.decimation - 1;  // the next sample completes a hop
    t.hop_counter = t.hop - 1;
    feed(0.0f);

    const Detection d = t.detect();  // what that analysis saw
    if (c.noisy) {
      EXPECT_EQ(d.status, DetectStatus::Unsure);
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(t.candidate_active);
      EXPECT_EQ(t.candidate_count, 7u);
    } else if (c.candidate == 48.2f) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].event, (TrackerEvent{TrackerEventKind::NoteStart, true, 48.2f + (d.note - 48.2f) / 8.0f}));
      EXPECT_FALSE(t.candidate_active);
    } else {
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(t.candidate_active);
      EXPECT_EQ(t.candidate_count, 1u);
      EXPECT_EQ(t.candidate_note, d.note);
      EXPECT_EQ(t.candidate_min, d.note);
      EXPECT_EQ(t.candidate_max, d.note);
    }
  }
}

// One analysis of a held note, bends not followed, from a state put on
// record by hand: a window of the same note takes the smoothed note a fifth
// of the way to the detection (too little to move the note) and the
// confidence halfway to 1; an unsure window takes 1.5 % off the confidence
// and leaves the smoothed note.
TEST_F(TrackerPitchFollow, OneAnalysisOfTheHeldNoteStepsTheSmoothedNoteOrTheConfidence) {
  for (const bool noisy : {false, true}) {
    SCOPED_TRACE(noisy ? "unsure" : "pitched");
    t = Tracker::create(rate_48k, default_tracker_config);
    configure_bends(false);
    tone(45.0, 0.4);
    ASSERT_TRUE(t.has_note);
    ASSERT_FALSE(t.waiting);
    events.clear();

    fill_ring(45.0, noisy, 7);
    constexpr float held = 44.6f;  // 0.4 below the window's note
    t.current_note = held;
    t.smoothed_note = held;
    t.confidence = 0.5f;
    t.decimation_counter = t.decimation - 1;  // the next sample completes a hop
    t.hop_counter = t.hop - 1;
    feed(0.0f);

    const Detection d = t.detect();  // what that analysis saw
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(t.current_note, held);
    if (noisy) {
      ASSERT_EQ(d.status, DetectStatus::Unsure);
      EXPECT_EQ(t.smoothed_note, held);
      EXPECT_EQ(t.confidence, 0.5f * 0.985f);
    } else {
      ASSERT_EQ(d.status, DetectStatus::Pitched);
      ASSERT_GT(d.note - held, 0.3f);
      EXPECT_EQ(t.smoothed_note, held + (d.note - held) * 0.2f);
      EXPECT_EQ(t.confidence, 0.75f);
    }
  }
}

TEST_F(TrackerPitchFollow, FollowedBendsMoveEveryAnalysisThirtyPercentOfTheWay) {
  configure_bends(true);
  tone(45.0, 0.4);
  events.clear();
  // Each move closes 30% of the gap to what its analysis detected; the window
  // is left as that analysis saw it, so detect() repeats the detection.
  const double step = midi_to_hz(45.4) / rate_48k;
  int moves = 0;
  for (int i = 0; i < 14400; ++i) {
    const float before = t.current_note;
    const std::size_t seen = events.size();
    feed(static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * phase)));
    phase += step;
    phase -= std::floor(phase);
    if (events.size() == seen) continue;
    ASSERT_EQ(events.size(), seen + 1);
    ASSERT_EQ(events.back().event.kind, TrackerEventKind::PitchMove);
    EXPECT_EQ((events.back().at + 1) % hop_48k, 0u);
    const float detected = t.detect().note;
    EXPECT_EQ(events.back().event.note, before + (detected - before) * 0.3f);
    ++moves;
  }
  EXPECT_EQ(moves, 14400 / 240);  // one per 5 ms analysis
  EXPECT_NEAR(t.current_note, 45.4f, 0.02f);
}

TEST_F(TrackerPitchFollow, UnfollowedDriftMovesOnceTheSmoothedNoteIsAQuarterAway) {
  configure_bends(false);
  tone(45.0, 0.4);
  const std::size_t before = events.size();
  tone(45.3, 0.5);
  ASSERT_EQ(events.size(), before + 1);
  EXPECT_EQ(events.back().event.kind, TrackerEventKind::PitchMove);
  EXPECT_GE(events.back().event.note - 45.0f, 0.24f);
  EXPECT_LE(events.back().event.note, 45.31f);
}

TEST_F(TrackerPitchFollow, AKeyLockedHeldNoteNeverMoves) {
  configure_bends(false, Scale::Major);  // A (45) is a degree of F major
  tone(45.0, 0.4);
  tone(45.3, 0.5);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event.note, 45.0f);
}

// ---------------------------------------------------------------------------
// MIDI source

class TrackerMidi : public TrackerRun {
 protected:
  TrackerMidi() : TrackerRun({.source = Source::Midi, .legato_stamp = true}) {}

  // Steps until every entry queued so far has fired.
  void settle() {
    for (std::uint64_t i = 0; i <= lookahead_48k; ++i) feed(0.0f);
  }
  static TrackerEvent start(float note, bool legato) { return {TrackerEventKind::NoteStart, legato, note}; }
  static constexpr TrackerEvent release{TrackerEventKind::Release, false, 0.0f};
};

TEST_F(TrackerMidi, FollowsTheHeldNoteStackWithLegato) {
  const std::uint64_t on_at = index;
  t.queue_note_on(40);
  settle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at, on_at + lookahead_48k);
  EXPECT_EQ(events[0].event, start(40, false));
  EXPECT_TRUE(last.has_note && last.sure);

  t.queue_note_on(43);
  settle();
  t.queue_note_off(43);
  settle();
  t.queue_note_off(40);
  settle();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].event, start(43, true));
  EXPECT_EQ(events[2].event, start(40, true));
  EXPECT_EQ(events[3].event, release);
  EXPECT_FALSE(last.has_note || last.sure);
}

TEST_F(TrackerMidi, ReleasingAnInnerNoteOnlyShrinksTheStack) {
  t.queue_note_on(40);
  t.queue_note_on(43);
  settle();
  events.clear();
  t.queue_note_off(40);
  t.queue_note_off(50);  // never held
  settle();
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(t.held_count, 1u);
  EXPECT_EQ(t.held_notes[0], 43);
  EXPECT_EQ(t.current_note, 43.0f);

  t.queue_note_on(43);  // again: moved to the top, not doubled, and no other note held
  settle();
  EXPECT_EQ(t.held_count, 1u);
  EXPECT_EQ(events.back().event, start(43, false));
}

TEST_F(TrackerMidi, KeepsTheNewestSixteenHeldNotes) {
  for (int n = 0; n < 17; ++n) {
    t.queue_note_on(static_cast<std::uint8_t>(40 + n));
    feed(0.0f);
  }
  settle();
  ASSERT_EQ(t.held_count, 16u);
  for (std::uint64_t i = 0; i < 16; ++i) EXPECT_EQ(t.held_notes[i], 41 + i);
  t.queue_note_off(40);  // dropped already: ignored
  settle();
  EXPECT_EQ(t.held_count, 16u);
}

TEST_F(TrackerMidi, EntriesDueTogetherActInQueueOrder) {
  t.queue_note_on(40);
  settle();
  events.clear();
  t.queue_note_off(40);
  t.queue_note_on(43);
  settle();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at, events[1].at);
  EXPECT_EQ(events[0].event, release);
  EXPECT_EQ(events[1].event, start(43, false));
}

TEST_F(TrackerMidi, AListKeepsTheLastFourEventsOfASampleAndAHandlerGetsAll) {
  for (std::uint8_t n = 40; n < 45; ++n) t.queue_note_on(n);
  for (std::uint64_t i = 0; i < lookahead_48k; ++i) feed(0.0f);
  ASSERT_TRUE(events.empty());

  Tracker twin = t;  // the same state, stepped through a handler
  EventList list;
  (void)t.step_with_events(0.0f, list);
  ASSERT_EQ(list.count, 4u);
  for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(list.events[i], start(static_cast<float>(41 + i), true));

  std::vector<TrackerEvent> all;
  const EventHandler handler{&all, [](void* context, const TrackerEvent& e) noexcept {
                               static_cast<std::vector<TrackerEvent>*>(context)->push_back(e);
                             }};
  const StepResult r = twin.step_with_handler(0.0f, handler);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], start(40, false));
  EXPECT_EQ(all[4], start(44, true));
  EXPECT_TRUE(r.has_note && r.sure);
}

TEST_F(TrackerMidi, NeitherGatesNorAnalysesTheAudio) {
  t.queue_note_on(40);
  tone(45.0, 0.3);
  EXPECT_EQ(t.envelope, 0.0f);
  EXPECT_FALSE(t.gate_open);
  for (float v : t.window) ASSERT_EQ(v, 0.0f);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, start(40, false));
}

// ---------------------------------------------------------------------------
// Note source and source changes

class TrackerNoteSource : public TrackerRun {
 protected:
  TrackerNoteSource() : TrackerRun({.pitch = {.note = 33}, .source = Source::Note}) {}
};

TEST_F(TrackerNoteSource, PlaysTheFixedNoteAndRestartsItAfterEachSilentRelease) {
  noise(0.3, 0.5);  // pitch does not matter, only the level
  silence(0.05);
  tone(60.0, 0.3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event, (TrackerEvent{TrackerEventKind::NoteStart, false, 33.0f}));
  EXPECT_EQ(events[1].event.kind, TrackerEventKind::Release);
  EXPECT_EQ(events[2].event, (TrackerEvent{TrackerEventKind::NoteStart, false, 33.0f}));
  EXPECT_TRUE(last.sure);
}

TEST_F(TrackerNoteSource, ChangingTheSourceEndsTheNoteSilentlyAndKeepsTheGate) {
  tone(45.0, 0.2);
  ASSERT_TRUE(last.has_note);
  t.queue_note_on(40);  // queued under the Note source: dropped by the change
  events.clear();
  t.configure({.source = Source::Audio});
  EXPECT_FALSE(t.has_note || t.waiting || t.armed || t.sure);
  EXPECT_EQ(t.queue_count, 0u);
  EXPECT_TRUE(t.gate_open);

  // The level never fell, so no new onset: nothing starts while the tone goes on.
  tone(45.0, 0.3);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(last.has_note);
}

TEST_F(TrackerNoteSource, OtherSettingsLeaveTheNoteAndTheHeldNotesAlone) {
  tone(45.0, 0.2);
  ASSERT_TRUE(t.has_note);
  t.configure({.threshold_db = -30.0f, .pitch = {.scale = Scale::Minor, .note = 40}, .source = Source::Note});
  EXPECT_TRUE(t.has_note);
  EXPECT_EQ(t.current_note, 33.0f);
  EXPECT_EQ(t.note, 40);
  EXPECT_EQ(t.scale, Scale::Minor);

  Tracker m = Tracker::create(rate_48k, default_tracker_config);
  m.configure({.source = Source::Midi});
  m.queue_note_on(40);
  EventList list;
  for (std::uint64_t i = 0; i <= lookahead_48k; ++i) (void)m.step_with_events(0.0f, list);
  m.configure({.threshold_db = -50.0f, .source = Source::Midi, .legato_stamp = true});
  EXPECT_TRUE(m.has_note);
  EXPECT_EQ(m.held_count, 1u);
}

// ---------------------------------------------------------------------------
// The scoring step and real time

TEST(TrackerStep, ReportsStartsAndMovesLikeTheEventStep) {
  Tracker a = Tracker::create(rate_48k, default_tracker_config);
  const TrackerSettings settings{.pitch = {.bends = true}};
  a.configure(settings);
  Tracker b = a;
  float slot = 0.0f;
  std::uint64_t starts = 0;
  std::uint64_t list_starts = 0;
  float list_note = 0.0f;
  double phase = 0.0;
  for (int i = 0; i < 48000; ++i) {
    const double note = i < 12000 ? 0.0 : (i < 30000 ? 45.0 : 52.0);
    const float x = note == 0.0 ? 0.0f : static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * phase));
    phase += midi_to_hz(note) / rate_48k;
    EventList list;
    (void)a.step_with_events(x, list);
    for (std::uint64_t k = 0; k < list.count; ++k) {
      if (list.events[k].kind == TrackerEventKind::NoteStart) ++list_starts;
      if (list.events[k].kind != TrackerEventKind::Release) list_note = list.events[k].note;
    }
    b.step(x, slot, starts);
    ASSERT_EQ(slot, list_note) << "sample " << i;
  }
  EXPECT_EQ(starts, list_starts);
  EXPECT_EQ(starts, 2u);
}

TEST(TrackerRealTime, NoStepQueueConfigureOrResetAllocates) {
  const std::uint64_t at_start = test::allocation_count();
  Tracker t = Tracker::create(rate_48k, default_tracker_config);
  TrackerWithDelay td = Tracker::create_with_delay(rate_48k, default_tracker_config);
  ASSERT_GT(test::allocation_count(), at_start);  // the counter sees creation
  float slot = 0.0f;
  std::uint64_t starts = 0;
  std::uint64_t events = 0;
  const EventHandler count{&events, [](void* n, const TrackerEvent&) noexcept { ++*static_cast<std::uint64_t*>(n); }};
  const std::uint64_t before = test::allocation_count();
  for (const Source source : {Source::Audio, Source::Note, Source::Midi}) {
    t.configure({.pitch = {.bends = source == Source::Note, .scale = Scale::Minor}, .source = source});
    for (int i = 0; i < 96000; ++i) {
      const double hz = i < 48000 ? 110.0 : 164.8;
      const float x = (i / 24000) % 2 == 0 ? static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * i / 48000.0)) : 0.0f;
      if (i % 5000 == 0) t.queue_note_on(static_cast<std::uint8_t>(40 + i / 5000));
      if (i % 7000 == 0) t.queue_note_off(static_cast<std::uint8_t>(40 + i / 7000));
      if (i % 3 == 0) {
        EventList list;
        (void)t.step_with_events(x, list);
        events += list.count;
      } else if (i % 3 == 1) {
        (void)t.step_with_handler(x, count);
      } else {
        t.step(x, slot, starts);
      }
    }
    t.reset();
  }
  Tracker::reset_with_delay(td);
  const std::uint64_t after = test::allocation_count();
  EXPECT_EQ(after, before);
  EXPECT_GT(events, 10u);  // the run did reach the note paths
}

}  // namespace
}  // namespace vorlix::dsp
