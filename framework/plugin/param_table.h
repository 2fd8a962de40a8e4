// The instance's parameter table: the host order, the numeric ids and a
// lookup by id the audio thread may use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/clap/clap.h"
#include "framework/plugin/param.h"

namespace vorlix::framework {

// The instance's parameters in host order with their numeric ids, and a
// lookup by id that neither allocates nor hashes (a binary search over a
// sorted copy), so the audio thread may use it. Two ids with one numeric id
// are a fatal error.
class ParamTable {
 public:
  ParamTable() = default;
  explicit ParamTable(ParamList list);

  [[nodiscard]] std::uint32_t size() const noexcept {
    return static_cast<std::uint32_t>(rows_.size());
  }
  [[nodiscard]] const ParamEntry& entry(std::uint32_t index) const noexcept {
    return rows_[index].entry;
  }
  [[nodiscard]] clap_id id(std::uint32_t index) const noexcept { return rows_[index].id; }
  // The host index of a numeric id.
  [[nodiscard]] std::optional<std::uint32_t> find(clap_id id) const noexcept;
  [[nodiscard]] Param* param(clap_id id) const noexcept;
  // The host index of a full id text.
  [[nodiscard]] std::optional<std::uint32_t> find_text(std::string_view id) const noexcept;

 private:
  struct Row {
    clap_id id;
    ParamEntry entry;
  };
  struct Key {
    clap_id id;
    std::uint32_t index;
  };
  std::vector<Row> rows_;
  std::vector<Key> sorted_;
};

}  // namespace vorlix::framework
