// A host for tests that hears the plug-in's parameter events in the order
// they arrive over every block and flush, takes a limited number from each
// list, counts what it is asked for, and tells what it made of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/clap/clap.h"
#include "framework/plugin/tests/fake_events.h"
#include "framework/plugin/tests/fake_host.h"

namespace vorlix::framework::testing {

// Takes at most per_list events from each list it hands out. Lists may be
// filled from two threads.
class ListeningHost {
 public:
  static constexpr std::size_t unlimited = ~std::size_t{0};

  explicit ListeningHost(std::size_t per_list = unlimited) : per_list_(per_list) {
    heard.reserve(1 << 16);
  }
  ListeningHost(const ListeningHost&) = delete;
  ListeningHost& operator=(const ListeningHost&) = delete;

  [[nodiscard]] const clap_host* host() const noexcept { return &host_; }
  // A fresh list for one block or flush.
  [[nodiscard]] const clap_output_events* list() noexcept {
    const std::lock_guard lock(mutex_);
    taken_ = 0;
    return &out_;
  }
  void take_per_list(std::size_t per_list) {
    const std::lock_guard lock(mutex_);
    per_list_ = per_list;
  }
  [[nodiscard]] std::size_t heard_count() {
    const std::lock_guard lock(mutex_);
    return heard.size();
  }

  std::vector<RecordedEvent> heard;
  std::atomic<int> flush_requests{0};
  std::atomic<int> callback_requests{0};

 private:
  static ListeningHost& of(const clap_host* h) { return *static_cast<ListeningHost*>(h->host_data); }
  static bool push(const clap_output_events* l, const clap_event_header* e) {
    auto& self = *static_cast<ListeningHost*>(l->ctx);
    const std::lock_guard lock(self.mutex_);
    if (self.taken_ == self.per_list_) return false;
    ++self.taken_;
    if (e->type == CLAP_EVENT_PARAM_VALUE) {
      const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
      self.heard.push_back({e->type, v->param_id, v->value});
    } else {
      self.heard.push_back({e->type, reinterpret_cast<const clap_event_param_gesture*>(e)->param_id, 0.0});
    }
    return true;
  }

  std::size_t per_list_;
  std::size_t taken_ = 0;
  std::mutex mutex_;
  clap_output_events out_{this, push};
  clap_host_params params_{[](const clap_host*, std::uint32_t) {},
                           [](const clap_host*, clap_id, std::uint32_t) {},
                           [](const clap_host* h) { ++of(h).flush_requests; }};
  clap_host host_{CLAP_VERSION,
                  this,
                  "listening",
                  "test",
                  "",
                  "1",
                  [](const clap_host* h, const char* id) -> const void* {
                    return std::string_view(id) == CLAP_EXT_PARAMS ? &of(h).params_ : nullptr;
                  },
                  [](const clap_host*) {},
                  [](const clap_host*) {},
                  [](const clap_host* h) { ++of(h).callback_requests; }};
};

// What the host made of the events it heard, as counts of faults.
struct HostView {
  int nested_begins = 0;       // a begin inside the parameter's open gesture
  int ends_without_begin = 0;
  int left_open = 0;           // gestures still open at the end
  int values = 0;
  std::map<clap_id, double> last_value;
  std::map<clap_id, bool> open;
};

inline HostView view_of(const std::vector<RecordedEvent>& heard) {
  HostView v;
  for (const RecordedEvent& e : heard) {
    bool& open = v.open[e.id];
    if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
      v.nested_begins += open ? 1 : 0;
      open = true;
    } else if (e.type == CLAP_EVENT_PARAM_GESTURE_END) {
      v.ends_without_begin += open ? 0 : 1;
      open = false;
    } else {
      ++v.values;
      v.last_value[e.id] = e.value;
    }
  }
  for (const auto& [id, open] : v.open) v.left_open += open ? 1 : 0;
  return v;
}

// Every begin the host heard has one end, none is inside an open gesture.
inline void expect_every_gesture_closed_once(const HostView& view) {
  EXPECT_EQ(view.nested_begins, 0);
  EXPECT_EQ(view.ends_without_begin, 0);
  EXPECT_EQ(view.left_open, 0);
}

// The host does what it was asked, and nothing else: a main-thread callback
// when it was asked for one, a flush when asked for one, until it is asked for
// nothing more (bounded, so a plug-in that keeps asking fails instead of
// hanging). False when the plug-in never stopped asking.
inline bool honour_requests(ListeningHost& host, const clap_plugin* plugin) {
  const auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  FakeEvents none;
  for (int round = 0; round < 100000; ++round) {
    if (host.callback_requests.exchange(0) > 0) {
      plugin->on_main_thread(plugin);
    } else if (host.flush_requests.exchange(0) > 0) {
      params->flush(plugin, none.list(), host.list());
    } else {
      return true;
    }
  }
  return false;
}

// Empty blocks until one delivers nothing; false when none ever does.
inline bool process_until_quiet(ListeningHost& host, const clap_plugin* plugin) {
  for (int block = 0; block < 100000; ++block) {
    const std::size_t before = host.heard_count();
    clap_process proc{-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, host.list()};
    plugin->process(plugin, &proc);
    if (host.heard_count() == before) return true;
  }
  return false;
}

}  // namespace vorlix::framework::testing
