#include "framework/plugin/rw_lock.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace vorlix::framework {
namespace {

using Values = std::array<float, 32>;

Values filled(float value) {
  Values v{};
  v.fill(value);
  return v;
}

TEST(GuardedLock, ReadAttemptGivesUpWhileAWriterHoldsOrWaits) {
  Guarded<Values> field;
  const Values stored = filled(3.0f);
  field.write(stored);
  const Values fallback = filled(-1.0f);

  field.lock().lock_write();
  EXPECT_EQ(field.try_read(fallback), fallback);
  field.lock().unlock_write();
  EXPECT_EQ(field.try_read(fallback), stored);

  // A reader holds the lock; a writer then waits for it. New attempts must
  // give up so the writer is not starved, and the writer must wait.
  field.lock().lock_read();
  std::atomic<bool> written{false};
  const Values next = filled(5.0f);
  std::thread writer([&] {
    field.write(next);
    written = true;
  });
  while (field.lock().try_lock_read()) {
    field.lock().unlock_read();
    std::this_thread::yield();
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(field.try_read(fallback), fallback);
  field.lock().unlock_read();
  writer.join();
  EXPECT_EQ(field.try_read(fallback), next);
}

TEST(GuardedLock, AWriterThatFailsBreaksTheLockForGood) {
  Guarded<Values> field;
  const Values fallback = filled(-2.0f);
  EXPECT_THROW(field.update([](Values& v) {
    v[0] = 9.0f;
    throw std::runtime_error("half written");
  }),
               std::runtime_error);

  EXPECT_EQ(field.try_read(fallback), fallback);
  EXPECT_FALSE(field.read());
  EXPECT_FALSE(field.write(Values{}));
}

}  // namespace
}  // namespace vorlix::framework
