// The queue that hands the chain's display snapshots from the audio thread
// (producer) to the editor (consumer).
#pragma once

#include "vorlix/core/chain.h"
#include "vorlix/core/snapshot_queue.h"

namespace vorlix {

using SnapshotQueue = DropOldestQueue<ChainSnapshot>;

}  // namespace vorlix
