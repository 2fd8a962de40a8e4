// What tells the editor host that a frame could show something new: a
// snapshot pushed since the last look, or a parameter value or persisted
// array that is not what it was then (host automation, a state load, an
// edit of the editor's own). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vorlix/core/chain_snapshot_queue.h"
#include "vorlix/params/strip_params.h"

namespace vorlix {

class EditorChanges {
 public:
  EditorChanges(std::shared_ptr<StripParams> params, std::shared_ptr<const SnapshotQueue> queue);

  // A number that moves on at the first call after the editor's content may
  // have changed: a snapshot was pushed, or any value changed. Never waits:
  // an array being written counts as unchanged until the next call that can
  // read it.
  [[nodiscard]] std::uint64_t version() noexcept;

 private:
  std::shared_ptr<StripParams> params_;
  std::shared_ptr<const SnapshotQueue> queue_;
  std::vector<const framework::Param*> watched_;
  std::vector<std::uint32_t> seen_bits_;  // each value's bits: a NaN equals itself
  PersistedArrays seen_arrays_;
  std::uint64_t seen_snapshots_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace vorlix
