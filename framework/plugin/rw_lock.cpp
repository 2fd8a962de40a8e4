// The reader-writer lock's waits.
#include "framework/plugin/rw_lock.h"

#include <chrono>
#include <thread>

namespace vorlix::framework {
namespace {

// Blocking waits on the main thread: holders keep a lock only for one array
// copy, so a few spins usually do; past that, yield, then sleep so a long
// holder (a debugger, a stalled host) costs no CPU.
class Backoff {
 public:
  void pause() noexcept {
    if (round_ < spin_rounds) {
      ++round_;
    } else if (round_ < spin_rounds + yield_rounds) {
      ++round_;
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

 private:
  static constexpr int spin_rounds = 64;
  static constexpr int yield_rounds = 64;
  int round_ = 0;
};

}  // namespace

bool RwLock::acquire_read() noexcept {
  std::uint32_t s = state_.load(std::memory_order_relaxed);
  while ((s & writer_bit) == 0 && s < max_readers) {
    if (state_.compare_exchange_weak(s, s + 1, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

bool RwLock::try_lock_read() noexcept {
  if (waiting_.load(std::memory_order_relaxed) != 0) return false;
  return acquire_read();
}

void RwLock::lock_read() noexcept {
  if (try_lock_read()) return;
  waiting_.fetch_add(1, std::memory_order_relaxed);
  Backoff backoff;
  while (!acquire_read()) backoff.pause();
  waiting_.fetch_sub(1, std::memory_order_relaxed);
}

void RwLock::unlock_read() noexcept { state_.fetch_sub(1, std::memory_order_release); }

void RwLock::lock_write() noexcept {
  waiting_.fetch_add(1, std::memory_order_relaxed);
  Backoff backoff;
  for (;;) {
    std::uint32_t expected = 0;
    if (state_.compare_exchange_weak(expected, writer_bit, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      break;
    }
    backoff.pause();
  }
  waiting_.fetch_sub(1, std::memory_order_relaxed);
}

void RwLock::unlock_write() noexcept { state_.store(0, std::memory_order_release); }

}  // namespace vorlix::framework
