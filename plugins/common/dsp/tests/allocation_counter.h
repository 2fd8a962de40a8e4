// Counts every allocation of the test program through operator new, so a test
// can show that a real-time operation makes none.
#pragma once

#include <cstdint>

namespace vorlix::testing_support {

// Allocations since the program started.
[[nodiscard]] std::uint64_t allocation_count() noexcept;

}  // namespace vorlix::testing_support
