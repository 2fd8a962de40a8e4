// The Helvane panel drawn for real in an editor window, its bar editor's well
// checked pixel by pixel where the drawing is known.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "common/ui/tests/window_capture.h"
#include "common/ui/theme.h"
#include "framework/editor/tests/editor_window_test.h"
#include "helvane/ui/harmonic_editor.h"
#include "helvane/ui/panel.h"
#include "helvane/ui/tests/panel_layout.h"

namespace vorlix {
namespace {

using ui::testing::Rgb;
using ui::testing::expect_near;

using HelvaneScreenshot = framework::testing::EditorWindowTest;

TEST_F(HelvaneScreenshot, BarEditorWellBarsAndLevels) {
  HelvaneSettings settings;
  settings.harmonics = 24;
  settings.gains[2] = 9.0f;
  settings.gains[27] = -12.0f;  // beyond the harmonic count
  HelvanePanelState state;
  state.advanced = true;
  state.view.f0 = 110.0f;
  state.view.in_levels.fill(0.0f);  // full input level bars
  testing::PanelLayout layout;
  const ui::testing::Capture pixels = ui::testing::capture_editor(
      [&] {
        ui::panel_background();
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        layout = testing::PanelLayout::here();
        helvane_panel(settings, state);
      },
      {1040, 730});
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(pixels.save_png(std::string(VORLIX_SCREENSHOT_DIR) + "/helvane_panel.png"));

  const BarGeometry g = layout.bars();
  const auto at = [&](float x, float y) { return pixels.pixel(static_cast<int>(x), static_cast<int>(y)); };
  // The well between two bars, between the +6 and 0 dB lines.
  expect_near(at(g.column_x0(5) + 1.0f, g.y_of(3.0f)), ui::testing::rgb_of(ui::WELL), 1);
  // A bar in use rises from 0 dB to its gain in the accent colour.
  expect_near(at(g.column_centre(2), g.y_of(4.5f)), ui::testing::rgb_of(ui::ACCENT), 1);
  // One beyond the harmonic count in its own grey.
  expect_near(at(g.column_centre(27), g.y_of(-6.0f)), ui::testing::rgb_of(bar_unused_colour), 1);
  // A full input level bar: PALE at 0.9 opacity over the well.
  expect_near(at(g.column_x0(4) + 0.33f * g.column_width, g.level_bottom() - 30.0f), Rgb{167, 174, 185}, 2);
  // The frame's edge just inside the rectangle, halfway down its left side.
  expect_near(at(g.min.x, (g.min.y + g.max.y) / 2.0f), ui::testing::rgb_of(ui::EDGE), 2);
}

}  // namespace
}  // namespace vorlix
