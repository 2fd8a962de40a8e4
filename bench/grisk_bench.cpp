// Grisk processor cost per stereo sample at 48 kHz, a note held and every
// tracked section on (high-pass, push bell, low-pass), auto gain on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "grisk/core/processor.h"

namespace {

constexpr float rate = 48000.0f;
constexpr std::size_t block = 512;

void BM_GriskStereoSample(benchmark::State& state) {
  const auto curve = static_cast<vorlix::Curve>(state.range(0));
  vorlix::Result<vorlix::GriskProcessor> created = vorlix::GriskProcessor::create(rate, 2);
  if (!created.ok()) {
    state.SkipWithError("create failed");
    return;
  }
  vorlix::GriskProcessor p = std::move(created).value();
  vorlix::GriskSettings s = vorlix::GriskSettings::defaults();
  s.curve = curve;
  s.floor = 0.5f;
  s.push = 6.0f;
  s.bright = 16.0f;
  s.bias = 20.0f;
  if (!p.set_settings(s).ok()) {
    state.SkipWithError("settings refused");
    return;
  }
  p.on_event({vorlix::TrackerEventKind::NoteStart, false, 45.0f});

  // 110 Hz with its second harmonic, a little apart in the two channels.
  std::vector<vorlix::Frame> in(block);
  for (std::size_t i = 0; i < block; ++i) {
    const double t = 2.0 * std::numbers::pi * 110.0 * static_cast<double>(i) / rate;
    in[i] = {static_cast<float>(0.4 * std::sin(t) + 0.1 * std::sin(2.0 * t)),
             static_cast<float>(0.35 * std::sin(t) + 0.15 * std::sin(2.0 * t))};
  }

  for (auto _ : state) {
    for (const vorlix::Frame& f : in) {
      p.observe_input((f.left + f.right) * 0.5f);
      benchmark::DoNotOptimize(p.process(f, true, true));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block));
  // Seconds per stereo sample (printed with an SI prefix, e.g. "700n").
  state.counters["time_per_sample"] = benchmark::Counter(
      static_cast<double>(block), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GriskStereoSample)->ArgName("curve")->DenseRange(0, 3);

}  // namespace
