// The Grisk panel.
#include "grisk/ui/panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/dsp/note_name.h"
#include "common/ui/cards.h"
#include "common/ui/kit.h"
#include "common/ui/pitch_status.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"
#include "grisk/ui/plots.h"

namespace vorlix {
namespace {

// The NOTE card's fixed inner width; its texts wrap at this width.
constexpr float note_column_width = 210.0f;
constexpr float top_row_min_height = 290.0f;  // inside the NOTE and TRANSFER cards
constexpr float card_gap = 4.0f;
// A card's contents sit this far in from each of its outer edges.
constexpr float card_inset = ui::card_margin + ui::card_border;
constexpr float curve_label_size = 12.0f;

// The bar covers 48 dB in all, so its centre is the knee at 0 dB.
constexpr float shaper_span_db = 24.0f;   // either side of the knee
constexpr float shaper_quiet_db = -60.0f;  // below this the shaper text is a dash
constexpr float shaper_radius = 1.0f;
constexpr float knee_overhang = 2.0f;      // the knee line's reach above and below the bar

constexpr float floor_min = 0.25f;  // the high-pass's lowest multiple of f0
constexpr float bright_min = 4.0f;  // the low-pass's lowest multiple of f0
constexpr float push_at_min = 1.0f;
constexpr float push_at_max = 16.0f;

constexpr char dash[] = "\xE2\x80\x94";             // U+2014
constexpr char times_f0[] = " \xC3\x97" "f0";        // " ×f0", U+00D7

// The number of knobs without advanced_only (Drive, Bias, Push, Mix, Output).
constexpr int main_columns = 5;
// Every knob is shown in ADVANCED.
constexpr int advanced_columns = 10;

// One knob of the knob card. Push at has no float field: the card edits a
// float copy of the integer.
struct GriskKnob {
  std::string_view label;
  // Member pointer into GriskSettings; null marks Push at, which the card edits through a float
  // copy.
  float GriskSettings::*field = nullptr;
  std::string_view unit;
  ui::Range range;
  float size = 54.0f;
  bool advanced_only = false;
  std::string_view help;
  // Passed to the knob cell as its snap rule; the stored value is snapped again after the cells
  // are drawn.
  ui::Snap snap = nullptr;
};

// Column order follows array order with hidden knobs skipped, so Output lands in column 4 in MAIN
// and column 9 in ADVANCED.
constexpr std::array<GriskKnob, advanced_columns> knobs{{
    {"Drive", &GriskSettings::drive, " dB", {0.0f, 36.0f}, 80.0f, false,
     "Gain into the curve. With Normalize at 100 % every note starts from the same level."},
    {"Bias", &GriskSettings::bias, " %", {0.0f, 100.0f}, 80.0f, false,
     "Shift the curve's operating point: asymmetric clipping, even harmonics."},
    {"Push", &GriskSettings::push, " dB", {-12.0f, 12.0f}, 80.0f, false,
     "Boost or cut one harmonic before the curve, so the distortion bites there on every note."},
    {"Mix", &GriskSettings::mix, " %", {0.0f, 100.0f}, 80.0f, false, "Blend with the delayed dry signal."},
    {"Push at", nullptr, "", {push_at_min, push_at_max}, 54.0f, true, "Harmonic number that Push boosts or cuts.",
     &snap_push_at},
    {"Floor", &GriskSettings::floor, times_f0, {0.0f, 2.0f}, 54.0f, true,
     "Highpass before the curve at this multiple of the note. 0 is off. Keeps sub mud out of the distortion.",
     &snap_floor},
    {"Bright", &GriskSettings::bright, times_f0, {0.0f, 64.0f}, 54.0f, true,
     "Lowpass after the curve at this harmonic. 0 is off. The top end stops at the same harmonic on every note.",
     &snap_bright},
    {"Normalize", &GriskSettings::normalize, " %", {0.0f, 100.0f}, 54.0f, true,
     "How far each note's level is evened out before Drive. 100 %: quiet and loud patches distort the same."},
    {"Gate", &GriskSettings::threshold, " dB", {-60.0f, -20.0f}, 54.0f, true,
     "Input level that counts as a note. Raise it if tails retrigger."},
    {"Output", &GriskSettings::output, " dB", {-12.0f, 12.0f}, 54.0f, false, "Output trim."},
}};

std::string signed_db(float db) {
  std::array<char, 32> text{};
  // "%+" always prints a sign: 3 becomes "+3.0 dB", and 0 becomes "+0.0 dB".
  const int n = std::snprintf(text.data(), text.size(), "%+.1f dB", static_cast<double>(db));
  // A negative snprintf result means the format failed, and the string is then empty.
  return std::string(text.data(), static_cast<std::size_t>(std::max(n, 0)));
}

// Widens what the current group took to at least width × height from at.
void hold_size(ImVec2 at, float width, float height) {
  // The cursor is saved and put back so the dummy only widens the group's bounds and the next item
  // still starts where it would have.
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy(ImVec2(width, height));
  ImGui::SetCursorScreenPos(cursor);
}

void shaper_bar(float peak_db) {
  // Hover-only interaction that takes the bar's 180 × 10 points in the layout; the rectangle it
  // returns is where the bar is painted.
  const ui::Response r = ui::interact(ImGui::GetID("##shaper"), ImVec2(shaper_bar_width, shaper_bar_height), ui::Sense{.click_drag = false});
  ui::DrawListPainter painter(*ImGui::GetWindowDrawList());
  paint_shaper_bar(painter, r.rect.Min, peak_db);
}

}  // namespace

// 0.2 becomes 0 (off), and 0.25 and above stay as they are.
float snap_floor(float value) { return value < floor_min ? 0.0f : value; }

float snap_bright(float value) { return value < bright_min ? 0.0f : value; }

float snap_push_at(float value) {
  // NaN is caught first because std::clamp passes NaN through unchanged.
  if (std::isnan(value)) return push_at_min;
  // Rounds halves away from zero, so 4.5 becomes 5 and 4.4 becomes 4, then keeps the result within
  // 1..16, so 0.2 becomes 1 and 20 becomes 16.
  return std::clamp(std::round(value), push_at_min, push_at_max);
}

GriskNoteLines grisk_note_lines(const GriskView& view) {
  std::array<char, 48> text{};
  GriskNoteLines lines;
  // The colour depends only on note_valid, so a held frequency and the empty view are both DIM.
  lines.colour = view.note_valid ? ui::TEXT : ui::DIM;
  // A positive f0 shows its frequency even when the tracker is unsure. Zero or NaN f0 falls to "no
  // note yet".
  if (view.f0 > 0.0f) {
    const char* format = view.note_valid ? "%.1f Hz" : "holding %.1f Hz";
    const int n = std::snprintf(text.data(), text.size(), format, static_cast<double>(view.f0));
    lines.detail.assign(text.data(), static_cast<std::size_t>(std::max(n, 0)));
    lines.note = view.note_valid ? note_name(view.note) : dash;
  } else {
    lines.note = dash;
    lines.detail = "no note yet";
  }
  return lines;
}

float shaper_fraction(float peak_db) {
  // Maps -24 dB to 0, 0 dB to 0.5 and +24 dB to 1; for example +6 dB gives 30 / 48 = 0.625.
  const float f = (peak_db + shaper_span_db) / (2.0f * shaper_span_db);
  return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

std::string shaper_text(float peak_db) {
  // The negated test also sends NaN to the dash. -60 itself still gets text.
  if (!(peak_db >= shaper_quiet_db)) return dash;
  std::array<char, 40> text{};
  const int n = std::snprintf(text.data(), text.size(), "%+.1f dB over the knee", static_cast<double>(peak_db));
  return std::string(text.data(), static_cast<std::size_t>(std::max(n, 0)));
}

void paint_shaper_bar(ui::Painter& painter, ImVec2 min, float peak_db) {
  const ImVec2 max(min.x + shaper_bar_width, min.y + shaper_bar_height);
  painter.fill_rect(min, max, ui::WELL, shaper_radius);
  const float f = shaper_fraction(peak_db);
  // No fill is painted while the fraction is 0, so a peak at or below -24 dB paints three shapes
  // instead of four.
  if (f > 0.0f) painter.fill_rect(min, ImVec2(min.x + shaper_bar_width * f, max.y), ui::ACCENT, shaper_radius);
  // The knee line sits at half the width, where the fraction for 0 dB falls.
  const float knee_x = min.x + shaper_bar_width * 0.5f;
  painter.line(ImVec2(knee_x, min.y - knee_overhang), ImVec2(knee_x, max.y + knee_overhang), ui::TEXT);
  painter.stroke_rect(min, max, ui::EDGE, shaper_radius);
}

void grisk_note_column(const GriskSettings& settings, const GriskView& view) {
  ui::section_label("NOTE");
  const GriskNoteLines lines = grisk_note_lines(view);
  ui::label(lines.note, lines.colour, 54.0f, ui::Family::Medium);
  ui::label(lines.detail, ui::MUTED, 14.0f);
  ui::space(6.0f);
  ui::label(ui::lookahead_text(view.latency, view.sample_rate, settings.source, settings.pitch), ui::MUTED, 12.0f);
  ui::space(14.0f);
  ui::section_label("INTO SHAPER");
  shaper_bar(view.shaper_peak_db);
  ui::label(shaper_text(view.shaper_peak_db), ui::TEXT, 12.0f);
  ui::space(8.0f);
  ui::value_line("NORMALIZE GAIN", signed_db(view.normalize_db), ui::PALE);
  // While auto gain is off, the line says "off" instead of a stale gain.
  ui::value_line("AUTO GAIN", settings.auto_gain ? signed_db(view.auto_gain_db) : std::string("off"), ui::PALE);
}

void curve_selector(Curve& curve, std::string& help, float width) {
  // x tracks the right edge of the labels placed on the current line so far, in screen points.
  const float left = ImGui::GetCursorScreenPos().x;
  const float padding = ImGui::GetStyle().FramePadding.x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float x = left;
  bool first = true;
  for (const CurveChoice& choice : curve_choices) {
    const float w = ui::text_size(choice.label, curve_label_size).x + 2.0f * padding;
    // A label joins the current line only if it ends within width. Otherwise the cursor goes back
    // to the left edge of the next line. The first label never calls SameLine.
    if (!first && x + spacing + w <= left + width) {
      ImGui::SameLine(0.0f, spacing);
      x += spacing;
    } else if (!first) {
      ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
      x = left;
    }
    first = false;
    // A label drawn after the clicked one already shows the new choice.
    const ui::Response r = ui::selectable_label(choice.label, curve == choice.curve, curve_label_size);
    if (r.clicked) curve = choice.curve;
    // Writes the choice's help into help while the label is hovered or focused.
    ui::hover_help(r, help, choice.help);
    x += w;
  }
}

void grisk_knobs(GriskSettings& settings, GriskPanelState& state, float width) {
  // The defaults give each knob its reset value.
  const GriskSettings defaults = GriskSettings::defaults();
  const int columns = state.advanced ? advanced_columns : main_columns;
  const float cell_width = width / static_cast<float>(columns);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Push at is edited through this float copy and written back after the loop.
  float push_at = static_cast<float>(settings.push_at);
  float bottom = origin.y;
  float row_height = 0.0f;
  // Every visible cell gets the height of the tallest visible knob's cell, so the 54-point knobs
  // sit in the 80-point knobs' row height.
  for (const GriskKnob& knob : knobs) {
    if (state.advanced || !knob.advanced_only) row_height = std::max(row_height, ui::knob_cell_height(knob.size));
  }
  int column = 0;
  for (const GriskKnob& knob : knobs) {
    if (knob.advanced_only && !state.advanced) continue;
    const bool integer = knob.field == nullptr;
    // Binds either the Push at copy or the settings member named by the pointer, so one knob_cell
    // call serves both.
    float& value = integer ? push_at : settings.*knob.field;
    const float default_value = integer ? static_cast<float>(defaults.push_at) : defaults.*knob.field;
    // Every cell starts on the same top edge, at its column's x.
    ImGui::SetCursorScreenPos(ImVec2(origin.x + static_cast<float>(column) * cell_width, origin.y));
    ui::knob_cell(state.help, ui::KnobSpec{.label = knob.label, .value = value, .range = knob.range,
                                           .default_value = default_value, .unit = knob.unit, .size = knob.size,
                                           .help = knob.help, .snap = knob.snap, .decimals = integer ? 0 : 1},
                  cell_width, 0.0f, row_height);
    // Tracks the lowest edge any cell reached, for the final dummy.
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    ++column;
  }
  // The three snapping knobs are advanced only, so in MAIN nothing here was edited and nothing is
  // written back.
  if (state.advanced) {
    // The kit's drag runs on an unsnapped copy, so these only hold what it
    // stored.
    settings.push_at = static_cast<std::uint32_t>(snap_push_at(push_at));
    settings.floor = snap_floor(settings.floor);
    settings.bright = snap_bright(settings.bright);
  }
  // Returning to the origin and placing one dummy of width × the cells' height makes the card's
  // size fit the knob row. The cells were placed by moving the cursor, so this sizes the card in
  // one item.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(width, bottom - origin.y));
}

void grisk_panel(GriskSettings& settings, GriskPanelState& state) {
  ui::space(6.0f);
  // A copy, so the whole panel draws from one view for this frame.
  const GriskView view = state.view;

  ui::card([&] {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Texts wrap at the column's width, so the card keeps its width.
    ImGui::PushTextWrapPos(at.x + note_column_width - ImGui::GetWindowPos().x + ImGui::GetScrollX());
    grisk_note_column(settings, view);
    ImGui::PopTextWrapPos();
    // Keeps the card at least 210 × 290 points however short its texts are.
    hold_size(at, note_column_width, top_row_min_height);
  });
  // Places the next card to the right of the previous one, 4 points away.
  ImGui::SameLine(0.0f, card_gap);
  ui::card([&] {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    transfer_plot(settings, transfer_plot_size);
    ui::space(4.0f);
    curve_selector(settings.curve, state.help, transfer_plot_size);
    hold_size(at, transfer_plot_size, top_row_min_height);
  });
  ImGui::SameLine(0.0f, card_gap);
  // The harmonics card takes what is left of the row, less one inset for its right edge.
  ui::card([&] { harmonics_display(view, settings, ImGui::GetContentRegionAvail().x - card_inset); });

  ui::space(6.0f);
  // The knob card's contents get the available width less both insets; the card itself is then
  // given the full width back.
  const float inner_width = ImGui::GetContentRegionAvail().x - 2.0f * card_inset;
  ui::card([&] { grisk_knobs(settings, state, inner_width); }, inner_width + 2.0f * card_inset);
}

}  // namespace vorlix
