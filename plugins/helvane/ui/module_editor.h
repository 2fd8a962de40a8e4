// Helvane on its own: the standalone module editor (common/ui/module_editor.h)
// on a HelvaneSettings record and a HelvanePanelState.
#pragma once

#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/editor_parts.h"
#include "common/ui/module_editor.h"
#include "common/ui/row.h"
#include "helvane/ui/panel.h"

namespace vorlix {

struct HelvaneEditor {
  using Settings = HelvaneSettings;
  using State = HelvanePanelState;
  static constexpr std::string_view title = "HELVANE";
  static constexpr std::string_view subtitle = "HARMONIC EQ";
  static constexpr std::string_view description = helvane_description;

  static void panel(HelvaneSettings& settings, HelvanePanelState& state) { helvane_panel(settings, state); }
  // BYPASS on the module's off flag, a separator and the pitch source controls.
  static void module_header_controls(ui::Row& row, HelvaneSettings& settings) {
    ui::header_controls(row, settings.source, settings.pitch, settings.off);
  }
};

// One frame of the editor, drawn into the current window.
void module_editor(HelvaneSettings& settings, HelvanePanelState& state);

}  // namespace vorlix
