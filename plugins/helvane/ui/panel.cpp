// The Helvane panel (so far a card with the module's name).
#include "helvane/ui/panel.h"

#include "common/ui/cards.h"
#include "common/ui/kit.h"

namespace vorlix {

void helvane_panel(HelvaneSettings&, HelvanePanelState&) {
  ui::card([] { ui::label("HELVANE", ui::TEXT, ui::body_text_size, ui::Family::Medium); });
}

}  // namespace vorlix
