// A host event list for tests: events of any type stored by value, handed out
// in insertion order.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/clap/clap.h"

namespace vorlix::framework::testing {

// Each event is kept as its own byte buffer; list_ carries this object as ctx, so size and get
// reach events_ through the list the plug-in is given.
class FakeEvents {
 public:
  template <class Event>
  void add(const Event& e) {
    // The buffer is at least sizeof(Event) and grows to header.size when that is larger, with the
    // extra bytes zeroed, so an event that announces a larger size can be read that far.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(sizeof(Event), e.header.size));
    std::memcpy(bytes.data(), &e, sizeof(Event));
    events_.push_back(std::move(bytes));
  }
  // An empty buffer stands for a hole in the list: get returns nullptr for it.
  void add_null() { events_.emplace_back(); }
  void clear() { events_.clear(); }

  [[nodiscard]] const clap_input_events* list() const noexcept { return &list_; }

 private:
  static std::uint32_t size(const clap_input_events* l) {
    return static_cast<std::uint32_t>(static_cast<const FakeEvents*>(l->ctx)->events_.size());
  }
  static const clap_event_header* get(const clap_input_events* l, std::uint32_t i) {
    const auto& events = static_cast<const FakeEvents*>(l->ctx)->events_;
    // Indices past the end and empty entries both give nullptr, so the code under test must cope
    // with null events.
    if (i >= events.size() || events[i].empty()) return nullptr;
    return reinterpret_cast<const clap_event_header*>(events[i].data());
  }
  std::vector<std::vector<std::uint8_t>> events_;
  clap_input_events list_{this, size, get};
};

inline clap_event_header header(std::uint16_t type, std::uint32_t time, std::uint32_t size) {
  return {size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

inline clap_event_note note(std::uint16_t type, std::uint32_t time, std::int16_t key,
                            double velocity = 1.0) {
  return {header(type, time, sizeof(clap_event_note)), -1, 0, 0, key, velocity};
}

inline clap_event_param_value param_value(std::uint32_t time, clap_id id, double value) {
  return {header(CLAP_EVENT_PARAM_VALUE, time, sizeof(clap_event_param_value)), id, nullptr, -1,
          -1, -1, -1, value};
}

inline clap_event_param_mod param_mod(std::uint32_t time, clap_id id, double amount) {
  return {header(CLAP_EVENT_PARAM_MOD, time, sizeof(clap_event_param_mod)), id, nullptr, -1, -1,
          -1, -1, amount};
}

inline clap_event_transport transport(std::uint32_t time) {
  clap_event_transport t{};
  t.header = header(CLAP_EVENT_TRANSPORT, time, sizeof(clap_event_transport));
  return t;
}

inline clap_event_midi midi(std::uint32_t time, std::uint8_t status, std::uint8_t key,
                            std::uint8_t velocity) {
  return {header(CLAP_EVENT_MIDI, time, sizeof(clap_event_midi)), 0, {status, key, velocity}};
}

}  // namespace vorlix::framework::testing
