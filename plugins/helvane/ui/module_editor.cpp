// Helvane's standalone editor.
#include "helvane/ui/module_editor.h"

namespace vorlix {

void module_editor(HelvaneSettings& settings, HelvanePanelState& state) {
  ui::module_editor<HelvaneEditor>(settings, state);
}

}  // namespace vorlix
