// Tessik on its own: the standalone module editor (common/ui/module_editor.h)
// on a TessikSettings record and a TessikPanelState.
#pragma once

#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/module_editor.h"
#include "tessik/ui/panel.h"

namespace vorlix {

struct TessikEditor : ui::ModuleEditorBase<TessikSettings, TessikPanelState, tessik_panel> {
  static constexpr std::string_view title = "TESSIK";
  static constexpr std::string_view subtitle = "CYCLE TEXTURE";
  static constexpr std::string_view description = tessik_description;
};

// One frame of the editor, drawn into the current window.
void module_editor(TessikSettings& settings, TessikPanelState& state);

}  // namespace vorlix
