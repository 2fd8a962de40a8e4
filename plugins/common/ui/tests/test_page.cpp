// The widget kit's test page.
#include "common/ui/tests/test_page.h"

#include <imgui.h>

#include <array>

#include "common/ui/cards.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"

namespace vorlix::ui {

// Draws the kit's test page each frame: a title and the mode toggle, a card of four knobs in one
// row, and a card with two level meters, a note line, a button that counts its clicks into
// presses, and a check box. Status is reset to the default help text on every call. Help is
// cleared before the knob card and passed to each knob_cell. If help is non-empty after both
// cards, it replaces the default status that is drawn below the separator.
void draw_test_page(TestPageState& state) {
  panel_background();
  state.status = test_page_default_help;

  label("VORLIX", TEXT, 26.0f, Family::Medium);
  ImGui::SameLine();
  mode_toggle(state.advanced);
  space(6.0f);

  state.help.clear();
  card([&] {
    const std::array specs{
        KnobSpec{.label = "Drive", .value = state.drive, .range = {0.0f, 36.0f}, .default_value = 12.0f,
                 .unit = " dB", .size = 80.0f, .help = "How hard the signal is driven into the curve."},
        KnobSpec{.label = "Tilt", .value = state.tilt, .range = {-6.0f, 6.0f}, .default_value = 0.0f,
                 .unit = " dB/oct", .size = 54.0f, .help = "Slope of the drawn curve across the harmonics."},
        KnobSpec{.label = "Level", .value = state.level, .range = {-24.0f, 12.0f}, .default_value = 0.0f,
                 .unit = " dB", .size = 54.0f, .help = "Output level."},
        KnobSpec{.label = "Mix", .value = state.big, .range = {0.0f, 100.0f}, .default_value = 100.0f,
                 .unit = " %", .size = 110.0f, .help = "Dry and processed signal, blended."},
    };
    bool first = true;
    for (const KnobSpec& spec : specs) {
      if (!first) ImGui::SameLine();
      first = false;
      knob_cell(state.help, spec, 120.0f);
    }
  });
  space(6.0f);
  card([&] {
    section_label("LEVELS");
    level_meter("IN", state.in_db, PALE, 110.0f);
    level_meter("OUT", state.out_db, ACCENT, 110.0f);
    value_line("NOTE", "A2 \xE2\x88\x92 12 ct", BLUE);
    if (button("Detail").clicked) ++state.presses;
    ImGui::SameLine();
    check_box("Follow bends", state.bends);
  });
  if (!state.help.empty()) state.status = state.help;
  ImGui::Separator();
  label(state.status, MUTED, body_text_size);
}

}  // namespace vorlix::ui
