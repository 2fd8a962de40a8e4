// The drawing interface of the editor's plots and surfaces. A surface is a
// function of a painter and plain inputs, so its shapes and colours can be read
// back exactly in tests (common/ui/tests/recording_painter.h); in the editor
// the painter forwards to a draw list.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <span>
#include <string_view>

#include "common/ui/theme.h"

namespace vorlix::ui {

// The whole-pixel point nearest p. ImGui strokes a rectangle half a pixel
// inside its corners and a line half a pixel off its ends, so a 1-point
// stroke between whole-pixel points covers one row of pixels; from
// fractional ones it blurs over two.
[[nodiscard]] inline ImVec2 on_pixel_grid(ImVec2 p) { return ImVec2(ImFloor(p.x + 0.5f), ImFloor(p.y + 0.5f)); }

class Painter {
 public:
  virtual ~Painter() = default;

  // Rectangles with a corner radius; an outline is stroked inside the rectangle.
  virtual void fill_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius = 0.0f) = 0;
  virtual void stroke_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius = 0.0f, float width = 1.0f) = 0;
  virtual void fill_circle(ImVec2 centre, float radius, ImU32 colour) = 0;
  virtual void stroke_circle(ImVec2 centre, float radius, ImU32 colour, float width = 1.0f) = 0;
  virtual void line(ImVec2 from, ImVec2 to, ImU32 colour, float width = 1.0f) = 0;
  // An open polyline through points.
  virtual void polyline(std::span<const ImVec2> points, ImU32 colour, float width = 1.0f) = 0;
  // Text placed so that the point anchor × text size of its box lies at pos:
  // anchor (0, 0) is the top-left corner, (0.5, 0.5) the centre, (1, 1) the
  // bottom-right corner.
  virtual void text(ImVec2 pos, ImVec2 anchor, std::string_view text, ImU32 colour, float size,
                    Family family = Family::Proportional) = 0;
  // Restricts what follows to rect (intersected with the current clip) until
  // the matching pop.
  virtual void push_clip(ImVec2 min, ImVec2 max) = 0;
  virtual void pop_clip() = 0;
};

// Forwards to an ImGui draw list with the theme's fonts.
class DrawListPainter final : public Painter {
 public:
  explicit DrawListPainter(ImDrawList& list) : list_(list) {}

  void fill_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius = 0.0f) override;
  void stroke_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius = 0.0f, float width = 1.0f) override;
  void fill_circle(ImVec2 centre, float radius, ImU32 colour) override;
  void stroke_circle(ImVec2 centre, float radius, ImU32 colour, float width = 1.0f) override;
  void line(ImVec2 from, ImVec2 to, ImU32 colour, float width = 1.0f) override;
  void polyline(std::span<const ImVec2> points, ImU32 colour, float width = 1.0f) override;
  void text(ImVec2 pos, ImVec2 anchor, std::string_view text, ImU32 colour, float size,
            Family family = Family::Proportional) override;
  void push_clip(ImVec2 min, ImVec2 max) override;
  void pop_clip() override;

 private:
  ImDrawList& list_;
};

}  // namespace vorlix::ui
