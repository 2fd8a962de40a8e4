// The Tessik panel (so far a card with the module's name).
#include "tessik/ui/panel.h"

#include "common/ui/cards.h"
#include "common/ui/kit.h"

namespace vorlix {

void tessik_panel(TessikSettings&, TessikPanelState&) {
  ui::card([] { ui::label("TESSIK", ui::TEXT, ui::body_text_size, ui::Family::Medium); });
}

}  // namespace vorlix
