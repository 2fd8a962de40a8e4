// The recording painter.
#include "common/ui/tests/recording_painter.h"

namespace vorlix::ui {

// Each recorder appends one Shape using designated initialisers. Fields left out keep the Shape
// defaults, mostly zero.
void RecordingPainter::fill_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius) {
  shapes.push_back({.kind = Kind::FillRect, .a = min, .b = max, .colour = colour, .radius = radius});
}

void RecordingPainter::stroke_rect(ImVec2 min, ImVec2 max, ImU32 colour, float radius, float width) {
  shapes.push_back({.kind = Kind::StrokeRect, .a = min, .b = max, .colour = colour, .radius = radius, .width = width});
}

void RecordingPainter::fill_circle(ImVec2 centre, float radius, ImU32 colour) {
  // A circle keeps its centre in a and leaves b at zero.
  shapes.push_back({.kind = Kind::FillCircle, .a = centre, .colour = colour, .radius = radius});
}

void RecordingPainter::stroke_circle(ImVec2 centre, float radius, ImU32 colour, float width) {
  shapes.push_back({.kind = Kind::StrokeCircle, .a = centre, .colour = colour, .radius = radius, .width = width});
}

void RecordingPainter::line(ImVec2 from, ImVec2 to, ImU32 colour, float width) {
  shapes.push_back({.kind = Kind::Line, .a = from, .b = to, .colour = colour, .width = width});
}

// The points are copied into the shape, since the span does not own them and may not outlive the
// call.
void RecordingPainter::polyline(std::span<const ImVec2> points, ImU32 colour, float width) {
  shapes.push_back({.kind = Kind::Polyline, .colour = colour, .width = width,
                    .points = std::vector<ImVec2>(points.begin(), points.end())});
}

void RecordingPainter::text(ImVec2 pos, ImVec2 anchor, std::string_view text, ImU32 colour, float size,
                            Family family) {
  // The text is copied into a std::string because the string_view may dangle after the call. The
  // anchor goes into b.
  shapes.push_back({.kind = Kind::Text, .a = pos, .b = anchor, .colour = colour, .size = size, .family = family,
                    .text = std::string(text)});
}

// Clips are only recorded, never applied. A pop carries nothing but its kind.
void RecordingPainter::push_clip(ImVec2 min, ImVec2 max) {
  shapes.push_back({.kind = Kind::PushClip, .a = min, .b = max});
}

void RecordingPainter::pop_clip() { shapes.push_back({.kind = Kind::PopClip}); }

// The pointers point into shapes, so they become invalid if shapes grows or is cleared afterwards.
std::vector<const RecordingPainter::Shape*> RecordingPainter::of(Kind kind) const {
  std::vector<const Shape*> found;
  for (const Shape& shape : shapes) {
    if (shape.kind == kind) found.push_back(&shape);
  }
  return found;
}

// Copies each text, so the result stays valid after shapes changes.
std::vector<std::string> RecordingPainter::texts() const {
  std::vector<std::string> found;
  for (const Shape& shape : shapes) {
    if (shape.kind == Kind::Text) found.push_back(shape.text);
  }
  return found;
}

}  // namespace vorlix::ui
