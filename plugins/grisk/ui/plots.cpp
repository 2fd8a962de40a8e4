// The transfer plot and the harmonics display.
#include "grisk/ui/plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "common/ui/kit.h"
#include "common/ui/theme.h"
#include "grisk/core/curves.h"
#include "maths/elementary.h"

namespace vorlix {
namespace {

using ui::Painter;

constexpr float plot_radius = 2.0f;
constexpr float plot_half_scale = 0.45f;    // ±1 lies this fraction of the width from the centre
constexpr float curve_input_scale = 0.35f;  // ±1.1 on x stands for ±0.385 of full scale before drive
constexpr float bias_per_percent = 0.008f;  // as the shaper: 100 % is 0.8
constexpr float curve_width = 2.0f;
constexpr float title_size = 11.0f;
constexpr float caption_size = 10.0f;

// Harmonics display geometry, points from the rectangle's edges.
constexpr float display_top_inset = 24.0f;
constexpr float display_bottom_inset = 24.0f;
constexpr float display_left_inset = 34.0f;
constexpr float display_right_inset = 10.0f;
constexpr float mark_limit = 16.5f;  // the right edge of the last column, in harmonics
// Scale lines run from 0 to -60 in 12 dB steps; the -72 dB bottom edge gets no line.
constexpr std::array scale_db{0.0f, -12.0f, -24.0f, -36.0f, -48.0f, -60.0f};

constexpr char in_out_title[] = "IN \xC2\xB7 OUT";  // U+00B7

}  // namespace

std::array<ImVec2, transfer_point_count> transfer_curve(const GriskSettings& settings, ImVec2 centre, float d) {
  // With drive at 0 dB, g is 0.35, so x = 1.1 feeds 0.385 into the curve; 20 dB gives 3.5.
  const float g = maths::exp10(settings.drive / 20.0f) * curve_input_scale;
  // Bias 50 % becomes 0.4.
  const float b = settings.bias * bias_per_percent;
  // The curve's value at the bias alone; subtracting it keeps x = 0 at y = 0.
  const float u = grisk_curve(settings.curve, b);
  std::array<ImVec2, transfer_point_count> points{};
  for (int i = 0; i < transfer_point_count; ++i) {
    // 161 points from -1.1 to +1.1 in steps of 2.2 / 160 = 0.01375, with i = 80 at 0.
    const float x = static_cast<float>(i) * (2.0f * transfer_span) / (transfer_point_count - 1) - transfer_span;
    // The clamp keeps the curve inside the square: ±1.1 × 0.45 of the side stays just short of the
    // edges.
    const float y = std::clamp(grisk_curve(settings.curve, g * x + b) - u, -transfer_span, transfer_span);
    // y is subtracted because screen y grows downwards.
    points[static_cast<std::size_t>(i)] = ImVec2(centre.x + x * d, centre.y - y * d);
  }
  return points;
}

void paint_transfer_plot(Painter& painter, ImVec2 min, float size, const GriskSettings& settings) {
  const ImVec2 max(min.x + size, min.y + size);
  painter.push_clip(min, max);
  painter.fill_rect(min, max, ui::WELL, plot_radius);
  const float cx = min.x + size * 0.5f;
  const float cy = min.y + size * 0.5f;
  const float d = plot_half_scale * size;
  const auto vertical = [&](float x, ImU32 colour) { painter.line(ImVec2(x, min.y), ImVec2(x, max.y), colour); };
  const auto horizontal = [&](float y, ImU32 colour) { painter.line(ImVec2(min.x, y), ImVec2(max.x, y), colour); };
  // Grid lines at ±1 and ±0.5 on both axes, then the two axes through the centre drawn over them
  // in EDGE.
  vertical(cx - d, ui::GRID);
  horizontal(cy + d, ui::GRID);
  vertical(cx - d / 2, ui::GRID);
  horizontal(cy + d / 2, ui::GRID);
  vertical(cx + d / 2, ui::GRID);
  horizontal(cy - d / 2, ui::GRID);
  vertical(cx + d, ui::GRID);
  horizontal(cy - d, ui::GRID);
  horizontal(cy, ui::EDGE);
  vertical(cx, ui::EDGE);
  // The unity line y = x from (-1, -1) to (1, 1), for comparison with the curve.
  painter.line(ImVec2(cx - d, cy + d), ImVec2(cx + d, cy - d), ui::DIM);
  const auto curve = transfer_curve(settings, ImVec2(cx, cy), d);
  painter.polyline(curve, ui::ACCENT, curve_width);
  painter.text(ImVec2(min.x + 8.0f, min.y + 6.0f), ImVec2(0, 0), "TRANSFER", ui::MUTED, title_size);
  painter.stroke_rect(min, max, ui::EDGE, plot_radius);
  // The clip pushed at the start is popped last, after the outline.
  painter.pop_clip();
}

void transfer_plot(const GriskSettings& settings, float size) {
  // Hover-only interaction; the rectangle's width is passed as the side, so the square is drawn
  // where the layout placed it.
  const ui::Response r = ui::interact(ImGui::GetID("##transfer"), ImVec2(size, size), ui::Sense{.click_drag = false});
  ui::DrawListPainter painter(*ImGui::GetWindowDrawList());
  paint_transfer_plot(painter, r.rect.Min, r.rect.GetWidth(), settings);
}

void paint_harmonics_display(Painter& painter, ImVec2 min, ImVec2 max, const GriskView& view,
                             const GriskSettings& settings) {
  painter.push_clip(min, max);
  painter.fill_rect(min, max, ui::WELL, plot_radius);
  const float top = min.y + display_top_inset;
  const float bottom = max.y - display_bottom_inset;
  const float h = bottom - top;
  const float left = min.x + display_left_inset;
  const float right = max.x - display_right_inset;
  // One column per harmonic across the inner width.
  const float c = (right - left) / static_cast<float>(grisk_view_harmonics);
  // 0 dB maps to top and -72 dB to bottom; -36 dB falls halfway.
  const auto level_y = [&](float db) { return bottom - h * (db - harmonics_floor_db) / -harmonics_floor_db; };

  std::array<char, 16> text{};
  for (float db : scale_db) {
    const float y = level_y(db);
    painter.line(ImVec2(left, y), ImVec2(right, y), ui::GRID);
    const int n = std::snprintf(text.data(), text.size(), "%.0f", static_cast<double>(db));
    // The label is centred vertically on its scale line, 6 points from the left edge.
    painter.text(ImVec2(min.x + 6.0f, y), ImVec2(0, 0.5f), std::string_view(text.data(), static_cast<std::size_t>(n)),
                 ui::DIM, caption_size);
  }

  const auto bar = [&](float level_db, float from, float to, float xl, ImU32 colour) {
    // The negated test skips NaN as well as levels at or below -72 dB.
    if (!(level_db > harmonics_floor_db)) return;
    // Levels above 0 dB are held to the full height.
    const float f = std::clamp((level_db - harmonics_floor_db) / -harmonics_floor_db, 0.0f, 1.0f);
    painter.fill_rect(ImVec2(xl + from * c, bottom - f * h), ImVec2(xl + to * c, bottom), colour);
  };
  for (std::size_t k = 0; k < grisk_view_harmonics; ++k) {
    const auto harmonic = static_cast<std::uint32_t>(k + 1);
    const float xl = left + static_cast<float>(k) * c;
    // The input bar fills 0.16 to 0.48 of its column and the output bar fills 0.52 to 0.84,
    // leaving a gap between them and around the pair.
    bar(view.in_levels[k], 0.16f, 0.48f, xl, ui::PALE);
    bar(view.out_levels[k], 0.52f, 0.84f, xl, ui::ACCENT);
    const int n = std::snprintf(text.data(), text.size(), "%u", static_cast<unsigned>(harmonic));
    // The Push harmonic is highlighted only while push is not 0.
    const bool pushed = settings.push_at == harmonic && settings.push != 0.0f;
    painter.text(ImVec2(xl + 0.5f * c, bottom + 4.0f), ImVec2(0.5f, 0),
                 std::string_view(text.data(), static_cast<std::size_t>(n)), pushed ? ui::ACCENT : ui::MUTED,
                 caption_size);
  }

  // A multiple of f0 sits at the centre of its harmonic's column,
  // interpolated between columns.
  const auto mark = [&](float multiple, std::string_view caption) {
    // A multiple of 0 means the filter is off and draws no mark. Past 16.5, the right edge of
    // column 16, there is no column to draw in.
    if (!(multiple > 0.0f && multiple <= mark_limit)) return;
    // Multiple 1 lands at left + 0.5c, the centre of column 1; 16.5 lands at the right edge.
    const float x = left + (multiple - 0.5f) * c;
    painter.line(ImVec2(x, top), ImVec2(x, bottom), ui::BLUE);
    painter.text(ImVec2(x + 4.0f, top), ImVec2(0, 0), caption, ui::BLUE, caption_size);
  };
  mark(settings.floor, "FLOOR");
  mark(settings.bright, "BRIGHT");

  painter.text(ImVec2(left, min.y + 6.0f), ImVec2(0, 0), "HARMONICS", ui::MUTED, title_size);
  // The pivot (1, 0) right-aligns this title on the right inset.
  painter.text(ImVec2(right, min.y + 6.0f), ImVec2(1, 0), in_out_title, ui::MUTED, title_size);
  painter.stroke_rect(min, max, ui::EDGE, plot_radius);
  painter.pop_clip();
}

void harmonics_display(const GriskView& view, const GriskSettings& settings, float width) {
  // The height is fixed and the width comes from the caller; the interaction is hover only.
  const ui::Response r = ui::interact(ImGui::GetID("##harmonics"), ImVec2(width, harmonics_display_height),
                                      ui::Sense{.click_drag = false});
  ui::DrawListPainter painter(*ImGui::GetWindowDrawList());
  paint_harmonics_display(painter, r.rect.Min, r.rect.Max, view, settings);
}

}  // namespace vorlix
