// Cost of the Tessik processor per stereo sample at 48 kHz with a note held and
// the level jitter, timing jitter and grit burst all on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "tessik/core/processor.h"

namespace {

void BM_TessikNoteHeldJitterAndGrit(benchmark::State& state) {
  constexpr float rate = 48000.0f;
  vorlix::Result<vorlix::TessikProcessor> created = vorlix::TessikProcessor::create(rate, 2);
  if (!created.ok()) {
    state.SkipWithError("create failed");
    return;
  }
  vorlix::TessikProcessor p = std::move(created).value();
  vorlix::TessikSettings s = vorlix::TessikSettings::defaults();
  s.level_jitter = 3.0f;
  s.time_jitter = 5.0f;
  s.grit = -6.0f;
  s.seed = vorlix::Seed::Free;
  if (!p.set_settings(s)) {
    state.SkipWithError("settings refused");
    return;
  }
  // 4800 samples is 0.1 s at 48 kHz and holds exactly 11 periods of 110 Hz (4800 × 110 / 48000),
  // so replaying the block each iteration joins without a jump in the waveform.
  constexpr std::size_t block = 4800;
  std::vector<vorlix::Frame> in(block);
  for (std::size_t n = 0; n < block; ++n) {
    const float x = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * static_cast<float>(n) / rate);
    in[n] = {x, 0.8f * x};
  }
  // The note starts before any audio, so the warm-up pass below runs with the note already held.
  p.on_event({vorlix::TrackerEventKind::NoteStart, false, 45.0f});
  for (const vorlix::Frame& f : in) benchmark::DoNotOptimize(p.process(f, true, true));  // past the gate's rise

  // Each iteration is the whole 4800-sample block, so the Time column reads per block; the
  // counters below convert it to per-sample figures.
  for (auto _ : state) {
    for (const vorlix::Frame& f : in) benchmark::DoNotOptimize(p.process(f, true, true));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block));
  // kIsRate with kInvert turns samples per second into seconds per sample.
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TessikNoteHeldJitterAndGrit);

}  // namespace
