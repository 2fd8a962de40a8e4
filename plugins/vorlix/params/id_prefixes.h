// The module prefixes shared by the parameter ids ("helvane_mix") and the
// persisted fields' keys ("helvane_gains").
#pragma once

#include <string_view>

namespace vorlix {

inline constexpr std::string_view helvane_prefix = "helvane_";
inline constexpr std::string_view grisk_prefix = "grisk_";
inline constexpr std::string_view tessik_prefix = "tessik_";

}  // namespace vorlix
