// The editor's road to the host: begin, set and end of a parameter change on
// the main thread, queued without locks and sent to the host as gesture and
// value events after the next audio block or at the host's parameter flush,
// whichever comes first.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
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
  // Consumer side: the oldest event stays queued until pop() takes it, so one
  // the host refused is offered again first.
  bool try_front(GestureEvent& event) const noexcept;
  void pop() noexcept;
  bool try_pop(GestureEvent& event) noexcept;
  [[nodiscard]] bool empty() const noexcept;

 private:
  std::array<GestureEvent, capacity> slots_{};
  std::atomic<std::size_t> head_{0};  // next to write
  std::atomic<std::size_t> tail_{0};  // next to read
};

// What the editor calls, main thread only. Parameters it does not know are
// ignored. Each call tells whether it was taken: false for a parameter it does
// not know, a value that is not a number, a begin inside the parameter's open
// gesture or an end without one.
// Nothing taken is lost, however long the host leaves the queue full or
// however few events it takes per list: a parameter whose event finds the
// queue full keeps what the host has still to hear in a slot of its own (a
// begin, its newest value, an end; intermediate values are coalesced), and its
// later events join that slot until the consumer has sent it. The host hears
// each parameter's events in the order they were made, every begin with one
// end, and ends on every parameter's current value.
class EditorContext {
 public:
  EditorContext() = default;
  // Sets up the id lookup, the slots and the flush request; done by the
  // framework at init, before any consumer runs.
  void attach(const ParamTable& table, const clap_host* host, const clap_host_params* host_params,
              const std::atomic<bool>* processing);

  bool begin_set_parameter(const Param& param);
  // Stores the value at once (so the next frame starts from it) and queues
  // it for the host; the normalised value is clamped into 0..1.
  bool set_parameter_normalized(Param& param, double normalized);
  bool end_set_parameter(const Param& param);

  // Sends what waits to the host's list: first the rest of a slot the host
  // stopped taking, then the queue, then the slots. An event the host refuses
  // stays first in line for the next call. Never allocates.
  void drain(const clap_output_events* out) noexcept;

  // Values waiting so far are not sent (gesture begins and ends still are, so
  // the host sees every gesture closed): after a state load they would tell the
  // host the values the load replaced. Main thread.
  void drop_pending_values() noexcept { epoch_.fetch_add(1, std::memory_order_acq_rel); }

  // A host that is not processing hears the rest through flushes: a drain the
  // host's list cut short asks for the main thread, and so does the end of
  // processing with anything waiting; on_main_thread then asks for a flush.
  // processing_stopped: audio thread, after the processing flag is cleared
  // (sequentially consistent).
  void processing_stopped() noexcept;
  void on_main_thread() noexcept;

  // No more flush or main-thread requests: the instance is being destroyed,
  // and a host asked then would call into a plug-in that is gone. Main thread.
  void stop_requesting_flush() noexcept { host_params_ = nullptr; }

 private:
  // Slot flags: a begin, a value and an end the host has still to hear, sent
  // in that order. The value's drop_pending_values() generation sits in the
  // upper 32 bits of the slot's state.
  static constexpr std::uint64_t begin_flag = 1;
  static constexpr std::uint64_t value_flag = 2;
  static constexpr std::uint64_t end_flag = 4;
  static constexpr std::uint64_t flag_mask = 7;

  struct Known {
    Param* param;
    clap_id id;
    bool open = false;  // its begin was taken and its end not yet
  };
  // Shared with the consumer; only the producer makes an empty state
  // non-empty. The consumer empties it when it takes it, and so does the
  // producer when a begin meets an end waiting there alone (joined).
  struct Slot {
    clap_id id = CLAP_INVALID_ID;
    Param* param = nullptr;  // the host's cookie
    std::atomic<std::uint64_t> state{0};
    std::atomic<double> host_value{0.0};
  };
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
  static_assert(std::atomic<double>::is_always_lock_free);
  // A slot taken by the consumer and not yet all sent; consumer only.
  struct Carry {
    std::size_t slot = 0;
    std::uint64_t state = 0;
    double host_value = 0.0;
  };

  // The slot's state with one more event of its parameter joined to it.
  static std::uint64_t joined(std::uint64_t state, GestureKind kind, std::uint32_t epoch) noexcept;
  [[nodiscard]] Known* find(const Param& param) noexcept;
  // Queues the event, or joins it to the parameter's slot when that holds
  // something or the queue is full.
  void push(std::size_t index, const GestureEvent& event);
  void request_flush_unless_processing();
  void drain_queue(const clap_output_events* out) noexcept;
  bool send_queue(const clap_output_events* out, std::size_t& sent) noexcept;
  bool send_carry(const clap_output_events* out, std::size_t& sent) noexcept;
  [[nodiscard]] bool processing() const noexcept;
  [[nodiscard]] bool anything_waiting() const noexcept;

  std::vector<Known> known_;
  std::unique_ptr<Slot[]> slots_;
  const clap_host* host_ = nullptr;
  const clap_host_params* host_params_ = nullptr;
  const std::atomic<bool>* processing_ = nullptr;
  GestureQueue queue_;
  Carry carry_;
  std::atomic<std::uint32_t> epoch_{0};
  std::atomic<bool> draining_{false};
  std::atomic<bool> cut_short_{false};    // the last drain left something waiting
  std::atomic<bool> flush_wanted_{false};
  std::atomic<std::uint32_t> pushes_{0};  // orders each push against the end of processing
};

}  // namespace vorlix::framework
