// The Grisk panel: the NOTE column, the transfer plot, the harmonics display
// and the knob card, editing the GriskSettings of the editor's settings copy.
#pragma once

#include <string>

#include "common/dsp/settings.h"
#include "grisk/core/view.h"

namespace vorlix {

// What the panel shows and keeps between frames; lives in the EditorState.
struct GriskPanelState {
  std::string help =
      "Every note is driven the same: the input level is normalised per note and the tone filters follow the pitch.";
  GriskView view = default_view();
  bool pointer_down = false;  // written only by the standalone module editor
  bool advanced = false;      // MAIN (false) or ADVANCED (true)

  static GriskView default_view() {
    GriskView v;
    v.in_levels.fill(-120.0f);
    v.out_levels.fill(-120.0f);
    v.shaper_peak_db = -120.0f;
    v.sample_rate = 48000.0f;
    return v;
  }
};

// The panel body, drawn at the cursor.
void grisk_panel(GriskSettings& settings, GriskPanelState& state);

// The AUTO GAIN toggle on the settings' auto_gain; drawn by the chain row while
// the Grisk panel is shown, and by the standalone Grisk header.
void auto_gain_toggle(GriskSettings& settings);

}  // namespace vorlix
