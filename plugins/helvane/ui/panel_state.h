// What the Helvane panel keeps between frames, apart from the panel so that the
// harmonic bar editor, which the panel draws, can edit it too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "helvane/core/view.h"

namespace vorlix {

// The column and value drawn last during a drag of the bar editor.
struct DragAnchor {
  int column = 0;       // 0..31
  float value_db = 0.0f;
};

// What the module does, in one line: the panel's help while no control gives its own.
inline constexpr std::string_view helvane_description =
    "Draw gains on the harmonics. They follow the note: harmonic 3 stays harmonic 3 on every pitch.";

// What the panel shows and keeps between frames; lives in the EditorState.
struct HelvanePanelState {
  std::optional<DragAnchor> drag_anchor;
  std::string help{helvane_description};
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

}  // namespace vorlix
