// The audio setups: each a seeded input, a rate, a block pattern, parameters
// set before activation, and notes and automation during the run.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/cross-target/cases.h"
#include "tools/cross-target/signal.h"

namespace vorlix::cross {
namespace {

using host::EventList;
using host::param_id_of;

constexpr std::size_t setup_count = 60;
constexpr std::uint64_t setups_seed = 0x5EED0027;
constexpr double run_seconds = 0.5;
// An odd rate beside the usual ones, so no design relies on a round ratio.
constexpr std::array<double, 4> rates_hz{44100.0, 48000.0, 96000.0, 30011.0};
const std::array<std::vector<std::uint32_t>, 7> block_patterns{{
    {1}, {7}, {64}, {511}, {512}, {3, 100, 1, 511, 64}, {1024, 13},
}};
constexpr std::array<const char*, 4> curve_names{"soft", "hard", "fold", "tube"};
constexpr std::array<const char*, 3> source_names{"audio", "midi", "note"};
constexpr std::array<const char*, 3> on_ids{"helvane_on", "grisk_on", "tessik_on"};

// Parameters every setup chooses itself; the rest take random values in some.
bool chosen_per_setup(clap_id id) {
  constexpr std::array<std::string_view, 8> chosen{"source",      "order",      "bypass",  "grisk_curve",
                                                   "grisk_drive", "helvane_on", "grisk_on", "tessik_on"};
  return std::any_of(chosen.begin(), chosen.end(), [id](std::string_view c) { return param_id_of(c) == id; });
}

// A random host value in the parameter's range: whole steps for stepped ones.
double random_value(const clap_param_info& p, Random& random) {
  if ((p.flags & CLAP_PARAM_IS_STEPPED) != 0) {
    const auto steps = static_cast<std::uint32_t>(p.max_value - p.min_value);
    return p.min_value + random.below(steps + 1);
  }
  return random.between(p.min_value, p.max_value);
}

struct Setup {
  double rate_hz = 48000.0;
  bool mono = false;  // the plug-in's mono port configuration
  std::vector<std::uint32_t> blocks;
  SawLine line;
  EventList before;  // flushed while inactive, so activation reads them
  EventList events;  // during the run
};

// Notes from an instrument: two keys in turn, sent as CLAP notes or as raw MIDI.
void add_notes(EventList& events, std::uint64_t frames, Random& random) {
  const bool raw_midi = random.below(2) == 0;
  const auto first = static_cast<std::int16_t>(36 + random.below(36));
  const auto second = static_cast<std::int16_t>(36 + random.below(36));
  const auto note = [&](std::uint64_t at, std::int16_t key, bool on) {
    if (raw_midi) {
      events.midi(at, {static_cast<std::uint8_t>(on ? 0x90 : 0x80), static_cast<std::uint8_t>(key), 100});
    } else if (on) {
      events.note_on(at, key, 0.8);
    } else {
      events.note_off(at, key);
    }
  };
  note(frames * 15 / 100, first, true);
  note(frames * 50 / 100, first, false);
  note(frames * 60 / 100, second, true);
  note(frames * 90 / 100, second, false);
}

CaseResult run_setup(const std::shared_ptr<host::Library>& library, const Setup& setup) {
  CaseResult result;
  auto instance = host::Instance::create(library, "", result.error);
  if (!instance) return result;
  host::OutputEvents sink;
  instance->flush_params(setup.before, sink);
  host::RenderRequest request;
  request.sample_rate = setup.rate_hz;
  request.blocks = setup.blocks;
  request.input = saw_line(setup.line);
  request.events = setup.events;
  if (setup.mono) {
    const auto configs = instance->audio_ports_configs();
    const auto mono = std::find_if(configs.begin(), configs.end(), [](const clap_audio_ports_config& c) {
      return c.has_main_input && c.main_input_channel_count == 1;
    });
    if (mono == configs.end() || !instance->select_audio_ports_config(mono->id)) {
      result.error = "no mono configuration";
      return result;
    }
    request.channels = 1;
    for (std::size_t i = 0; i < request.input.size() / 2; ++i) request.input[i] = request.input[2 * i];
    request.input.resize(request.input.size() / 2);
  }
  const host::RenderResult rendered = host::render(*instance, request);
  if (!rendered.ok) {
    result.error = rendered.error;
    return result;
  }
  result.words.resize(rendered.output.size());
  std::memcpy(result.words.data(), rendered.output.data(), rendered.output.size() * sizeof(float));
  result.ok = true;
  return result;
}

}  // namespace

std::vector<Case> audio_cases(const std::shared_ptr<host::Library>& library, std::string& error) {
  std::vector<clap_param_info> params;
  {
    auto instance = host::Instance::create(library, "", error);
    if (!instance) return {};
    params = instance->params();
  }
  Random random(setups_seed);
  std::vector<Case> cases;
  for (std::size_t i = 0; i < setup_count; ++i) {
    Setup s;
    s.rate_hz = rates_hz[i % rates_hz.size()];
    s.blocks = block_patterns[i % block_patterns.size()];
    s.mono = i % 10 == 9;
    const std::size_t order = i % 6;
    const std::size_t curve = (i + i / 6) % 4;
    const std::size_t source = (i / 2) % 3;
    // Every on/off combination; all three on in a good share of setups.
    const std::size_t mask = i % 5 == 0 ? 7 : (i * 3 + i / 7) % 8;
    // A high drive in every fourth setup, anything in the others.
    const double drive_db = i % 4 == 0 ? random.between(30.0, 36.0) : random.between(0.0, 36.0);

    s.line.rate_hz = s.rate_hz;
    s.line.seconds = run_seconds;
    s.line.freq_hz = random.between(55.0, 440.0);
    s.line.level = random.between(0.05, 0.9);
    s.line.jump_ratio = random.between(0.7, 1.6);
    s.line.seed = random.next();

    s.before.param_value(0, param_id_of("source"), static_cast<double>(source));
    s.before.param_value(0, param_id_of("order"), static_cast<double>(order));
    s.before.param_value(0, param_id_of("grisk_curve"), static_cast<double>(curve));
    s.before.param_value(0, param_id_of("grisk_drive"), drive_db / 36.0);
    for (std::size_t m = 0; m < on_ids.size(); ++m)
      s.before.param_value(0, param_id_of(on_ids[m]), (mask >> m) & 1u ? 1.0 : 0.0);
    for (const clap_param_info& p : params) {
      if (chosen_per_setup(p.id) || random.below(10) >= 3) continue;
      s.before.param_value(0, p.id, random_value(p, random));
    }

    const auto frames = static_cast<std::uint64_t>(run_seconds * s.rate_hz);
    add_notes(s.events, frames, random);
    // Automation: a few values of any parameter at any frame, the module
    // switches, order and bypass included.
    const std::uint32_t changes = 2 + random.below(5);
    for (std::uint32_t c = 0; c < changes; ++c) {
      const clap_param_info& p = params[random.below(static_cast<std::uint32_t>(params.size()))];
      s.events.param_value(random.next() % frames, p.id, random_value(p, random));
    }

    char key[8];
    std::snprintf(key, sizeof key, "a%02zu", i);
    char name[160];
    std::snprintf(name, sizeof name, "%.0f Hz%s, order %zu, on %c%c%c, %s %.1f dB, %s, blocks %u%s", s.rate_hz,
                  s.mono ? " mono" : "", order, mask & 1 ? 'H' : '-', mask & 2 ? 'G' : '-', mask & 4 ? 'T' : '-',
                  curve_names[curve], drive_db, source_names[source], s.blocks.front(),
                  s.blocks.size() > 1 ? "..." : "");
    const std::uint32_t channels = s.mono ? 1 : 2;
    cases.push_back({key, name, channels, [library, s = std::move(s)] { return run_setup(library, s); }});
  }
  return cases;
}

}  // namespace vorlix::cross
