// One-line rows whose items are placed at exact positions and centred
// vertically: left to right from a start, or right to left from an edge (the
// first item placed sits at the right edge). Every item is measured before it
// is drawn, so a right-to-left row keeps its drawing order: what is placed
// first also runs first in the frame.
#pragma once

#include <imgui.h>

namespace vorlix::ui {

class Row {
 public:
  enum class Direction { LeftToRight, RightToLeft };

  // A row of height points whose first item touches x (its left edge when
  // left to right, its right edge when right to left), top at y; items are
  // item_spacing apart.
  Row(Direction direction, float x, float y, float height, float item_spacing);

  // Puts the cursor where an item of size goes next and moves on past it.
  void next(ImVec2 size);
  // Leaves width points empty, instead of the item spacing before the next item.
  void space(float width);
  // A vertical line in the middle of spacing points, in EDGE, over the row's height.
  void separator(float spacing);
  // Where the next item would start (left to right) or end (right to left).
  float x() const { return x_; }

 private:
  Direction direction_;
  float x_;
  float y_;
  float height_;
  float item_spacing_;
  bool gap_pending_ = false;  // no item spacing before the next item
  bool first_ = true;
};

// The screen x of the current window's content right edge.
float content_right();

// Claims the space of a row of exactly placed items, from origin to right and
// height points high, so that what follows goes under it.
void claim_row(ImVec2 origin, float right, float height);

}  // namespace vorlix::ui
