// Writes the seed inputs of the plug-in's libFuzzer targets, made from the
// plug-in itself so that they stay valid as it changes: saved states (the
// default and ones with every value and field changed, odd editor sizes, both
// document forms), every parameter's shown texts and a few typed ones, and
// block streams with notes, transports and parameter changes at odd block
// lengths. The same build always writes the same files.
//   fuzz_seeds <state|param_text|process> <directory>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "vorlix/strip_plugin.h"
#include "vorlix/tests/clap_access.h"
#include "vorlix/tests/process_input.h"

namespace {

using namespace vorlix;
using fuzz::FuzzOutput;

class SeedWriter {
 public:
  explicit SeedWriter(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void write(const std::string& name, std::string_view bytes) {
    std::ofstream file(dir_ / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fuzz::require(static_cast<bool>(file));
    ++count_;
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  [[nodiscard]] int count() const noexcept { return count_; }

 private:
  std::filesystem::path dir_;
  int count_ = 0;
};

StripParams& params_of(const clap_plugin* p) { return *static_cast<StripPlugin*>(framework::plugin_from(p))->params; }

// The saved state as state_fuzz takes it: the stream as it is, handed over
// `chunk` bytes per read (1 .. 128).
std::string as_stream(const std::string& saved, std::size_t chunk) {
  return static_cast<char>(2 * (chunk - 1) + 1) + saved;
}
// The document alone, the length put in front by state_fuzz.
std::string as_document(const std::string& saved) { return '\0' + saved.substr(8); }

void state_seeds(SeedWriter& out) {
  fuzz::FuzzPlugin plugin;
  const clap_plugin* p = plugin.get();
  StripParams& params = params_of(p);
  const std::string defaults = testing_clap::save(p);
  fuzz::require(!defaults.empty());
  out.write("default", as_stream(defaults, 1));
  out.write("default-document", as_document(defaults));

  // Every value at its minimum, its maximum, and away from its default.
  const auto set_all = [&](auto value_of) {
    for (const framework::ParamEntry& e : params.list_params()) fuzz::require(e.param->set_value(value_of(*e.param)));
  };
  set_all([](const framework::Param& q) { return q.min(); });
  out.write("minimum-values", as_document(testing_clap::save(p)));
  set_all([](const framework::Param& q) { return q.max(); });
  out.write("maximum-values", as_stream(testing_clap::save(p), 7));
  set_all([](const framework::Param& q) {
    const double step = q.is_stepped() ? 1.0 : 0.37 * (q.max() - q.min());
    return q.default_value() + step <= q.max() ? q.default_value() + step : q.default_value() - step;
  });
  HelvaneGains gains{};
  for (std::size_t k = 0; k < gains.size(); ++k) gains[k] = -0.75f * static_cast<float>(k) + 6.0f;
  fuzz::require(params.fields.helvane_gains.write(gains));
  Pattern pattern;
  for (std::size_t k = 0; k < pattern.gains.size(); ++k) {
    pattern.gains[k] = -1.5f * static_cast<float>(k);
    pattern.grit[k] = k % 3 != 0;
  }
  fuzz::require(params.fields.tessik_pattern.write(pattern));
  params.fields.editor.store({1200, 800});
  const std::string changed = testing_clap::save(p);
  out.write("every-value", as_stream(changed, 128));
  out.write("every-value-document", as_document(changed));

  // The same document as the sequence [version, params, fields].
  std::string json = changed.substr(8);
  const auto params_at = json.find(",\"params\":");
  const auto fields_at = json.find(",\"fields\":");
  fuzz::require(json.starts_with("{\"version\":") && params_at != std::string::npos && fields_at != std::string::npos);
  const std::string sequence = "[" + json.substr(11, params_at - 11) + "," +
                               json.substr(params_at + 10, fields_at - params_at - 10) + "," +
                               json.substr(fields_at + 10, json.size() - fields_at - 11) + "]";
  out.write("sequence-document", '\0' + sequence);

  // Editor sizes outside what the editor shows.
  const EditorSize sizes[] = {{0, 0}, {1, 1}, {959, 689}, {100000, 100000}, {4294967295u, 4294967295u}};
  for (const EditorSize size : sizes) {
    params.fields.editor.store(size);
    out.write("editor-" + std::to_string(size.width) + "x" + std::to_string(size.height),
              as_document(testing_clap::save(p)));
  }
  // Fields in the forms a reader also takes or refuses.
  out.write(
      "field-forms",
      std::string(1, '\0') +
          R"({"params":{"scale":{"i32":2},"order":{"string":"tessik-grisk-helvane"},"helvane_harmonics":{"f32":24.0}},)"
          R"("fields":{"editor":"{\"size\":[800,600],\"x\":1}","helvane_gains":"[1e39,-2.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-40]",)"
          R"("tessik_pattern":"[[0,-1,-2,-3,0,0,0,0,0,0,0,0,0,0,0,-24],[true,false,true,false,true,false,true,false,true,false,true,false,true,false,true,false]]"}})");
}

void param_text_seeds(SeedWriter& out) {
  fuzz::FuzzPlugin plugin;
  const clap_plugin* p = plugin.get();
  const clap_plugin_params& params = plugin.params();
  const auto seed = [&](const std::string& name, std::uint32_t index, double value, std::uint32_t capacity,
                        std::string_view text) {
    FuzzOutput o;
    o.put_below(index);
    o.put(value);
    o.put_below(capacity);
    o.put_text(text);
    out.write(name, o.bytes());
  };
  // Texts a host user may type that the shown ones do not cover.
  const std::string_view typed[] = {"-1811199E-18", "-0.0 dB", "Off dB", "nan", "1e309", "-60", " 3.5 %"};
  for (std::uint32_t i = 0; i < params.count(p); ++i) {
    clap_param_info info{};
    fuzz::require(params.get_info(p, i, &info));
    const double values[] = {info.min_value, info.default_value, info.max_value,
                             0.5 * (info.min_value + info.max_value)};
    int k = 0;
    for (const double value : values) {
      char shown[256] = {};
      fuzz::require(params.value_to_text(p, info.id, value, shown, sizeof shown));
      seed("p" + std::to_string(i) + "-shown" + std::to_string(k), i, value, k == 3 ? 4 : 64, shown);
      ++k;
    }
    k = 0;
    for (const std::string_view text : typed)
      seed("p" + std::to_string(i) + "-typed" + std::to_string(k++), i, -1.0, 16, text);
  }
}

// One block stream's activation and pitch source.
struct ProcessSeed {
  std::uint32_t rate_index;
  std::uint32_t channels;
  std::uint32_t max_frames;
  bool in_place;
  std::uint32_t source;  // Source index: audio, MIDI or the fixed note
};

void process_seeds(SeedWriter& out) {
  fuzz::FuzzPlugin plugin;
  const clap_plugin* p = plugin.get();
  const clap_plugin_params& params = plugin.params();
  std::vector<clap_param_info> infos(params.count(p));
  std::uint32_t source_index = 0;
  for (std::uint32_t i = 0; i < infos.size(); ++i) {
    fuzz::require(params.get_info(p, i, &infos[i]));
    if (std::string_view(infos[i].name) == "Pitch source") source_index = i;
  }
  // Block lengths that split the work at odd places: 0, 1, primes, one
  // short of and one past the oversampler's run.
  const std::uint32_t lengths[] = {3, 5, 31, 1, 0, 17, 65, 63, 255, 7, 129, 2, 511, 33, 13, 100};
  const ProcessSeed seeds[] = {
      {1, 2, 512, false, 0},  // 48 kHz stereo, the note found in the audio
      {0, 1, 2048, true, 1},  // 44.1 kHz mono in place, MIDI notes
      {2, 2, 777, false, 2},  // 96 kHz stereo, the fixed note
      {3, 2, 64, true, 1},    // 8 kHz
  };
  int n = 0;
  for (const ProcessSeed& s : seeds) {
    FuzzOutput o;
    fuzz::put_setup(o, s.rate_index, s.channels, s.max_frames, s.in_place);
    std::uint32_t total = 0;
    std::uint32_t block = 0;
    std::uint32_t next_param = 0;
    bool held = false;
    while (total + 600 < fuzz::max_frames_per_input) {
      const std::uint32_t frames =
          std::min(lengths[block % std::size(lengths)] * (block % 5 == 4 ? 4 : 1), s.max_frames);
      const auto at = [frames](std::uint32_t k) { return static_cast<std::uint16_t>(frames == 0 ? 0 : k % frames); };
      std::vector<fuzz::EventSeed> events;
      if (block == 0) {
        events.push_back(
            {.kind = fuzz::EventKind::ParamValue, .param = source_index, .amount = static_cast<double>(s.source)});
        events.push_back({.kind = fuzz::EventKind::Transport, .amount = 120.0, .flags = 0xff, .song_pos = 1LL << 31});
      }
      // A note every 23 blocks, as host notes and as MIDI bytes, and its release.
      if (block % 23 == 2) {
        const auto key = static_cast<std::int16_t>(36 + block % 24);
        events.push_back({.kind = held ? fuzz::EventKind::NoteOff : fuzz::EventKind::NoteOn,
                          .time = at(1),
                          .key = key,
                          .amount = 0.8});
        events.push_back(
            {.kind = fuzz::EventKind::Midi,
             .time = at(2),
             .bytes = {static_cast<std::uint8_t>(held ? 0x80 : 0x90), static_cast<std::uint8_t>(key), 100}});
        held = !held;
      }
      if (block % 47 == 40)
        events.push_back({.kind = fuzz::EventKind::NoteChoke, .time = at(0), .key = -1, .channel = -1});
      // Each parameter in turn, somewhere in its range, and now and then modulated.
      if (block % 3 == 1 && next_param < infos.size() * 3) {
        const std::uint32_t i = next_param % infos.size();
        if (i != source_index) {
          const clap_param_info& info = infos[i];
          const double fraction = 0.15 + 0.35 * static_cast<double>(next_param / infos.size());
          const double value = info.min_value + fraction * (info.max_value - info.min_value);
          events.push_back({.kind = fuzz::EventKind::ParamValue,
                            .time = at(frames / 2),
                            .param = i,
                            .amount = (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round(value) : value});
          if (next_param % 4 == 0)
            events.push_back({.kind = fuzz::EventKind::ParamMod, .time = at(3), .param = i, .amount = 0.1});
        }
        ++next_param;
      }
      if (block % 31 == 30)
        events.push_back({.kind = fuzz::EventKind::Transport, .time = at(4), .amount = 97.5, .flags = 1});
      fuzz::put_block(o, frames, block % 11 == 10 ? fuzz::AudioKind::Silence : fuzz::AudioKind::Sine, events,
                      block % 13 != 12, block % 7);
      total += frames + 1;
      ++block;
    }
    out.write("blocks" + std::to_string(n++), o.bytes());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <state|param_text|process> <directory>\n");
    return 2;
  }
  const std::string_view target = argv[1];
  std::filesystem::create_directories(argv[2]);
  SeedWriter out(argv[2]);
  if (target == "state") {
    state_seeds(out);
  } else if (target == "param_text") {
    param_text_seeds(out);
  } else if (target == "process") {
    process_seeds(out);
  } else {
    std::fprintf(stderr, "fuzz_seeds: no target %s\n", argv[1]);
    return 2;
  }
  std::printf("%d seed inputs in %s\n", out.count(), argv[2]);
  return 0;
}
