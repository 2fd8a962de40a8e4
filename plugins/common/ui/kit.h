// The widget kit's interaction layer over Dear ImGui: responses as the editor's
// widgets read them (click on release, drag from the press, double click
// latched for its whole press), a keyboard-focus model of our own (Tab order
// over the focusable widgets of the last frame, cleared by a press elsewhere),
// and typed numbers that commit on Enter or focus loss.
//
// ImGui 1.86 focuses the first item of a window unprompted, never clears focus
// on a click elsewhere, reports a double click on the press and applies typed
// text keystroke by keystroke; the widgets below rely on none of that.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "common/ui/theme.h"

#include <string_view>

namespace vorlix::ui {

// What a widget's area did in this frame.
struct Response {
  ImGuiID id = 0;
  ImRect rect;
  bool hovered = false;         // the pointer is over it (and no other widget holds the pointer)
  bool clicked = false;         // a button was released over it after a press on it
  bool double_clicked = false;  // the second press of a primary-button double click
  bool drag_started = false;    // a press on it began in this frame
  bool dragged = false;         // held since a press on it (no movement threshold)
  bool has_focus = false;       // it holds the keyboard focus
  bool primary = false;         // the press or click was made with the primary button
};

// How a widget's area reacts.
struct Sense {
  bool click_drag = true;      // presses, clicks and drags (false: hovering only)
  bool any_button = false;     // any pointer button presses and drags (else the primary one)
  bool focusable = false;      // reached by Tab, receives the focus keys
  // The press that completes a double click is that double click only: it
  // makes no click or drag. Off for widgets without a double-click edit
  // (buttons, switches), so two quick clicks are two clicks.
  bool latch_double_click = true;
};

// Allocates rect in the current layout (it becomes the last item) and reads
// this frame's input for it. A zero or negative size is raised to 1 point.
Response interact(ImGuiID id, ImVec2 size, Sense sense);

// Where the interactive widget with id was laid out most recently: in this
// frame if already, else in the last (an empty rectangle when it was drawn in
// neither). Lets tests point at widgets.
ImRect drawn_rect(ImGuiID id);

// Keyboard focus, per editor window.
bool has_focus(ImGuiID id);
void request_focus(ImGuiID id);
void clear_focus();
ImGuiID focused_id();
// Space or Enter pressed while id holds the focus and no text is being typed.
bool focus_activated(ImGuiID id);

// A rule that turns a knob's or field's raw value into the stored one (a
// floor below which the value is 0, an integer step); nullptr for none.
using Snap = float (*)(float value);

// A number field: the value as text with decimals decimals (0 for a whole
// count) and its unit suffix; dragging changes it by step_per_point per point
// of horizontal movement, a click opens text entry that commits on Enter or
// focus loss (Escape cancels); the value is held within [min, max] from the
// moment the field is shown. Returns true when the value changed in this frame.
bool number_field(const char* id, float& value, float min, float max, float step_per_point,
                  std::string_view unit, Snap snap = nullptr, int decimals = 1);

// The size the number field takes for value (clamped as it would be shown).
ImVec2 number_field_size(float value, float min, float max, std::string_view unit, int decimals = 1);

// The number field's display text: the value with decimals decimals and the
// unit ("-42.0 dB"; "24" with none). Writes a terminated text into out and
// returns its length.
int format_number(char* out, int capacity, float value, std::string_view unit, int decimals = 1);

// Parses typed text as a number, ignoring surrounding blanks and a trailing
// unit; false when no number leads the text or it is not finite.
bool parse_number(std::string_view text, float& value);

// Text layout helpers: a label at an exact family and size in a colour.
void label(std::string_view text, ImU32 colour, float size, Family family = Family::Proportional);
ImVec2 text_size(std::string_view text, float size, Family family = Family::Proportional);
// Paints text with its top-left corner at pos.
void paint_text(ImDrawList& list, ImVec2 pos, std::string_view text, ImU32 colour, float size,
                Family family = Family::Proportional);
// A tooltip with text at the body size, wrapped at 320 points.
void tooltip(std::string_view text);
// Moves the cursor down by exactly dy points, without the item spacing.
void space(float dy);

}  // namespace vorlix::ui
