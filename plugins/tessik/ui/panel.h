// The Tessik panel: the NOTE card, the cycle scope above the pattern editor and
// the knob card, editing the TessikSettings of the editor's settings copy.
#pragma once

#include <string>

#include "common/dsp/settings.h"
#include "tessik/core/processor.h"

namespace vorlix {

// What the panel shows and keeps between frames; lives in the EditorState.
struct TessikPanelState {
  std::string help =
      "Every cycle of the note gets its own level, timing and grit. Counted in cycles, so it fits every note.";
  TessikView view = default_view();
  bool pointer_down = false;  // written only by the standalone module editor
  bool advanced = false;      // MAIN (false) or ADVANCED (true)

  static TessikView default_view() {
    TessikView v;
    v.sample_rate = 48000.0f;
    return v;
  }
};

// The panel body, drawn at the cursor.
void tessik_panel(TessikSettings& settings, TessikPanelState& state);

}  // namespace vorlix
