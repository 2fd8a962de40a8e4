// The pattern editor: one column per step of the 16-step pattern, a bar for
// the step's level (0 dB fills the height, −24 dB leaves a stub) and a square
// under it that switches the step's grit burst. Input is applied before
// anything is painted, so an edit shows in the frame it is made; nothing is
// kept between frames.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <string_view>

#include "common/ui/painter.h"
#include "tessik/ui/panel_state.h"

namespace vorlix {

inline constexpr float pattern_editor_height = 172.0f;
inline constexpr float pattern_floor_db = -24.0f;  // the lowest drawn level
inline constexpr std::string_view pattern_editor_help =
    "Drag a bar to set the level of that cycle; double-click resets it. The squares switch grit per step.";

// Where the steps lie inside the editor's rectangle: the bars between top and
// bottom, the columns from left to right, the grit row under bottom.
struct PatternGeometry {
  float top = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;
  float right = 0.0f;
  float column = 0.0f;  // width of one step's column

  [[nodiscard]] float height() const { return bottom - top; }
};

[[nodiscard]] PatternGeometry pattern_geometry(const ImRect& rect);

// The step under x, 0..15: left of the columns is step 1, right of them 16.
[[nodiscard]] std::size_t pattern_column(const PatternGeometry& g, float x);

// The level for a pointer at y over the bars: whole decibels from 0 (at top)
// to −24 (at bottom and below); above −0.5 dB it is 0, and −0.5 itself is −1.
[[nodiscard]] float pattern_level(const PatternGeometry& g, float y);

// What the pointer did to the editor in this frame.
struct PatternInput {
  ImVec2 pos;                   // the pointer
  bool clicked = false;         // released over the editor after a press on it
  bool double_clicked = false;  // the second press of a double click on it
  bool dragged = false;         // held since a press on it
};

// Applies one frame's input: in the grit row a click inverts the step's flag
// (drags there do nothing); over the bars a double click resets the step to
// 0 dB, and a press, drag or click sets its level and lengthens the pattern
// to reach the step. Nothing here ever shortens the pattern. Without a
// pointer position (it left the window) nothing is edited.
void edit_pattern(TessikSettings& settings, const ImRect& rect, const PatternInput& input);

// A step's bar: beyond the pattern, the step now playing (only while a note is
// valid), or any other step.
[[nodiscard]] ImU32 bar_colour(const TessikSettings& settings, const TessikView& view, std::size_t step);

// A step's grit square: filled while its flag is set (blue while the step is
// in the pattern and grit is on, else dim), else a dim outline.
struct GritSquare {
  bool filled = false;
  ImU32 colour = 0;
};
[[nodiscard]] GritSquare grit_square(const TessikSettings& settings, std::size_t step);

// Paints the editor into rect.
void draw_pattern_editor(ui::Painter& painter, const ImRect& rect, const TessikSettings& settings,
                         const TessikView& view);

// Allocates width × height at the cursor (width 0: the whole width still
// available), sensing clicks and drags; sets the hover help, applies the
// pointer's edit to settings and paints.
void pattern_editor(TessikSettings& settings, TessikPanelState& state, float height, float width = 0.0f);

}  // namespace vorlix
