// Tessik's standalone editor.
#include "tessik/ui/module_editor.h"

namespace vorlix {

void module_editor(TessikSettings& settings, TessikPanelState& state) {
  ui::module_editor<TessikEditor>(settings, state);
}

}  // namespace vorlix
