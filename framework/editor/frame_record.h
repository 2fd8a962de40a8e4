// What a built ImGui frame would draw, kept in full, so the editor host can
// tell whether presenting it would change the picture on screen.
//
// Two frames draw the same pixels when everything the renderer reads is the
// same: the display rectangle and framebuffer scale, and per draw list the
// commands (clip rectangle, texture, offsets, element count), the vertices
// (position, texture coordinate, colour) and the indices, in order. The
// record holds those values themselves, not a hash, and compares them
// exactly (the font texture being the same, which holds for the window's
// life), except that vertex positions may differ by position_tolerance_px:
// rasterisers snap positions to a sub-pixel grid (8 bits in Mesa's and the
// Direct3D rule), so a move below one step changes at most a shape's edge
// pixels, by about a level in 256 (or, for an edge right on a pixel centre,
// which side that pixel falls), and plots whose points jitter by a
// thousandth of a pixel (levels that differ in their last bits) are no new
// picture. Since
// a frame is compared with the presented one, the screen never drifts more
// than that tolerance from the frame built. A frame with a user render
// callback may draw anything: its record equals no other.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/editor/frame_rule.h"

struct ImDrawData;

namespace vorlix::framework {

inline constexpr float position_tolerance_px = 1.0f / 256.0f;

class FrameRecord {
 public:
  // Replaces the record by what data draws; reuses the storage.
  void record(const ImDrawData& data);
  // Forgets the frame: the record then equals no frame.
  void clear() noexcept;
  void swap(FrameRecord& other) noexcept;
  friend bool operator==(const FrameRecord& a, const FrameRecord& b) noexcept;

 private:
  template <class T>
  void append(const T& value);
  void append_bytes(const void* data, std::size_t size);

  std::vector<unsigned char> bytes_;  // everything compared exactly
  std::vector<float> positions_;      // x, y per vertex, in pixels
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
