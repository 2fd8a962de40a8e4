// The Helvane panel: the NOTE column, the harmonic bar editor and the knob card,
// editing the HelvaneSettings of the editor's settings copy.
#pragma once

#include <optional>
#include <string>

#include "common/dsp/settings.h"
#include "helvane/core/view.h"

namespace vorlix {

// The column and value drawn last during a drag of the bar editor.
struct DragAnchor {
  int column = 0;       // 0..31
  float value_db = 0.0f;
};

// What the panel shows and keeps between frames; lives in the EditorState.
struct HelvanePanelState {
  std::optional<DragAnchor> drag_anchor;
  std::string help = "Draw gains on the harmonics. They follow the note: harmonic 3 stays harmonic 3 on every pitch.";
  HelvaneView view = default_view();
  bool pointer_down = false;  // written only by the standalone module editor
  bool advanced = false;      // MAIN (false) or ADVANCED (true)

  static HelvaneView default_view() {
    HelvaneView v;
    v.in_levels.fill(-120.0f);
    v.out_levels.fill(-120.0f);
    v.sample_rate = 48000.0f;
    return v;
  }
};

// The panel body, drawn at the cursor.
void helvane_panel(HelvaneSettings& settings, HelvanePanelState& state);

}  // namespace vorlix
