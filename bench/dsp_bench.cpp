// Per-sample cost of the shared DSP pieces the modules run on the audio thread.
// Each benchmark iteration is one input sample, so the Time column reads in ns
// per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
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

}  // namespace
