// ImGui's sort: the order std::stable_sort gives, equal elements kept in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/editor/imgui_assert.h"
#include "framework/editor/imgui_config.h"

namespace vorlix::framework {
namespace {

// A glyph rectangle's sort key and where it stood; only the key is compared.
struct Item {
  std::int32_t key;
  // Position records the input index, so with == comparing both fields, any reorder among equal
  // keys makes the result differ from the stable reference.
  std::int32_t position;
  friend bool operator==(const Item&, const Item&) = default;
};

int by_key(const void* a, const void* b) {
  const std::int32_t x = static_cast<const Item*>(a)->key;
  const std::int32_t y = static_cast<const Item*>(b)->key;
  // Yields -1, 0 or 1 without the overflow a subtraction could hit; for keys 3 and 1 it gives 1 -
  // 0 = 1.
  return (x > y) - (x < y);
}

TEST(ImguiSort, KeepsEqualElementsInTheirOrder) {
  // Sizes 0, 1 and 2 cover trivial cases; with one key all 300 elements are equal, so any move
  // among them fails.
  for (const std::size_t count : {0u, 1u, 2u, 7u, 300u}) {
    for (const std::int32_t keys : {1, 3, 1000}) {
      SCOPED_TRACE(testing::Message() << count << " elements, " << keys << " keys");
      // A fixed seed per case makes failures repeatable; for example, 7 elements and 3 keys give
      // 52.
      std::mt19937 random(static_cast<std::uint32_t>(count * 7 + static_cast<std::size_t>(keys)));
      std::vector<Item> items(count);
      for (std::size_t i = 0; i < count; ++i)
        items[i] = {static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(keys)),
                    static_cast<std::int32_t>(i)};
      std::vector<Item> expected = items;
      std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
      ImQsort(items.data(), items.size(), sizeof(Item), by_key);
      EXPECT_EQ(items, expected);
    }
  }
}

TEST(ImguiSort, RefusesElementsLargerThanItHolds) {
  struct Large {
    std::int32_t key;
    std::array<std::uint8_t, 80> rest;
  };
  std::array<Large, 2> items{};
  // The keys start out of order, so a sort that ran would swap them and the last check would catch
  // it.
  items[0].key = 2;
  items[1].key = 1;
  const std::uint64_t before = imgui_assert_count();
  ImQsort(items.data(), items.size(), sizeof(Large), by_key);
  EXPECT_EQ(imgui_assert_count(), before + 1);
  EXPECT_EQ(items[0].key, 2);  // left as it was
}

}  // namespace
}  // namespace vorlix::framework
