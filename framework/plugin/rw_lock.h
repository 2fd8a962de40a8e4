// A reader-writer lock for data the audio thread reads and the main thread
// writes, and a value kept behind one.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>

#include "framework/plugin/change_count.h"

namespace vorlix::framework {

// A reader-writer lock whose read attempt never waits, for the audio thread.
//
// The attempt gives up when a writer holds the lock, when any blocking reader
// or writer is waiting for it (so a stream of attempts cannot starve the
// editor or a state load), or when the reader count is at its limit. The
// blocking operations are for the main thread: they spin, yield and then
// sleep briefly, and releasing never wakes anyone, so a release on the audio
// thread is a single atomic operation with no system call.
//
// A writer that leaves through an exception marks the lock broken: the data
// may be half written, and every later read or write refuses it.
class RwLock {
 public:
  static constexpr std::uint32_t max_readers = 0xffffu;

  [[nodiscard]] bool try_lock_read() noexcept;
  void lock_read() noexcept;
  void unlock_read() noexcept;
  void lock_write() noexcept;
  void unlock_write() noexcept;

  [[nodiscard]] bool broken() const noexcept { return broken_.load(std::memory_order_acquire); }
  void mark_broken() noexcept { broken_.store(true, std::memory_order_release); }

 private:
  static constexpr std::uint32_t writer_bit = 0x8000'0000u;
  [[nodiscard]] bool acquire_read() noexcept;

  std::atomic<std::uint32_t> state_{0};    // writer bit | reader count
  std::atomic<std::uint32_t> waiting_{0};  // blocking callers waiting
  std::atomic<bool> broken_{false};
};

// A value behind its own RwLock. Every access copies the whole value while the
// lock is held, and holds it for nothing else.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(const T& value) : value_(value) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Never waits: the stored value, or the fallback when the attempt gives up
  // (gave_up is then set) or the lock is broken.
  [[nodiscard]] T try_read(const T& fallback, bool& gave_up) const noexcept {
    if (!lock_.try_lock_read()) {
      gave_up = true;
      return fallback;
    }
    const T copy = lock_.broken() ? fallback : value_;
    lock_.unlock_read();
    return copy;
  }
  [[nodiscard]] T try_read(const T& fallback) const noexcept {
    bool gave_up = false;
    return try_read(fallback, gave_up);
  }
  // Waits for a writer; none when the lock is broken.
  [[nodiscard]] std::optional<T> read() const noexcept {
    lock_.lock_read();
    std::optional<T> copy;
    if (!lock_.broken()) copy = value_;
    lock_.unlock_read();
    return copy;
  }
  // From now on every write and update is counted in changes (after the
  // value is stored, so also when an edit breaks the lock), which must
  // outlive the field. Call it before the field is shared with other threads.
  void count_changes_in(ChangeCount& changes) noexcept { changes_ = &changes; }

  // Waits for readers and writers; false (nothing stored) when broken.
  bool write(const T& value) noexcept {
    return update([&value](T& stored) noexcept { stored = value; });
  }
  // Runs edit on the stored value under the write lock. An exception from it
  // marks the lock broken and goes on to the caller.
  template <class Edit>
  bool update(Edit&& edit) {
    lock_.lock_write();
    struct Release {
      RwLock& lock;
      ChangeCount* changes;
      int exceptions = std::uncaught_exceptions();
      ~Release() {
        if (std::uncaught_exceptions() > exceptions) lock.mark_broken();
        lock.unlock_write();
        if (changes != nullptr) changes->bump();
      }
    } release{lock_, changes_};
    if (lock_.broken()) return false;
    edit(value_);
    return true;
  }

  // For tests and for callers that must hold the lock across a longer span.
  [[nodiscard]] RwLock& lock() const noexcept { return lock_; }

 private:
  mutable RwLock lock_;
  T value_{};
  ChangeCount* changes_ = nullptr;
};

}  // namespace vorlix::framework
