// Whole-chain cost per stereo sample at 48 kHz: the tracker on a held 110 Hz
// tone and all three modules on, with every band and filter active. The
// real-time factor is seconds of audio per second of processing on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "vorlix/core/chain.h"

namespace {

constexpr float rate = 48000.0f;
constexpr std::size_t block = 480;

std::vector<vorlix::Frame> held_tone(std::size_t n) {
  std::vector<vorlix::Frame> in(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * 110.0 * static_cast<double>(i) / rate;
    in[i] = {static_cast<float>(0.4 * std::sin(t) + 0.1 * std::sin(2.0 * t)),
             static_cast<float>(0.35 * std::sin(t) + 0.15 * std::sin(3.0 * t))};
  }
  return in;
}

void BM_ChainStereoSample(benchmark::State& state) {
  auto created = vorlix::Chain::create(rate, 2);
  if (!created.ok()) {
    state.SkipWithError("create failed");
    return;
  }
  vorlix::Chain chain = std::move(created).value();
  vorlix::ChainSettings s;
  s.source = vorlix::Source::Midi;
  s.helvane.harmonics = 32;
  for (std::size_t k = 0; k < s.helvane.gains.size(); ++k) s.helvane.gains[k] = (k % 2 == 0) ? 3.0f : -3.0f;
  s.helvane.between = -6.0f;
  s.grisk.floor = 0.5f;
  s.grisk.push = 6.0f;
  s.grisk.bright = 16.0f;
  if (!chain.set_settings(s).ok()) {
    state.SkipWithError("settings refused");
    return;
  }
  chain.note_on(45);  // 110 Hz, held for the whole run
  // One block of 10 ms, a tone period that tiles it, run until the note sounds.
  const std::vector<vorlix::Frame> in = held_tone(block);
  for (std::size_t i = 0; i < chain.latency() + 4800; ++i) benchmark::DoNotOptimize(chain.process_sample(in[i % block]));

  for (auto _ : state) {
    (void)chain.set_settings(s);  // as the plug-in does every block
    for (const vorlix::Frame& f : in) benchmark::DoNotOptimize(chain.process_sample(f));
  }
  const auto samples = static_cast<double>(block);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block));
  state.counters["time_per_sample"] =
      benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] =
      benchmark::Counter(samples / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChainStereoSample);

}  // namespace
