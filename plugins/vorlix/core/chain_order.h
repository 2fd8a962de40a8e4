// The six module orders of the chain, as the "order" parameter numbers them,
// and their three Stage slots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/dsp/types.h"

namespace vorlix {

// The six module orders of the "order" parameter.
enum class ChainOrder : std::uint8_t {
  HelvaneGriskTessik = 0,
  GriskHelvaneTessik = 1,
  HelvaneTessikGrisk = 2,
  GriskTessikHelvane = 3,
  TessikHelvaneGrisk = 4,
  TessikGriskHelvane = 5,
};
inline constexpr std::size_t chain_order_count = 6;

// The three Stage slots (first, second, third) of each order, by index. The
// rows are not in lexicographic order: row 1 is 1, 0, 2 and row 2 is 0, 2, 1.
inline constexpr std::array<std::array<Stage, 3>, chain_order_count> chain_order_stages{{
    {Stage::Helvane, Stage::Grisk, Stage::Tessik},
    {Stage::Grisk, Stage::Helvane, Stage::Tessik},
    {Stage::Helvane, Stage::Tessik, Stage::Grisk},
    {Stage::Grisk, Stage::Tessik, Stage::Helvane},
    {Stage::Tessik, Stage::Helvane, Stage::Grisk},
    {Stage::Tessik, Stage::Grisk, Stage::Helvane},
}};

// The slots of an order index; an index past the table reads row 0.
[[nodiscard]] constexpr std::array<Stage, 3> order_stages(std::uint32_t index) noexcept {
  return chain_order_stages[index < chain_order_count ? index : 0];
}
// The index of a slot triple; a triple that is none of the six gives 0.
[[nodiscard]] constexpr std::uint32_t order_index(const std::array<Stage, 3>& stages) noexcept {
  for (std::uint32_t i = 0; i < chain_order_count; ++i) {
    if (chain_order_stages[i] == stages) return i;
  }
  return 0;
}

}  // namespace vorlix
