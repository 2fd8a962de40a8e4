// clap-host: prints what a CLAP plug-in declares and renders audio through it, from the command line.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/dsp/wav.h"
#include "maths/elementary.h"
#include "tools/clap-host/host.h"

namespace {

using nlohmann::json;
using vorlix::host::Instance;
using vorlix::host::Library;

// Printed through fail, so it goes to standard error with exit code 2, when fewer than two
// arguments are given or the command is not one of those listed.
constexpr const char* usage = R"(usage: clap-host <command> <plugin.clap> [arguments]

  descriptor                 the factory's descriptors
  extensions                 the extension ids the plug-in answers
  ports                      audio port configurations, audio ports and note ports
  params                     every parameter with its range, default, flags and default text
  value-to-text PARAM VALUE  the plug-in's text for a value
  text-to-value PARAM TEXT   the value the plug-in reads from a text
  process --out OUT.wav [options]
      --in IN.wav            input file (16/24-bit PCM or float); else a synthesised signal:
      --signal KIND          sine (default), saw, impulse or silence
      --freq HZ              signal frequency (default 110)
      --level DB             signal level (default -12)
      --seconds S            signal length (default 1)
      --rate HZ              sample rate (default 48000, or the input file's)
      --block N              block length (default 512)
      --mono                 choose the plug-in's mono port configuration
      --note FRAME:KEY[:VEL] note on at a sample offset (velocity 0..1, default 0.8)
      --note-off FRAME:KEY   note off
      --midi FRAME:B0:B1:B2  a raw MIDI message
      --param FRAME:PARAM:V  a parameter value in host units

PARAM is a numeric id or a parameter id text. JSON goes to standard output.)";

// Exit codes: 0 success, 1 the plug-in refused a conversion, 2 a usage or host error.
constexpr int exit_refused = 1;
constexpr int exit_error = 2;

// Writes the message to standard error behind a "clap-host: " prefix and returns exit_error, so a
// caller can stop with a single `return fail(...)`.
int fail(const std::string& message) {
  std::fprintf(stderr, "clap-host: %s\n", message.c_str());
  return exit_error;
}

// Texts from a plug-in may not be valid UTF-8; they are printed with replacement characters.
void print(const json& value, int indent = 2) {
  std::printf("%s\n", value.dump(indent, ' ', false, json::error_handler_t::replace).c_str());
}

// Accepts the text only if std::from_chars consumes all of it. "512x", an empty text, a leading
// '+' or space, and an out-of-range number such as "300" for uint8_t all give nullopt.
template <class T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty pieces, so "10:60:" gives {"10", "60", ""} and an empty text gives one empty piece.
// Callers' counts therefore see every separator. The views point into text, which must outlive the
// result.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(sep, at);
    out.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

// A numeric id, or an id text turned into its numeric id.
clap_id param_of(std::string_view text) {
  // Only a text that is wholly a number is taken as an id. "12" gives 12, while "gain" or "12a" go
  // to param_id_of.
  clap_id id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec == std::errc{} && end == text.data() + text.size()) return id;
  return vorlix::host::param_id_of(text);
}

// Plug-in descriptor and port strings may be null pointers; these become JSON null instead of
// being read as strings.
json text_or_null(const char* text) { return text != nullptr ? json(text) : json(nullptr); }

// Each named bit found in flags is listed by name and cleared from rest. Any bits left over are
// appended as one number, so a stepped parameter with one unnamed bit set prints ["stepped", <that
// bit's value>].
json param_flags(uint32_t flags) {
  static constexpr std::pair<uint32_t, const char*> names[] = {
      {CLAP_PARAM_IS_STEPPED, "stepped"},        {CLAP_PARAM_IS_PERIODIC, "periodic"},
      {CLAP_PARAM_IS_HIDDEN, "hidden"},          {CLAP_PARAM_IS_READONLY, "readonly"},
      {CLAP_PARAM_IS_BYPASS, "bypass"},          {CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
      {CLAP_PARAM_IS_MODULATABLE, "modulatable"}, {CLAP_PARAM_REQUIRES_PROCESS, "requires_process"},
      {CLAP_PARAM_IS_ENUM, "enum"},
  };
  json out = json::array();
  uint32_t rest = flags;
  for (const auto& [bit, name] : names)
    if (flags & bit) out.push_back(name), rest &= ~bit;
  if (rest != 0) out.push_back(rest);
  return out;
}

json descriptor_json(const clap_plugin_descriptor& d) {
  json features = json::array();
  // features is a null-terminated array; a null array pointer gives an empty list.
  for (const char* const* f = d.features; f != nullptr && *f != nullptr; ++f) features.push_back(*f);
  // The three version numbers are joined as "major.minor.revision".
  return {{"clap_version",
           std::to_string(d.clap_version.major) + "." + std::to_string(d.clap_version.minor) + "." +
               std::to_string(d.clap_version.revision)},
          {"id", text_or_null(d.id)},
          {"name", text_or_null(d.name)},
          {"vendor", text_or_null(d.vendor)},
          {"url", text_or_null(d.url)},
          {"manual_url", text_or_null(d.manual_url)},
          {"support_url", text_or_null(d.support_url)},
          {"version", text_or_null(d.version)},
          {"description", text_or_null(d.description)},
          {"features", features}};
}

json audio_port_json(const clap_audio_port_info& p) {
  return {{"id", p.id},
          {"name", p.name},
          {"channels", p.channel_count},
          {"main", (p.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0},
          {"flags", p.flags},
          {"port_type", text_or_null(p.port_type)},
          {"in_place_pair", p.in_place_pair}};
}

// The channel counts of a configuration's main ports are null when that configuration has no main
// port on that side.
json ports_json(Instance& instance) {
  json configs = json::array();
  for (const auto& c : instance.audio_ports_configs())
    configs.push_back({{"id", c.id},
                       {"name", c.name},
                       {"inputs", c.input_port_count},
                       {"outputs", c.output_port_count},
                       {"main_input_channels", c.has_main_input ? json(c.main_input_channel_count) : json(nullptr)},
                       {"main_output_channels",
                        c.has_main_output ? json(c.main_output_channel_count) : json(nullptr)}});
  json in = json::array();
  json out = json::array();
  for (const auto& p : instance.audio_ports(true)) in.push_back(audio_port_json(p));
  for (const auto& p : instance.audio_ports(false)) out.push_back(audio_port_json(p));
  json notes_in = json::array();
  json notes_out = json::array();
  // One pass for inputs and one for outputs, each pushing into the array for its direction.
  for (bool is_input : {true, false})
    for (const auto& p : instance.note_ports(is_input))
      (is_input ? notes_in : notes_out)
          .push_back({{"id", p.id},
                      {"name", p.name},
                      {"dialects", p.supported_dialects},
                      {"preferred_dialect", p.preferred_dialect}});
  return {{"configs", configs},
          {"audio_inputs", in},
          {"audio_outputs", out},
          {"note_inputs", notes_in},
          {"note_outputs", notes_out}};
}

// Each parameter also asks the plug-in for the text of its default value and for its current
// value. A refusal of either shows as null rather than dropping the parameter.
json params_json(Instance& instance) {
  json out = json::array();
  for (const auto& p : instance.params()) {
    const auto text = instance.value_to_text(p.id, p.default_value);
    const auto value = instance.param_value(p.id);
    out.push_back({{"id", p.id},
                   {"name", p.name},
                   {"module", p.module},
                   {"min", p.min_value},
                   {"max", p.max_value},
                   {"default", p.default_value},
                   {"value", value ? json(*value) : json(nullptr)},
                   {"flags", param_flags(p.flags)},
                   {"default_text", text ? json(*text) : json(nullptr)}});
  }
  return out;
}

// The synthesised or loaded input, interleaved for the plug-in's channel count;
// empty when the signal kind is unknown.
std::optional<std::vector<float>> make_input(const std::optional<vorlix::dsp::WavData>& file, std::string_view kind,
                                             double freq_hz, double level_db, double seconds, double rate_hz,
                                             uint32_t channels) {
  // A loaded file ignores the signal options. A file with zero channels is read as mono to avoid
  // dividing by zero. Samples of a trailing partial frame are dropped.
  std::vector<float> out;
  if (file) {
    const uint32_t file_channels = file->channels == 0 ? 1 : file->channels;
    const std::size_t frames = file->samples.size() / file_channels;
    out.resize(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
      for (uint32_t c = 0; c < channels; ++c)
        out[i * channels + c] = file->samples[i * file_channels + std::min(c, file_channels - 1)];
    return out;
  }
  if (kind != "sine" && kind != "saw" && kind != "impulse" && kind != "silence") return std::nullopt;
  // Decibels to linear gain: the default -12 dB gives about 0.251.
  const double gain = vorlix::maths::pow(10.0, level_db / 20.0);
  // Rounds the length to whole frames, clamped to 0..1e9, so a negative length gives no frames.
  // One second at 48000 Hz gives 48000 frames.
  const auto frames = static_cast<std::size_t>(std::clamp(std::round(seconds * rate_hz), 0.0, 1e9));
  out.resize(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    // Phase in cycles, wrapped into [0, 1). At 110 Hz and 48000 Hz, frame 100 has phase 0.229, so
    // the saw gives 2 × 0.229 − 1 = −0.542.
    const double phase = std::fmod(static_cast<double>(i) * freq_hz / rate_hz, 1.0);
    // "silence" matches none of the branches below and stays 0.
    double s = 0.0;
    if (kind == "sine") s = vorlix::maths::sin(2.0 * std::numbers::pi * phase);
    else if (kind == "saw") s = 2.0 * phase - 1.0;
    else if (kind == "impulse") s = i == 0 ? 1.0 : 0.0;
    for (uint32_t c = 0; c < channels; ++c) out[i * channels + c] = static_cast<float>(s * gain);
  }
  return out;
}

// Reads in 64 KiB chunks until fread returns 0. A read error gives nullopt, never a partial
// buffer.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> buffer(65536);
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

// Options may come in any order. A repeated option overwrites the earlier value, while events
// accumulate in the order given. After parsing, the function selects the port configuration, fixes
// channels and rate, builds the input, renders, writes the WAV and prints a summary.
int run_process(Instance& instance, const std::vector<std::string_view>& args) {
  std::string out_path;
  std::optional<vorlix::dsp::WavData> file;
  std::string_view signal = "sine";
  double freq_hz = 110.0, level_db = -12.0, seconds = 1.0;
  std::optional<double> rate_hz;
  uint32_t block = 512;
  bool mono = false;
  vorlix::host::EventList events;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Every option but --mono takes the next argument as its value, even one that begins with
    // "--".
    const bool has_value = i + 1 < args.size();
    const std::string_view value = has_value ? args[i + 1] : std::string_view{};
    if (arg == "--mono") {
      mono = true;
      continue;
    }
    if (!has_value) return fail(std::string(arg) + " needs a value");
    ++i;
    // The error text is built once here for whichever option below rejects its value.
    const std::string bad = "bad value for " + std::string(arg) + ": " + std::string(value);
    if (arg == "--out") {
      out_path = value;
    } else if (arg == "--in") {
      const std::string path(value);
      const auto bytes = read_file(path);
      if (!bytes) return fail("cannot read " + path);
      auto wav = vorlix::dsp::read_wav(*bytes);
      if (!wav) return fail(path + ": " + std::string(wav.error()));
      file = std::move(wav.value());
    } else if (arg == "--signal") {
      signal = value;
    } else if (arg == "--freq" || arg == "--level" || arg == "--seconds" || arg == "--rate") {
      const auto number = parse_number<double>(value);
      // Rejects inf and nan, which from_chars accepts.
      if (!number || !std::isfinite(*number)) return fail(bad);
      if (arg == "--freq") freq_hz = *number;
      else if (arg == "--level") level_db = *number;
      else if (arg == "--seconds") seconds = *number;
      else rate_hz = *number;
    } else if (arg == "--block") {
      const auto number = parse_number<uint32_t>(value);
      if (!number || *number == 0) return fail(bad);
      block = *number;
    } else if (arg == "--note" || arg == "--note-off") {
      const auto parts = split(value, ':');
      // FRAME:KEY or FRAME:KEY:VEL. The default velocity of 0.8 also applies to --note-off, and
      // the int16_t key accepts negative numbers.
      if (parts.size() < 2 || parts.size() > 3) return fail(bad);
      const auto frame = parse_number<std::uint64_t>(parts[0]);
      const auto key = parse_number<int16_t>(parts[1]);
      const auto velocity = parts.size() == 3 ? parse_number<double>(parts[2]) : std::optional<double>(0.8);
      if (!frame || !key || !velocity) return fail(bad);
      if (arg == "--note") events.note_on(*frame, *key, *velocity);
      else events.note_off(*frame, *key, *velocity);
    } else if (arg == "--midi") {
      const auto parts = split(value, ':');
      if (parts.size() != 4) return fail(bad);
      const auto frame = parse_number<std::uint64_t>(parts[0]);
      // Each byte is decimal, from 0 to 255; "0x90" fails.
      const auto b0 = parse_number<std::uint8_t>(parts[1]);
      const auto b1 = parse_number<std::uint8_t>(parts[2]);
      const auto b2 = parse_number<std::uint8_t>(parts[3]);
      if (!frame || !b0 || !b1 || !b2) return fail(bad);
      events.midi(*frame, {*b0, *b1, *b2});
    } else if (arg == "--param") {
      const auto parts = split(value, ':');
      if (parts.size() != 3) return fail(bad);
      const auto frame = parse_number<std::uint64_t>(parts[0]);
      const auto number = parse_number<double>(parts[2]);
      if (!frame || !number) return fail(bad);
      events.param_value(*frame, param_of(parts[1]), *number);
    } else {
      return fail("unknown option " + std::string(arg));
    }
  }
  if (out_path.empty()) return fail("process needs --out");

  // The first configuration whose main input has one channel is chosen. This happens before the
  // audio ports are read below, so the channel count reflects the selected configuration.
  if (mono) {
    const auto configs = instance.audio_ports_configs();
    const auto it = std::find_if(configs.begin(), configs.end(), [](const clap_audio_ports_config& c) {
      return c.has_main_input && c.main_input_channel_count == 1;
    });
    if (it == configs.end() || !instance.select_audio_ports_config(it->id)) return fail("no mono configuration");
  }
  // The first reported input port decides the channel count for both the input and the written
  // file. A plug-in without audio inputs gets 2.
  uint32_t channels = 2;
  const auto inputs = instance.audio_ports(true);
  if (!inputs.empty()) channels = inputs.front().channel_count;
  if (channels == 0) return fail("the plug-in's main input has no channels");
  // --rate wins, then the file's rate, then 48000.
  const double rate = rate_hz.value_or(file ? file->sample_rate : 48000.0);
  if (!(rate > 0.0)) return fail("the sample rate must be positive");

  auto input = make_input(file, signal, freq_hz, level_db, seconds, rate, channels);
  if (!input) return fail("unknown signal " + std::string(signal));
  vorlix::host::RenderRequest request;
  request.sample_rate = rate;
  request.channels = channels;
  // Every block has the --block length.
  request.blocks = {block};
  request.input = std::move(*input);
  request.events = events;
  const auto result = vorlix::host::render(instance, request);
  if (!result.ok) return fail(result.error);

  // The rate is rounded and clamped into the header's integer range (44100.4 writes 44100), and
  // channels are capped at 65535.
  const vorlix::dsp::WavData wav{.samples = result.output,
                                 .sample_rate = static_cast<uint32_t>(std::clamp(std::round(rate), 1.0, 4e9)),
                                 .channels = static_cast<uint16_t>(std::min<uint32_t>(channels, UINT16_MAX))};
  if (const std::error_code ec = vorlix::dsp::write_wav_file(out_path, wav))
    return fail("cannot write " + out_path + ": " + ec.message());
  // Blocks per returned status.
  json statuses = json::object();
  // Counts blocks by status. The names are indexed by status value from error to sleep, and any
  // value outside that range is keyed by its number, e.g. {"continue": 80, "7": 2}.
  for (const auto s : result.statuses) {
    static constexpr const char* names[] = {"error", "continue", "continue_if_not_quiet", "tail", "sleep"};
    const std::string name = s >= 0 && s <= CLAP_PROCESS_SLEEP ? names[s] : std::to_string(s);
    statuses[name] = statuses.value(name, 0) + 1;
  }
  json out_events = json::array();
  for (std::size_t i = 0; i < result.out_events.size(); ++i)
    out_events.push_back({{"time", result.out_events.time(i)}, {"type", result.out_events.at(i).type}});
  const auto latency = instance.latency();
  const auto tail = instance.tail();
  // The frame count is the interleaved output length divided by channels.
  print({{"frames", result.output.size() / channels},
         {"channels", channels},
         {"sample_rate", rate},
         {"latency", latency ? json(*latency) : json(nullptr)},
         {"tail", tail ? json(*tail) : json(nullptr)},
         {"statuses", statuses},
         {"out_events", out_events}});
  return 0;
}

// args holds the command, the plug-in path, then the command's own arguments. Too few arguments
// print the usage.
int run(const std::vector<std::string_view>& args) {
  if (args.size() < 2) return fail(usage);
  const std::string_view command = args[0];
  std::string error;
  auto library = Library::load(std::string(args[1]), error);
  if (!library) return fail(error);
  const std::vector<std::string_view> rest(args.begin() + 2, args.end());

  // Descriptors need only the loaded library, so no instance is created for this command. A null
  // descriptor pointer appears as null.
  if (command == "descriptor") {
    json out = json::array();
    for (const auto* d : library->descriptors()) out.push_back(d != nullptr ? descriptor_json(*d) : json(nullptr));
    print(out);
    return 0;
  }
  auto instance = Instance::create(library, "", error);
  if (!instance) return fail(error);
  instance->calls().echo_log = true;
  if (command == "extensions") {
    json out = json::array();
    // Probes each id that vorlix::host knows and lists those for which the plug-in returns a
    // non-null extension.
    for (const char* id : vorlix::host::known_extension_ids())
      if (instance->extension(id) != nullptr) out.push_back(id);
    print(out);
  } else if (command == "ports") {
    print(ports_json(*instance));
  } else if (command == "params") {
    print(params_json(*instance));
  } else if (command == "value-to-text") {
    // Needs exactly PARAM and a numeric VALUE. A plug-in refusal prints null and exits with
    // exit_refused.
    const auto value = rest.size() == 2 ? parse_number<double>(rest[1]) : std::nullopt;
    if (!value) return fail("value-to-text needs PARAM VALUE");
    const auto text = instance->value_to_text(param_of(rest[0]), *value);
    print(text ? json(*text) : json(nullptr), -1);
    return text ? 0 : exit_refused;
  } else if (command == "text-to-value") {
    if (rest.size() != 2) return fail("text-to-value needs PARAM TEXT");
    const auto value = instance->text_to_value(param_of(rest[0]), std::string(rest[1]));
    print(value ? json(*value) : json(nullptr), -1);
    return value ? 0 : exit_refused;
  } else if (command == "process") {
    return run_process(*instance, rest);
  } else {
    return fail(usage);
  }
  // Commands that only print end here with success.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is dropped, so args[0] is the command.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return run(args);
}
