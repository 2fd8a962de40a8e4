// Where the Helvane panel puts its parts when drawn at origin with width
// points available: the 240-point NOTE card, 4 points, the bar editor card,
// and the knob card 6 points under the row; every card has 14 points of
// margin inside a 1-point border.
#pragma once

#include <imgui.h>

#include "helvane/ui/harmonic_editor.h"

namespace vorlix::testing {

struct PanelLayout {
  ImVec2 origin;  // the cursor where the panel starts
  float width = 0.0f;
  float item_spacing_y = 0.0f;

  static constexpr float inset = 15.0f;

  // The layout of a panel drawn at the cursor now.
  static PanelLayout here() {
    return {ImGui::GetCursorScreenPos(), ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.y};
  }

  float row_top() const { return origin.y + 6.0f - item_spacing_y; }
  ImVec2 editor_min() const { return ImVec2(origin.x + 240.0f + 4.0f + inset, row_top() + inset); }
  ImVec2 editor_max() const { return ImVec2(origin.x + width - inset, editor_min().y + bar_editor_height); }
  BarGeometry bars() const { return BarGeometry::of(editor_min(), editor_max()); }
  ImVec2 bar_point(int column, float db) const { return ImVec2(bars().column_centre(column), bars().y_of(db)); }
  // The centre of the knob of size points in column of columns. The cells
  // centre their contents in the height of the row's 80-point knobs' cells,
  // so a smaller knob sits half the difference lower.
  ImVec2 knob_centre(int column, int columns, float size) const {
    const float cell = (width - 2.0f * inset) / static_cast<float>(columns);
    const float top = editor_max().y + inset + 6.0f + inset;
    return ImVec2(origin.x + inset + cell * (static_cast<float>(column) + 0.5f),
                  top + (80.0f - size) / 2.0f + size / 2.0f);
  }
};

}  // namespace vorlix::testing
