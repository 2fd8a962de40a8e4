// Cost of the harmonic equaliser per stereo sample at 48 kHz with a note held
// and all 64 bands running (32 harmonics of 110 Hz and the bands between them).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "helvane/core/processor.h"

namespace {

constexpr float rate_hz = 48000.0f;
constexpr std::int64_t block = 480;

vorlix::HelvaneProcessor every_band_active(float smooth_ms) {
  vorlix::HelvaneProcessor p = vorlix::HelvaneProcessor::create(rate_hz, 2).value();
  vorlix::HelvaneSettings s = vorlix::HelvaneSettings::defaults();
  s.harmonics = 32;
  for (std::size_t n = 0; n < s.gains.size(); ++n) s.gains[n] = n % 2 == 0 ? 3.0f : -4.0f;
  s.between = -6.0f;
  s.smooth = smooth_ms;
  s.snap = false;
  (void)p.set_settings(s);
  p.on_event({vorlix::TrackerEventKind::NoteStart, false, 45.0f});
  return p;
}

void run(benchmark::State& state, vorlix::HelvaneProcessor& p, bool vibrato) {
  float phase = 0.0f;
  std::int64_t sample = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < block; ++i, ++sample) {
      // A slow pitch wobble keeps the glide moving, so every update redesigns its bells.
      if (vibrato && sample % 64 == 0)
        p.on_event({vorlix::TrackerEventKind::PitchMove, false, 45.0f + 0.2f * static_cast<float>(sample / 64 % 2)});
      phase += 0.0144f;
      if (phase > 1.0f) phase -= 2.0f;
      const vorlix::Frame out = p.process({phase, -phase}, true, true);
      benchmark::DoNotOptimize(out);
    }
  }
  state.counters["ns_per_stereo_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Steady note: the bells keep their designs between updates.
void BM_HelvaneHeldNote(benchmark::State& state) {
  vorlix::HelvaneProcessor p = every_band_active(10.0f);
  for (int i = 0; i < 4800; ++i) (void)p.process({0.0f, 0.0f}, true, true);
  run(state, p, false);
}
BENCHMARK(BM_HelvaneHeldNote);

// Gliding pitch: all 64 bells are redesigned at every 16-sample update.
void BM_HelvaneGlidingNote(benchmark::State& state) {
  vorlix::HelvaneProcessor p = every_band_active(30.0f);
  run(state, p, true);
}
BENCHMARK(BM_HelvaneGlidingNote);

// The same gliding note through the block path, in runs of 64 samples.
void BM_HelvaneGlidingNoteBlocks(benchmark::State& state) {
  vorlix::HelvaneProcessor p = every_band_active(30.0f);
  constexpr std::size_t run_length = 48;  // ten runs a block
  std::array<vorlix::Frame, run_length> frames{};
  std::array<vorlix::TrackRecord, run_length> records{};
  for (vorlix::TrackRecord& r : records) r.has_note = r.sure = true;
  float phase = 0.0f;
  std::int64_t sample = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < block; i += static_cast<std::int64_t>(run_length)) {
      for (std::size_t k = 0; k < run_length; ++k, ++sample) {
        records[k].count = 0;
        if (sample % 64 == 0) {
          records[k].events[0] = {vorlix::TrackerEventKind::PitchMove, false,
                                  45.0f + 0.2f * static_cast<float>(sample / 64 % 2)};
          records[k].count = 1;
        }
        phase += 0.0144f;
        if (phase > 1.0f) phase -= 2.0f;
        frames[k] = {phase, -phase};
      }
      p.process_block(frames, records);
      benchmark::DoNotOptimize(frames);
    }
  }
  state.counters["ns_per_stereo_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HelvaneGlidingNoteBlocks);

}  // namespace
