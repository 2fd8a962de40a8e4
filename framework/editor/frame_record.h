// What a built ImGui frame would draw, kept exactly, so the editor host can
// tell whether presenting it would change a pixel of the last presented one.
//
// Two frames draw the same pixels when everything the renderer reads is the
// same: the display rectangle and framebuffer scale, and per draw list the
// commands (clip rectangle, texture, offsets, element count), the vertices
// (position, texture coordinate, colour) and the indices, in order. The
// record holds those bytes themselves, not a hash, so equal records mean
// equal pictures (the font texture being the same, which holds for the
// window's life). A frame with a user render callback may draw anything: its
// record equals no other.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/editor/frame_rule.h"

struct ImDrawData;

namespace vorlix::framework {

class FrameRecord {
 public:
  // Replaces the record by what data draws; reuses the storage.
  void record(const ImDrawData& data);
  // Forgets the frame: the record then equals no frame.
  void clear() noexcept;
  bool empty() const noexcept { return !valid_; }
  std::size_t size_bytes() const noexcept { return bytes_.size(); }
  void swap(FrameRecord& other) noexcept;
  friend bool operator==(const FrameRecord& a, const FrameRecord& b) noexcept;

 private:
  template <class T>
  void append(const T& value);
  void append_bytes(const void* data, std::size_t size);

  std::vector<unsigned char> bytes_;
  bool valid_ = false;
  bool has_callback_ = false;
};

// Whether a built frame is rendered and presented: always for the causes
// that need a new picture on screen whatever it shows (must_present), and
// otherwise only when it draws something other than the presented one.
[[nodiscard]] inline bool present_due(const FrameCauses& causes, const FrameRecord& presented,
                                      const FrameRecord& built) noexcept {
  return must_present(causes) || !(built == presented);
}

// The present-or-skip decision over one window's frames: remembers what the
// presented frame drew.
class PresentGate {
 public:
  // Records a built frame; true when it is to be presented (force: whatever
  // it draws), and it is then the presented one.
  bool offer(const FrameCauses& causes, const ImDrawData& built, bool force = false);
  // The window shows nothing of ours (a new window): the next frame presents.
  void forget() noexcept { presented_.clear(); }

 private:
  FrameRecord presented_;
  FrameRecord built_;  // storage reused from frame to frame
};

}  // namespace vorlix::framework
