// The processor allocates nothing after create: every heap allocation in this
// test program is counted.
#include "grisk/core/processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};

void* counted(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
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

TEST(GriskRealTime, NothingAllocatesAfterCreate) {
  for (std::uint32_t channels : {1u, 2u}) {
    Result<GriskProcessor> created = GriskProcessor::create(44100.0f, channels);
    ASSERT_TRUE(created.ok());
    GriskProcessor p = std::move(created).value();
    GriskSettings s = GriskSettings::defaults();
    s.floor = 0.5f;
    s.push = 6.0f;
    s.bright = 8.0f;
    GriskSettings bad = s;
    bad.push_at = 0;

    const std::size_t before = allocations.load();
    std::size_t refused = 0;
    for (Curve curve : {Curve::Soft, Curve::Hard, Curve::Fold, Curve::Tube}) {
      s.curve = curve;
      const bool accepted = p.set_settings(s).ok();
      refused += p.set_settings(bad).ok() ? 0 : 1;
      p.on_event({TrackerEventKind::NoteStart, false, 45.0f});
      for (int i = 0; i < 10000; ++i) {
        const float x = (i % 100) * 0.01f - 0.5f;
        p.observe_input(x);
        if (i == 5000) p.on_event({TrackerEventKind::PitchMove, true, 47.5f});
        const Frame out = p.process({x, -x}, true, true);
        (void)out;
        (void)accepted;
      }
      const GriskView view = p.snapshot();
      (void)view;
      p.reset();
    }
    EXPECT_EQ(allocations.load(), before) << channels << " channels";
    EXPECT_EQ(refused, 4u);
  }
}

}  // namespace
}  // namespace vorlix
