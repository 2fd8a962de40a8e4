// The Grisk panel drawn for real in an editor window under the X server (or
// wine), read back, checked inside its two plots' wells and saved as a PNG.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "common/ui/tests/window_capture.h"
#include "common/ui/theme.h"
#include "framework/editor/tests/editor_window_test.h"
#include "grisk/ui/panel.h"

namespace vorlix {
namespace {

using ui::testing::Rgb;
using ui::testing::expect_near;

using GriskPanelScreenshot = framework::testing::EditorWindowTest;

TEST_F(GriskPanelScreenshot, PlotsDrawInTheirWells) {
  GriskSettings settings;
  GriskPanelState state;
  state.advanced = true;
  state.view.in_levels[0] = -24.0f;
  state.view.out_levels[0] = -12.0f;
  // Where the panel began and how wide it could be.
  ImVec2 origin;
  float avail = 0;
  const ui::testing::Capture pixels = ui::testing::capture_editor(
      [&] {
        ui::panel_background();
        ImGui::Dummy(ImVec2(0, 0));
        origin = ImGui::GetCursorScreenPos();
        avail = ImGui::GetContentRegionAvail().x;
        grisk_panel(settings, state);
      },
      {1040, 730});
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(pixels.save_png(std::string(VORLIX_SCREENSHOT_DIR) + "/grisk_panel.png"));
  const auto pixel = [&](float x, float y) { return pixels.pixel(static_cast<int>(x), static_cast<int>(y)); };
  const float inset = 15.0f;
  const float top = origin.y - 2.0f + inset;  // the panel's 6 points of space follow an item

  // Transfer plot: the second card of the top row, after the 240-point NOTE card.
  const ImVec2 s(origin.x + 244.0f + inset, top);
  const float d = 0.45f * 236.0f;
  const ImVec2 centre(s.x + 118.0f, s.y + 118.0f);
  expect_near(pixel(s.x + 4, s.y + 232), ui::WELL, 1);
  // Soft at 12 dB drive: x = 0.5 maps to tanh(3.981 × 0.35 × 0.5).
  const float y = std::tanh(3.981072f * 0.35f * 0.5f);
  const Rgb on_curve = pixel(centre.x + 0.5f * d, centre.y - y * d);
  EXPECT_GT(on_curve.r, 120) << "the accent curve";
  EXPECT_LT(on_curve.g, 40);

  // Harmonics display: the rest of the row.
  const ImVec2 r_min(origin.x + 244.0f + 266.0f + 4.0f + inset, top);
  const ImVec2 r_max(origin.x + avail - inset, top + 290.0f);
  expect_near(pixel(r_min.x + 3, r_max.y - 3), ui::WELL, 1);
  const float left = r_min.x + 34.0f;
  const float c = (r_max.x - 10.0f - left) / 16.0f;
  const float bottom = r_max.y - 24.0f;
  expect_near(pixel(left + 0.32f * c, bottom - 10.0f), ui::PALE, 1);
  expect_near(pixel(left + 0.68f * c, bottom - 10.0f), ui::ACCENT, 1);
  // Above the input bar's top (-24 dB) but under the output bar's (-12 dB).
  const float h = bottom - (r_min.y + 24.0f);
  const float between = bottom - h * 54.0f / 72.0f;
  expect_near(pixel(left + 0.32f * c, between), ui::WELL, 1);
  expect_near(pixel(left + 0.68f * c, between), ui::ACCENT, 1);
}

}  // namespace
}  // namespace vorlix
