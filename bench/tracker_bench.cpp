// Cost of the note tracker per input sample at 48 kHz on a held 110 Hz tone
// with the Audio source: the prefilter, the gate and, every 240 samples, one
// analysis of the 403-sample window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "common/dsp/tracker.h"

namespace {

void BM_TrackerStepHeldTone(benchmark::State& state) {
  constexpr float sample_rate = 48000.0f;
  vorlix::dsp::Tracker tracker = vorlix::dsp::Tracker::create(sample_rate, vorlix::dsp::default_tracker_config);
  tracker.configure({.source = vorlix::Source::Audio, .legato_stamp = true});

  // One second of tone, looped: 110 Hz fits it in whole periods.
  std::vector<float> tone(static_cast<std::size_t>(sample_rate));
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * static_cast<float>(i) / sample_rate);

  // Past the lookahead, so the note is active and every hop is analysed.
  std::size_t pos = 0;
  for (int i = 0; i < 48000; ++i) {
    vorlix::EventList events;
    (void)tracker.step_with_events(tone[pos], events);
    pos = (pos + 1) % tone.size();
  }
  if (!tracker.has_note || !tracker.sure) {
    state.SkipWithError("the tone did not start a sure note");
    return;
  }

  for (auto _ : state) {
    vorlix::EventList events;
    const auto result = tracker.step_with_events(tone[pos], events);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(events);
    pos = pos + 1 == tone.size() ? 0 : pos + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackerStepHeldTone);

// One pitch search over the tracker's window at 48 kHz (403 decimated samples,
// lags 1 to 201) on a 110 Hz tone.
void BM_EstimatePitch(benchmark::State& state) {
  constexpr float analysis_rate = 6000.0f;
  std::vector<float> window(403);
  for (std::size_t i = 0; i < window.size(); ++i)
    window[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * static_cast<float>(i) / analysis_rate);
  vorlix::dsp::EstimatorScratch scratch = vorlix::dsp::EstimatorScratch::create(202);
  for (auto _ : state) {
    benchmark::DoNotOptimize(window.data());
    benchmark::DoNotOptimize(vorlix::dsp::estimate_pitch(window, analysis_rate, 30.0f, 500.0f, scratch));
  }
}
BENCHMARK(BM_EstimatePitch);

}  // namespace
