// Shows that nothing after create allocates, by counting every operator new
// made while a test has the counter armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "helvane/core/processor.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allocations{0};

void* counted_alloc(std::size_t size) {
  if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorlix {
namespace {

TEST(HelvaneRealTime, NothingAfterCreateAllocates) {
  for (std::uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    Result<HelvaneProcessor> made = HelvaneProcessor::create(48000.0f, channels);
    ASSERT_TRUE(made.ok());
    HelvaneProcessor& p = made.value();
    HelvaneSettings s = HelvaneSettings::defaults();
    s.harmonics = 32;
    s.gains.fill(3.0f);
    s.between = -2.0f;
    s.snap = false;
    HelvaneSettings bad = s;
    bad.harmonics = 40;

    allocations = 0;
    armed = true;
    const bool accepted = p.set_settings(s).ok();
    const bool refused = !p.set_settings(bad).ok();
    float sum = 0.0f;
    p.on_event({TrackerEventKind::NoteStart, false, 45.0f});
    for (int i = 0; i < 10000; ++i) {
      if (i == 3000) p.on_event({TrackerEventKind::PitchMove, false, 45.3f});
      if (i == 6000) p.on_event({TrackerEventKind::NoteStart, true, 52.0f});
      if (i == 8000) p.on_event({TrackerEventKind::Release, false, 0.0f});
      p.observe_input(0.1f);
      const Frame out = p.process({0.1f * static_cast<float>(i % 7), -0.05f}, true, i < 9000);
      sum += out.left + out.right;
    }
    const HelvaneView view = p.snapshot();
    p.reset();
    s.off = true;
    const bool accepted_after_reset = p.set_settings(s).ok();
    armed = false;

    EXPECT_EQ(allocations.load(), 0);
    armed = true;
    ::operator delete(::operator new(16));
    armed = false;
    EXPECT_EQ(allocations.load(), 1) << "the counter sees allocations";
    EXPECT_TRUE(accepted && refused && accepted_after_reset);
    EXPECT_TRUE(std::isfinite(sum));
    EXPECT_GT(view.f0, 0.0f);
  }
}

}  // namespace
}  // namespace vorlix
