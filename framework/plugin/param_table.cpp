// The parameter table.
#include "framework/plugin/param_table.h"

#include <algorithm>

#include "framework/plugin/log.h"

namespace vorlix::framework {

ParamTable::ParamTable(ParamList list) {
  rows_.reserve(list.size());
  for (ParamEntry& e : list) {
    if (e.param == nullptr) panic("parameter list holds no parameter for " + e.id);
    // Rows keep the list's order, which is the host order; each row's numeric id is computed once
    // here.
    rows_.push_back({param_id_hash(e.id), std::move(e)});
  }
  sorted_.reserve(rows_.size());
  for (std::uint32_t i = 0; i < rows_.size(); ++i) sorted_.push_back({rows_[i].id, i});
  // After sorting by numeric id, any two entries with one id sit next to each other, so one pass
  // over neighbours finds every collision.
  std::sort(sorted_.begin(), sorted_.end(), [](const Key& a, const Key& b) { return a.id < b.id; });
  for (std::size_t i = 1; i < sorted_.size(); ++i) {
    if (sorted_[i].id == sorted_[i - 1].id) {
      panic("two parameters share one numeric id: " + rows_[sorted_[i].index].entry.id + ", " +
            rows_[sorted_[i - 1].index].entry.id);
    }
  }
}

std::optional<std::uint32_t> ParamTable::find(clap_id id) const noexcept {
  // A binary search that neither allocates nor locks.
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id,
                                   [](const Key& k, clap_id v) { return k.id < v; });
  if (it == sorted_.end() || it->id != id) return std::nullopt;
  return it->index;
}

Param* ParamTable::param(clap_id id) const noexcept {
  const auto index = find(id);
  return index ? rows_[*index].entry.param : nullptr;
}

std::optional<std::uint32_t> ParamTable::find_text(std::string_view id) const noexcept {
  const auto index = find(param_id_hash(id));
  // The full text is compared too, so a different text whose hash matches a listed id's gets no
  // index.
  if (!index || rows_[*index].entry.id != id) return std::nullopt;
  return index;
}

}  // namespace vorlix::framework
