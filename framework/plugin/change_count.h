// A count of the stores made into a set of shared values, so a reader on
// another thread can tell at the cost of one load whether anything changed.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorlix::framework {

// Each store is counted after it is made. A reader that loads the count and
// then reads the values sees every store counted up to what it loaded; a store
// it misses is counted after that and shows as a different count on its next
// load. So a count equal to the one loaded before the last read means nothing
// has been stored since. 64 bits never wrap.
class ChangeCount {
 public:
  void bump() noexcept { count_.fetch_add(1, std::memory_order_release); }
  [[nodiscard]] std::uint64_t load() const noexcept { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace vorlix::framework
