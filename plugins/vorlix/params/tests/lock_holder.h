// Holds a persisted field's lock on a second thread, so a test can check that
// a call on its own thread does not wait for it.
//
// The holder gives the lock up when the test releases it, or after a long
// timeout: a call that wrongly waits therefore returns late instead of
// hanging the run, and timed_out() tells the test that it waited.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vorlix/params/persisted.h"

namespace vorlix::test {

class LockHolder {
 public:
  enum class Mode { Read, Write };

  LockHolder(framework::RwLock& lock, Mode mode) : thread_([this, &lock, mode] { hold(lock, mode); }) {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return held_; });
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() {
    release();
    thread_.join();
  }

  void release() {
    std::lock_guard guard(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  [[nodiscard]] bool timed_out() const {
    std::lock_guard guard(mutex_);
    return timed_out_;
  }

 private:
  // Long enough that a loaded machine never stalls a call that does not wait
  // this long.
  static constexpr std::chrono::seconds timeout{60};

  void hold(framework::RwLock& lock, Mode mode) {
    if (mode == Mode::Read) {
      lock.lock_read();
    } else {
      lock.lock_write();
    }
    {
      std::unique_lock guard(mutex_);
      held_ = true;
      changed_.notify_all();
      timed_out_ = !changed_.wait_for(guard, timeout, [this] { return released_; });
    }
    if (mode == Mode::Read) {
      lock.unlock_read();
    } else {
      lock.unlock_write();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  bool timed_out_ = false;
  std::thread thread_;
};

}  // namespace vorlix::test
