// The harmonic bar editor: 32 bars on which the drawn gains are drawn with the
// pointer, the effective gain over them and the measured harmonic levels under
// them. Writes only the settings' gains and the panel state's drag anchor and
// help.
#pragma once

#include <imgui.h>

#include <array>
#include <optional>
#include <string>

#include "common/dsp/settings.h"
#include "common/ui/painter.h"
#include "helvane/core/view.h"
#include "helvane/ui/panel_state.h"

namespace vorlix {

inline constexpr int bar_columns = 32;
inline constexpr float bar_min_db = -24.0f;
inline constexpr float bar_max_db = 12.0f;
inline constexpr float bar_snap_db = 0.4f;      // a drawn value closer to 0 dB than this is 0
inline constexpr float bar_fine_scale = 0.15f;  // Shift-drag: the whole plot height moves 5.4 dB
inline constexpr float bar_editor_height = 330.0f;

inline constexpr ImU32 bar_hovered_colour = IM_COL32(255, 60, 130, 255);
inline constexpr ImU32 bar_unused_colour = IM_COL32(40, 42, 47, 255);  // beyond the harmonic count

// The editor's layout inside its rectangle R.
struct BarGeometry {
  ImVec2 min;  // R
  ImVec2 max;
  float left = 0.0f;    // plot left L = R.left + 34
  float right = 0.0f;   // plot right = R.right - 10
  float top = 0.0f;     // plot top T = R.top + 12
  float bottom = 0.0f;  // plot bottom B = R.bottom - 90
  float height = 0.0f;  // B - T
  float column_width = 0.0f;

  static BarGeometry of(ImVec2 min, ImVec2 max);

  // -24 dB on the plot bottom, +12 dB on its top, clamped to the plot.
  float y_of(float gain_db) const;
  // The column under x, clamped to 0..31 (0 for NaN).
  int column_at(float x) const;
  float column_x0(int column) const { return left + static_cast<float>(column) * column_width; }
  float column_centre(int column) const { return column_x0(column) + 0.5f * column_width; }
  float level_bottom() const { return max.y - 6.0f; }
  float divider_y() const { return max.y - 70.0f; }
};

// This frame's pointer on the editor, as its response reports it.
struct BarPointer {
  bool pressed = false;        // clicked, a drag started or going on: pos is the pointer
  ImVec2 pos;
  bool double_clicked = false;  // the second press of a primary-button double click
  bool dragged = false;         // held since a press on the editor
  bool shift = false;
  float dy = 0.0f;  // vertical pointer movement since the last frame, downwards positive
};

// Applies one frame's input: a double click resets the column under the
// pointer; a Shift-drag nudges it; a plain press or drag draws it, filling the
// columns between the anchor and the pointer on a straight line. The anchor
// lasts only while the editor is dragged.
void apply_bar_input(const BarGeometry& geometry, const BarPointer& pointer,
                     std::array<float, helvane_harmonic_count>& gains, std::optional<DragAnchor>& anchor);

// Paints the editor into painter, clipped to R; hovered is the column under
// the pointer, if any.
void draw_harmonic_bars(ui::Painter& painter, const BarGeometry& geometry, const HelvaneSettings& settings,
                        const HelvaneView& view, std::optional<int> hovered);

// "Harmonic 3 at 330 Hz: drawn -6.0 dB, effective -7.5 dB. ..." for a column.
std::string bar_hover_text(const HelvaneSettings& settings, const HelvaneView& view, int column);

// A level bar's colour: colour with its opacity scaled by factor.
ImU32 scaled_level_colour(ImU32 colour, float factor);

// The editor at the cursor, height points high and width points wide (the
// width still available when 0): reads the pointer, edits the gains, paints
// and writes the hover text into state.help.
void harmonic_editor(HelvaneSettings& settings, HelvanePanelState& state, float height, float width = 0.0f);

}  // namespace vorlix
