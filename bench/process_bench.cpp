// The built plug-in's process at 48 kHz stereo through our host, at blocks of
// 1, 64 and 512 frames, with the default settings and with every module's
// costliest settings. Built for both targets, so the Windows build times the
// same code (under wine); scripts/measure-windows-ratio.sh alternates the two
// builds on one core and reports their ratio. One iteration is 512 frames;
// rt_factor is seconds of audio per second of the thread's processor time.
// Wine counts thread time in 10 ms ticks, so runs there want a
// --benchmark_min_time of a few seconds.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/plugin_path.h"
#include "tools/clap-host/host.h"
#include "tools/cross-target/signal.h"

namespace {

using vorlix::host::param_id_of;

constexpr double rate_hz = 48000.0;
constexpr std::uint32_t max_block = 512;
constexpr std::uint32_t iteration_frames = max_block;
constexpr double warm_up_seconds = 1.0;  // past the lookahead and the note's start

using Settings = std::vector<std::pair<const char*, const char*>>;

// Every module on at its costliest: all 32 Helvane bands gliding (snap off,
// bends followed), every Grisk section on with the Tube curve at full drive,
// Tessik's 16 steps with grit on every step (the default pattern) and free
// random jitter.
const Settings worst_case{
    {"bends", "on"},           {"helvane_harmonics", "32"},    {"helvane_tilt", "3"},
    {"helvane_odd-even", "-3"}, {"helvane_between", "-6"},      {"helvane_snap", "off"},
    {"helvane_smooth", "30"},  {"grisk_curve", "Tube"},        {"grisk_drive", "36"},
    {"grisk_bias", "20"},      {"grisk_floor", "0.5"},         {"grisk_push", "6"},
    {"grisk_bright", "16"},    {"tessik_steps", "16"},         {"tessik_level-jitter", "3"},
    {"tessik_time-jitter", "5"}, {"tessik_grit", "-6"},        {"tessik_snap", "off"},
    {"tessik_seed", "Free"},
};

// One instance fed a looped two-second saw line in blocks of `block` frames,
// with no events.
struct Run {
  std::unique_ptr<vorlix::host::Instance> instance;
  std::uint32_t block = 0;
  std::vector<float> line = vorlix::cross::saw_line({.rate_hz = rate_hz, .seconds = 2.0, .lead_seconds = 0.0});
  std::vector<float> left = std::vector<float>(block);
  std::vector<float> right = std::vector<float>(block);
  std::array<float*, 2> channels{left.data(), right.data()};
  vorlix::host::EventList no_events;
  vorlix::host::OutputEvents sink;
  std::size_t pos = 0;

  void frames(std::uint32_t count) {
    const std::size_t line_frames = line.size() / 2;
    for (std::uint32_t done = 0; done < count; done += block) {
      for (std::uint32_t i = 0; i < block; ++i, pos = (pos + 1) % line_frames) {
        left[i] = line[2 * pos];
        right[i] = line[2 * pos + 1];
      }
      instance->process(channels, channels, block, no_events, sink);
    }
  }
};

// The instance with the settings, started and run past the warm-up; the
// error in `error` when any step fails.
std::unique_ptr<vorlix::host::Instance> started(const Settings& settings, std::string& error) {
  auto library = vorlix::host::Library::load(vorlix::bench::plugin_path(), error);
  if (!library) return nullptr;
  auto instance = vorlix::host::Instance::create(library, "", error);
  if (!instance) return nullptr;
  vorlix::host::EventList values;
  for (const auto& [id, text] : settings) {
    const auto value = instance->text_to_value(param_id_of(id), text);
    if (!value) {
      error = std::string("the plug-in refused ") + id + " = " + text;
      return nullptr;
    }
    values.param_value(0, param_id_of(id), *value);
  }
  vorlix::host::OutputEvents sink;
  instance->flush_params(values, sink);
  if (!instance->activate(rate_hz, 1, max_block) || !instance->start_processing()) {
    error = "the plug-in did not start";
    return nullptr;
  }
  return instance;
}

[[gnu::noinline]] void measured_frames(Run& run) { run.frames(iteration_frames); }

// The settings given, in blocks of range(0) frames.
void BM_Process(benchmark::State& state, const Settings& settings) {
  const auto block = static_cast<std::uint32_t>(state.range(0));
  std::string error;
  Run run{started(settings, error), block};
  if (!run.instance) {
    state.SkipWithError(error.c_str());
    return;
  }
  run.frames(static_cast<std::uint32_t>(warm_up_seconds * rate_hz) / iteration_frames * iteration_frames);
  for (auto _ : state) {
    measured_frames(run);
    benchmark::DoNotOptimize(run.left.data());
  }
  state.counters["rt_factor"] =
      benchmark::Counter(iteration_frames / rate_hz, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_Process, default, Settings{})->ArgName("block")->Arg(1)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Process, worst_case, worst_case)->ArgName("block")->Arg(1)->Arg(64)->Arg(512);

}  // namespace
