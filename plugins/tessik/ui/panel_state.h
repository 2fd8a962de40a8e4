// What the Tessik panel keeps between frames, apart from the panel so that the
// pattern editor, which the panel draws, can edit it too.
#pragma once

#include <string>
#include <string_view>

#include "tessik/core/processor.h"

namespace vorlix {

// What the module does, in one line: the panel's help while no control gives its own.
inline constexpr std::string_view tessik_description =
    "Every cycle of the note gets its own level, timing and grit. Counted in cycles, so it fits every note.";

// What the panel shows and keeps between frames; lives in the EditorState.
struct TessikPanelState {
  std::string help{tessik_description};
  TessikView view = default_view();
  bool pointer_down = false;  // written only by the standalone module editor
  bool advanced = false;      // MAIN (false) or ADVANCED (true)

  static TessikView default_view() {
    TessikView v;
    v.sample_rate = 48000.0f;
    return v;
  }
};

}  // namespace vorlix
