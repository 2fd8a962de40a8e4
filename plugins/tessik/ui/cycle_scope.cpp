// The cycle scope.
#include "tessik/ui/cycle_scope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/ui/kit.h"
#include "common/ui/theme.h"

namespace vorlix {
namespace {

constexpr float well_radius = 2.0f;
constexpr float title_size = 10.0f;
constexpr float empty_text_size = 12.0f;
const ImVec2 title_offset(8.0f, 5.0f);
constexpr float plot_inset_left = 10.0f;
constexpr float plot_inset_top = 20.0f;
constexpr float plot_inset_right = 10.0f;
constexpr float plot_inset_bottom = 8.0f;
constexpr float newest_trace_width = 2.0f;

// The older traces as premultiplied bytes, oldest first, turned into the
// unmultiplied colour whose straight-alpha blend draws them.
struct Premultiplied {
  std::uint8_t r, g, b, a;
};
// These are the colours of rows 0 to 5, indexed by row, oldest first. The array has
// scope_trace_count - 1 entries, so the newest completed row falls outside it and gets the accent
// in scope_trace_stroke.
constexpr std::array<Premultiplied, scope_trace_count - 1> older_traces{{
    {22, 23, 24, 31},
    {37, 38, 41, 51},
    {52, 54, 57, 71},
    {66, 69, 73, 92},
    {81, 84, 90, 112},
    {96, 100, 106, 133},
}};

constexpr ImU32 unmultiply(Premultiplied p) {
  const auto channel = [&](std::uint8_t v) -> ImU32 {
    // This is v × 255 / a, rounded to nearest by adding half the divisor before the integer
    // division. For example, v = 20 and a = 40 give (10200 + 40) / 80 = 128. A result above 255 is
    // held at 255, and alpha passes through unchanged.
    const unsigned scaled = (2u * v * 255u + p.a) / (2u * p.a);  // nearest
    return scaled > 255u ? 255u : scaled;
  };
  return IM_COL32(channel(p.r), channel(p.g), channel(p.b), p.a);
}

// Through this, a NaN or infinite sample neither sets the peak nor moves its point off the centre
// line.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

float scope_peak(const TessikScope& scope) {
  // Starting at scope_peak_floor keeps the divisor in scope_trace above zero. It covers an
  // all-zero scope.
  float peak = scope_peak_floor;
  // This loop covers every row, including the running cycle that is never drawn, so a loud new
  // cycle already rescales the older traces.
  for (const auto& row : scope) {
    for (float v : row) peak = std::max(peak, std::fabs(finite_or_zero(v)));
  }
  return peak;
}

ImRect scope_plot(const ImRect& rect) {
  return ImRect(rect.Min + ImVec2(plot_inset_left, plot_inset_top),
                rect.Max - ImVec2(plot_inset_right, plot_inset_bottom));
}

std::array<ImVec2, tessik_scope_points> scope_trace(const std::array<float, tessik_scope_points>& row,
                                                    const ImRect& plot, float peak) {
  const float w = plot.GetWidth();
  const float h = plot.GetHeight();
  const float mid = (plot.Min.y + plot.Max.y) / 2.0f;
  std::array<ImVec2, tessik_scope_points> points{};
  for (std::size_t j = 0; j < tessik_scope_points; ++j) {
    // x spreads the points evenly: j = 0 lands on plot.Min.x and the last point on plot.Max.x.
    const float x = plot.Min.x + w * static_cast<float>(j) / static_cast<float>(tessik_scope_points - 1);
    // The sample is subtracted from mid because screen y grows downwards. With h = 100, a sample
    // equal to the peak sits 48 points above the centre line.
    points[j] = ImVec2(x, mid - scope_trace_span * h * finite_or_zero(row[j]) / peak);
  }
  return points;
}

TraceStroke scope_trace_stroke(std::size_t row) {
  // Rows below 6 take their entry at width 1. Any other index, including row 6, gets the accent at
  // newest_trace_width.
  if (row < older_traces.size()) return {unmultiply(older_traces[row]), 1.0f};
  return {ui::ACCENT, newest_trace_width};
}

void draw_cycle_scope(ui::Painter& painter, const ImRect& rect, const TessikView& view) {
  // Everything drawn until the matching pop_clip at the end is cut to rect, so long text or stray
  // points cannot spill out.
  painter.push_clip(rect.Min, rect.Max);
  painter.fill_rect(rect.Min, rect.Max, ui::WELL, well_radius);
  std::array<char, 40> title{};
  // snprintf bounds the title to the 40-byte buffer, cutting it rather than overrunning.
  std::snprintf(title.data(), title.size(), "LAST %zu CYCLES, OVERLAID", tessik_scope_rows);
  painter.text(rect.Min + title_offset, ImVec2(0.0f, 0.0f), title.data(), ui::MUTED, title_size);

  const ImRect plot = scope_plot(rect);
  const float w = plot.GetWidth();
  const float mid = (plot.Min.y + plot.Max.y) / 2.0f;
  // Grid lines are drawn at a quarter, a half and three quarters of the plot's width.
  for (float share : {0.25f, 0.5f, 0.75f}) {
    const float x = plot.Min.x + share * w;
    painter.line(ImVec2(x, plot.Min.y), ImVec2(x, plot.Max.y), ui::GRID);
  }
  painter.line(ImVec2(plot.Min.x, mid), ImVec2(plot.Max.x, mid), ui::EDGE);

  if (!view.has_scope) {
    painter.text(ImVec2((plot.Min.x + plot.Max.x) / 2.0f, mid), ImVec2(0.5f, 0.5f), "play a note", ui::DIM,
                 empty_text_size);
  } else {
    // The peak is computed once for all rows, so every trace shares one vertical scale.
    const float peak = scope_peak(view.scope);
    // Rows are drawn oldest first, so the newest trace is painted last and lies on top.
    for (std::size_t row = 0; row < scope_trace_count; ++row) {
      const auto points = scope_trace(view.scope[row], plot, peak);
      const TraceStroke stroke = scope_trace_stroke(row);
      painter.polyline(points, stroke.colour, stroke.width);
    }
  }
  painter.pop_clip();
}

void cycle_scope(const TessikView& view, float height, float width) {
  // A width of zero or less takes the whole width still available on the line.
  if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
  // interact reserves the rectangle at the cursor and advances the layout; drawing then uses the
  // rect it returns.
  const ui::Response r = ui::interact(ImGui::GetID("##cycle-scope"), ImVec2(width, height), ui::Sense{.click_drag = false});
  ui::DrawListPainter painter(*ImGui::GetWindowDrawList());
  draw_cycle_scope(painter, r.rect, view);
}

}  // namespace vorlix
