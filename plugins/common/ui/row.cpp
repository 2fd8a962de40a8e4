// Rows of exactly placed items.
#include "common/ui/row.h"

#include <algorithm>

#include "common/ui/theme.h"

namespace vorlix::ui {

Row::Row(Direction direction, float x, float y, float height, float item_spacing)
    : direction_(direction), x_(x), y_(y), height_(height), item_spacing_(item_spacing) {}

void Row::next(ImVec2 size) {
  // The item spacing is dropped before the first item and right after space(), whose width
  // replaces it.
  const float gap = (first_ || gap_pending_) ? 0.0f : item_spacing_;
  first_ = false;
  gap_pending_ = false;
  // For example, with a row height of 22 and an item 14 high, the item's top sits 4 points below
  // y_.
  const float top = y_ + (height_ - size.y) * 0.5f;
  if (direction_ == Direction::LeftToRight) {
    x_ += gap;
    ImGui::SetCursorScreenPos(ImVec2(x_, top));
    x_ += size.x;
  } else {
    // Right to left, x_ is always the left edge of the item placed last, so the next item steps
    // back by its width plus the gap.
    x_ -= gap + size.x;
    ImGui::SetCursorScreenPos(ImVec2(x_, top));
  }
}

void Row::space(float width) {
  // The width is added in the row's own direction.
  x_ += direction_ == Direction::LeftToRight ? width : -width;
  gap_pending_ = true;
}

void Row::separator(float spacing) {
  next(ImVec2(spacing, height_));
  // The line is put at the middle of the slot, truncated to a whole pixel, then moved half a pixel
  // so a 1-point line covers one pixel column.
  const float line_x = static_cast<float>(static_cast<int>(ImGui::GetCursorScreenPos().x + spacing * 0.5f)) + 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(line_x, y_), ImVec2(line_x, y_ + height_), EDGE, 1.0f);
  // The Dummy submits an item over the slot so that ImGui accounts for it.
  ImGui::Dummy(ImVec2(spacing, height_));
}

float content_right() { return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x; }

void claim_row(ImVec2 origin, float right, float height) {
  ImGui::SetCursorScreenPos(origin);
  // The width is clamped to at least 1 point, even when right is at or left of origin.x.
  ImGui::Dummy(ImVec2(std::max(right - origin.x, 1.0f), height));
}

}  // namespace vorlix::ui
