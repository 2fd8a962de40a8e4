#include <gtest/gtest.h>
#include <imgui.h>

#include <array>

#include "common/ui/kit.h"
#include "common/ui/painter.h"
#include "common/ui/tests/headless.h"
#include "common/ui/tests/recording_painter.h"

namespace vorlix::ui {
namespace {

using testing::Headless;

TEST(Painter, RecordsEveryCallInOrder) {
  RecordingPainter p;
  const std::array<ImVec2, 3> points{ImVec2(0, 0), ImVec2(1, 2), ImVec2(3, 4)};
  p.push_clip(ImVec2(0, 0), ImVec2(10, 10));
  p.fill_rect(ImVec2(1, 1), ImVec2(5, 5), ACCENT, 3.0f);
  p.polyline(points, TEXT, 1.5f);
  p.text(ImVec2(4, 4), ImVec2(0.5f, 1.0f), "C4", MUTED, 9.0f);
  p.pop_clip();

  ASSERT_EQ(p.shapes.size(), 5u);
  EXPECT_EQ(p.shapes[1].colour, ACCENT);
  EXPECT_EQ(p.shapes[1].radius, 3.0f);
  ASSERT_EQ(p.of(RecordingPainter::Kind::Polyline).size(), 1u);
  EXPECT_EQ(p.of(RecordingPainter::Kind::Polyline)[0]->points.size(), 3u);
  EXPECT_EQ(p.texts(), std::vector<std::string>{"C4"});
  EXPECT_EQ(p.shapes[3].b.x, 0.5f);
  EXPECT_EQ(p.shapes.back().kind, RecordingPainter::Kind::PopClip);
}

// The draw-list painter places text by its anchor: a centred text's box is
// centred on the point, and a bottom-right anchor ends the box there.
TEST(Painter, DrawListTextAnchorsItsBox) {
  Headless ui;
  ImVec2 centred_min, right_min, box;
  ui.frame([&] {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    DrawListPainter painter(list);
    box = text_size("WWW", 12.0f);
    const int before = list.VtxBuffer.Size;
    painter.text(ImVec2(100, 100), ImVec2(0.5f, 0.5f), "WWW", TEXT, 12.0f);
    centred_min = list.VtxBuffer[before].pos;
    const int middle = list.VtxBuffer.Size;
    painter.text(ImVec2(100, 100), ImVec2(1.0f, 1.0f), "WWW", TEXT, 12.0f);
    right_min = list.VtxBuffer[middle].pos;
  });
  // The first glyph quad starts at the box's left edge (plus the glyph's own
  // offset, equal for both calls); ImGui floors text positions to pixels.
  EXPECT_NEAR(right_min.x - centred_min.x, -box.x / 2, 1.0f);
  EXPECT_NEAR(right_min.y - centred_min.y, -box.y / 2, 1.0f);
}

}  // namespace
}  // namespace vorlix::ui
