// The draw-list painter.
#include "common/ui/painter.h"

#include "common/ui/kit.h"

namespace vorlix::ui {

void DrawListPainter::fill_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius) {
  list_.AddRectFilled(min, max, colour, radius);
}

namespace {
constexpr float hairline_width = 1.0f;  // strokes this thin are kept on pixel centres
}  // namespace

void DrawListPainter::stroke_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius, float width) {
  // The comparison is exact, so only a width of exactly 1 (the default) is snapped. For example,
  // corners (10.3, 20.7) and (50.6, 40.2) become (10, 21) and (51, 40).
  if (width == hairline_width) {
    min = on_pixel_grid(min);
    max = on_pixel_grid(max);
  }
  list_.AddRect(min, max, colour, radius, 0, width);
}

void DrawListPainter::fill_circle(ImVec2 centre, float radius, ImU32 colour) {
  list_.AddCircleFilled(centre, radius, colour);
}

void DrawListPainter::stroke_circle(ImVec2 centre, float radius, ImU32 colour, float width) {
  // A segment count of 0 lets ImGui choose the number of segments from the radius.
  list_.AddCircle(centre, radius, colour, 0, width);
}

void DrawListPainter::line(ImVec2 from, ImVec2 to, ImU32 colour, float width) {
  // Only level and upright hairlines (grids, frames, markers): moving a
  // slanted line's ends would bend what it plots.
  if (width == hairline_width && (from.x == to.x || from.y == to.y)) {
    from = on_pixel_grid(from);
    to = on_pixel_grid(to);
  }
  list_.AddLine(from, to, colour, width);
}

void DrawListPainter::polyline(std::span<const ImVec2> points, ImU32 colour, float width) {
  // With fewer than two points there is no segment to draw, so an empty or single-point span adds
  // nothing.
  if (points.size() < 2) return;
  list_.AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None, width);
}

void DrawListPainter::text(ImVec2 pos, ImVec2 anchor, std::string_view text, ImU32 colour, float size,
                           Family family) {
  // The box is measured first so the anchor can shift the top-left corner. For example, a 40 × 10
  // box with anchor (0.5, 0.5) at pos (100, 100) starts at (80, 95).
  const ImVec2 box = text_size(text, size, family);
  paint_text(list_, ImVec2(pos.x - anchor.x * box.x, pos.y - anchor.y * box.y), text, colour, size, family);
}

// Passing true intersects the new rectangle with the clip already in force instead of replacing
// it.
void DrawListPainter::push_clip(ImVec2 min, ImVec2 max) { list_.PushClipRect(min, max, true); }

void DrawListPainter::pop_clip() { list_.PopClipRect(); }

}  // namespace vorlix::ui
