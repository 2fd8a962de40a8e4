// Whole-strip cost at 48 kHz stereo on a tracked signal: a 110 Hz saw with a
// 5.5 Hz vibrato, the Audio source following it. The chain runs in 512-sample
// blocks with its settings handed over before each block, as the shell does;
// the real plug-in is loaded through its CLAP entry and driven at block
// sizes 1 and 512. The real-time factor is seconds of audio per second of
// processing on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "bench/plugin_path.h"
#include "tools/clap-host/host.h"
#include "vorlix/core/chain.h"

namespace {

constexpr float rate = 48000.0f;
constexpr std::size_t settings_block = 512;
constexpr std::size_t signal_length = 96000;  // two seconds, looped
constexpr double saw_hz = 110.0;
constexpr double vibrato_hz = 5.5;
constexpr double vibrato_semitones = 0.3;

// The saw, its phase accumulated so the vibrato bends it without clicks; the
// right channel a little quieter and inverted.
std::vector<vorlix::Frame> vibrato_saw() {
  std::vector<vorlix::Frame> out(signal_length);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double bend = vibrato_semitones * std::sin(2.0 * std::numbers::pi * vibrato_hz * t);
    phase += saw_hz * std::exp2(bend / 12.0) / rate;
    phase -= std::floor(phase);
    const auto x = static_cast<float>(0.4 * (2.0 * phase - 1.0));
    out[i] = {x, -0.8f * x};
  }
  return out;
}

// Every Helvane band gliding (snap off, bends followed), every Grisk section on
// with the Tube curve, Tessik's jitter and grit raised.
vorlix::ChainSettings worst_case() {
  vorlix::ChainSettings s;
  s.pitch.bends = true;
  s.helvane.harmonics = 32;
  for (std::size_t k = 0; k < s.helvane.gains.size(); ++k) s.helvane.gains[k] = (k % 2 == 0) ? 3.0f : -3.0f;
  s.helvane.between = -6.0f;
  s.helvane.snap = false;
  s.helvane.smooth = 30.0f;
  s.grisk.curve = vorlix::Curve::Tube;
  s.grisk.floor = 0.5f;
  s.grisk.push = 6.0f;
  s.grisk.bright = 16.0f;
  s.grisk.bias = 20.0f;
  s.tessik.level_jitter = 3.0f;
  s.tessik.time_jitter = 5.0f;
  s.tessik.grit = -6.0f;
  s.tessik.snap = false;
  return s;
}

void set_rate_counters(benchmark::State& state, double samples_per_iteration) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples_per_iteration));
  state.counters["time_per_sample"] = benchmark::Counter(
      samples_per_iteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] =
      benchmark::Counter(samples_per_iteration / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// Denormals flushed to zero for the scope, as the plug-in runs the chain.
class FlushDenormals {
 public:
  FlushDenormals() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | ftz_daz); }
  ~FlushDenormals() { _mm_setcsr(saved_); }
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

 private:
  static constexpr unsigned ftz_daz = 0x8040;
  unsigned saved_;
};

// A chain fed the looped saw in 512-sample blocks, its settings handed over
// before each block.
struct ChainRun {
  vorlix::Chain chain;
  vorlix::ChainSettings settings;
  std::vector<vorlix::Frame> in = vibrato_saw();
  std::vector<float> left = std::vector<float>(settings_block);
  std::vector<float> right = std::vector<float>(settings_block);
  std::size_t pos = 0;

  void block() noexcept {
    (void)chain.set_settings(settings);
    for (std::size_t i = 0; i < settings_block; ++i) {
      left[i] = in[pos + i].left;
      right[i] = in[pos + i].right;
    }
    chain.process_block(left.data(), right.data(), left.data(), right.data(), settings_block);
    pos = (pos + settings_block) % (in.size() - in.size() % settings_block);
  }
};

// The measured blocks only, apart from the warm-up, so that an instruction
// count (valgrind --tool=callgrind --toggle-collect='*measured_*') reads them alone.
[[gnu::noinline]] void measured_chain_block(ChainRun& run) noexcept { run.block(); }

// A chain with the settings, run past the lookahead and the note's start so
// every module is at work; none (the state told why) when that fails.
std::optional<ChainRun> started_run(benchmark::State& state, const vorlix::ChainSettings& settings) {
  auto created = vorlix::Chain::create(rate, 2);
  if (!created.ok()) {
    state.SkipWithError("create failed");
    return std::nullopt;
  }
  std::optional<ChainRun> run(std::in_place, std::move(created).value(), settings);
  if (!run->chain.set_settings(run->settings).ok()) {
    state.SkipWithError("settings refused");
    return std::nullopt;
  }
  for (std::size_t i = 0; i < signal_length; i += settings_block) run->block();
  if (!run->chain.tracker.has_note) {
    state.SkipWithError("the saw did not start a note");
    return std::nullopt;
  }
  return run;
}

// range(0): 0 the default settings, 1 the worst case.
void BM_Chain(benchmark::State& state) {
  const FlushDenormals flush;
  std::optional<ChainRun> started = started_run(state, state.range(0) != 0 ? worst_case() : vorlix::ChainSettings{});
  if (!started) return;
  ChainRun& run = *started;
  for (auto _ : state) {
    measured_chain_block(run);
    benchmark::DoNotOptimize(run.left.data());
  }
  set_rate_counters(state, settings_block);
}
BENCHMARK(BM_Chain)->ArgName("worst_case")->DenseRange(0, 1);

// 512 samples one at a time, the record handed over before each with the
// knob (0 none, 1 Helvane tilt, 2 Grisk drive, 3 Tessik edge) moved from its
// value in base along a ramp of 1000 steps within its range.
[[gnu::noinline]] void measured_automated_samples(ChainRun& run, const vorlix::ChainSettings& base, std::int64_t knob,
                                                  std::size_t& sample) noexcept {
  for (std::size_t i = 0; i < settings_block; ++i, ++sample) {
    const float step = 0.001f * static_cast<float>(sample % 1000);
    switch (knob) {
      case 1: run.settings.helvane.tilt = base.helvane.tilt + step; break;
      case 2: run.settings.grisk.drive = base.grisk.drive + step; break;
      case 3: run.settings.tessik.edge = base.tessik.edge + step; break;
      default: break;
    }
    (void)run.chain.set_settings(run.settings);
    const vorlix::Frame x = run.in[run.pos];
    run.left[0] = x.left;
    run.right[0] = x.right;
    run.chain.process_block(run.left.data(), run.right.data(), run.left.data(), run.right.data(), 1);
    run.pos = (run.pos + 1) % run.in.size();
  }
}

// The worst case one sample at a time, its record handed over before every
// sample, with one knob automated: range(0) as the knob above.
void BM_ChainAutomated(benchmark::State& state) {
  const FlushDenormals flush;
  std::optional<ChainRun> started = started_run(state, worst_case());
  if (!started) return;
  ChainRun& run = *started;
  const vorlix::ChainSettings base = run.settings;
  std::size_t sample = 0;
  for (auto _ : state) {
    measured_automated_samples(run, base, state.range(0), sample);
    benchmark::DoNotOptimize(run.left.data());
  }
  set_rate_counters(state, settings_block);
}
BENCHMARK(BM_ChainAutomated)->ArgName("knob")->DenseRange(0, 3);

// The built plug-in driven in blocks of `frames`, with no events.
struct PluginRun {
  std::unique_ptr<vorlix::host::Instance> instance;
  std::uint32_t frames = 0;
  std::vector<vorlix::Frame> in = vibrato_saw();
  std::vector<float> left = std::vector<float>(frames);
  std::vector<float> right = std::vector<float>(frames);
  std::array<float*, 2> channels{left.data(), right.data()};
  vorlix::host::EventList no_events;
  vorlix::host::OutputEvents sink;
  std::size_t pos = 0;
  std::vector<float> block_us;  // one entry per timed process call

  // 512 samples; with timed set each process call's time is kept.
  void run(bool timed) {
    for (std::uint32_t done = 0; done < settings_block; done += frames) {
      for (std::uint32_t i = 0; i < frames; ++i, pos = (pos + 1) % in.size()) {
        left[i] = in[pos].left;
        right[i] = in[pos].right;
      }
      const auto start = std::chrono::steady_clock::now();
      instance->process(channels, channels, frames, no_events, sink);
      const auto took = std::chrono::steady_clock::now() - start;
      if (timed && block_us.size() < block_us.capacity())
        block_us.push_back(std::chrono::duration<float, std::micro>(took).count());
    }
  }
};

[[gnu::noinline]] void measured_plugin_blocks(PluginRun& run) { run.run(true); }

// The built plug-in, default settings, driven in blocks of range(0) samples;
// one iteration is 512 samples. p99_block_us and p999_block_us are the 99th and
// 99.9th percentiles of one process call's time, against budget_us, the time
// the block's audio lasts.
void BM_Plugin(benchmark::State& state) {
  std::string error;
  auto library = vorlix::host::Library::load(vorlix::bench::plugin_path(), error);
  if (!library) {
    state.SkipWithError(error.c_str());
    return;
  }
  PluginRun run{vorlix::host::Instance::create(library, "", error), static_cast<std::uint32_t>(state.range(0))};
  if (!run.instance || !run.instance->activate(rate, 1, settings_block) || !run.instance->start_processing()) {
    state.SkipWithError("the plug-in did not start");
    return;
  }
  run.block_us.reserve(1u << 22);
  for (std::size_t i = 0; i < signal_length; i += settings_block) run.run(false);
  for (auto _ : state) {
    measured_plugin_blocks(run);
    benchmark::DoNotOptimize(run.left.data());
  }
  set_rate_counters(state, settings_block);
  if (!run.block_us.empty()) {
    auto percentile = [&](std::size_t per_mille) {
      const auto at = run.block_us.begin() + static_cast<std::ptrdiff_t>(run.block_us.size() * per_mille / 1000);
      std::nth_element(run.block_us.begin(), at, run.block_us.end());
      return *at;
    };
    state.counters["p99_block_us"] = percentile(990);
    state.counters["p999_block_us"] = percentile(999);
  }
  state.counters["budget_us"] = 1e6 * run.frames / rate;
}
BENCHMARK(BM_Plugin)->ArgName("block")->Arg(1)->Arg(512);

}  // namespace
