// The six module orders of the chain, for its tests.
#pragma once

#include <array>

#include "common/dsp/types.h"

namespace vorlix::chain_test {

using Order = std::array<Stage, 3>;

inline constexpr std::array<Order, 6> all_orders = {{
    {Stage::Helvane, Stage::Grisk, Stage::Tessik},
    {Stage::Grisk, Stage::Helvane, Stage::Tessik},
    {Stage::Helvane, Stage::Tessik, Stage::Grisk},
    {Stage::Grisk, Stage::Tessik, Stage::Helvane},
    {Stage::Tessik, Stage::Helvane, Stage::Grisk},
    {Stage::Tessik, Stage::Grisk, Stage::Helvane},
}};

}  // namespace vorlix::chain_test
