// Replaces the global operator new and delete with malloc-backed versions that count.
#include "common/dsp/tests/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Both counters are relaxed atomics: readers want only running totals, not ordering against other
// memory.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_deallocations{0};

void* counted_alloc(std::size_t size) {
  // The count rises before malloc, so a request that then throws bad_alloc is still counted.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-size request must still return a unique non-null pointer, so malloc is asked for one
  // byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc{};
}

void counted_free(void* p) noexcept {
  // Deleting null is a no-op in C++, so only real pointers count as deallocations; free(nullptr)
  // does nothing.
  if (p != nullptr) g_deallocations.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

namespace vorlix::test {
std::uint64_t allocation_count() noexcept { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t deallocation_count() noexcept { return g_deallocations.load(std::memory_order_relaxed); }
}  // namespace vorlix::test

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
// The nothrow forms are counted too, and they turn bad_alloc into a null return.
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
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
// The sized forms ignore the size, since free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
