// The editor's road to the host: begin, set and end of a parameter change on
// the main thread, queued without locks and sent to the host as gesture and
// value events after the next audio block or at the host's parameter flush,
// whichever comes first.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/clap/clap.h"
#include "framework/plugin/param.h"

namespace vorlix::framework {

class ParamTable;

enum class GestureKind : std::uint8_t { Begin = 0, Value = 1, End = 2 };

struct GestureEvent {
  GestureKind kind = GestureKind::Value;
  clap_id id = CLAP_INVALID_ID;
  double host_value = 0.0;  // Value only, in host units
  Param* param = nullptr;   // the host's cookie
  std::uint32_t epoch = 0;  // drop_pending_values() generation at the push
};

// One producer (the main thread) and one consumer (process, or the host's
// parameter flush, which never runs during process).
// A full queue refuses the newest event.
class GestureQueue {
 public:
  static constexpr std::size_t capacity = 1024;

  bool try_push(const GestureEvent& event) noexcept;
  bool try_pop(GestureEvent& event) noexcept;
  // Producer side: slots certainly free (the consumer may free more meanwhile).
  [[nodiscard]] std::size_t free_slots() const noexcept;

 private:
  std::array<GestureEvent, capacity> slots_{};
  std::atomic<std::size_t> head_{0};  // next to write
  std::atomic<std::size_t> tail_{0};  // next to read
};

// What the editor calls, main thread only. Parameters it does not know are
// ignored. Each call tells whether its event was queued: false for a parameter
// it does not know, a value that is not a number, or a full queue.
// Every gesture the host is told of is closed: the queue keeps a slot for the
// end of each open gesture, so a begin or a value that would take it is
// refused instead, and an end whose begin was refused is refused too.
class EditorContext {
 public:
  EditorContext() = default;
  // Sets up the id lookup and the flush request; done by the framework at init.
  void attach(const ParamTable& table, const clap_host* host, const clap_host_params* host_params,
              const std::atomic<bool>* processing);

  bool begin_set_parameter(const Param& param);
  // Stores the value at once (so the next frame starts from it) and queues
  // it for the host; the normalised value is clamped into 0..1.
  bool set_parameter_normalized(Param& param, double normalized);
  bool end_set_parameter(const Param& param);

  // Sends every queued event to the host's list; events it refuses are
  // dropped. Never allocates.
  void drain(const clap_output_events* out) noexcept;

  // Values queued so far are not sent (gesture begins and ends still are, so
  // the host sees every gesture closed): after a state load they would tell the
  // host the values the load replaced. Main thread.
  void drop_pending_values() noexcept { epoch_.fetch_add(1, std::memory_order_acq_rel); }

  // No more flush requests: the instance is being destroyed, and a host asked
  // to flush it then would call into a plug-in that is gone. Main thread.
  void stop_requesting_flush() noexcept { host_params_ = nullptr; }

 private:
  struct Known {
    const Param* param;
    clap_id id;
    bool open = false;  // its begin was queued and its end not yet
  };
  [[nodiscard]] Known* find(const Param& param) noexcept;
  // Queues the event if, after it, a slot stays free for the end of every
  // open gesture (ends use those slots).
  bool push(const GestureEvent& event, std::size_t keep_free);
  void drain_queue(const clap_output_events* out) noexcept;

  std::vector<Known> known_;
  std::size_t open_gestures_ = 0;
  const clap_host* host_ = nullptr;
  const clap_host_params* host_params_ = nullptr;
  const std::atomic<bool>* processing_ = nullptr;
  GestureQueue queue_;
  std::atomic<std::uint32_t> epoch_{0};
  std::atomic<bool> draining_{false};
};

}  // namespace vorlix::framework
