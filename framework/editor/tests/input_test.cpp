// The editor window through the X server: real pointer motion, synthetic
// buttons and the pixels on screen. These move the server's one pointer or
// read what other windows could cover, so they run alone.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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

// Ticks the editor, delivering the window system's messages before each
// tick, until a run of ticks has built no frame: nothing is left that would
// change the picture without input. A minute without that ends the wait.
void settle(TestParent& parent, EditorHost& editor) {
  constexpr int quiet_ticks = 2 * static_cast<int>(settle_frames) + 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int quiet = 0; quiet < quiet_ticks && std::chrono::steady_clock::now() < deadline;) {
    const std::uint64_t built = editor.frames_built();
    parent.pump_messages();
    editor.tick();
    quiet = editor.frames_built() == built ? quiet + 1 : 0;
  }
}

std::size_t pixels_differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

// Reads the screen until done holds on what it shows: the editor's last
// frame reaches the screen through its own connection to the X server,
// which a loaded machine may serve after this read. False after a minute.
template <class Done>
bool capture_until(TestParent& parent, std::vector<std::uint8_t>& rgba, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    if (parent.capture(rgba) && done(rgba)) return true;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

TEST_F(EditorWindow, AfterHostResizesTheScreenSettlesOnTheFramesPicture) {
  // The window's fill differs from everything the frame draws, so a picture
  // drawn at a size other than the window's shows as rows or columns of it.
  TestHost host;
  EditorHost e(host.host(),
               EditorHooks{.update = [](ImGuiContext&) { ImGui::TextUnformatted("frame"); },
                           .load_size = [] { return EditorSize{1040, 730}; },
                           .background = IM_COL32(200, 40, 40, 255),
                           .content_version = [] { return std::uint64_t{0}; }},
               min_size);
  const auto fill_pixels = [](const std::vector<std::uint8_t>& rgba) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] == 200 && rgba[i + 1] == 40 && rgba[i + 2] == 40;
    return n;
  };
  TestParent parent(1040, 730);
  ASSERT_TRUE(testing::open_editor(e, parent));
  std::vector<EditorSize> presents;
  e.set_present_tap([&](EditorSize size) { presents.push_back(size); });
  settle(parent, e);
  std::vector<std::uint8_t> settled;
  std::vector<std::uint8_t> moved;
  const bool readable = parent.capture(settled);
  struct Resize {
    EditorSize size;
    bool parent_first;  // the host resizes its window before calling set_size
  };
  constexpr std::array resizes{
      Resize{{960, 690}, true},  Resize{{1100, 760}, false}, Resize{{1000, 700}, false},
      Resize{{1040, 730}, true}, Resize{{1200, 800}, false}, Resize{{980, 720}, true},
      Resize{{1040, 730}, false},
  };
  for (const Resize& r : resizes) {
    SCOPED_TRACE(::testing::Message() << r.size.width << "x" << r.size.height
                                      << (r.parent_first ? ", parent first" : ", child first"));
    presents.clear();
    if (r.parent_first) parent.resize(r.size.width, r.size.height);
    ASSERT_TRUE(e.set_size(r.size.width, r.size.height));
    if (!r.parent_first) parent.resize(r.size.width, r.size.height);
    settle(parent, e);
    // Where the screen cannot be read, what the window system is given: a
    // GL driver may take the new size only from the swap after the first
    // frame at it, so the picture is right from the second such frame on.
    EXPECT_GE(std::count(presents.begin(), presents.end(), r.size), 2);
    EXPECT_TRUE(!presents.empty() && presents.back() == r.size);
    if (!readable) continue;
    // The child covers the parent, and the frame the child.
    ASSERT_TRUE(capture_until(parent, settled, [&](const auto& rgba) { return fill_pixels(rgba) == 0; }))
        << fill_pixels(settled) << " pixels show the window's fill";
    // A pointer move over nothing that reacts: a new frame, the same picture.
    ASSERT_TRUE(parent.send_motion_event(500, 300));
    settle(parent, e);
    EXPECT_TRUE(capture_until(parent, moved, [&](const auto& rgba) { return pixels_differing(settled, rgba) == 0; }))
        << pixels_differing(settled, moved) << " pixels differ";
  }
  e.destroy();
}

}  // namespace
}  // namespace vorlix::framework
