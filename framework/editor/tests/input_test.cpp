// The editor window through the X server: real pointer motion, synthetic
// buttons and the pixels on screen. These move the server's one pointer or
// read what other windows could cover, so they run alone.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <utility>

#include "framework/editor/editor_host.h"
#include "framework/editor/imgui_assert.h"
#include "framework/editor/tests/editor_window_test.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::framework {
namespace {

using testing::TestHost;
using testing::TestParent;

constexpr EditorSize min_size{960, 690};

struct Rig {
  explicit Rig(const clap_host* host)
      : editor(host,
               EditorHooks{.load_size = [this] { return record; },
                           .store_size = [this](EditorSize s) { record = s; }},
               min_size) {}
  EditorSize record{1040, 730};
  EditorHost editor;
};

using EditorWindow = testing::EditorWindowTest;

// Pumps the window system's messages until done() holds; a loaded machine may
// take long to show a frame, so only a minute without it ends the wait.
template <class Done>
void pump_until(TestParent& parent, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) parent.pump_messages();
}

TEST_F(EditorWindow, ResizeGripAsksTheHostForTheDraggedSize) {
  TestHost host;
  Rig rig(host.host());
  TestParent parent(1040, 730);
  ASSERT_TRUE(parent.ok());
  EditorHost& e = rig.editor;
  ASSERT_TRUE(e.create(editor_window_api, false));
  const clap_window window = parent.window();
  ASSERT_TRUE(e.set_parent(&window));
  ASSERT_TRUE(e.show());
  ASSERT_TRUE(e.draw_frame());
  if (!parent.send_motion(1034, 724)) GTEST_SKIP() << "no synthetic input here";
  ASSERT_TRUE(e.draw_frame());
  parent.send_button(true, 1034, 724);
  ASSERT_TRUE(e.draw_frame());
  parent.send_motion(1134, 774);
  ASSERT_TRUE(e.draw_frame());
  parent.send_motion(1134, 600);  // below the minimum height: kept at it
  ASSERT_TRUE(e.draw_frame());
  parent.send_button(false, 1134, 600);
  ASSERT_TRUE(e.draw_frame());
  ASSERT_GE(host.resize_requests.size(), 4u);
  EXPECT_EQ(host.resize_requests[0], 1140u);
  EXPECT_EQ(host.resize_requests[1], 780u);
  EXPECT_EQ(host.resize_requests.back(), 690u);
  EXPECT_EQ(rig.record, (EditorSize{1140, 690}));
  EXPECT_EQ(e.current_size(), (EditorSize{1140, 690}));
  e.destroy();
}

TEST_F(EditorWindow, QuickClicksBetweenTwoFramesAreStillSeen) {
  // One click, and a double click, whose presses and releases all arrive
  // before the next frame.
  for (const int clicks_sent : {1, 2}) {
    SCOPED_TRACE(clicks_sent);
    TestHost host;
    int clicks = 0;
    int releases = 0;
    int double_clicks = 0;
    EditorHost e(host.host(),
                 EditorHooks{.update =
                                 [&](ImGuiContext&) {
                                   clicks += ImGui::IsMouseClicked(ImGuiMouseButton_Left);
                                   releases += ImGui::IsMouseReleased(ImGuiMouseButton_Left);
                                   double_clicks += ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
                                 }},
                 min_size);
    TestParent parent(1040, 730);
    ASSERT_TRUE(testing::open_editor(e, parent));
    ASSERT_TRUE(e.draw_frame());
    for (int i = 0; i < clicks_sent; ++i) {
      if (!parent.send_button(true, 500, 300)) GTEST_SKIP() << "no synthetic input here";
      parent.send_button(false, 500, 300);
    }
    for (int i = 0; i < 2 * clicks_sent + 1; ++i) ASSERT_TRUE(e.draw_frame());
    EXPECT_EQ(clicks, clicks_sent);
    EXPECT_EQ(releases, clicks_sent);
    EXPECT_EQ(double_clicks, clicks_sent - 1);
    e.destroy();
  }
}

TEST_F(EditorWindow, AResizeShowsTheEditorsFillNeverBlack) {
  // The frame paints red; the window's own fill is a dark grey. Between a
  // resize and the next frame the window system shows the fill.
  constexpr std::uint32_t fill = IM_COL32(14, 15, 17, 255);
  TestHost host;
  EditorHost e(host.host(),
               EditorHooks{.update =
                               [](ImGuiContext&) {
                                 ImGui::GetForegroundDrawList()->AddRectFilled(
                                     ImVec2(0, 0), ImGui::GetIO().DisplaySize, IM_COL32(255, 0, 0, 255));
                               },
                           .background = fill},
               min_size);
  TestParent parent(1200, 800);
  ASSERT_TRUE(testing::open_editor(e, parent));
  ASSERT_TRUE(e.draw_frame());
  ASSERT_TRUE(e.draw_frame());
  if (parent.child_pixel(500, 300) < 0) GTEST_SKIP() << "the window system's pixels cannot be read here";
  pump_until(parent, [&] { return parent.child_pixel(500, 300) == 0xFF0000; });
  ASSERT_EQ(parent.child_pixel(500, 300), 0xFF0000) << "the frame is on screen";
  ASSERT_TRUE(e.set_size(1100, 760));
  // The window system's repaint reaches the screen a moment later.
  pump_until(parent, [&] { return parent.child_pixel(500, 300) != 0xFF0000; });
  for (const auto& [x, y] : {std::pair{500, 300}, std::pair{1050, 740}}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(parent.child_pixel(x, y), 0x0E0F11);
  }
  e.destroy();
}

}  // namespace
}  // namespace vorlix::framework
