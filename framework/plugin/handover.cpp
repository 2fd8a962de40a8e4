// The re-activation slot: an exchanged pointer one way, a lock-free list back.
#include "framework/plugin/handover.h"

namespace vorlix::framework {

ReactivationSlot::~ReactivationSlot() { clear(); }

void ReactivationSlot::publish(std::unique_ptr<Reactivation> record) noexcept {
  reap();
  delete waiting_.exchange(record.release(), std::memory_order_acq_rel);
}

void ReactivationSlot::reap() noexcept {
  Reactivation* r = retired_.exchange(nullptr, std::memory_order_acquire);
  while (r != nullptr) {
    Reactivation* next = r->next_;
    delete r;
    r = next;
  }
}

void ReactivationSlot::clear() noexcept {
  delete waiting_.exchange(nullptr, std::memory_order_acq_rel);
  reap();
}

Reactivation* ReactivationSlot::try_take() noexcept {
  // A cheap look first: almost every block finds the slot empty.
  if (waiting_.load(std::memory_order_relaxed) == nullptr) return nullptr;
  return waiting_.exchange(nullptr, std::memory_order_acq_rel);
}

void ReactivationSlot::retire(Reactivation* record) noexcept {
  if (record == nullptr) return;
  // The main thread only ever swaps the whole list out, so a failed exchange
  // just reads the new head and tries again.
  record->next_ = retired_.load(std::memory_order_relaxed);
  while (!retired_.compare_exchange_weak(record->next_, record, std::memory_order_release,
                                         std::memory_order_relaxed)) {
  }
}

}  // namespace vorlix::framework
