// editor_load: what an open editor costs. Opens the plug-in's editor in a
// parent window as a host would, drives it for a number of seconds in real
// time (a host timer every 15 ms on Linux, the window's own timer through the
// message loop on Windows), optionally processing audio on the same thread at
// the real rate so snapshots arrive thirty times a second (silence; with
// --tone a 220 Hz sine at -12 dBFS; with --swell that sine rising and falling
// by 24 dB once every two seconds, so the meters move), and prints as JSON
// the process's
// processor time per wall second with the audio's share taken out, and the
// frames built and presented. With --pixels, each presented frame is also
// read back and compared with the one before: "changed" counts the presented
// frames whose pixels differ from the last presented ones (the read-back
// costs processor time of its own, so take the percentages from a run
// without it). Not a test: scripts/measure-editor-idle.sh runs it.
//
// usage: editor_load [--seconds S] [--audio | --tone | --swell] [--pixels]
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include "framework/win32.h"
#else
#include <time.h>
#endif

#include "framework/editor/editor_host.h"
#include "framework/editor/tests/read_back.h"
#include "framework/editor/tests/test_parent.h"
#include "framework/plugin/entry.h"
#include "vorlix/descriptor.h"
#include "vorlix/strip_plugin.h"

namespace {

using vorlix::framework::testing::TestHost;
using vorlix::framework::testing::TestParent;
using Clock = std::chrono::steady_clock;
using Entry = vorlix::framework::EntryGlue<&vorlix::strip_definition>;

constexpr double sample_rate_hz = 48000.0;
constexpr std::uint32_t max_block = 4096;
constexpr double tone_hz = 220.0;
constexpr double tone_amplitude = 0.25;  // -12 dBFS
constexpr double two_pi = 6.283185307179586;
constexpr double swell_hz = 0.5;
constexpr double swell_depth_db = 24.0;

// Processor time of the whole process, seconds.
double process_cpu_seconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto seconds = [](FILETIME t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
#else
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

std::uint32_t no_events(const clap_input_events*) { return 0; }
const clap_event_header* no_event(const clap_input_events*, std::uint32_t) { return nullptr; }
bool drop_event(const clap_output_events*, const clap_event_header*) { return true; }

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5.0;
  bool audio = false;
  bool tone = false;
  bool pixels = false;
  bool swell = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::max(0.5, std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--audio") == 0) {
      audio = true;
    } else if (std::strcmp(argv[i], "--tone") == 0) {
      audio = true;
      tone = true;
    } else if (std::strcmp(argv[i], "--swell") == 0) {
      audio = true;
      tone = true;
      swell = true;
    } else if (std::strcmp(argv[i], "--pixels") == 0) {
      pixels = true;
    } else {
      std::fprintf(stderr, "usage: editor_load [--seconds S] [--audio | --tone | --swell] [--pixels]\n");
      return 2;
    }
  }
  if (!vorlix::framework::testing::have_display()) {
    std::fprintf(stderr, "editor_load: no display\n");
    return 2;
  }
  TestHost host(true, false);
  const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!Entry::init("")) return 2;
  const clap_plugin* plugin = factory->create_plugin(factory, host.host(), std::string(vorlix::plugin_id).c_str());
  if (plugin == nullptr || !plugin->init(plugin)) return 2;
  const auto* gui = static_cast<const clap_plugin_gui*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
  auto* strip = dynamic_cast<vorlix::StripPlugin*>(vorlix::framework::plugin_from(plugin));
  if (gui == nullptr || strip == nullptr) return 2;

  if (audio && (!plugin->activate(plugin, sample_rate_hz, 1, max_block) || !plugin->start_processing(plugin))) {
    std::fprintf(stderr, "editor_load: activation refused\n");
    return 2;
  }
  std::vector<float> left(max_block), right(max_block);
  std::array<float*, 2> channels{left.data(), right.data()};
  clap_audio_buffer buffer{channels.data(), nullptr, 2, 0, 0};
  const clap_input_events in{nullptr, &no_events, &no_event};
  const clap_output_events out{nullptr, &drop_event};

  TestParent parent(1040, 730);
  const clap_window window = parent.window();
  if (!parent.ok() || !gui->create(plugin, vorlix::framework::editor_window_api, false) ||
      !gui->set_parent(plugin, &window) || !gui->show(plugin)) {
    std::fprintf(stderr, "editor_load: no editor window\n");
    return 2;
  }
  vorlix::framework::EditorHost& editor = *strip->editor_host();
  std::vector<std::uint8_t> shown;
  std::vector<std::uint8_t> presented;
  std::uint64_t changed = 0;
  if (pixels) {
    editor.set_present_tap([&](vorlix::framework::EditorSize size) {
      vorlix::framework::testing::read_back_buffer(size, presented);
      if (presented != shown) ++changed;
      shown.swap(presented);
    });
  }
  const auto* timer = static_cast<const clap_plugin_timer_support*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));

  // A second to open and settle, then the measured run.
  double audio_seconds = 0.0;
  std::uint64_t samples = 0;
  std::int64_t steady = 0;
  double cpu_start = 0.0;
  std::uint64_t frames_start = 0;
  std::uint64_t built_start = 0;
  std::uint64_t changed_start = 0;
  const Clock::time_point open = Clock::now();
  const Clock::time_point start = open + std::chrono::seconds(1);
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  bool measuring = false;
  Clock::time_point next_tick = open;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    if (!measuring && now >= start) {
      measuring = true;
      cpu_start = process_cpu_seconds();
      frames_start = editor.frames_drawn();
      built_start = editor.frames_built();
      changed_start = changed;
      audio_seconds = 0.0;
    }
    if (now >= next_tick) {
      parent.pump_messages();
      next_tick += std::chrono::milliseconds(vorlix::framework::frame_period_ms);
      if (timer != nullptr && !host.timers.empty()) timer->on_timer(plugin, host.timers[0]);
      if (audio) {
        // Keep up with the wall clock at the sample rate.
        const auto due = static_cast<std::uint64_t>(std::chrono::duration<double>(now - open).count() * sample_rate_hz);
        while (samples < due) {
          const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(due - samples, max_block));
          // The strip works in place: the input is written anew each block.
          for (std::uint32_t k = 0; k < n; ++k) {
            const double phase = std::fmod(static_cast<double>(samples + k) * tone_hz / sample_rate_hz, 1.0);
            const double t = static_cast<double>(samples + k) / sample_rate_hz;
            const double gain_db = swell ? -0.5 * swell_depth_db * (1.0 - std::cos(two_pi * swell_hz * t)) : 0.0;
            const double amplitude = tone_amplitude * std::pow(10.0, gain_db / 20.0);
            left[k] = right[k] = tone ? static_cast<float>(amplitude * std::sin(two_pi * phase)) : 0.0f;
          }
          clap_process process{steady, n, nullptr, &buffer, &buffer, 1, 1, &in, &out};
          const Clock::time_point before = Clock::now();
          plugin->process(plugin, &process);
          audio_seconds += std::chrono::duration<double>(Clock::now() - before).count();
          samples += n;
          steady += n;
        }
      }
    }
#if defined(_WIN32)
    // The window's own timer arrives as a message: wait for messages too,
    // as a host's message loop does.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(next_tick, end) - Clock::now());
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::max<std::int64_t>(wait.count(), 0)),
                              QS_ALLINPUT);
    parent.pump_messages();
#else
    std::this_thread::sleep_until(std::min(next_tick, end));
#endif
  }
  const double cpu = process_cpu_seconds() - cpu_start;
  const std::uint64_t frames = editor.frames_drawn() - frames_start;
  const std::uint64_t built = editor.frames_built() - built_start;
  std::printf("{\"seconds\": %.2f, \"audio\": \"%s\", \"cpu_percent\": %.2f, \"audio_percent\": %.2f, "
              "\"editor_percent\": %.2f, \"built\": %llu, \"presented\": %llu, \"presented_per_second\": %.1f",
              seconds, swell ? "swell" : tone ? "tone" : audio ? "silence" : "none", 100.0 * cpu / seconds, 100.0 * audio_seconds / seconds,
              100.0 * (cpu - audio_seconds) / seconds, static_cast<unsigned long long>(built),
              static_cast<unsigned long long>(frames), static_cast<double>(frames) / seconds);
  if (pixels) std::printf(", \"changed\": %llu", static_cast<unsigned long long>(changed - changed_start));
  std::printf("}\n");
  editor.set_present_tap({});
  gui->destroy(plugin);
  if (audio) {
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
  }
  plugin->destroy(plugin);
  Entry::deinit();
  return 0;
}
