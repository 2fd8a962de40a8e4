// ImGui's sort: stable, so its results do not depend on the C library's qsort.
#include <cstring>

#include "framework/editor/imgui_config.h"

namespace vorlix::framework {

void imgui_stable_sort(void* base, std::size_t count, std::size_t size_of_element,
                       int (*compare)(const void*, const void*)) noexcept {
  constexpr std::size_t largest_element = 64;
  IM_ASSERT(size_of_element <= largest_element);
  if (size_of_element > largest_element || size_of_element == 0) return;
  // Binary insertion: each element goes after every earlier one that is not
  // greater. ImGui sorts at most a few hundred elements at a time (one font
  // source's glyphs), where the moves cost less than building an atlas.
  auto* bytes = static_cast<unsigned char*>(base);
  unsigned char held[largest_element];
  for (std::size_t i = 1; i < count; ++i) {
    unsigned char* item = bytes + i * size_of_element;
    std::size_t lo = 0;
    std::size_t hi = i;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (compare(bytes + mid * size_of_element, item) <= 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == i) continue;
    std::memcpy(held, item, size_of_element);
    std::memmove(bytes + (lo + 1) * size_of_element, bytes + lo * size_of_element, (i - lo) * size_of_element);
    std::memcpy(bytes + lo * size_of_element, held, size_of_element);
  }
}

}  // namespace vorlix::framework
