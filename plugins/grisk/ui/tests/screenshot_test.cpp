// The Grisk panel drawn for real in an editor window under the X server (or
// wine), read back, checked inside its two plots' wells and saved as a PNG.
#include <gtest/gtest.h>
#include <imgui.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/ui/theme.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/tests/editor_window_test.h"
#include "grisk/ui/panel.h"

namespace vorlix {
namespace {

using framework::EditorHooks;
using framework::EditorHost;
using framework::EditorSize;

constexpr EditorSize window_size{1040, 730};

struct Rgb {
  int r, g, b;
};

class GriskPanelScreenshot : public framework::testing::EditorWindowTest {
 protected:
  // Opens an editor that draws the panel, draws a few frames and reads the
  // last one back; records where the panel began and how wide it could be.
  void capture() {
    // The host's timer (never fired here) in place of the window's own: on
    // Windows a frame slower than the 15 ms period would otherwise keep a
    // timer message waiting, and pumping would never end.
    framework::testing::TestHost host(true);
    framework::testing::TestParent parent(window_size.width, window_size.height);
    EditorHost editor(host.host(),
                      EditorHooks{.build = [](ImGuiContext& context) { ui::install_theme(context); },
                                  .update =
                                      [&](ImGuiContext&) {
                                        ui::panel_background();
                                        ImGui::Dummy(ImVec2(0, 0));
                                        at_ = ImGui::GetCursorScreenPos();
                                        avail_ = ImGui::GetContentRegionAvail().x;
                                        grisk_panel(settings_, state_);
                                      },
                                  .load_size = [] { return window_size; },
                                  .store_size = [](EditorSize) {}},
                      EditorSize{960, 690});
    const clap_window window = parent.window();
    if (!parent.ok() || !editor.create(framework::editor_window_api, false) || !editor.set_parent(&window) ||
        !editor.show()) {
      ADD_FAILURE() << "no editor window";
      return;
    }
    for (int i = 0; i < 4; ++i) {
      parent.pump_messages();
      editor.draw_frame(i == 3 ? &pixels_ : nullptr);
    }
    editor.destroy();
  }

  Rgb pixel(float x, float y) const {
    const auto at = (static_cast<std::size_t>(y) * window_size.width + static_cast<std::size_t>(x)) * 4;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
  }

  void save_png(const char* name) const {
    const std::string path = std::string(VORLIX_SCREENSHOT_DIR) + "/" + name;
    EXPECT_NE(stbi_write_png(path.c_str(), static_cast<int>(window_size.width), static_cast<int>(window_size.height),
                             4, pixels_.data(), static_cast<int>(window_size.width) * 4),
              0)
        << path;
  }

  GriskSettings settings_;
  GriskPanelState state_;
  ImVec2 at_;
  float avail_ = 0;
  std::vector<std::uint8_t> pixels_;
};

void expect_colour(Rgb got, ImU32 want, int tolerance) {
  EXPECT_NEAR(got.r, static_cast<int>(want & 0xFF), tolerance);
  EXPECT_NEAR(got.g, static_cast<int>((want >> 8) & 0xFF), tolerance);
  EXPECT_NEAR(got.b, static_cast<int>((want >> 16) & 0xFF), tolerance);
}

TEST_F(GriskPanelScreenshot, PlotsDrawInTheirWells) {
  state_.advanced = true;
  state_.view.in_levels[0] = -24.0f;
  state_.view.out_levels[0] = -12.0f;
  capture();
  ASSERT_EQ(pixels_.size(), std::size_t{window_size.width} * window_size.height * 4);
  save_png("grisk_panel.png");
  const float inset = 15.0f;
  const float top = at_.y - 2.0f + inset;  // the panel's 6 points of space follow an item

  // Transfer plot: the second card of the top row, after the 240-point NOTE card.
  const ImVec2 s(at_.x + 244.0f + inset, top);
  const float d = 0.45f * 236.0f;
  const ImVec2 centre(s.x + 118.0f, s.y + 118.0f);
  expect_colour(pixel(s.x + 4, s.y + 232), ui::WELL, 1);
  // Soft at 12 dB drive: x = 0.5 maps to tanh(3.981 × 0.35 × 0.5).
  const float y = std::tanh(3.981072f * 0.35f * 0.5f);
  const Rgb on_curve = pixel(centre.x + 0.5f * d, centre.y - y * d);
  EXPECT_GT(on_curve.r, 120) << "the accent curve";
  EXPECT_LT(on_curve.g, 40);

  // Harmonics display: the rest of the row.
  const ImVec2 r_min(at_.x + 244.0f + 266.0f + 4.0f + inset, top);
  const ImVec2 r_max(at_.x + avail_ - inset, top + 290.0f);
  expect_colour(pixel(r_min.x + 3, r_max.y - 3), ui::WELL, 1);
  const float left = r_min.x + 34.0f;
  const float c = (r_max.x - 10.0f - left) / 16.0f;
  const float bottom = r_max.y - 24.0f;
  expect_colour(pixel(left + 0.32f * c, bottom - 10.0f), ui::PALE, 1);
  expect_colour(pixel(left + 0.68f * c, bottom - 10.0f), ui::ACCENT, 1);
  // Above the input bar's top (-24 dB) but under the output bar's (-12 dB).
  const float h = bottom - (r_min.y + 24.0f);
  const float between = bottom - h * 54.0f / 72.0f;
  expect_colour(pixel(left + 0.32f * c, between), ui::WELL, 1);
  expect_colour(pixel(left + 0.68f * c, between), ui::ACCENT, 1);
}

}  // namespace
}  // namespace vorlix
