// The AUTO GAIN toggle.
#include "common/ui/kit.h"
#include "common/ui/widgets.h"
#include "grisk/ui/panel.h"

namespace vorlix {
namespace {

constexpr float auto_gain_text_size = 13.0f;
constexpr const char* auto_gain_tooltip =
    "Match output loudness to the input, so Drive changes character, not level.";

}  // namespace

void auto_gain_toggle(GriskSettings& settings) {
  // The label shows selected while auto_gain is true and the tooltip appears on hover; its help
  // never goes to the panel's help line.
  const ui::Response r = ui::selectable_label("AUTO GAIN", settings.auto_gain, auto_gain_text_size);
  if (r.hovered) ui::tooltip(auto_gain_tooltip);
  if (r.clicked) settings.auto_gain = !settings.auto_gain;
}

void auto_gain_toggle(ui::Row& row, GriskSettings& settings) {
  // The row is given the label's measured size first so it can place the toggle before it is
  // drawn.
  row.next(ui::selectable_label_size("AUTO GAIN", auto_gain_text_size));
  auto_gain_toggle(settings);
}

}  // namespace vorlix
