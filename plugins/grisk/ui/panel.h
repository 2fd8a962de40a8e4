// The Grisk panel: the NOTE column, the transfer plot, the harmonics display
// and the knob card, editing the GriskSettings of the editor's settings copy.
#pragma once

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/painter.h"
#include "common/ui/row.h"
#include "grisk/core/view.h"

namespace vorlix {

// What the module does, in one line: the panel's help while no control gives its own.
inline constexpr std::string_view grisk_description =
    "Every note is driven the same: the input level is normalised per note and the tone filters follow the pitch.";

// What the panel shows and keeps between frames; lives in the EditorState.
struct GriskPanelState {
  std::string help{grisk_description};
  GriskView view = default_view();
  bool pointer_down = false;  // written only by the standalone module editor
  bool advanced = false;      // MAIN (false) or ADVANCED (true)

  static GriskView default_view() {
    GriskView v;
    v.in_levels.fill(-120.0f);
    v.out_levels.fill(-120.0f);
    v.shaper_peak_db = -120.0f;
    v.sample_rate = 48000.0f;
    return v;
  }
};

// The panel body, drawn at the cursor: a row of the NOTE, TRANSFER and
// HARMONICS cards, then the knob card over the whole available width. It
// edits the ten knob fields and curve; it reads source and pitch for the
// lookahead line and its view copy for the NOTE column and the harmonics.
void grisk_panel(GriskSettings& settings, GriskPanelState& state);

// The AUTO GAIN toggle on the settings' auto_gain; drawn by the chain row while
// the Grisk panel is shown, and by the standalone Grisk header. The second
// form places it into row first.
void auto_gain_toggle(GriskSettings& settings);
void auto_gain_toggle(ui::Row& row, GriskSettings& settings);

// The NOTE card's contents: note and detail lines, the lookahead line, the
// shaper bar and its text, and the normalise and auto-gain value lines.
void grisk_note_column(const GriskSettings& settings, const GriskView& view);

// The four curve labels in a row that wraps past width points; a click
// chooses a curve, hovering or focusing one writes its help.
void curve_selector(Curve& curve, std::string& help, float width);

// The knob card's contents, width points wide: five columns in MAIN, ten in
// ADVANCED, one knob cell each. Push at, Floor and Bright store only values
// the settings accept (see the snap rules below).
void grisk_knobs(GriskSettings& settings, GriskPanelState& state, float width);

// The choices of the curve row, in their order.
struct CurveChoice {
  Curve curve = Curve::Soft;
  std::string_view label;
  std::string_view help;
};

inline constexpr std::array<CurveChoice, curve_count> curve_choices{{
    {Curve::Soft, "Soft", "Soft: tanh. Smooth, odd harmonics, rounded top."},
    {Curve::Hard, "Hard", "Hard: clipping with a narrow knee. Dense, square-like."},
    {Curve::Fold, "Fold", "Fold: the wave folds back on itself. Drive moves the upper harmonics."},
    {Curve::Tube, "Tube", "Tube: the negative half clips earlier. Adds even harmonics."},
}};

// The two lines at the top of the NOTE column and the note line's colour.
struct GriskNoteLines {
  std::string note;
  std::string detail;
  ImU32 colour = 0;
};
GriskNoteLines grisk_note_lines(const GriskView& view);

// The shaper bar spans -24 to +24 dB around the curve's knee.
inline constexpr float shaper_bar_width = 180.0f;  // points
inline constexpr float shaper_bar_height = 10.0f;
float shaper_fraction(float peak_db);
// "—" below -60 dB (nothing worth showing entered the curve), else
// "{:+.1} dB over the knee".
std::string shaper_text(float peak_db);
// Paints the shaper bar whose top-left corner is min: well, fill up to the
// fraction, the knee line at the centre, outline.
void paint_shaper_bar(ui::Painter& painter, ImVec2 min, float peak_db);

// The snap rules of the knobs whose settings accept only some values: a floor
// below 0.25 and a bright below 4 are 0 (off); push_at is the nearest integer
// within 1..16.
float snap_floor(float value);
float snap_bright(float value);
float snap_push_at(float value);

}  // namespace vorlix
