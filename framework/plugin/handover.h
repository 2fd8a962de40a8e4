// The road of a re-activation from the main thread to the audio thread and
// back: one slot the audio thread takes at the start of a block, and a list
// of taken records that the main thread frees.
#pragma once

#include <atomic>
#include <memory>

#include "framework/plugin/plugin.h"

namespace vorlix::framework {

// Neither side ever waits for the other. The main thread publishes (a record
// the audio thread has not taken yet is superseded and freed at once) and
// frees what the audio thread has retired; the audio thread takes the newest
// record and retires it once it has swapped its contents, so nothing it
// replaced is freed on the audio thread. Whatever is left is freed with the
// slot.
class ReactivationSlot {
 public:
  ReactivationSlot() = default;
  ReactivationSlot(const ReactivationSlot&) = delete;
  ReactivationSlot& operator=(const ReactivationSlot&) = delete;
  ~ReactivationSlot();

  // Main thread.
  void publish(std::unique_ptr<Reactivation> record) noexcept;
  // Frees the retired records. Main thread.
  void reap() noexcept;
  // Frees the waiting record and the retired ones; for a main thread that
  // knows the audio thread is not running (activation).
  void clear() noexcept;

  // Audio thread: the waiting record, or null; then hand it back with retire.
  [[nodiscard]] Reactivation* try_take() noexcept;
  void retire(Reactivation* record) noexcept;

 private:
  std::atomic<Reactivation*> waiting_{nullptr};
  std::atomic<Reactivation*> retired_{nullptr};  // a list through next_
};

}  // namespace vorlix::framework
