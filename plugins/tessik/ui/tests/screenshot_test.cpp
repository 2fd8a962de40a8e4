// The panel drawn for real: an editor window under the X server (or wine),
// read back and checked in the scope's well and the pattern's bars, and saved
// as a PNG.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "common/ui/tests/window_capture.h"
#include "common/ui/theme.h"
#include "framework/editor/tests/editor_window_test.h"
#include "tessik/ui/panel.h"

namespace vorlix {
namespace {

using ui::testing::Capture;
using ui::testing::Rgb;
using ui::testing::expect_near;

class TessikScreenshot : public framework::testing::EditorWindowTest {
 protected:
  // Opens an editor that draws the panel at (20, 20), draws a few frames,
  // reads the last one back and saves it; right is the content's right edge.
  Capture capture(const char* png_name) {
    Capture pixels = ui::testing::capture_editor(
        [&] {
          ui::panel_background();
          right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
          ImGui::SetCursorScreenPos(ImVec2(20, 20));
          ImGui::BeginGroup();
          ImGui::Dummy(ImVec2(1, 1));
          state.help.clear();
          tessik_panel(settings, state);
          ImGui::EndGroup();
        },
        {1040, 730});
    if (!pixels.empty()) {
      EXPECT_TRUE(pixels.save_png(std::string(VORLIX_SCREENSHOT_DIR) + "/" + png_name));
    }
    return pixels;
  }

  static Rgb pixel(const Capture& rgba, float x, float y) {
    return rgba.pixel(static_cast<int>(x), static_cast<int>(y));
  }

  TessikSettings settings = TessikSettings::defaults();
  TessikPanelState state;
  float right = 0.0f;
  // The panel's row of cards starts 6 points under the one-point item at
  // (20, 20); the scope sits inside the second card, 240 + 4 points along.
  const ImVec2 scope_min{20.0f + 240.0f + 4.0f + 15.0f, 27.0f + 15.0f};
};

TEST_F(TessikScreenshot, ScopeWellAndPatternBarsWithoutANote) {
  const Capture pixels = capture("tessik_panel.png");
  ASSERT_FALSE(pixels.empty());
  const float scope_w = right - 15.0f - scope_min.x;
  // The well between the grid lines and away from the title and the text.
  for (const ImVec2 at : {ImVec2(scope_min.x + 30.0f, scope_min.y + 40.0f),
                          ImVec2(scope_min.x + scope_w - 30.0f, scope_min.y + 120.0f)}) {
    SCOPED_TRACE(at.x);
    expect_near(pixel(pixels, at.x, at.y), {9, 10, 11}, 1);
  }
  // The pattern editor under the scope: step 1 (0 dB, a full bar) in the
  // accent at 217 over the well, step 6 beyond the pattern in the dim one.
  const float left = scope_min.x + 34.0f;
  const float column = (scope_min.x + scope_w - 10.0f - left) / 16.0f;
  const float bar_y = scope_min.y + 140.0f + 4.0f + 100.0f;
  expect_near(pixel(pixels, left + column * 0.5f, bar_y), {218, 2, 84}, 2);
  expect_near(pixel(pixels, left + column * 5.5f, bar_y), {21, 22, 25}, 2);
}

TEST_F(TessikScreenshot, ScopeDrawsTheTracesOverTheWell) {
  state.view.has_scope = true;
  // A tracked note with levels, and every knob, for the saved picture.
  state.view.f0 = 55.0f;
  state.view.note_valid = true;
  state.view.note = 33;
  state.view.in_db = -12.3f;
  state.view.out_db = -45.6f;
  state.advanced = true;
  for (std::size_t row = 0; row < tessik_scope_rows; ++row) {
    for (std::size_t j = 0; j < tessik_scope_points; ++j) {
      state.view.scope[row][j] = std::sin(6.2831853f * static_cast<float>(j) / 64.0f) *
                                 (0.4f + 0.08f * static_cast<float>(row));
    }
  }
  const Capture pixels = capture("tessik_panel_scope.png");
  ASSERT_FALSE(pixels.empty());
  int accent = 0;
  for (float y = scope_min.y; y < scope_min.y + 140.0f; y += 1.0f) {
    for (float x = scope_min.x; x < right - 15.0f; x += 1.0f) {
      const Rgb p = pixel(pixels, x, y);
      accent += p.r > 200 && p.g < 40 && p.b > 60 && p.b < 120;
    }
  }
  EXPECT_GT(accent, 300) << "the newest cycle's trace in the accent";
}

}  // namespace
}  // namespace vorlix
