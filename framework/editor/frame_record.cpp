// The exact record of a built frame's draw data.
#include "framework/editor/frame_record.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vorlix::framework {

// Vertices are recorded field by field (position, uv, colour); this check fails the build if
// ImDrawVert holds anything those three fields would not cover.
static_assert(sizeof(ImDrawVert) == 2 * sizeof(ImVec2) + sizeof(ImU32), "vertices carry no padding to compare");

template <class T>
void FrameRecord::append(const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  append_bytes(&value, sizeof(T));
}

void FrameRecord::append_bytes(const void* data, std::size_t size) {
  // Zero-length appends add nothing, so an empty index buffer's data pointer is never read.
  if (size == 0) return;
  const auto* from = static_cast<const unsigned char*>(data);
  bytes_.insert(bytes_.end(), from, from + size);
}

void FrameRecord::record(const ImDrawData& data) {
  bytes_.clear();
  positions_.clear();
  has_callback_ = false;
  // A record of any frame, even one with no draw lists, is valid and can compare equal.
  valid_ = true;
  // Fields one by one: ImDrawCmd has padding, whose bytes are not the frame's.
  for (const ImVec2 v : {data.DisplayPos, data.DisplaySize, data.FramebufferScale}) {
    append(v.x);
    append(v.y);
  }
  append(data.CmdListsCount);
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    append(list.CmdBuffer.Size);
    append(list.VtxBuffer.Size);
    append(list.IdxBuffer.Size);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // The reset marker is handled by the renderer itself; any other callback makes the frame
      // match nothing.
      if (cmd.UserCallback != nullptr && cmd.UserCallback != ImDrawCallback_ResetRenderState) has_callback_ = true;
      append(cmd.ClipRect);
      append(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      append(cmd.VtxOffset);
      append(cmd.IdxOffset);
      append(cmd.ElemCount);
      // Only whether a callback exists goes into the bytes, not the callback's address.
      append(cmd.UserCallback != nullptr);
    }
    for (const ImDrawVert& v : list.VtxBuffer) {
      // Positions are kept apart from the exact bytes because they are compared within
      // position_tolerance_px.
      positions_.push_back(v.pos.x);
      positions_.push_back(v.pos.y);
      append(v.uv);
      append(v.col);
    }
    append_bytes(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
  }
}

void FrameRecord::clear() noexcept {
  bytes_.clear();
  positions_.clear();
  valid_ = false;
  has_callback_ = false;
}

void FrameRecord::swap(FrameRecord& other) noexcept {
  bytes_.swap(other.bytes_);
  positions_.swap(other.positions_);
  std::swap(valid_, other.valid_);
  std::swap(has_callback_, other.has_callback_);
}

bool operator==(const FrameRecord& a, const FrameRecord& b) noexcept {
  // An invalid record (after clear) or one with a callback never matches, so the next frame
  // presents.
  if (!a.valid_ || !b.valid_ || a.has_callback_ || b.has_callback_) return false;
  if (a.bytes_.size() != b.bytes_.size() || std::memcmp(a.bytes_.data(), b.bytes_.data(), a.bytes_.size()) != 0) {
    return false;
  }
  // Equal bytes hold equal counts, so the positions pair up one to one. A
  // NaN position (nothing drawn) fails the comparison: such a frame presents.
  for (std::size_t i = 0; i < a.positions_.size(); ++i) {
    // With a tolerance of 1/256 px (about 0.0039), positions 100.0 and 100.003 match, but 100.0
    // and 100.005 do not.
    if (!(std::fabs(a.positions_[i] - b.positions_[i]) <= position_tolerance_px)) return false;
  }
  return true;
}

bool PresentGate::offer(const FrameCauses& causes, const ImDrawData& built, bool force) {
  built_.record(built);
  // A skipped frame leaves presented_ as it was, so drift is measured against the picture on
  // screen.
  if (!force && !present_due(causes, presented_, built_)) return false;
  // Swapping hands the old presented storage to built_ for reuse in the next frame.
  presented_.swap(built_);
  return true;
}

}  // namespace vorlix::framework
