// Counts calls of the global operator new and delete in this test program, so
// tests can check that audio-thread operations never allocate or free.
#pragma once

#include <cstdint>

namespace vorlix::test {

// Number of global operator new calls since the program started.
[[nodiscard]] std::uint64_t allocation_count() noexcept;
// Number of global operator delete calls on memory since the program started.
[[nodiscard]] std::uint64_t deallocation_count() noexcept;

// Allocations and frees made while the scope is alive.
class AllocationScope {
 public:
  AllocationScope() noexcept : start_(allocation_count()), freed_start_(deallocation_count()) {}
  [[nodiscard]] std::uint64_t allocations() const noexcept { return allocation_count() - start_; }
  [[nodiscard]] std::uint64_t deallocations() const noexcept {
    return deallocation_count() - freed_start_;
  }

 private:
  std::uint64_t start_;
  std::uint64_t freed_start_;
};

}  // namespace vorlix::test
