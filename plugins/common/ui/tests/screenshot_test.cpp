// The kit drawn for real: an editor window under the X server (or wine),
// read back and checked where the drawing is known, and saved as a PNG.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdlib>
#include <string>

#include "common/ui/cards.h"
#include "common/ui/painter.h"
#include "common/ui/tests/test_page.h"
#include "common/ui/tests/window_capture.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"
#include "framework/editor/tests/editor_window_test.h"

namespace vorlix::ui {
namespace {

using testing::Capture;
using testing::Rgb;
using testing::expect_near;

constexpr framework::EditorSize window_size{1040, 730};

void save_png(const char* name, const Capture& capture) {
  const std::string path = std::string(VORLIX_SCREENSHOT_DIR) + "/" + name;
  EXPECT_TRUE(capture.save_png(path)) << path;
}

using Screenshot = framework::testing::EditorWindowTest;

TEST_F(Screenshot, BackgroundGradientAndAnAccentKnob) {
  float value = 12.0f;
  const Capture pixels = testing::capture_editor(
      [&] {
        panel_background();
        ImGui::SetCursorScreenPos(ImVec2(200, 200));
        knob(value, Range{-24.0f, 12.0f}, 0.0f, 80.0f, ACCENT);
      },
      window_size);
  ASSERT_FALSE(pixels.empty());
  save_png("kit_knob.png", pixels);
  // The background runs from BACKGROUND_TOP at the top to PANEL at the bottom.
  expect_near(pixels.pixel(600, 0), BACKGROUND_TOP, 1);
  expect_near(pixels.pixel(600, 729), PANEL, 1);
  // The same in the window's side margins, across the full width.
  for (int x : {0, 600, 1039}) {
    SCOPED_TRACE(x);
    const Rgb middle = pixels.pixel(x, 365);
    EXPECT_TRUE(middle.r < 20 && middle.r > 14) << middle.r;
    expect_near(pixels.pixel(x, 0), BACKGROUND_TOP, 1);
  }
  // At max the value arc covers the track: straight above the centre, on
  // radius R − 1.5, it is the accent colour.
  const float r = knob_radius(80.0f) - 1.5f;
  expect_near(pixels.pixel(240, static_cast<int>(240.0f - r)), ACCENT, 2);
  // The cap's centre: halfway between its two gradient colours.
  expect_near(pixels.pixel(240, 240), IM_COL32(39, 41, 46, 255), 2);
}

TEST_F(Screenshot, HairlinesFromFractionalCoordinatesCoverOnePixel) {
  // Text lines leave the layout on fractional coordinates; a card placed
  // there, and a surface's 1-point frame and grid line, still cover one row
  // or column of pixels each.
  const Capture pixels = testing::capture_editor(
      [&] {
        panel_background();
        ImGui::SetCursorScreenPos(ImVec2(200.4f, 150.6f));
        card([] { ImGui::Dummy(ImVec2(100.3f, 60.2f)); });
        DrawListPainter painter(*ImGui::GetWindowDrawList());
        painter.stroke_rect(ImVec2(400.3f, 150.7f), ImVec2(480.6f, 230.2f), EDGE);
        painter.line(ImVec2(520.6f, 160.0f), ImVec2(520.6f, 220.0f), EDGE);
        painter.line(ImVec2(540.0f, 190.3f), ImVec2(600.0f, 190.3f), EDGE);
      },
      window_size);
  ASSERT_FALSE(pixels.empty());
  const auto is_edge = [&](int x, int y) {
    const Rgb got = pixels.pixel(x, y);
    return std::abs(got.r - 44) <= 2 && std::abs(got.g - 47) <= 2 && std::abs(got.b - 53) <= 2;
  };
  // Crossing a stroke with a line of pixels: exactly one of them has the
  // stroke's colour, where a stroke on a fractional coordinate blends it
  // into two neighbours.
  const auto edge_pixels = [&](int x0, int y0, int dx, int dy) {
    int n = 0;
    for (int i = -4; i <= 4; ++i) n += is_edge(x0 + i * dx, y0 + i * dy);
    return n;
  };
  struct Crossing {
    const char* what;
    int x, y, dx, dy;
  };
  constexpr std::array crossings{
      Crossing{"card left", 200, 190, 1, 0},   Crossing{"card right", 330, 190, 1, 0},
      Crossing{"card top", 260, 151, 0, 1},    Crossing{"card bottom", 260, 240, 0, 1},
      Crossing{"rect left", 400, 190, 1, 0},   Crossing{"rect right", 480, 190, 1, 0},
      Crossing{"rect top", 440, 151, 0, 1},    Crossing{"rect bottom", 440, 230, 0, 1},
      Crossing{"upright line", 521, 190, 1, 0}, Crossing{"level line", 570, 190, 0, 1},
  };
  for (const Crossing& c : crossings) {
    for (int along : {-10, 0, 10}) {
      SCOPED_TRACE(::testing::Message() << c.what << " " << along);
      EXPECT_EQ(edge_pixels(c.x + along * c.dy, c.y + along * c.dx, c.dx, c.dy), 1);
    }
  }
}

TEST_F(Screenshot, TestPageOfTheKit) {
  TestPageState state;
  const Capture pixels = testing::capture_editor([&] { draw_test_page(state); }, window_size);
  ASSERT_FALSE(pixels.empty());
  save_png("kit_test_page.png", pixels);
  int accent = 0;
  for (std::size_t i = 0; i < pixels.rgba.size(); i += 4) {
    accent += pixels.rgba[i] == 255 && pixels.rgba[i + 1] == 1 && pixels.rgba[i + 2] == 96;
  }
  EXPECT_GT(accent, 200) << "knob arcs and the OUT meter in the accent colour";
}

}  // namespace
}  // namespace vorlix::ui
