// The kit drawn for real: an editor window under the X server (or wine),
// read back and checked where the drawing is known, and saved as a PNG.
#include <gtest/gtest.h>
#include <imgui.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ui/cards.h"
#include "common/ui/painter.h"
#include "common/ui/test_page.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/imgui_assert.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::ui {
namespace {

using framework::EditorHooks;
using framework::EditorHost;
using framework::EditorSize;

constexpr EditorSize window_size{1040, 730};

struct Rgb {
  int r, g, b;
};

Rgb pixel(const std::vector<std::uint8_t>& rgba, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * window_size.width + static_cast<std::size_t>(x)) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

void expect_near(Rgb got, ImU32 want, int tolerance) {
  const Rgb w{static_cast<int>(want & 0xFF), static_cast<int>((want >> 8) & 0xFF),
              static_cast<int>((want >> 16) & 0xFF)};
  EXPECT_NEAR(got.r, w.r, tolerance);
  EXPECT_NEAR(got.g, w.g, tolerance);
  EXPECT_NEAR(got.b, w.b, tolerance);
}

void save_png(const char* name, const std::vector<std::uint8_t>& rgba) {
  const std::string path = std::string(VORLIX_SCREENSHOT_DIR) + "/" + name;
  EXPECT_NE(stbi_write_png(path.c_str(), static_cast<int>(window_size.width), static_cast<int>(window_size.height), 4,
                           rgba.data(), static_cast<int>(window_size.width) * 4),
            0)
      << path;
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!framework::testing::have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
  }
  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_); }

  // Opens an editor showing draw, draws a few frames and reads the last back.
  std::vector<std::uint8_t> capture(std::function<void()> draw) {
    framework::testing::TestHost host;
    framework::testing::TestParent parent(window_size.width, window_size.height);
    EditorHost editor(host.host(),
                      EditorHooks{.build = [](ImGuiContext& context) { install_theme(context); },
                                  .update = [&](ImGuiContext&) { draw(); },
                                  .load_size = [] { return window_size; },
                                  .store_size = [](EditorSize) {}},
                      EditorSize{960, 690});
    std::vector<std::uint8_t> pixels;
    const clap_window window = parent.window();
    if (!parent.ok() || !editor.create(framework::editor_window_api, false) || !editor.set_parent(&window) || !editor.show()) {
      ADD_FAILURE() << "no editor window";
      return pixels;
    }
    for (int i = 0; i < 4; ++i) {
      parent.pump_messages();
      editor.draw_frame(i == 3 ? &pixels : nullptr);
    }
    editor.destroy();
    return pixels;
  }

  std::uint64_t asserts_ = framework::imgui_assert_count();
};

TEST_F(Screenshot, BackgroundGradientAndAnAccentKnob) {
  float value = 12.0f;
  const auto pixels = capture([&] {
    panel_background();
    ImGui::SetCursorScreenPos(ImVec2(200, 200));
    knob(value, Range{-24.0f, 12.0f}, 0.0f, 80.0f, ACCENT);
  });
  ASSERT_EQ(pixels.size(), std::size_t{window_size.width} * window_size.height * 4);
  save_png("kit_knob.png", pixels);
  // The background runs from BACKGROUND_TOP at the top to PANEL at the bottom.
  expect_near(pixel(pixels, 600, 0), BACKGROUND_TOP, 1);
  expect_near(pixel(pixels, 600, 729), PANEL, 1);
  // The same in the window's side margins, across the full width.
  for (int x : {0, 600, 1039}) {
    SCOPED_TRACE(x);
    const Rgb middle = pixel(pixels, x, 365);
    EXPECT_TRUE(middle.r < 20 && middle.r > 14) << middle.r;
    expect_near(pixel(pixels, x, 0), BACKGROUND_TOP, 1);
  }
  // At max the value arc covers the track: straight above the centre, on
  // radius R − 1.5, it is the accent colour.
  const float r = knob_radius(80.0f) - 1.5f;
  expect_near(pixel(pixels, 240, static_cast<int>(240.0f - r)), ACCENT, 2);
  // The cap's centre: halfway between its two gradient colours.
  expect_near(pixel(pixels, 240, 240), IM_COL32(39, 41, 46, 255), 2);
}

TEST_F(Screenshot, HairlinesFromFractionalCoordinatesCoverOnePixel) {
  // Text lines leave the layout on fractional coordinates; a card placed
  // there, and a surface's 1-point frame and grid line, still cover one row
  // or column of pixels each.
  const auto pixels = capture([&] {
    panel_background();
    ImGui::SetCursorScreenPos(ImVec2(200.4f, 150.6f));
    card([] { ImGui::Dummy(ImVec2(100.3f, 60.2f)); });
    DrawListPainter painter(*ImGui::GetWindowDrawList());
    painter.stroke_rect(ImVec2(400.3f, 150.7f), ImVec2(480.6f, 230.2f), EDGE);
    painter.line(ImVec2(520.6f, 160.0f), ImVec2(520.6f, 220.0f), EDGE);
    painter.line(ImVec2(540.0f, 190.3f), ImVec2(600.0f, 190.3f), EDGE);
  });
  ASSERT_FALSE(pixels.empty());
  const auto is_edge = [&](int x, int y) {
    const Rgb got = pixel(pixels, x, y);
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
  const auto pixels = capture([&] { draw_test_page(state); });
  ASSERT_FALSE(pixels.empty());
  save_png("kit_test_page.png", pixels);
  int accent = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    accent += pixels[i] == 255 && pixels[i + 1] == 1 && pixels[i + 2] == 96;
  }
  EXPECT_GT(accent, 200) << "knob arcs and the OUT meter in the accent colour";
}

}  // namespace
}  // namespace vorlix::ui
