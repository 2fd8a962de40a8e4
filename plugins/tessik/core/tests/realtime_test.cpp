// Every operation after create runs on the audio thread: none may allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tessik/core/tests/harness.h"

namespace {

std::atomic<long> allocations{0};

void* counted_alloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorlix {
namespace {

TEST(TessikRealTime, NothingAfterCreateAllocates) {
  const long before_create = allocations.load();
  TessikProcessor p = tessik_test::make_processor(48000.0f, 2);
  EXPECT_GT(allocations.load(), before_create);  // the counter sees the rings

  TessikSettings s = TessikSettings::defaults();
  s.level_jitter = 6.0f;
  s.time_jitter = 10.0f;
  s.grit = 0.0f;
  TessikSettings bad = s;
  bad.steps = 0;

  const long before = allocations.load();
  EXPECT_TRUE(p.set_settings(s));
  EXPECT_FALSE(p.set_settings(bad));
  p.observe_input(0.5f);
  p.on_event(tessik_test::note_start(45.0f));
  float x = 0.1f;
  for (int n = 0; n < 20000; ++n) {
    if (n == 9000) p.on_event({TrackerEventKind::PitchMove, false, 46.0f});
    if (n == 12000) p.on_event({TrackerEventKind::Release, false, 0.0f});
    x = -x;
    (void)p.process({x, 0.5f * x}, true, n < 12000);
    if (n % 1600 == 0) (void)p.snapshot();
  }
  (void)p.read_cubic(17.25f);
  p.reset();
  TessikProcessor moved = std::move(p);
  EXPECT_TRUE(moved.set_settings(s));
  (void)moved.process({x, x}, false, false);
  EXPECT_EQ(allocations.load(), before);
}

}  // namespace
}  // namespace vorlix
