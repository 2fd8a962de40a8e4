// The harmonic bar editor: its edits, its drawing and its hover text.
#include "helvane/ui/harmonic_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "common/dsp/numeric.h"
#include "common/ui/cards.h"
#include "common/ui/kit.h"
#include "common/ui/theme.h"
#include "helvane/core/harmonic_gain.h"

namespace vorlix {
namespace {

// The harmonic bar editor, redrawn each frame. BarGeometry maps the widget rectangle to the plot
// area, the dB scale and 32 columns. apply_bar_input turns the pointer into edits of the drawn
// gains. Its drag anchor lives in the panel state between frames, so a drag draws a straight line
// between the columns it passes over. draw_harmonic_bars paints the grid, the bars, the
// effective-gain curve, the harmonic numbers, the frequency labels and the level bars.
// harmonic_editor reads the pointer, applies the input before painting, and sends the hover text
// to the panel help.
constexpr float plot_margin_left = 34.0f;
constexpr float plot_margin_right = 10.0f;
constexpr float plot_margin_top = 12.0f;
constexpr float plot_margin_bottom = 90.0f;
constexpr float bar_span_start = 0.18f;  // of the column width
constexpr float bar_span_end = 0.82f;
// The input level bar covers 0.18 to 0.48 of the column and the output bar 0.52 to 0.82, leaving a
// gap between them.
constexpr float in_level_end = 0.48f;
constexpr float out_level_start = 0.52f;
constexpr float level_rows_height = 62.0f;
constexpr float level_floor_db = -72.0f;  // an empty level bar
constexpr float level_in_use = 0.9f;      // level bar opacity of a column in use
constexpr float level_unused = 0.4f;
constexpr float flat_bar_points = 1.0f;  // a bar lower than this is drawn as a line at 0 dB
constexpr float frame_radius = 2.0f;
constexpr float grid_label_size = 10.0f;
constexpr float number_size = 10.0f;
constexpr float frequency_size = 9.0f;
constexpr float caption_size = 11.0f;
constexpr float curve_width = 1.5f;
// Lines every 6 dB across the full bar range, from +12 down to -24.
constexpr std::array<float, 7> grid_db{12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -18.0f, -24.0f};

const ImVec2 left_centre(0.0f, 0.5f);
const ImVec2 centre_top(0.5f, 0.0f);
const ImVec2 centre_bottom(0.5f, 1.0f);
const ImVec2 right_top(1.0f, 0.0f);

constexpr char gain_caption[] = "GAIN \xC2\xB7 EFFECTIVE";  // U+00B7 middle dot
constexpr char level_caption[] = "LEVEL IN \xC2\xB7 OUT";

// True for harmonics 1, 2, 4, 8, 16 and 32, the only columns that get a frequency label.
bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The view points into out, so the next call that uses the same buffer overwrites it. A negative
// snprintf result gives an empty view, and a longer text is cut to 159 characters.
std::string_view format(std::array<char, 160>& out, const char* pattern, auto... values) {
  const int n = std::snprintf(out.data(), out.size(), pattern, values...);
  return std::string_view(out.data(), static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(out.size()) - 1)));
}

}  // namespace

BarGeometry BarGeometry::of(ImVec2 min, ImVec2 max) {
  BarGeometry g;
  g.min = min;
  g.max = max;
  g.left = min.x + plot_margin_left;
  g.right = max.x - plot_margin_right;
  g.top = min.y + plot_margin_top;
  g.bottom = max.y - plot_margin_bottom;
  g.height = g.bottom - g.top;
  // For example, a rectangle 600 points wide gives a plot 556 points wide, so each of the 32
  // columns is 17.375 points wide.
  g.column_width = (g.right - g.left) / static_cast<float>(bar_columns);
  return g;
}

float BarGeometry::y_of(float gain_db) const {
  // -6 dB gives t = 18 / 36 = 0.5, which places it halfway up the plot.
  const float t = (gain_db - bar_min_db) / (bar_max_db - bar_min_db);
  return bottom - std::fmax(0.0f, std::fmin(t, 1.0f)) * height;
}

int BarGeometry::column_at(float x) const {
  // A zero column width with x on left gives 0/0, which is NaN; other divisions by zero give
  // infinities, and the clamp below pins them to 0 or 31.
  const float column = std::floor((x - left) / column_width);
  if (std::isnan(column)) return 0;
  return static_cast<int>(std::clamp(column, 0.0f, static_cast<float>(bar_columns - 1)));
}

void apply_bar_input(const BarGeometry& geometry, const BarPointer& pointer,
                     std::array<float, helvane_harmonic_count>& gains, std::optional<DragAnchor>& anchor) {
  // A plot with no height would divide by zero in both edit modes, so input is ignored in that
  // case.
  if (pointer.pressed && geometry.height > 0.0f) {
    const int c = geometry.column_at(pointer.pos.x);
    float& gain = gains[static_cast<std::size_t>(c)];
    // After a reset the anchor is dropped, so a drag that follows starts fresh instead of drawing
    // a line from this column.
    if (pointer.double_clicked) {
      gain = 0.0f;
      anchor.reset();
      return;
    }
    if (pointer.shift) {
      // dy is positive downwards, so the step is negated. With a height of 228, moving up 10
      // points adds 10 × 36 / 228 × 0.15 ≈ 0.24 dB.
      const float step = pointer.dy * -(bar_max_db - bar_min_db) / geometry.height * bar_fine_scale;
      gain = std::clamp(gain + step, bar_min_db, bar_max_db);
    } else {
      // The pointer's height maps to dB; a pointer halfway up the plot gives -6 dB, and anything
      // within 0.4 dB of 0 snaps to 0.
      float v = bar_min_db + (bar_max_db - bar_min_db) * (geometry.bottom - pointer.pos.y) / geometry.height;
      if (std::fabs(v) < bar_snap_db) v = 0.0f;
      v = std::clamp(v, bar_min_db, bar_max_db);
      // With no anchor, the anchor becomes this same column, so only column c is written.
      DragAnchor from = anchor.value_or(DragAnchor{c, v});
      from.column = std::clamp(from.column, 0, bar_columns - 1);  // never index past the gains
      for (int k = std::min(c, from.column); k <= std::max(c, from.column); ++k) {
        float& g = gains[static_cast<std::size_t>(k)];
        if (c == from.column) {
          g = v;
        } else {
          // k runs over both ends: the anchor column gets t = 0 and the pointer column gets t = 1.
          // With the anchor on column 2 at -12 dB and the pointer on column 6 at 0 dB, column 4
          // gets -6 dB.
          const float t = std::clamp(static_cast<float>(k - from.column) / static_cast<float>(c - from.column), 0.0f,
                                     1.0f);
          g = from.value_db + t * (v - from.value_db);
        }
      }
      // The next frame draws its line from this point, so a fast drag that skips columns still
      // fills them.
      anchor = DragAnchor{c, v};
    }
  }
  // A click without a drag leaves no anchor, so the next press does not join up with an old
  // position.
  if (!pointer.dragged) anchor.reset();
}

ImU32 scaled_level_colour(ImU32 colour, float factor) {
  // With an alpha of 255 and a factor of 0.4 this gives 102.5 before the cast; the 0.5 is added
  // for rounding.
  const float alpha = static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF) * factor + 0.5f;
  return ui::with_alpha(colour, dsp::saturate_cast<std::uint8_t>(alpha));
}

void draw_harmonic_bars(ui::Painter& painter, const BarGeometry& g, const HelvaneSettings& settings,
                        const HelvaneView& view, std::optional<int> hovered) {
  std::array<char, 160> text{};
  // Labels and bars near the edges are cut at the editor's rectangle.
  painter.push_clip(g.min, g.max);
  painter.fill_rect(g.min, g.max, ui::WELL, frame_radius);

  for (float v : grid_db) {
    const float y = g.y_of(v);
    painter.line(ImVec2(g.left, y), ImVec2(g.right, y), v == 0.0f ? ui::EDGE : ui::GRID, 1.0f);
    const ImVec2 at(g.min.x + 6.0f, y);
    if (v == 0.0f) {
      painter.text(at, left_centre, "0", ui::MUTED, grid_label_size);
    } else {
      painter.text(at, left_centre, format(text, "%+.0f", static_cast<double>(v)), ui::DIM, grid_label_size);
    }
  }

  // Columns at or beyond settings.harmonics are drawn in the unused colours; a count above 32
  // lights all 32 columns.
  const int in_use = static_cast<int>(std::min<std::uint32_t>(settings.harmonics, bar_columns));
  const float y0 = g.y_of(0.0f);
  // A fixed array holds the effective gain of each column in use, one point per used column.
  std::array<ImVec2, bar_columns> curve{};
  std::size_t curve_points = 0;
  for (int i = 0; i < bar_columns; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const int n = i + 1;
    const bool used = i < in_use;
    const bool lit = hovered == i;
    const float x0 = g.column_x0(i);
    const float bar_left = x0 + bar_span_start * g.column_width;
    const float bar_right = x0 + bar_span_end * g.column_width;
    const float centre = g.column_centre(i);

    const float yv = g.y_of(settings.gains[at]);
    // A bar within one point of the 0 dB line is drawn as a thin line, because a filled rectangle
    // would be invisible.
    if (std::fabs(yv - y0) < flat_bar_points) {
      painter.line(ImVec2(bar_left, y0), ImVec2(bar_right, y0), used ? ui::DIM : ui::GRID, 2.0f);
    } else {
      const ImU32 fill = !used ? bar_unused_colour : (lit ? bar_hovered_colour : ui::ACCENT);
      painter.fill_rect(ImVec2(bar_left, std::min(y0, yv)), ImVec2(bar_right, std::max(y0, yv)), fill, 1.0f);
    }

    if (used) curve[curve_points++] = ImVec2(centre, g.y_of(harmonic_gain(settings, static_cast<std::uint64_t>(n))));

    painter.text(ImVec2(centre, g.bottom + 4.0f), centre_top, format(text, "%d", n),
                 lit ? ui::TEXT : (used ? ui::MUTED : ui::DIM), number_size);

    // With f0 at 110 Hz, column 8 shows "880" and column 16 shows "1.8k".
    if (view.f0 > 0.0f && is_power_of_two(n)) {
      const float hz = static_cast<float>(n) * view.f0;
      const std::string_view label = hz >= 1000.0f ? format(text, "%.1fk", static_cast<double>(hz / 1000.0f))
                                                   : format(text, "%.0f", static_cast<double>(hz));
      painter.text(ImVec2(centre, g.bottom - 2.0f), centre_bottom, label, ui::DIM, frequency_size);
    }

    const float factor = used ? level_in_use : level_unused;
    const auto level_bar = [&](float level_db, float from, float to, ImU32 colour) {
      // -72 to 0 dB maps to 0 to 1; -36 dB gives 0.5, a bar 31 points tall.
      const float f = std::clamp((level_db - level_floor_db) / -level_floor_db, 0.0f, 1.0f);
      // Written as !(f > 0) so that a NaN level also draws nothing.
      if (!(f > 0.0f)) return;
      // The top edge on a whole pixel: a level that moves less than a pixel then draws the same
      // rectangle (and covers the same pixels as the unrounded edge would), so the editor sees no
      // new picture to present.
      const float top = std::round(g.level_bottom() - level_rows_height * f);
      painter.fill_rect(ImVec2(x0 + from * g.column_width, top),
                        ImVec2(x0 + to * g.column_width, g.level_bottom()), scaled_level_colour(colour, factor));
    };
    level_bar(view.in_levels[at], bar_span_start, in_level_end, ui::PALE);
    level_bar(view.out_levels[at], out_level_start, bar_span_end, ui::ACCENT);
  }

  // A polyline needs at least two points; fewer than two harmonics in use draws no curve.
  if (curve_points >= 2) painter.polyline(std::span<const ImVec2>(curve.data(), curve_points), ui::BLUE, curve_width);
  painter.line(ImVec2(g.left, g.divider_y()), ImVec2(g.right, g.divider_y()), ui::GRID, 1.0f);
  painter.text(ImVec2(g.right - 4.0f, g.top + 2.0f), right_top, gain_caption, ui::MUTED, caption_size);
  painter.text(ImVec2(g.right - 4.0f, g.max.y - 66.0f), right_top, level_caption, ui::MUTED, caption_size);
  painter.stroke_rect(g.min, g.max, ui::EDGE, frame_radius, 1.0f);
  painter.pop_clip();
}

std::string bar_hover_text(const HelvaneSettings& settings, const HelvaneView& view, int column) {
  column = std::clamp(column, 0, bar_columns - 1);
  const int n = column + 1;
  std::array<char, 160> at_hz{};
  // The frequency uses its own buffer because text is filled next while this view is still in use.
  // With no fundamental, %.*s with size 0 prints nothing.
  const std::string_view frequency =
      view.f0 > 0.0f ? format(at_hz, " at %.0f Hz", static_cast<double>(static_cast<float>(n) * view.f0)) : "";
  std::array<char, 160> text{};
  return std::string(format(text,
                            "Harmonic %d%.*s: drawn %+.1f dB, effective %+.1f dB. Drag to draw, Shift-drag fine, "
                            "double-click resets.",
                            n, static_cast<int>(frequency.size()), frequency.data(),
                            static_cast<double>(settings.gains[static_cast<std::size_t>(column)]),
                            static_cast<double>(harmonic_gain(settings, static_cast<std::uint64_t>(n)))));
}

void harmonic_editor(HelvaneSettings& settings, HelvanePanelState& state, float height, float width) {
  // A width of 0 takes the width still free in the window.
  if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
  const ui::Response r = ui::interact(ImGui::GetID("##harmonic-bars"), ImVec2(width, height),
                                      ui::Sense{.focusable = true});
  const BarGeometry geometry = BarGeometry::of(r.rect.Min, r.rect.Max);
  const ImGuiIO& io = ImGui::GetIO();
  // Any of click, drag start, drag or double click counts as a press, so editing starts on the
  // very first frame.
  const BarPointer pointer{.pressed = r.clicked || r.drag_started || r.dragged || r.double_clicked,
                           .pos = io.MousePos,
                           .double_clicked = r.double_clicked,
                           .dragged = r.dragged,
                           .shift = io.KeyShift,
                           .dy = io.MouseDelta.y};
  // The input is applied before painting, so this frame already shows the edited gains.
  apply_bar_input(geometry, pointer, settings.gains, state.drag_anchor);

  std::optional<int> hovered;
  if (r.hovered) hovered = geometry.column_at(io.MousePos.x);
  ui::DrawListPainter painter(*ImGui::GetWindowDrawList());
  draw_harmonic_bars(painter, geometry, settings, state.view, hovered);
  if (hovered) ui::hovered_help(state.help, bar_hover_text(settings, state.view, *hovered));
}

}  // namespace vorlix
