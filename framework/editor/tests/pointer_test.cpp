// Quick pointer input through the editor window: presses, releases and
// motions that all arrive before the frames that show them run, as when the
// hand is fast or the machine is loaded. Each click must reach the widget it
// happened on, once, whenever the frames run.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "framework/editor/editor_host.h"
#include "framework/editor/pointer_queue.h"
#include "framework/editor/tests/editor_window_test.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::framework {
namespace {

using testing::TestHost;
using testing::TestParent;

constexpr EditorSize min_size{960, 690};

// Feeds a queue a script of words: "m x,y" motion, "p x,y@t" and "r x,y"
// the left button pressed (at t ms) and released, "P"/"R" the same for the
// right button, "x" a press of a button ImGui lacks, "l" the pointer leaving,
// "L" the pointer lost to another window, "f" a frame. Returns the frames
// seen, each as "x,y:" (or "-:" outside) and the left and right buttons
// (d down, u up), "*" after a press that repeats the last one.
std::string run_script(PointerQueue& queue, const std::string& script, int frames_after) {
  std::string seen;
  PointerQueue::Frame last;
  const auto frame = [&] {
    const bool owed = queue.pending();
    const PointerQueue::Frame f = queue.next_frame();
    EXPECT_EQ(owed, !(f.at == last.at) || f.down != last.down) << "a frame is owed exactly while something waits";
    last = f;
    if (!seen.empty()) seen += ' ';
    if (f.at == pointer_outside) {
      seen += '-';
    } else {
      seen += std::to_string(static_cast<int>(f.at.x)) + ',' + std::to_string(static_cast<int>(f.at.y));
    }
    seen += ':';
    seen += f.down[0] ? 'd' : 'u';
    seen += f.down[1] ? 'd' : 'u';
    if (f.repeated) seen += '*';
  };
  std::istringstream words(script);
  std::string w;
  while (words >> w) {
    int x = 0;
    int y = 0;
    unsigned t = 0;
    std::sscanf(w.c_str() + 1, "%d,%d@%u", &x, &y, &t);
    const PointerPoint at{static_cast<float>(x), static_cast<float>(y)};
    switch (w[0]) {
      case 'm': queue.move(at); break;
      case 'p': queue.press(ImGuiMouseButton_Left, at, t); break;
      case 'r': queue.release(ImGuiMouseButton_Left, at); break;
      case 'P': queue.press(ImGuiMouseButton_Right, at, t); break;
      case 'R': queue.release(ImGuiMouseButton_Right, at); break;
      case 'x': queue.press(PointerQueue::button_count, at, t); break;
      case 'l': queue.leave(); break;
      case 'L': queue.release_all(); break;
      case 'f': frame(); break;
      default: ADD_FAILURE() << w;
    }
  }
  for (int i = 0; i < frames_after; ++i) frame();
  EXPECT_FALSE(queue.pending()) << "every frame owed was run";
  return seen;
}

TEST(PointerQueue, EachTransitionGetsItsOwnFrameAtItsOwnPlace) {
  struct Case {
    const char* what;
    const char* script;
    const char* frames;
  };
  const std::array cases{
      Case{"a click, the pointer gone at once", "p10,10 r10,10 m50,50", "10,10:du 10,10:uu 50,50:uu"},
      Case{"a click where the pointer was not shown", "m5,5 f m9,9 p10,10 r10,10",
           "5,5:uu 10,10:uu 10,10:du 10,10:uu"},
      Case{"a drag", "m10,10 f p10,10 m10,40 m10,60 r10,70",
           "10,10:uu 10,10:du 10,60:du 10,70:du 10,70:uu"},
      Case{"two buttons at two places", "p10,10 P20,20 r10,10 R20,20",
           "10,10:du 20,20:du 20,20:dd 10,10:dd 10,10:ud 20,20:ud 20,20:uu"},
      Case{"a double click", "p10,10@1000 r10,10 p12,14@1299 r12,14",
           "10,10:du 10,10:uu 12,14:uu 12,14:du* 12,14:uu"},
      Case{"a triple click repeats twice (ImGui counts three)", "p1,1@0 r1,1 p1,1@200 r1,1 p1,1@400 r1,1",
           "1,1:du 1,1:uu 1,1:du* 1,1:uu 1,1:du* 1,1:uu"},
      Case{"too slow for a double click", "p1,1@0 r1,1 p1,1@300 r1,1", "1,1:du 1,1:uu 1,1:du 1,1:uu"},
      Case{"too far for a double click", "p1,1@0 r1,1 p7,1@10 r7,1", "1,1:du 1,1:uu 7,1:uu 7,1:du 7,1:uu"},
      Case{"the time stamps wrap", "p1,1@4294967200 r1,1 p1,1@100 r1,1", "1,1:du 1,1:uu 1,1:du* 1,1:uu"},
      Case{"a press and the frames it waited for", "p1,1 f f r1,1", "1,1:du 1,1:du 1,1:uu"},
      Case{"a repeated report is one press", "p1,1 p1,1", "1,1:du"},
      Case{"a release without a press changes nothing", "r1,1", "-:uu"},
      Case{"a button ImGui lacks", "x1,1", "-:uu"},
      Case{"a drag whose release goes elsewhere still ends", "p1,1 m4,4 L", "1,1:du 4,4:du 4,4:uu"},
      Case{"the pointer leaves after a click", "p1,1 r1,1 l", "1,1:du 1,1:uu -:uu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointerQueue queue;
    EXPECT_EQ(run_script(queue, c.script, 8).substr(0, std::string(c.frames).size()), c.frames);
  }
}

TEST(PointerQueue, ABurstBeyondItsRoomLosesWholeClicksFromItsEnd) {
  for (const bool ends_held : {false, true}) {
    SCOPED_TRACE(ends_held ? "the last press still held" : "every press released");
    PointerQueue queue;
    constexpr int clicks = 40;
    for (int i = 0; i < clicks; ++i) {
      queue.press(ImGuiMouseButton_Left, {1, 1}, 0);
      if (!ends_held || i + 1 < clicks) queue.release(ImGuiMouseButton_Left, {1, 1});
    }
    EXPECT_EQ(queue.any_down(), ends_held);
    int presses = 0;
    PointerQueue::Frame f;
    for (int i = 0; i < 100 && queue.pending(); ++i) {
      f = queue.next_frame();
      presses += f.pressed == ImGuiMouseButton_Left;
    }
    EXPECT_EQ(presses, static_cast<int>(PointerQueue::capacity / 2));
    EXPECT_EQ(f.down[0], ends_held) << "the button ends as the window system left it";
  }
}

// ImGui decides double clicks on its own clock; the frames it is fed count
// presses as their events' times say, whatever io.DeltaTime the frames run at.
TEST(PointerQueue, ImGuiCountsDoubleClicksByTheEventsTimes) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> press_ms;
    float frame_seconds;
    int double_clicks;
  };
  const std::array cases{
      Case{"two presses 200 ms apart, frames on time", {0, 200}, 0.015f, 1},
      Case{"the same, frames a second late", {0, 200}, 1.0f, 1},
      Case{"two presses a second apart, frames hurried", {0, 1000}, 0.001f, 0},
      Case{"three presses, frames late", {0, 100, 200}, 0.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImGuiContext* const previous = ImGui::GetCurrentContext();
    ImGuiContext* const context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(200, 200);
    io.Fonts->Build();
    PointerQueue queue;
    for (const std::uint32_t t : c.press_ms) {
      queue.press(ImGuiMouseButton_Left, {50, 50}, t);
      queue.release(ImGuiMouseButton_Left, {50, 50});
    }
    int double_clicks = 0;
    for (int i = 0; i < 10; ++i) {
      io.DeltaTime = c.frame_seconds;
      feed_pointer(queue, io);
      ImGui::NewFrame();
      double_clicks += ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      ImGui::EndFrame();
    }
    EXPECT_EQ(double_clicks, c.double_clicks);
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
  }
}

// Where the board's widgets lie, in window pixels.
const ImVec2 button_a{100, 100};
const ImVec2 button_b{300, 100};
const ImVec2 button_size{120, 40};
const ImVec2 pad{100, 300};  // a knob-like drag area
const ImVec2 pad_size{120, 160};
constexpr int elsewhere_x = 700;  // on no widget
constexpr int elsewhere_y = 520;

// Two buttons and a pad that sums the pointer's vertical movement while it
// is held, as a knob does (its press frame included).
struct Board {
  int a = 0;
  int b = 0;
  int double_clicks = 0;
  float travel = 0.0f;
  float moved_in_press_frame = 0.0f;

  void update() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCursorScreenPos(button_a);
    a += ImGui::Button("A", button_size);
    ImGui::SetCursorScreenPos(button_b);
    b += ImGui::Button("B", button_size);
    ImGui::SetCursorScreenPos(pad);
    ImGui::InvisibleButton("pad", pad_size);
    if (ImGui::IsItemActive()) {
      travel += io.MouseDelta.y;
      if (ImGui::IsItemActivated()) moved_in_press_frame += std::abs(io.MouseDelta.x) + std::abs(io.MouseDelta.y);
    }
    double_clicks += ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  }
};

// One input event as the window system delivers it.
struct Event {
  enum Kind { press, release, motion, taken } kind;  // taken: another window takes the pointer
  int x;
  int y;
  std::uint32_t time_ms = 0;
};

Event click_at(Event::Kind kind, ImVec2 corner, std::uint32_t time_ms = 0) {
  return {kind, static_cast<int>(corner.x) + 20, static_cast<int>(corner.y) + 20, time_ms};
}

struct Expected {
  int a = 0;
  int b = 0;
  int double_clicks = 0;
  float travel = 0.0f;
};

// The board in an open editor window; each run starts with the pointer
// shown elsewhere and every button up.
class QuickPointer : public testing::EditorWindowTest {
 protected:
  QuickPointer()
      : editor_(host_.host(), EditorHooks{.update = [this](ImGuiContext&) { board_.update(); }}, min_size),
        parent_(1040, 730) {}
  ~QuickPointer() override { editor_.destroy(); }

  // Sends events all at once, the pointer moving away right after them, then
  // runs the frames; late: each frame runs a second after the last by
  // ImGui's clock.
  void run(const std::vector<Event>& events, bool late, const Expected& expected) {
    if (!editor_.has_window()) {
      ASSERT_TRUE(testing::open_editor(editor_, parent_));
    }
    // A click on no widget first: no press of this run repeats one of the
    // last run (on Windows every message sent here carries the same time).
    ASSERT_TRUE(parent_.send_motion_event(elsewhere_x, elsewhere_y));
    parent_.send_button(true, elsewhere_x, elsewhere_y, time_base_ms_);
    parent_.send_button(false, elsewhere_x, elsewhere_y, time_base_ms_);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(editor_.draw_frame());
    board_ = {};
    time_base_ms_ += 100000;
    for (const Event& ev : events) {
      if (ev.kind == Event::motion) {
        parent_.send_motion_event(ev.x, ev.y);
      } else if (ev.kind == Event::taken) {
        parent_.take_pointer();
      } else {
        parent_.send_button(ev.kind == Event::press, ev.x, ev.y, time_base_ms_ + ev.time_ms);
      }
    }
    parent_.send_motion_event(elsewhere_x, elsewhere_y);
    constexpr int frames = 24;  // several per event: more than any of them needs
    for (int i = 0; i < frames; ++i) {
      if (late) editor_.context()->Time += 1.0;
      ASSERT_TRUE(editor_.draw_frame());
    }
    EXPECT_EQ(board_.a, expected.a);
    EXPECT_EQ(board_.b, expected.b);
    EXPECT_EQ(board_.double_clicks, expected.double_clicks);
    EXPECT_EQ(board_.travel, expected.travel);
    EXPECT_EQ(board_.moved_in_press_frame, 0.0f) << "a press drags nothing by the way the pointer came";
  }

 private:
  TestHost host_;
  Board board_;
  EditorHost editor_;
  TestParent parent_;
  std::uint32_t time_base_ms_ = 0;
};

TEST_F(QuickPointer, EachClickReachesTheWidgetItHappenedOnOnce) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    Expected expected;
  };
  const std::array cases{
      Case{"one click, in one frame",
           {click_at(Event::press, button_a), click_at(Event::release, button_a)},
           {.a = 1}},
      Case{"a click on A, then one on B",
           {click_at(Event::press, button_a), click_at(Event::release, button_a, 20),
            click_at(Event::press, button_b, 60), click_at(Event::release, button_b, 80)},
           {.a = 1, .b = 1}},
      Case{"two clicks on A",
           {click_at(Event::press, button_a), click_at(Event::release, button_a, 10),
            click_at(Event::press, button_a, 30), click_at(Event::release, button_a, 40)},
           {.a = 2, .double_clicks = 1}},
      Case{"a flick up the pad",
           {click_at(Event::press, pad), Event{Event::motion, 120, 380}, Event{Event::motion, 120, 350},
            Event{Event::release, 120, 290, 30}},
           {.travel = -30.0f}},
      Case{"a drag whose pointer another window takes",
           {click_at(Event::press, pad), Event{Event::motion, 120, 300}, Event{Event::taken, 0, 0}},
           {.travel = -20.0f}},
      Case{"a press on A and its release on B",
           {click_at(Event::press, button_a), click_at(Event::release, button_b, 30)},
           {}},
  };
  for (const bool late : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (late ? ", frames late" : ""));
      run(c.events, late, c.expected);
    }
  }
}

#if !defined(_WIN32)
// Only X11 lets the sender stamp an event's time.
TEST_F(QuickPointer, DoubleClicksFollowTheEventsTimesNotTheFrames) {
  struct Case {
    const char* what;
    std::uint32_t second_press_ms;
    int second_x_offset;
    int double_clicks;
  };
  constexpr std::array cases{
      Case{"250 ms apart", 250, 0, 1},
      Case{"350 ms apart", 350, 0, 0},
      Case{"a second apart", 1000, 0, 0},
      Case{"5 px apart", 100, 5, 1},
      Case{"7 px apart", 100, 7, 0},
  };
  for (const bool late : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (late ? ", frames late" : ""));
      const Event second{Event::press, static_cast<int>(button_a.x) + 20 + c.second_x_offset,
                         static_cast<int>(button_a.y) + 20, c.second_press_ms};
      run({click_at(Event::press, button_a, 0), click_at(Event::release, button_a, 20), second,
           Event{Event::release, second.x, second.y, c.second_press_ms + 20}},
          late, {.a = 2, .double_clicks = c.double_clicks});
    }
  }
}
#endif

}  // namespace
}  // namespace vorlix::framework
