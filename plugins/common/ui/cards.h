// Cards (framed boxes with a soft vertical gradient and a faint highlight under
// the top edge) and knob cells (a labelled knob with its number field whose
// help becomes the panel's help while the knob is hovered or focused).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/ui/kit.h"
#include "common/ui/widgets.h"

namespace vorlix::ui {

inline constexpr float card_margin = 14.0f;
inline constexpr float card_border = 1.0f;
inline constexpr ImU32 card_highlight = IM_COL32(255, 255, 255, 16);

// Opens a card at the cursor: its contents follow, laid out in the current
// layout. card_end sizes the fill and frame to what the contents took (at
// least min_width wide) and puts the fill under them. Cards nest up to eight
// deep; deeper ones draw without fill.
void card_begin();
void card_end(float min_width = 0.0f);

template <class Contents>
void card(Contents&& contents, float min_width = 0.0f) {
  card_begin();
  std::forward<Contents>(contents)();
  card_end(min_width);
}

// One knob cell's inputs.
struct KnobSpec {
  std::string_view label;  // caption under the knob
  float& value;            // the setting the knob writes
  Range range;             // min < max
  float default_value = 0.0f;  // set by a double click
  std::string_view unit;   // number field suffix, leading blank included (" dB"), or empty
  float size = 54.0f;      // side of the knob's square, points
  std::string_view help;   // status-line help while hovered or focused
  Snap snap = nullptr;     // rule for the stored value (see knob), or none
  int decimals = 1;        // the number field's decimals: 0 for a whole count, as its parameter shows it
};

// A labelled knob centred in a column of cell_width points (0: as wide as its
// widest item) and, along the column, in cell_height points (0: from the
// cursor down), so smaller knobs in a row of larger ones sit in the row's
// middle; writes spec.help into help while the knob itself is hovered or has
// keyboard focus. size_override > 0 replaces KnobSpec::size (the Tessik
// panel's cells are all one size).
void knob_cell(std::string& help, const KnobSpec& spec, float cell_width = 0.0f, float size_override = 0.0f,
               float cell_height = 0.0f);

// The height a knob cell's contents take for a knob of size points: the knob,
// its label and its number field, one item spacing apart. A row's cell height
// is the largest of its knobs'.
float knob_cell_height(float size);

// Writes text into help while the response is hovered or focused. Within a
// frame a hovered widget's help outranks a focused one's: focus help never
// replaces help that a hovered widget wrote, whichever is drawn first.
void hover_help(const Response& response, std::string& help, std::string_view text);

// Writes text into help as the hovered widget's help (see hover_help), for
// surfaces whose help depends on where the pointer rests.
void hovered_help(std::string& help, std::string_view text);

}  // namespace vorlix::ui
