// Counts calls of the global operator new in this test program, so tests can
// check that audio-thread operations never allocate.
#pragma once

#include <cstdint>

namespace vorlix::test {

// Number of global operator new calls since the program started.
[[nodiscard]] std::uint64_t allocation_count() noexcept;

// Allocations made while the scope is alive.
class AllocationScope {
 public:
  AllocationScope() noexcept : start_(allocation_count()) {}
  [[nodiscard]] std::uint64_t allocations() const noexcept { return allocation_count() - start_; }

 private:
  std::uint64_t start_;
};

}  // namespace vorlix::test
