// The Tessik panel: its cards, the NOTE column, the PATTERN row and the knobs.
#include "tessik/ui/panel.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "common/dsp/note_name.h"
#include "common/ui/kit.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"
#include "tessik/ui/cycle_scope.h"
#include "tessik/ui/pattern_editor.h"

namespace vorlix {
namespace {

// tessik_panel subtracts this twice from the available width, once per side, to get a card's
// content width.
constexpr float card_inset = ui::card_margin + ui::card_border;
constexpr float panel_gap = 6.0f;    // above the cards and between the card row and the knob card
constexpr float card_gap = 4.0f;     // between the NOTE card and the scope card
constexpr float scope_gap = 4.0f;    // between the scope and the pattern editor
constexpr float note_size = 54.0f;
constexpr float detail_size = 13.0f;
constexpr float cycle_size = 12.0f;
constexpr float meter_width = 110.0f;
constexpr float note_group_gap = 10.0f;
constexpr float snap_gap = 6.0f;
constexpr float random_size = 12.0f;
constexpr float snap_size = 12.0f;
constexpr float section_size = 11.0f;  // section_label's text size
constexpr float preset_size = 13.0f;
constexpr float steps_size = 14.0f;
constexpr float steps_gap = 24.0f;     // between the presets and STEPS
constexpr float knob_row_gap = 4.0f;
constexpr int main_columns = 5;
constexpr int advanced_columns = 10;

constexpr char no_note[] = "\xE2\x80\x94";   // U+2014
constexpr char minus_sign[] = "\xE2\x88\x92";  // U+2212

constexpr std::string_view same_every_note_help =
    "Every note gets the same random sequence: identical notes sound identical.";
constexpr std::string_view free_help = "The random sequences keep running, so every note differs.";
constexpr std::string_view snap_help = "Round the detected pitch. Turn it off for slides.";
constexpr std::string_view steps_help =
    "Pattern length in cycles. 2 makes a sub-octave, 3 an octave and a fifth down.";

// Fixes the extent of card contents that began at origin: exactly width wide
// and at least min_height tall, whatever the contents took.
void hold_contents(ImVec2 origin, float width, float min_height) {
  // CursorMaxPos is ImGui's record of how far the contents reached. x is overwritten, so wider or
  // narrower contents still report exactly width. y is only raised, so taller contents keep their
  // height.
  ImGuiWindow& window = *ImGui::GetCurrentWindow();
  window.DC.CursorMaxPos.x = origin.x + width;
  window.DC.CursorMaxPos.y = std::max(window.DC.CursorMaxPos.y, origin.y + min_height);
}

// The size of a selectable label or button with text at size.
ImVec2 framed_size(std::string_view text, float size) {
  // Measuring this way lets WrapRow be told an item's size before the item is drawn.
  return ui::text_size(text, size) + ImGui::GetStyle().FramePadding * 2.0f;
}

// Items left to right, each centred in a line of line_height; an item that
// would pass right_edge starts a further line.
class WrapRow {
 public:
  // The cursor at construction becomes the row's left edge and first line's top, so the row must
  // be built where it is to begin.
  WrapRow(float right_edge, float line_height)
      : left_(ImGui::GetCursorScreenPos().x),
        top_(ImGui::GetCursorScreenPos().y),
        right_(right_edge),
        line_height_(line_height),
        x_(left_) {}

  // Puts the cursor where the next item of size goes, gap points after the
  // previous one.
  void place(ImVec2 size, float gap) {
    // The first item takes no gap and never wraps, so an item wider than the row still starts on
    // the first line.
    if (!first_) {
      x_ += gap;
      // Example: with right 200, x at 150, gap 8 and width 60, x reaches 158 and 218 > 200, so the
      // item moves to the left edge of a new line.
      if (x_ + size.x > right_) {
        x_ = left_;
        top_ += line_height_ + ImGui::GetStyle().ItemSpacing.y;
      }
    }
    first_ = false;
    // Items are centred vertically: a 14-point item in a 20-point line sits 3 points below the
    // line's top.
    ImGui::SetCursorScreenPos(ImVec2(x_, top_ + (line_height_ - size.y) * 0.5f));
    x_ += size.x;
  }
  void place(ImVec2 size) { place(size, ImGui::GetStyle().ItemSpacing.x); }

  // Leaves the cursor under the last line.
  void end() {
    // Drawing a Dummy as tall as a line makes ImGui's layout advance past the last line. Without
    // it, the next widget would overlap that line.
    ImGui::SetCursorScreenPos(ImVec2(left_, top_));
    ImGui::Dummy(ImVec2(1.0f, line_height_));
  }

 private:
  float left_;
  float top_;
  float right_;
  float line_height_;
  float x_;
  bool first_ = true;
};

}  // namespace

bool preset_selected(const TessikSettings& settings, const PatternPreset& preset) {
  // The length check comes first, so std::equal reads only as many levels as the preset has. Off
  // matches only at steps 1 with levels[0] exactly 0.
  if (settings.steps != preset.levels.size()) return false;
  return std::equal(preset.levels.begin(), preset.levels.end(), settings.levels.begin());
}

void lower_steps(TessikSettings& settings) {
  // With steps at 1, nothing changes.
  if (settings.steps >= 2) --settings.steps;
}

void raise_steps(TessikSettings& settings) {
  // Only counts below tessik_step_count are raised, so steps never passes tessik_step_count.
  if (settings.steps <= tessik_step_count - 1) ++settings.steps;
}

std::string steps_text(std::uint64_t steps) {
  std::array<char, 24> text{};
  // The "%2" pads one digit to two characters. Longer numbers are not cut, because the buffer
  // holds any 64-bit value.
  std::snprintf(text.data(), text.size(), "%2" PRIu64, steps);
  return text.data();
}

TessikNoteLines tessik_note_lines(const TessikView& view) {
  TessikNoteLines lines;
  // The note is dimmed whenever it isn't valid, including the holding case below.
  lines.note_colour = view.note_valid ? ui::TEXT : ui::DIM;
  std::array<char, 48> text{};
  const auto f0 = static_cast<double>(view.f0);
  // A valid note with f0 <= 0 falls through to the last branch. Example: f0 = 55 with a valid note
  // gives "55.0 Hz" and, below, 1000 / 55 = 18.18, so "one cycle = 18.2 ms".
  if (view.note_valid && view.f0 > 0.0f) {
    lines.note = note_name(view.note);
    std::snprintf(text.data(), text.size(), "%.1f Hz", f0);
    lines.detail = text.data();
  } else if (view.f0 > 0.0f) {
    lines.note = no_note;
    std::snprintf(text.data(), text.size(), "holding %.1f Hz", f0);
    lines.detail = text.data();
  } else {
    lines.note = no_note;
    lines.detail = "no note yet";
  }
  // The cycle line is left empty without a positive f0. tessik_note_column tests for that and
  // draws no line.
  if (view.f0 > 0.0f) {
    std::snprintf(text.data(), text.size(), "one cycle = %.1f ms", static_cast<double>(1000.0f / view.f0));
    lines.cycle = text.data();
  }
  return lines;
}

ui::KnobSpec tessik_knob_spec(const TessikKnob& knob, TessikSettings& settings, const TessikSettings& defaults) {
  // One member pointer reads the field from both settings and defaults. The size is
  // tessik_knob_size for every knob, whatever the table says.
  return ui::KnobSpec{.label = knob.label,
                      .value = settings.*knob.field,
                      .range = knob.range,
                      .default_value = defaults.*knob.field,
                      .unit = knob.unit,
                      .size = tessik_knob_size,
                      .help = knob.help};
}

void random_mode_row(Seed& seed, std::string& help, float right_edge) {
  const ImVec2 same_size = framed_size("SAME EVERY NOTE", random_size);
  const ImVec2 free_size = framed_size("FREE", random_size);
  // Both sizes are measured before the row starts, so the line is as tall as the taller label and
  // both centre on it.
  WrapRow row(right_edge, std::max(same_size.y, free_size.y));
  row.place(same_size);
  const ui::Response same = ui::selectable_label("SAME EVERY NOTE", seed == Seed::SameEveryNote, random_size);
  if (same.clicked) seed = Seed::SameEveryNote;
  ui::hover_help(same, help, same_every_note_help);
  // Drawn after the first label's click took effect.
  row.place(free_size);
  const ui::Response free = ui::selectable_label("FREE", seed == Seed::Free, random_size);
  if (free.clicked) seed = Seed::Free;
  ui::hover_help(free, help, free_help);
  row.end();
}

void tessik_note_column(TessikSettings& settings, TessikPanelState& state) {
  // The wrap edge is fixed from the cursor before anything is drawn, at the column's full width.
  const float right = ImGui::GetCursorScreenPos().x + tessik_note_width;
  ui::section_label("NOTE");
  const TessikNoteLines lines = tessik_note_lines(state.view);
  ui::label(lines.note, lines.note_colour, note_size, ui::Family::Medium);
  ui::label(lines.detail, ui::MUTED, detail_size);
  if (!lines.cycle.empty()) ui::label(lines.cycle, ui::DIM, cycle_size);
  ui::space(note_group_gap);
  // The meters' labels take what the column leaves beside the bar and the
  // widest value, so "-60.0 dB" stays whole inside the card.
  const float label_box = tessik_note_width - meter_width - 2.0f * ImGui::GetStyle().ItemSpacing.x -
                          ui::level_value_width();
  ui::level_meter("IN", state.view.in_db, ui::PALE, meter_width, label_box);
  ui::level_meter("OUT", state.view.out_db, ui::ACCENT, meter_width, label_box);
  ui::space(note_group_gap);
  ui::section_label("RANDOM");
  random_mode_row(settings.seed, state.help, right);
  ui::space(snap_gap);
  const ui::Response snap = ui::check_box("Snap to semitone", settings.snap, snap_size);
  ui::hover_help(snap, state.help, snap_help);
}

void pattern_selector(TessikSettings& settings, std::string& help, float right_edge) {
  // The line height is the tallest framed item of the row: the minus button or any preset label.
  // This keeps every item centred on one line.
  float line_height = framed_size(minus_sign, steps_size).y;
  for (const PatternPreset& preset : pattern_presets) {
    line_height = std::max(line_height, framed_size(preset.name, preset_size).y);
  }
  WrapRow row(right_edge, line_height);
  // Each place call positions the widget drawn right after it, so the place calls must follow the
  // drawing order. Section labels are measured without frame padding.
  row.place(ui::text_size("PATTERN", section_size));
  ui::section_label("PATTERN");
  for (const PatternPreset& preset : pattern_presets) {
    row.place(framed_size(preset.name, preset_size));
    const ui::Response r = ui::selectable_label(preset.name, preset_selected(settings, preset), preset_size);
    if (r.clicked) pattern_from_levels(settings, preset.levels);
    ui::hover_help(r, help, preset.help);
  }
  // STEPS is set apart from the presets by steps_gap instead of the usual spacing. That wider gap
  // can also be what wraps it.
  row.place(ui::text_size("STEPS", section_size), steps_gap);
  ui::section_label("STEPS");
  row.place(framed_size(minus_sign, steps_size));
  const ui::Response down = ui::button(minus_sign, steps_size);
  if (down.clicked) lower_steps(settings);
  ui::hover_help(down, help, steps_help);
  // The count is read after the minus button has acted, so a click on minus shows the new count
  // this frame. A click on plus shows it next frame.
  const std::string value = steps_text(settings.steps);
  row.place(ui::text_size(value, steps_size));
  ui::label(value, ui::TEXT, steps_size);
  row.place(framed_size("+", steps_size));
  const ui::Response up = ui::button("+", steps_size);
  if (up.clicked) raise_steps(settings);
  ui::hover_help(up, help, steps_help);
  row.end();
}

void tessik_knobs(TessikSettings& settings, TessikPanelState& state, float width) {
  const TessikSettings defaults = TessikSettings::defaults();
  const float left = ImGui::GetCursorScreenPos().x;
  pattern_selector(settings, state.help, left + width);
  ui::space(knob_row_gap);
  // The table has five knobs that are not advanced_only and ten in all. Each mode therefore fills
  // exactly one row of equal cells; for example, a width of 600 in MAIN gives 120 per cell.
  const int columns = state.advanced ? advanced_columns : main_columns;
  const float cell_width = width / static_cast<float>(columns);
  const float top = ImGui::GetCursorScreenPos().y;
  int column = 0;
  for (const TessikKnob& knob : tessik_knobs_table) {
    if (knob.advanced_only && !state.advanced) continue;
    // Every knob starts at the same top, one cell to the right of the last shown knob; skipped
    // knobs leave no hole.
    ImGui::SetCursorScreenPos(ImVec2(left + static_cast<float>(column) * cell_width, top));
    ui::knob_cell(state.help, tessik_knob_spec(knob, settings, defaults), cell_width, tessik_knob_size);
    ++column;
  }
}

void tessik_panel(TessikSettings& settings, TessikPanelState& state) {
  // The panel's widgets are named by their texts ("Off", "+"): keep them apart
  // from the frame's own.
  ImGui::PushID("tessik");
  ui::space(panel_gap);
  ui::card([&] {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    tessik_note_column(settings, state);
    // Both upper cards are held to at least tessik_card_height, so they stand equally tall side by
    // side.
    hold_contents(origin, tessik_note_width, tessik_card_height);
  });
  ImGui::SameLine(0.0f, card_gap);
  // This width is measured after SameLine, so it is what is left beside the NOTE card, less the
  // card inset on both sides. The scope and pattern editor both take it.
  const float scope_width = ImGui::GetContentRegionAvail().x - 2.0f * card_inset;
  ui::card([&] {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    cycle_scope(state.view, cycle_scope_height, scope_width);
    ui::space(scope_gap);
    pattern_editor(settings, state, pattern_editor_height, scope_width);
    hold_contents(origin, scope_width, tessik_card_height);
  });
  ui::space(panel_gap);
  // This width is measured on a fresh line, so the knob card spans the panel's full width.
  const float knobs_width = ImGui::GetContentRegionAvail().x - 2.0f * card_inset;
  ui::card([&] {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    tessik_knobs(settings, state, knobs_width);
    // A minimum of 0 lets the knob card be as tall as its contents.
    hold_contents(origin, knobs_width, 0.0f);
  });
  // This closes the PushID above; the two must stay paired, or the frame's later IDs shift.
  ImGui::PopID();
}

}  // namespace vorlix
