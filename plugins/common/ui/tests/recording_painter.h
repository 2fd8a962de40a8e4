// The painter of the surface tests: it records every call instead of drawing.
#pragma once

#include <imgui.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/painter.h"
#include "common/ui/theme.h"

namespace vorlix::ui {

// Records every call, in order, for tests. Text is placed at pos without
// measuring (anchor kept), so no font is needed.
class RecordingPainter final : public Painter {
 public:
  enum class Kind { FillRect, StrokeRect, FillCircle, StrokeCircle, Line, Polyline, Text, PushClip, PopClip };

  struct Shape {
    Kind kind = Kind::FillRect;
    ImVec2 a{};              // min, centre, from, text position or clip min
    ImVec2 b{};              // max, to, text anchor or clip max
    ImU32 colour = 0;
    float radius = 0.0f;     // corner or circle radius
    float width = 0.0f;      // stroke width
    float size = 0.0f;       // text size
    Family family = Family::Proportional;
    std::vector<ImVec2> points;  // polyline
    std::string text;
  };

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

  // The recorded shapes of one kind, in order.
  std::vector<const Shape*> of(Kind kind) const;
  // The recorded texts, in order.
  std::vector<std::string> texts() const;

  std::vector<Shape> shapes;
};

}  // namespace vorlix::ui
