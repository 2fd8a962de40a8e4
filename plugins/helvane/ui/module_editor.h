// Helvane on its own: the standalone module editor (common/ui/module_editor.h)
// on a HelvaneSettings record and a HelvanePanelState.
#pragma once

#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/module_editor.h"
#include "helvane/ui/panel.h"

namespace vorlix {

struct HelvaneEditor : ui::ModuleEditorBase<HelvaneSettings, HelvanePanelState, helvane_panel> {
  static constexpr std::string_view title = "HELVANE";
  static constexpr std::string_view subtitle = "HARMONIC EQ";
  static constexpr std::string_view description = helvane_description;
};

// One frame of the editor, drawn into the current window.
void module_editor(HelvaneSettings& settings, HelvanePanelState& state);

}  // namespace vorlix
