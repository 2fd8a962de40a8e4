// process-bench: the built plug-in's process at 48 kHz stereo through our
// host, at blocks of 1, 64 and 512 frames, with the default settings and with
// every module's costliest settings. Prints per case the thread's processor
// time and the real-time factor (seconds of audio per second of processor
// time on one core). A plain program rather than a benchmark library, so the
// Windows build times the same code under wine; scripts/measure-windows-ratio.sh
// alternates the two builds on one core and reports their ratio.
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

#include "tools/clap-host/host.h"
#include "tools/cross-target/signal.h"

namespace {

using vorlix::host::param_id_of;

constexpr double rate_hz = 48000.0;
constexpr std::uint32_t max_block = 512;
constexpr std::array<std::uint32_t, 3> blocks{1, 64, 512};
constexpr double warm_up_seconds = 1.0;  // past the lookahead and the note's start
constexpr double default_seconds = 30.0;  // audio per case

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

// Processor time of the calling thread, seconds.
double thread_seconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns ticks
#else
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

struct Timing {
  bool ok = false;
  std::string error;
  double cpu_seconds = 0.0;
  double audio_seconds = 0.0;
};

Timing time_case(const std::shared_ptr<vorlix::host::Library>& library, const Settings& settings,
                 std::uint32_t block, double seconds) {
  Timing t;
  auto instance = vorlix::host::Instance::create(library, "", t.error);
  if (!instance) return t;
  vorlix::host::EventList values;
  for (const auto& [id, text] : settings) {
    const auto value = instance->text_to_value(param_id_of(id), text);
    if (!value) {
      t.error = std::string("the plug-in refused ") + id + " = " + text;
      return t;
    }
    values.param_value(0, param_id_of(id), *value);
  }
  vorlix::host::OutputEvents sink;
  instance->flush_params(values, sink);
  if (!instance->activate(rate_hz, 1, max_block) || !instance->start_processing()) {
    t.error = "the plug-in did not start";
    return t;
  }
  const std::vector<float> line = vorlix::cross::saw_line({.rate_hz = rate_hz, .seconds = 2.0, .lead_seconds = 0.0});
  const std::size_t line_frames = line.size() / 2;
  std::vector<float> left(block);
  std::vector<float> right(block);
  const std::array<float*, 2> channels{left.data(), right.data()};
  const vorlix::host::EventList no_events;
  std::size_t pos = 0;
  const auto process = [&] {
    for (std::uint32_t i = 0; i < block; ++i, pos = (pos + 1) % line_frames) {
      left[i] = line[2 * pos];
      right[i] = line[2 * pos + 1];
    }
    instance->process(channels, channels, block, no_events, sink);
  };
  const auto blocks_in = [block](double s) { return static_cast<std::uint64_t>(s * rate_hz) / block; };
  for (std::uint64_t b = blocks_in(warm_up_seconds); b > 0; --b) process();
  const std::uint64_t timed_blocks = blocks_in(seconds);
  const double start = thread_seconds();
  for (std::uint64_t b = timed_blocks; b > 0; --b) process();
  t.cpu_seconds = thread_seconds() - start;
  t.audio_seconds = static_cast<double>(timed_blocks * block) / rate_hz;
  t.ok = true;
  return t;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "process-bench: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  constexpr const char* usage = "usage: process-bench PLUGIN.clap [--seconds AUDIO_SECONDS_PER_CASE] [--case NAME]";
  if (args.empty() || args.size() % 2 == 0) return fail(usage);
  double seconds = default_seconds;
  std::string_view only;  // one case ("worst/64"), else all
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--case") {
      only = args[i + 1];
    } else if (args[i] == "--seconds") {
      const std::string_view v = args[i + 1];
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
      if (ec != std::errc{} || end != v.data() + v.size() || !(seconds > 0.0))
        return fail("bad --seconds " + std::string(v));
    } else {
      return fail(usage);
    }
  }
  std::string error;
  auto library = vorlix::host::Library::load(std::string(args[0]), error);
  if (!library) return fail(error);
  std::printf("%-12s %12s %12s %10s\n", "case", "cpu_s", "audio_s", "realtime");
  bool any = false;
  for (const bool worst : {false, true}) {
    for (const std::uint32_t block : blocks) {
      const std::string name = std::string(worst ? "worst" : "default") + "/" + std::to_string(block);
      if (!only.empty() && only != name) continue;
      any = true;
      const Timing t = time_case(library, worst ? worst_case : Settings{}, block, seconds);
      if (!t.ok) return fail(t.error);
      std::printf("%-12s %12.4f %12.3f %9.1fx\n", name.c_str(), t.cpu_seconds, t.audio_seconds,
                  t.audio_seconds / t.cpu_seconds);
      std::fflush(stdout);
    }
  }
  return any ? 0 : fail("no case " + std::string(only));
}
