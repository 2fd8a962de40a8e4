// When the editor host draws: the 15 ms tick is its clock, not its frame
// rate. A tick builds an ImGui frame only when the frame could differ from
// the last one (frame_due), and a built frame is rendered and presented only
// when it must be (must_present) or draws something other than the picture
// on screen (frame_record.h). A skipped frame is one that would have drawn
// the same pixels.
#pragma once

#include <cstdint>

namespace vorlix::framework {

// Frames drawn after input, a resize or a newly shown window with nothing
// new: ImGui settles popups (hidden in their first frame while they size
// themselves) and measured layouts over a frame or two.
inline constexpr std::uint32_t settle_frames = 3;

// What may have changed since the last drawn frame.
struct FrameCauses {
  bool shown = false;       // the window has drawn nothing since it was opened or shown
  bool input = false;       // window-system input or an exposure arrived, or input waits for a frame
  bool resized = false;     // the window's size is not the last drawn frame's
  // The picture on screen may not be drawn at the window's size now (see
  // must_present); it needs a frame, presented, and no settling.
  bool stale_size = false;
  bool text_entry = false;  // the last frame left a text entry active (its cursor blinks)
  bool content = false;     // the plug-in says what it shows may have changed
  // Frames drawn since the last one with one of the causes above other than
  // stale_size and content (which need no settling: nothing new is laid out,
  // or it is drawn in the frame it arrives).
  std::uint32_t frames_since_interaction = settle_frames;
};

// Whether a frame answers interaction, and so is followed by settle frames.
[[nodiscard]] constexpr bool is_interaction(const FrameCauses& c) noexcept {
  return c.shown || c.input || c.resized || c.text_entry;
}

[[nodiscard]] constexpr bool frame_due(const FrameCauses& c) noexcept {
  return is_interaction(c) || c.content || c.stale_size || c.frames_since_interaction < settle_frames;
}

// Whether a built frame is presented whatever it draws. A new or exposed
// window (an exposure arrives as input) and a resized one hold pixels no
// frame of ours drew; a swap also leaves the back buffer undefined, so a
// frame that is presented is always drawn whole. A frame is drawn into the
// buffers the GL driver holds for the window, and a driver takes a window's
// new size only when it next checks them, which some (Mesa's software
// rasteriser among them) do only after a swap: the first frame after a
// resize may be drawn into buffers of the old size, and shows displaced. So
// the picture counts as drawn at the window's size only once a frame has
// been presented at that size after a swap at that size, with the window
// system reporting that size at both; until then frames keep presenting
// (stale_size). New content and settle frames need presenting only when
// their picture changed.
[[nodiscard]] constexpr bool must_present(const FrameCauses& c) noexcept {
  return is_interaction(c) || c.stale_size;
}

}  // namespace vorlix::framework
