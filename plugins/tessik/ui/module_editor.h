// Tessik on its own: the standalone module editor (common/ui/module_editor.h)
// on a TessikSettings record and a TessikPanelState.
#pragma once

#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/editor_parts.h"
#include "common/ui/module_editor.h"
#include "common/ui/row.h"
#include "tessik/ui/panel.h"

namespace vorlix {

struct TessikEditor {
  using Settings = TessikSettings;
  using State = TessikPanelState;
  static constexpr std::string_view title = "TESSIK";
  static constexpr std::string_view subtitle = "CYCLE TEXTURE";
  static constexpr std::string_view description = tessik_description;

  static void panel(TessikSettings& settings, TessikPanelState& state) { tessik_panel(settings, state); }
  // BYPASS on the module's off flag, a separator and the pitch source controls.
  static void module_header_controls(ui::Row& row, TessikSettings& settings) {
    ui::header_controls(row, settings.source, settings.pitch, settings.off);
  }
};

// One frame of the editor, drawn into the current window.
void module_editor(TessikSettings& settings, TessikPanelState& state);

}  // namespace vorlix
