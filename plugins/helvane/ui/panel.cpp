// The Helvane panel: NOTE column, bar editor card and knob card.
#include "helvane/ui/panel.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/dsp/note_name.h"
#include "common/dsp/numeric.h"
#include "common/ui/cards.h"
#include "common/ui/kit.h"
#include "common/ui/pitch_status.h"
#include "common/ui/theme.h"
#include "helvane/ui/harmonic_editor.h"

namespace vorlix {
namespace {

// Lays out the Helvane panel. A NOTE card holds the pitch readout, the lookahead text, the shape
// buttons and, in advanced mode, the snap toggle. The bar editor card sits beside it, and a card
// with a row of knobs lies below. Shape presets rewrite all drawn gains through a function of
// harmonic number. The knob table binds each knob to a float member of the settings, except
// Harmonics, which goes through a local float rounded to whole counts. state.help collects hover
// text, and state.advanced decides which knobs and toggles appear.
constexpr float note_column_width = 210.0f;
constexpr float note_column_min_height = 330.0f;
constexpr float card_gap = 4.0f;    // between the NOTE card and the bar editor card
constexpr float panel_gap = 6.0f;   // above the card row and above the knob card
constexpr float note_size = 54.0f;  // "medium"
constexpr float detail_size = 14.0f;
constexpr float lookahead_size = 12.0f;
constexpr float shape_button_size = 12.0f;
constexpr float snap_label_size = 13.0f;

constexpr char em_dash[] = "\xE2\x80\x94";  // U+2014
constexpr std::string_view snap_help = "Round the detected pitch. Turn off for slides and pitch bends.";

// Preset gain functions take a 1-based harmonic number. odd_only cuts 2, 4, 6 and so on; even_only
// cuts 3, 5, 7 and so on; hollow cuts 2 to 4 by 12 dB.
float flat(int) { return 0.0f; }
float odd_only(int n) { return n % 2 == 0 ? -24.0f : 0.0f; }
float even_only(int n) { return n % 2 == 1 && n >= 3 ? -24.0f : 0.0f; }
float hollow(int n) { return n >= 2 && n <= 4 ? -12.0f : 0.0f; }

// The Harmonics knob's rule: it stores whole harmonic counts.
float nearest_count(float value) { return std::round(value); }

// Like a bounded snprintf: a negative result gives an empty string, and a longer text is cut to 63
// characters.
std::string printed(const char* pattern, double value) {
  std::array<char, 64> out{};
  const int n = std::snprintf(out.data(), out.size(), pattern, value);
  return std::string(out.data(), static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(out.size()) - 1)));
}

// Makes the enclosing group reach at least p, so a card is that large.
void reach(ImVec2 p) {
  ImGuiWindow& window = *ImGui::GetCurrentWindow();
  // Growing CursorMaxPos enlarges the bounds that the enclosing layout measures, without drawing
  // anything.
  window.DC.CursorMaxPos = ImMax(window.DC.CursorMaxPos, p);
}

// A label that wraps at right_edge (screen x).
void wrapped_label(std::string_view text, ImU32 colour, float size, float right_edge) {
  ImGui::PushFont(ui::font(ui::Family::Proportional, size));
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // PushTextWrapPos takes a window-local x, so the window position is subtracted and the scroll is
  // added back.
  ImGui::PushTextWrapPos(right_edge - ImGui::GetWindowPos().x + ImGui::GetScrollX());
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace

const std::array<ShapePreset, 4> helvane_shapes{{
    {"FLAT", "Reset every drawn gain to 0 dB.", &flat},
    {"ODD ONLY", "Remove even harmonics: hollow, square-like.", &odd_only},
    {"EVEN ONLY", "Keep the fundamental and even harmonics: octave-like, smooth.", &even_only},
    {"HOLLOW", "Cut harmonics 2\xE2\x80\x93" "4: scooped, vocal growl body.", &hollow},  // U+2013
}};

// A null field marks Harmonics, which is bound to a local float in helvane_knobs. Harmonics,
// Smooth and Gate are advanced-only, so the basic view shows six knobs and the advanced view nine.
const std::array<HelvaneKnob, 9> helvane_knob_table{{
    {"Tilt", &HelvaneSettings::tilt, {-12.0f, 12.0f}, 0.0f, " dB/oct", 80.0f, false,
     "Brighter or darker by harmonic number: dB per octave of harmonics, pivot on the fundamental."},
    {"Odd/Even", &HelvaneSettings::odd_even, {-12.0f, 12.0f}, 0.0f, " dB", 80.0f, false,
     "Positive: odd harmonics up, even down (square-like). Negative: the reverse."},
    {"Between", &HelvaneSettings::between, {-24.0f, 12.0f}, 0.0f, " dB", 80.0f, false,
     "Gain between the harmonics. Cut to clean noise and beating, lift for grit."},
    {"Width", &HelvaneSettings::width, {5.0f, 50.0f}, 20.0f, " %", 80.0f, false,
     "Bandwidth of every band as a share of the harmonic spacing."},
    {"Harmonics", nullptr, {8.0f, 32.0f}, 24.0f, "", 54.0f, true,
     "How many harmonics are shaped. Higher harmonics pass unchanged."},
    {"Smooth", &HelvaneSettings::smooth, {0.0f, 100.0f}, 10.0f, " ms", 54.0f, true,
     "Retune time for slides and bends. New notes always retune at once."},
    {"Gate", &HelvaneSettings::threshold, {-60.0f, -20.0f}, -42.0f, " dB", 54.0f, true,
     "Input level that counts as a note. Raise it if tails retrigger."},
    {"Mix", &HelvaneSettings::mix, {0.0f, 100.0f}, 100.0f, " %", 54.0f, false, "Blend with the delayed dry signal."},
    {"Output", &HelvaneSettings::output, {-12.0f, 12.0f}, 0.0f, " dB", 54.0f, false, "Output trim."},
}};

// Checked in order: a valid note with a pitch, then unsure, then a held pitch that is not valid,
// then nothing heard.
HelvaneNoteLines helvane_note_lines(const HelvaneView& view) {
  const ImU32 colour = view.note_valid ? ui::TEXT : ui::DIM;
  if (view.note_valid && view.f0 > 0.0f) {
    return {note_name(view.note), colour, printed("%.1f Hz", static_cast<double>(view.f0))};
  }
  if (view.unsure) return {std::string("?"), colour, std::string("unsure: passing through")};
  if (view.f0 > 0.0f) return {std::string(em_dash), colour, printed("holding %.1f Hz", static_cast<double>(view.f0))};
  return {std::string(em_dash), colour, std::string("no note yet")};
}

void apply_shape(const ShapePreset& preset, std::array<float, helvane_harmonic_count>& gains) {
  // Index i holds harmonic i + 1.
  for (std::size_t i = 0; i < gains.size(); ++i) gains[i] = preset.gain_db(static_cast<int>(i) + 1);
}

void shape_presets(std::span<const ShapePreset> presets, std::array<float, helvane_harmonic_count>& gains,
                   HelvanePanelState& state, float right_edge) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float previous_right = 0.0f;
  bool first = true;
  for (const ShapePreset& preset : presets) {
    const float w = ui::text_size(preset.name, shape_button_size).x + 2.0f * style.FramePadding.x;
    // A button joins the previous line only if it still ends before right_edge; otherwise it
    // wraps. The first button always starts a new line.
    if (!first && previous_right + style.ItemSpacing.x + w <= right_edge) ImGui::SameLine(0.0f, style.ItemSpacing.x);
    first = false;
    const ui::Response r = ui::button(preset.name, shape_button_size);
    previous_right = r.rect.Max.x;
    if (r.clicked) apply_shape(preset, gains);
    ui::hover_help(r, state.help, preset.help);
  }
}

void helvane_note_column(HelvaneSettings& settings, HelvanePanelState& state, const HelvaneView& view) {
  const float right_edge = ImGui::GetCursorScreenPos().x + note_column_width;
  ui::section_label("NOTE");
  const HelvaneNoteLines lines = helvane_note_lines(view);
  ui::label(lines.note, lines.note_colour, note_size, ui::Family::Medium);
  ui::label(lines.detail, ui::MUTED, detail_size);
  ui::space(6.0f);
  wrapped_label(ui::lookahead_text(view.latency, view.sample_rate, settings.source, settings.pitch), ui::MUTED, lookahead_size, right_edge);
  ui::space(14.0f);
  ui::section_label("SHAPES");
  shape_presets(helvane_shapes, settings.gains, state, right_edge);
  if (state.advanced) {
    ui::space(10.0f);
    const ui::Response r = ui::selectable_label("SNAP TO SEMITONE", settings.snap, snap_label_size);
    // The toggle flips settings.snap directly on click.
    if (r.clicked) settings.snap = !settings.snap;
    ui::hover_help(r, state.help, snap_help);
  }
}

std::vector<const HelvaneKnob*> shown_knobs(bool advanced) {
  std::vector<const HelvaneKnob*> shown;
  for (const HelvaneKnob& knob : helvane_knob_table) {
    if (advanced || !knob.advanced_only) shown.push_back(&knob);
  }
  return shown;
}

// Rounds to the nearest whole count; the knob's own snap already rounds, so this only converts the
// value.
std::uint32_t harmonics_from_knob(float value) { return dsp::nearest_as<std::uint32_t>(value); }

void helvane_knobs(HelvaneSettings& settings, HelvanePanelState& state, float width) {
  const std::vector<const HelvaneKnob*> knobs = shown_knobs(state.advanced);
  // The table always holds non-advanced knobs, so the count is 6 or 9 and never 0.
  const float cell_width = width / static_cast<float>(knobs.size());
  const ImVec2 top = ImGui::GetCursorScreenPos();
  float harmonics = static_cast<float>(settings.harmonics);
  float row_height = 0.0f;
  // Every cell gets the tallest knob's height, so labels and dials line up across the row.
  for (const HelvaneKnob* knob : knobs) row_height = std::max(row_height, ui::knob_cell_height(knob->size));
  for (std::size_t i = 0; i < knobs.size(); ++i) {
    const HelvaneKnob& knob = *knobs[i];
    // Cells are placed by absolute position rather than by layout flow, so the reach call below
    // has to widen the group.
    ImGui::SetCursorScreenPos(ImVec2(top.x + static_cast<float>(i) * cell_width, top.y));
    // value refers to either the settings member or the local harmonics copy, which is written
    // back after the cell.
    float& value = knob.field != nullptr ? settings.*knob.field : harmonics;
    ui::knob_cell(state.help,
                  ui::KnobSpec{.label = knob.label, .value = value, .range = knob.range,
                               .default_value = knob.default_value, .unit = knob.unit, .size = knob.size,
                               .help = knob.help, .snap = knob.field != nullptr ? nullptr : &nearest_count,
                               .decimals = knob.field != nullptr ? 1 : 0},
                  cell_width, 0.0f, row_height);
    if (knob.field == nullptr) settings.harmonics = harmonics_from_knob(harmonics);
  }
  // Extends the group to the full width so the knob card spans the row.
  reach(ImVec2(top.x + width, top.y));
}

void helvane_panel(HelvaneSettings& settings, HelvanePanelState& state) {
  const HelvaneView view = state.view;
  // Its own ID scope: knob and button ids never meet those of the frame's
  // widgets drawn in the same window.
  ImGui::PushID("helvane");
  const float inset = ui::card_margin + ui::card_border;
  // The row's right edge is taken before any card moves the cursor; both later widths are measured
  // against it.
  const float row_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  ui::space(panel_gap);
  ui::card(
      [&] {
        const ImVec2 top = ImGui::GetCursorScreenPos();
        helvane_note_column(settings, state, view);
        // Makes the NOTE card at least 210 by 330 points even when its content is shorter.
        reach(ImVec2(top.x + note_column_width, top.y + note_column_min_height));
      },
      note_column_width + 2.0f * inset);
  ImGui::SameLine(0.0f, card_gap);
  // The editor gets what remains of the row after the NOTE card and the gap, minus its own card
  // margin and border.
  const float editor_width = row_right - ImGui::GetCursorScreenPos().x - 2.0f * inset;
  ui::card([&] { harmonic_editor(settings, state, bar_editor_height, editor_width); });
  ui::space(panel_gap);
  // The knob card starts on a new line, so its width is the whole row minus its inset.
  const float knobs_width = row_right - ImGui::GetCursorScreenPos().x - 2.0f * inset;
  ui::card([&] { helvane_knobs(settings, state, knobs_width); }, knobs_width + 2.0f * inset);
  ImGui::PopID();
}

}  // namespace vorlix
