// The editor's change detector.
#include "vorlix/ui/editor_changes.h"

#include <bit>
#include <cstring>

#include "vorlix/params/settings_bridge.h"

namespace vorlix {
namespace {

// Compares raw bytes, so a NaN equals itself and +0 and -0 differ.
template <class T>
bool same_bits(const T& a, const T& b) noexcept {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// The values, arrays and push count are recorded at construction, so the first version() call
// moves only on a change made since then.
EditorChanges::EditorChanges(std::shared_ptr<StripParams> params, std::shared_ptr<const SnapshotQueue> queue)
    : params_(std::move(params)), queue_(std::move(queue)) {
  for (const framework::ParamEntry& entry : params_->list_params()) {
    watched_.push_back(entry.param);
    seen_bits_.push_back(std::bit_cast<std::uint32_t>(entry.param->value()));
  }
  seen_arrays_ = read_persisted_arrays(*params_);
  seen_snapshots_ = queue_->pushed();
}

std::uint64_t EditorChanges::version() noexcept {
  // Only the push count is compared. A push whose snapshot was later dropped from a full queue
  // still counts as a change.
  const std::uint64_t snapshots = queue_->pushed();
  bool changed = snapshots != seen_snapshots_;
  seen_snapshots_ = snapshots;
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(watched_[i]->value());
    if (bits != seen_bits_[i]) {
      seen_bits_[i] = bits;
      changed = true;
    }
  }
  // try_read is given the last seen array as its fallback. A field locked by a writer then
  // compares equal, and the change is picked up on a later call.
  const HelvaneGains gains = params_->fields.helvane_gains.try_read(seen_arrays_.gains);
  const Pattern pattern = params_->fields.tessik_pattern.try_read(seen_arrays_.pattern);
  if (!same_bits(gains, seen_arrays_.gains) || !same_bits(pattern.gains, seen_arrays_.pattern.gains) ||
      pattern.grit != seen_arrays_.pattern.grit) {
    seen_arrays_.gains = gains;
    seen_arrays_.pattern = pattern;
    changed = true;
  }
  // The version rises by one per call that saw any change, however many values moved.
  if (changed) ++version_;
  return version_;
}

}  // namespace vorlix
