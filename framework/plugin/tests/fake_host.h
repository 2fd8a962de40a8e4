// A minimal host for tests: no extensions except an optional params one, an
// output event list that records what the plug-in sends, and state save and
// load through memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/clap/clap.h"

namespace vorlix::framework::testing {

// One output event reduced to its type, parameter id and value; gesture events record 0.0 as the
// value.
struct RecordedEvent {
  std::uint16_t type;
  clap_id id;
  double value;
};

// Records into storage reserved up front, so recording never allocates
// while the capacity lasts.
class RecordingEvents {
 public:
  // Reserving up front means push never reallocates until 4096 events are stored.
  RecordingEvents() { events.reserve(4096); }
  std::vector<RecordedEvent> events;
  [[nodiscard]] const clap_output_events* list() const noexcept { return &list_; }

 private:
  static bool push(const clap_output_events* l, const clap_event_header* h) {
    auto* self = static_cast<RecordingEvents*>(l->ctx);
    // Once the reserved capacity is full, push refuses the event and returns false rather than
    // growing.
    if (self->events.size() == self->events.capacity()) return false;
    if (h->type == CLAP_EVENT_PARAM_VALUE) {
      const auto* v = reinterpret_cast<const clap_event_param_value*>(h);
      self->events.push_back({h->type, v->param_id, v->value});
    } else {
      // Any type other than a parameter value is read as a gesture event, so only those two types
      // may be pushed here.
      const auto* g = reinterpret_cast<const clap_event_param_gesture*>(h);
      self->events.push_back({h->type, g->param_id, 0.0});
    }
    return true;
  }
  clap_output_events list_{this, push};
};

// Counts request_flush calls; it is a single inline variable shared by every test in the program,
// and nothing in this header resets it.
inline int flush_requests = 0;
// Under the CLAP params host extension the three callbacks are rescan, clear and request_flush;
// only the last one records anything.
inline const clap_host_params host_params{
    [](const clap_host*, std::uint32_t) {}, [](const clap_host*, clap_id, std::uint32_t) {},
    [](const clap_host*) { ++flush_requests; }};

inline const clap_host params_host{
    CLAP_VERSION,
    nullptr,
    "test",
    "test",
    "",
    "1",
    [](const clap_host*, const char* id) -> const void* {
      // Only the params extension is offered; any other id gives nullptr, so the plug-in sees no
      // other host extension.
      return std::string_view(id) == CLAP_EXT_PARAMS ? &host_params : nullptr;
    },
    [](const clap_host*) {},
    [](const clap_host*) {},
    [](const clap_host*) {}};

// The plug-in's saved state, or an empty text when the save fails.
inline std::string save_state_bytes(const clap_plugin* plugin) {
  const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  std::string bytes;
  // The write callback appends all n bytes and reports them all, so one call always covers the
  // whole request.
  const clap_ostream to{&bytes, [](const clap_ostream* s, const void* d, std::uint64_t n) {
                          static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(d), n);
                          return static_cast<std::int64_t>(n);
                        }};
  // A failed save gives an empty string.
  if (!state->save(plugin, &to)) return {};
  return bytes;
}

inline bool load_state_bytes(const clap_plugin* plugin, std::string_view bytes) {
  const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  // The read callback consumes a local view of the bytes and returns at most what is left; once
  // the view is empty it returns 0, which a loading loop such as read_all treats as a stream that
  // ended early.
  const clap_istream from{&bytes, [](const clap_istream* s, void* d, std::uint64_t n) {
                            auto* rest = static_cast<std::string_view*>(s->ctx);
                            const auto k = std::min<std::uint64_t>(n, rest->size());
                            std::memcpy(d, rest->data(), k);
                            rest->remove_prefix(k);
                            return static_cast<std::int64_t>(k);
                          }};
  return state->load(plugin, &from);
}

}  // namespace vorlix::framework::testing
