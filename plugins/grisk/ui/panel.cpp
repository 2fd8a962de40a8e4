// The Grisk panel (so far a card with the module's name).
#include "grisk/ui/panel.h"

#include "common/ui/cards.h"
#include "common/ui/kit.h"

namespace vorlix {

void grisk_panel(GriskSettings&, GriskPanelState&) {
  ui::card([] { ui::label("GRISK", ui::TEXT, ui::body_text_size, ui::Family::Medium); });
}

}  // namespace vorlix
