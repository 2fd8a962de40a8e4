// The kit drawn for real: an editor window under the X server (or wine),
// read back and checked where the drawing is known, and saved as a PNG.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "common/ui/test_page.h"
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
