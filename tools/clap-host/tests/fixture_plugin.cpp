// A tiny CLAP plug-in for the host's own tests: a gain that marks note events in its output.
//
// Output = input × gain. A parameter event changes the gain from its sample on
// and is echoed to the host as an output event at the same time; a note on adds
// its key to the left output at its sample. The thread check is asked inside
// process, and the answer is reported as the tail (1 = audio thread seen).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/clap/clap.h"

namespace {

constexpr clap_id gain_id = 7;
constexpr double gain_default = 1.0;

// One plug-in instance. `plugin` is what the host holds, and its plugin_data points back at this
// Fixture so self() can recover it. The gain is shared by the params flush, state save and load,
// and process. The two flags are only ever set with |=, so once true they stay true for the
// instance's life.
struct Fixture {
  clap_plugin plugin{};
  const clap_host* host = nullptr;
  double gain = gain_default;
  bool audio_thread_seen = false;
  bool main_thread_in_process = false;
};

// Valid only for a clap_plugin made by create, whose plugin_data is the owning Fixture.
Fixture& self(const clap_plugin* p) { return *static_cast<Fixture*>(p->plugin_data); }

// CLAP reads the feature list up to the terminating nullptr.
const char* const features[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr};
const clap_plugin_descriptor descriptor = {
    CLAP_VERSION, "org.example.fixture", "Fixture", "Tests", "", nullptr, nullptr, "1.0", "gain", features};

// One stereo main port each way. in_place_pair gives the opposite port's id: input 0 pairs with
// output 1, and output 1 pairs with input 0.
const clap_plugin_audio_ports audio_ports = {
    [](const clap_plugin*, bool) -> uint32_t { return 1; },
    [](const clap_plugin*, uint32_t index, bool is_input, clap_audio_port_info* info) {
      // The count is 1, so any index but 0 is out of range.
      if (index != 0) return false;
      *info = {};
      info->id = is_input ? 0 : 1;
      std::snprintf(info->name, sizeof info->name, "%s", is_input ? "In" : "Out");
      info->flags = CLAP_AUDIO_PORT_IS_MAIN;
      info->channel_count = 2;
      info->port_type = CLAP_PORT_STEREO;
      info->in_place_pair = is_input ? 1 : 0;
      return true;
    },
};

const clap_plugin_params params = {
    [](const clap_plugin*) -> uint32_t { return 1; },
    [](const clap_plugin*, uint32_t index, clap_param_info* info) {
      // A single automatable gain from 0 to 2 with a default of 1, under the id the host tests
      // send events to.
      if (index != 0) return false;
      *info = {};
      info->id = gain_id;
      info->flags = CLAP_PARAM_IS_AUTOMATABLE;
      std::snprintf(info->name, sizeof info->name, "Gain");
      std::snprintf(info->module, sizeof info->module, "Main");
      info->min_value = 0.0;
      info->max_value = 2.0;
      info->default_value = gain_default;
      return true;
    },
    [](const clap_plugin* p, clap_id id, double* out) {
      // Reads the live gain, so a value set by process or flush shows here at once.
      if (id != gain_id) return false;
      *out = self(p).gain;
      return true;
    },
    [](const clap_plugin*, clap_id id, double value, char* out, uint32_t capacity) {
      // A zero capacity is refused because snprintf could write no terminator. With %g, 0.25 gives
      // "0.25 x" and 1.0 gives "1 x".
      if (id != gain_id || capacity == 0) return false;
      std::snprintf(out, capacity, "%g x", value);
      return true;
    },
    [](const clap_plugin*, clap_id id, const char* text, double* out) {
      if (id != gain_id) return false;
      const char* end = text + std::strlen(text);
      // The whole text must be the number. "1.5" gives 1.5. "1.5x" stops at 'x', so stop != end
      // and it fails. "loud" sets an error code.
      const auto [stop, ec] = std::from_chars(text, end, *out);
      return ec == std::errc{} && stop == end;
    },
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events*) {
      // Flush ignores event times and applies each parameter-value event in list order, so the
      // last one wins; unlike process, nothing is echoed to the output list.
      for (uint32_t i = 0; i < in->size(in); ++i) {
        const auto* e = in->get(in, i);
        if (e->type == CLAP_EVENT_PARAM_VALUE) self(p).gain = reinterpret_cast<const clap_event_param_value*>(e)->value;
      }
    },
};

const clap_plugin_state state = {
    [](const clap_plugin* p, const clap_ostream* stream) {
      // The state is just the gain's 8 raw bytes in the machine's byte order.
      const double gain = self(p).gain;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&gain);
      // The loop accepts partial writes, so a stream taking one byte per call needs 8 calls. A
      // return of 0 or less fails the save.
      for (std::size_t done = 0; done < sizeof gain;) {
        const int64_t n = stream->write(stream, bytes + done, sizeof gain - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
      }
      return true;
    },
    [](const clap_plugin* p, const clap_istream* stream) {
      // Reads into a local and assigns the gain only once all 8 bytes have arrived. A stream that
      // ends after 5 bytes therefore leaves the current gain unchanged.
      double gain = 0.0;
      auto* bytes = reinterpret_cast<uint8_t*>(&gain);
      for (std::size_t done = 0; done < sizeof gain;) {
        const int64_t n = stream->read(stream, bytes + done, sizeof gain - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
      }
      self(p).gain = gain;
      return true;
    },
};

const clap_plugin_tail tail = {[](const clap_plugin* p) -> uint32_t {
  // Reports the thread checks instead of a tail: bit 0 once the host called process's thread the
  // audio thread, bit 1 once it called it the main thread. A value of 1 means only "audio" was
  // ever answered.
  return (self(p).audio_thread_seen ? 1u : 0u) | (self(p).main_thread_in_process ? 2u : 0u);
}};

clap_process_status process(const clap_plugin* p, const clap_process* proc) {
  Fixture& f = self(p);
  // Asked on every process call. Without the extension both flags stay false, and the tail reports
  // 0.
  if (const auto* check =
          static_cast<const clap_host_thread_check*>(f.host->get_extension(f.host, CLAP_EXT_THREAD_CHECK))) {
    f.audio_thread_seen |= check->is_audio_thread(f.host);
    f.main_thread_in_process |= check->is_main_thread(f.host);
  }
  const clap_audio_buffer& in = proc->audio_inputs[0];
  clap_audio_buffer& out = proc->audio_outputs[0];
  // `next` carries over between frames, so the event list is walked once per block; this relies on
  // events being sorted by time.
  const uint32_t events = proc->in_events->size(proc->in_events);
  uint32_t next = 0;
  for (uint32_t i = 0; i < proc->frames_count; ++i) {
    float mark = 0.0f;
    for (; next < events; ++next) {
      const clap_event_header* e = proc->in_events->get(proc->in_events, next);
      // Each event waits for its own frame. Every event with time <= i is taken at frame i, so two
      // events at one frame both apply.
      if (e->time > i) break;
      if (e->type == CLAP_EVENT_PARAM_VALUE) {
        // The new gain holds from this frame on. The event is echoed unchanged, so the host sees
        // it at the same block time.
        f.gain = reinterpret_cast<const clap_event_param_value*>(e)->value;
        proc->out_events->try_push(proc->out_events, e);
      } else if (e->type == CLAP_EVENT_NOTE_ON) {
        // Keys at one frame add up: 60 and 2 at frame 1000 give a mark of 62.
        mark += reinterpret_cast<const clap_event_note*>(e)->key;
      }
    }
    // Only channels present in both buffers are written, and the mark goes to channel 0 alone.
    for (uint32_t c = 0; c < out.channel_count && c < in.channel_count; ++c)
      out.data32[c][i] = in.data32[c][i] * static_cast<float>(f.gain) + (c == 0 ? mark : 0.0f);
  }
  return CLAP_PROCESS_CONTINUE;
}

const clap_plugin* create(const clap_plugin_factory*, const clap_host* host, const char* id) {
  // Only the descriptor's id yields an instance; destroy frees the Fixture made here.
  if (std::strcmp(id, descriptor.id) != 0) return nullptr;
  auto* f = new Fixture();
  f->host = host;
  // Fields in clap_plugin order: init, destroy, activate, deactivate, start_processing,
  // stop_processing, reset, process, get_extension, on_main_thread. Beyond destroy, process and
  // get_extension, they only report success or do nothing.
  f->plugin = {
      &descriptor,
      f,
      [](const clap_plugin*) { return true; },
      [](const clap_plugin* p) { delete &self(p); },
      [](const clap_plugin*, double, uint32_t, uint32_t) { return true; },
      [](const clap_plugin*) {},
      [](const clap_plugin*) { return true; },
      [](const clap_plugin*) {},
      [](const clap_plugin*) {},
      &process,
      [](const clap_plugin*, const char* ext) -> const void* {
        // Four extensions are offered by name; any other name gets nullptr.
        const std::string_view name(ext);
        if (name == CLAP_EXT_AUDIO_PORTS) return &audio_ports;
        if (name == CLAP_EXT_PARAMS) return &params;
        if (name == CLAP_EXT_STATE) return &state;
        if (name == CLAP_EXT_TAIL) return &tail;
        return nullptr;
      },
      [](const clap_plugin*) {},
  };
  return &f->plugin;
}

const clap_plugin_factory factory = {
    [](const clap_plugin_factory*) -> uint32_t { return 1; },
    [](const clap_plugin_factory*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    &create,
};

}  // namespace

#ifdef _WIN32
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

// The entry point found by symbol name. init always succeeds, deinit does nothing, and only the
// plug-in factory id returns the factory.
extern "C" FIXTURE_EXPORT const clap_plugin_entry clap_entry = {
    CLAP_VERSION,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* { return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};
