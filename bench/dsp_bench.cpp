// Per-sample cost of the shared DSP pieces the modules run on the audio thread.
// Each benchmark iteration is one input sample, so the Time column reads in ns
// per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/dsp/filters.h"
#include "common/dsp/meter.h"
#include "common/dsp/oversample.h"

namespace {

using namespace vorlix::dsp;

constexpr float sample_rate = 48000.0f;
constexpr std::size_t input_samples = 4096;  // a power of two, cycled through

std::vector<float> test_input() {
  std::vector<float> x(input_samples);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * std::sin(0.031f * static_cast<float>(i));
  return x;
}

void svf_tick_bell(benchmark::State& state) {
  const std::vector<float> in = test_input();
  const SvfCoefs c = svf_bell(sample_rate, 440.0f, 4.0f, 6.0f);
  SvfState s;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(svf_tick(c, s, in[i]));
    i = (i + 1) & (input_samples - 1);
  }
}
BENCHMARK(svf_tick_bell);

void oversampler_round_trip(benchmark::State& state) {
  const std::vector<float> in = test_input();
  Oversampler o = Oversampler::create();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(o.downsample(o.upsample(in[i])));
    i = (i + 1) & (input_samples - 1);
  }
}
BENCHMARK(oversampler_round_trip);

// The block path: runs of `run` input samples up and back down; the Time
// column reads per run.
void oversampler_span_round_trip(benchmark::State& state) {
  const std::vector<float> in = test_input();
  const auto run = static_cast<std::size_t>(state.range(0));
  Oversampler o = Oversampler::create();
  std::vector<float> high(4 * run), out(run);
  std::size_t i = 0;
  for (auto _ : state) {
    o.upsample_span(in.data() + i, run, high.data());
    o.downsample_span(high.data(), run, out.data());
    benchmark::DoNotOptimize(out.data());
    i = (i + run) & (input_samples / 2 - 1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(oversampler_span_round_trip)->ArgName("run")->Arg(7)->Arg(31)->Arg(64);

void harmonic_meter_update(benchmark::State& state) {
  const std::vector<float> in = test_input();
  HarmonicMeter m = HarmonicMeter::create(sample_rate, 85.0f);
  std::size_t i = 0;
  for (auto _ : state) {
    m.update(in[i], 110.0f);
    benchmark::DoNotOptimize(m.s1);
    i = (i + 1) & (input_samples - 1);
  }
}
BENCHMARK(harmonic_meter_update);

// 64 bells on two channels over runs of range(0) samples: the wavefront
// (range(1) 1) or one sample at a time through every section (0).
void svf_cascade_stereo(benchmark::State& state) {
  const auto run = static_cast<std::size_t>(state.range(0));
  const bool wavefront = state.range(1) != 0;
  std::vector<SvfCoefs> coefs(64);
  std::vector<std::uint8_t> order(64);
  for (std::size_t j = 0; j < 64; ++j) {
    coefs[j] = svf_bell(sample_rate, 110.0f * static_cast<float>(j % 32 + 1), 5.0f, j % 2 == 0 ? 3.0f : -3.0f);
    order[j] = static_cast<std::uint8_t>(j);
  }
  std::vector<SvfState> left(64), right(64);
  std::vector<float> l = test_input(), r = test_input();
  std::size_t at = 0;
  for (auto _ : state) {
    if (wavefront) {
      svf_cascade_pair(coefs.data(), left.data(), right.data(), order.data(), 64, &l[at], &r[at], run);
    } else {
      svf_cascade_by_sample(coefs.data(), left.data(), order.data(), 64, &l[at], run);
      svf_cascade_by_sample(coefs.data(), right.data(), order.data(), 64, &r[at], run);
    }
    benchmark::DoNotOptimize(l.data());
    at = (at + run) % (input_samples - run);
  }
  state.counters["ns_per_stereo_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * run), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(svf_cascade_stereo)->ArgNames({"run", "wavefront"})->ArgsProduct({{16, 64}, {0, 1}});

}  // namespace
