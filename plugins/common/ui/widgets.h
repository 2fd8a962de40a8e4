// The small widgets every panel shares: the rotary knob and its drawings, the
// knob with label and number field, the level meter, caption labels and the
// MAIN / ADVANCED toggle. Immediate mode: each call lays out, reads this
// frame's input, edits the bound value and paints; nothing is kept between
// frames except the keyboard focus and typed text (the kit's).
#pragma once

#include <imgui.h>

#include <array>
#include <string_view>

#include "common/ui/kit.h"
#include "common/ui/theme.h"

namespace vorlix::ui {

struct Range {
  float min = 0.0f;
  float max = 1.0f;
};

inline constexpr int knob_arc_point_count = 65;
inline constexpr int glow_disc_segments = 48;
inline constexpr float knob_drag_points = 180.0f;  // pointer travel that sweeps the whole range
inline constexpr float knob_fine_scale = 0.1f;     // with Shift held
inline constexpr float knob_start_deg = 135.0f;
inline constexpr float knob_sweep_deg = 270.0f;
inline constexpr float number_field_step = 0.1f;  // value per point of drag on the number field

// Radius R of a knob's arcs and body for a square of size points.
constexpr float knob_radius(float size) { return 0.46f * size; }

// Points on the arc from start_deg over sweep_deg × t around centre, on
// radius R − 1.5 (screen angles: 0° right, 90° down).
std::array<ImVec2, knob_arc_point_count> knob_arc_points(float start_deg, float sweep_deg, float t, ImVec2 centre,
                                                         float radius);

// A disc of 48 segments as one mesh, its colour running from top at its top
// edge to bottom at its bottom edge.
void glow_disc(ImDrawList& list, ImVec2 centre, float radius, ImU32 top, ImU32 bottom);

// The knob's value fraction t in [0, 1] and its pointer angle in degrees.
float knob_fraction(float value, Range range);
float knob_pointer_deg(float t);

// A rotary knob on a size × size square: 180 points of vertical drag sweep the
// range (a tenth of that with Shift), a double click sets default, arrows step
// by 1 (0.1 with Shift) while it has keyboard focus. Its id is "##knob" in the
// current ID scope: push an id per knob when several share one scope
// (param_knob and knob_cell push their label).
// With snap, the drag runs on an unsnapped copy and the value is its snapped
// form, so a rule such as "below 0.25 is 0" cannot hold a slow drag at 0.
Response knob(float& value, Range range, float default_value, float size, ImU32 accent, Snap snap = nullptr);

// knob, then its label (12 points; 14 above size 100) and a number field on
// the same value with the unit as suffix. Returns the knob's response.
Response param_knob(std::string_view label, float& value, Range range, float default_value, std::string_view unit,
                    float size, ImU32 accent, Snap snap = nullptr);

// param_knob with each of its three items centred in a cell of cell_width
// points starting at the cursor (no centring when cell_width is 0); the
// number field shows decimals decimals (0 for a whole count).
Response param_knob_centred(std::string_view label, float& value, Range range, float default_value,
                            std::string_view unit, float size, ImU32 accent, float cell_width,
                            Snap snap = nullptr, int decimals = 1);

// The label under a knob alone.
void knob_label(std::string_view text, float size);

inline constexpr float meter_label_width = 70.0f;  // the label's box, points

// A horizontal meter row: label centred in a box of label_width × 16, bar of
// width × 10 filled from −60 to 0 dB, and the value ("−∞" at −60 dB and
// below, else "{:.1} dB"), one item spacing apart.
void level_meter(std::string_view label, float level_db, ImU32 colour, float width,
                 float label_width = meter_label_width);
// The widest value text a meter shows ("-60.0 dB"), in points.
float level_value_width();
// The meter's value text and bar fraction.
int level_text(char* out, int capacity, float level_db);
float level_fraction(float level_db);

// Caption widgets.
Response section_label(std::string_view text);
void value_line(std::string_view caption, std::string_view value, ImU32 colour);

// A selectable label: selection fill when selected, else no background until
// hovered or focused; a click or Space/Enter while focused is a click. Its id
// is its text in the current ID scope.
// With a non-zero cell the label takes exactly that size, its text centred.
Response selectable_label(std::string_view text, bool selected, float size = body_text_size,
                          ImU32 text_colour = TEXT, ImVec2 cell = ImVec2(0, 0));
// The size a selectable label or a button of text takes (its padding included).
ImVec2 selectable_label_size(std::string_view text, float size = body_text_size);

// A framed button (fill and border of its state, 12 × 6 points of padding)
// at least min_size large; clicked on a primary-button click or Space/Enter
// while focused. Reached by Tab.
Response button(std::string_view text, float size = body_text_size, ImVec2 min_size = ImVec2(0, 0),
                ImU32 text_colour = TEXT);

// A check box with its caption; a click on either or Space/Enter while
// focused toggles checked (clicked is then true).
Response check_box(std::string_view caption, bool& checked, float size = body_text_size);

// The MAIN / ADVANCED pair of selectable labels (tooltips as help).
bool mode_toggle(bool& advanced);
// The size the pair takes in a row.
ImVec2 mode_toggle_size();

inline constexpr std::string_view main_mode_help = "The controls that matter for a first result.";
inline constexpr std::string_view advanced_mode_help = "Every control, for fine tuning.";

}  // namespace vorlix::ui
