// The Helvane panel: the NOTE column, the harmonic bar editor and the knob card,
// editing the HelvaneSettings of the editor's settings copy.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dsp/settings.h"
#include "common/ui/widgets.h"
#include "helvane/core/view.h"
#include "helvane/ui/panel_state.h"

namespace vorlix {

// The panel body, drawn at the cursor: the NOTE card beside the bar editor's
// card, then the knob card.
void helvane_panel(HelvaneSettings& settings, HelvanePanelState& state);

// The NOTE card's contents: the note, its detail, the lookahead and pitch
// source, the SHAPES buttons and, in ADVANCED, SNAP TO SEMITONE. view is the
// state's view as the panel found it.
void helvane_note_column(HelvaneSettings& settings, HelvanePanelState& state, const HelvaneView& view);

// The note line, its colour and the detail line under it.
struct HelvaneNoteLines {
  std::string note;
  ImU32 note_colour = 0;
  std::string detail;
};
HelvaneNoteLines helvane_note_lines(const HelvaneView& view);


// One button of the SHAPES row: a rule giving the drawn gain of harmonic n
// (1 to 32).
struct ShapePreset {
  std::string_view name;
  std::string_view help;
  float (*gain_db)(int n);
};

extern const std::array<ShapePreset, 4> helvane_shapes;

// Rewrites all 32 drawn gains from preset.
void apply_shape(const ShapePreset& preset, std::array<float, helvane_harmonic_count>& gains);

// The SHAPES buttons in a row that wraps at right_edge (screen x).
void shape_presets(std::span<const ShapePreset> presets, std::array<float, helvane_harmonic_count>& gains,
                   HelvanePanelState& state, float right_edge);

// One knob of the knob card. field is the float setting the knob edits; the
// Harmonics knob has none and edits a float copy of the integer count.
struct HelvaneKnob {
  std::string_view label;
  float HelvaneSettings::*field;
  ui::Range range;
  float default_value;
  std::string_view unit;
  float size;
  bool advanced_only;
  std::string_view help;
};

extern const std::array<HelvaneKnob, 9> helvane_knob_table;

// The knobs shown in MAIN (advanced false) or ADVANCED, in column order.
std::vector<const HelvaneKnob*> shown_knobs(bool advanced);

// The harmonic count that the Harmonics knob's value stores: the nearest
// integer, saturated.
std::uint32_t harmonics_from_knob(float value);

// The knob card's contents, one knob cell per column over width points.
void helvane_knobs(HelvaneSettings& settings, HelvanePanelState& state, float width);

}  // namespace vorlix
