// Grisk on its own: the standalone module editor (common/ui/module_editor.h)
// on a GriskSettings record and a GriskPanelState.
#pragma once

#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/editor_parts.h"
#include "common/ui/module_editor.h"
#include "common/ui/row.h"
#include "grisk/ui/panel.h"

namespace vorlix {

struct GriskEditor : ui::ModuleEditorBase<GriskSettings, GriskPanelState, grisk_panel> {
  static constexpr std::string_view title = "GRISK";
  static constexpr std::string_view subtitle = "TRACKED DISTORTION";
  static constexpr std::string_view description = grisk_description;
  // BYPASS on the module's off flag, AUTO GAIN beside it, a separator and
  // the pitch source controls.
  static void module_header_controls(ui::Row& row, GriskSettings& settings) {
    ui::header_controls(row, settings.source, settings.pitch, settings.off,
                        [&](ui::Row& beside) { auto_gain_toggle(beside, settings); });
  }
};

// One frame of the editor, drawn into the current window.
void module_editor(GriskSettings& settings, GriskPanelState& state);

}  // namespace vorlix
