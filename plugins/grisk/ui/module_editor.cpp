// Grisk's standalone editor.
#include "grisk/ui/module_editor.h"

namespace vorlix {

void module_editor(GriskSettings& settings, GriskPanelState& state) {
  ui::module_editor<GriskEditor>(settings, state);
}

}  // namespace vorlix
