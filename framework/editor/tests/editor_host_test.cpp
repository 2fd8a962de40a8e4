#include "framework/editor/editor_host.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include "framework/win32.h"
#endif

#include "framework/editor/frame_record.h"
#include "framework/editor/frame_rule.h"
#include "framework/editor/gui_extension.h"
#include "framework/editor/imgui_assert.h"
#include "framework/editor/tests/editor_window_test.h"
#include "framework/editor/tests/read_back.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::framework {
namespace {

using testing::TestHost;
using testing::TestParent;

constexpr EditorSize min_size{960, 690};

// An editor host with a persisted size record and hooks that count.
struct Rig {
  explicit Rig(const clap_host* host)
      : editor(host,
               EditorHooks{.build = [this](ImGuiContext&) { ++builds; },
                           .update =
                               [this](ImGuiContext&) {
                                 ++updates;
                                 ImGui::TextUnformatted("frame");
                               },
                           .load_size = [this] { return record; },
                           .store_size = [this](EditorSize s) { record = s; }},
               min_size) {}
  EditorSize record{1040, 730};
  int builds = 0;
  int updates = 0;
  EditorHost editor;
};

TEST(EditorGuiApi, AnswersEmbeddedWindowsOfThisPlatformOnly) {
  TestHost host;
  Rig rig(host.host());
  EditorHost& e = rig.editor;
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(e.get_preferred_api(&api, &floating));
  EXPECT_STREQ(api, editor_window_api);
  EXPECT_FALSE(floating);
  struct Case {
    const char* api;
    bool floating;
    bool supported;
  };
  const std::array cases{
      Case{editor_window_api, false, true},
      Case{editor_window_api, true, false},
      Case{CLAP_WINDOW_API_COCOA, false, false},
      Case{CLAP_WINDOW_API_WAYLAND, false, false},
      Case{nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.api == nullptr ? "null" : c.api);
    EXPECT_EQ(e.is_api_supported(c.api, c.floating), c.supported);
  }
  EXPECT_FALSE(e.create(editor_window_api, true));
  EXPECT_FALSE(e.create(CLAP_WINDOW_API_COCOA, false));
  ASSERT_TRUE(e.create(editor_window_api, false));
  EXPECT_FALSE(e.create(editor_window_api, false)) << "one editor at a time";
  EXPECT_FALSE(e.set_transient(nullptr));
  EXPECT_FALSE(e.set_scale(2.0));
  EXPECT_FALSE(e.show()) << "no window before set_parent";
  clap_window wrong{};
  wrong.api = CLAP_WINDOW_API_COCOA;
  EXPECT_FALSE(e.set_parent(&wrong));
  EXPECT_FALSE(e.set_parent(nullptr));
  e.destroy();
  EXPECT_TRUE(e.create(editor_window_api, false)) << "a destroyed editor can be created again";
  e.destroy();
  e.destroy();  // twice is harmless
}

TEST(EditorGuiApi, SizesKeepTheMinimumAndReachTheRecord) {
  TestHost host;
  Rig rig(host.host());
  EditorHost& e = rig.editor;
  rig.record = {500, 300};  // a damaged or old record
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  ASSERT_TRUE(e.get_size(&w, &h));
  EXPECT_EQ(w, 960u);
  EXPECT_EQ(h, 690u);
  EXPECT_FALSE(e.get_size(nullptr, &h));
  rig.record = {1200, 800};
  ASSERT_TRUE(e.create(editor_window_api, false));
  ASSERT_TRUE(e.get_size(&w, &h));
  EXPECT_EQ(w, 1200u);
  EXPECT_EQ(h, 800u);
  EXPECT_TRUE(e.can_resize());
  clap_gui_resize_hints hints{};
  ASSERT_TRUE(e.get_resize_hints(&hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically);
  EXPECT_FALSE(hints.preserve_aspect_ratio);
  struct Case {
    EditorSize in;
    EditorSize out;
  };
  constexpr std::array cases{
      Case{{100, 100}, {960, 690}},
      Case{{2000, 500}, {2000, 690}},
      Case{{1000, 1000}, {1000, 1000}},
      Case{{0xFFFFFFFFu, 0}, {editor_size_max, 690}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.width);
    w = c.in.width;
    h = c.in.height;
    ASSERT_TRUE(e.adjust_size(&w, &h));
    EXPECT_EQ(w, c.out.width);
    EXPECT_EQ(h, c.out.height);
  }
  ASSERT_TRUE(e.set_size(1100, 720));
  EXPECT_EQ(rig.record, (EditorSize{1100, 720}));
  ASSERT_TRUE(e.set_size(10, 10));
  EXPECT_EQ(rig.record, min_size);
  // A resize asked for by the editor goes to the host and, once accepted,
  // to the window and the record.
  EXPECT_TRUE(e.request_resize({1300, 100}));
  EXPECT_EQ(host.resize_requests, (std::vector<std::uint32_t>{1300, 690}));
  EXPECT_EQ(rig.record, (EditorSize{1300, 690}));
  host.accept_resize = false;
  EXPECT_FALSE(e.request_resize({1400, 900}));
  EXPECT_EQ(rig.record, (EditorSize{1300, 690}));
}

TEST(EditorFrameRule, DrawsOnlyWhatCouldDiffer) {
  struct Case {
    const char* what;
    FrameCauses causes;
    bool due;
  };
  const std::array cases{
      Case{"nothing new, settled", {}, false},
      Case{"a new window", {.shown = true}, true},
      Case{"input", {.input = true}, true},
      Case{"a resize", {.resized = true}, true},
      Case{"a picture on screen drawn perhaps at another size", {.stale_size = true}, true},
      Case{"an active text entry", {.text_entry = true}, true},
      Case{"new content", {.content = true}, true},
      Case{"the frame after interaction", {.frames_since_interaction = 0}, true},
      Case{"the last settle frame", {.frames_since_interaction = settle_frames - 1}, true},
      Case{"settled", {.frames_since_interaction = settle_frames}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frame_due(c.causes), c.due);
  }
  // Content is drawn in the frame it arrives and asks for no settling, so a
  // stream of snapshots costs one frame each.
  EXPECT_FALSE(is_interaction({.content = true}));
  EXPECT_TRUE(is_interaction({.input = true}));
  // Presenting at the right size lays nothing out anew.
  EXPECT_FALSE(is_interaction({.stale_size = true}));
}

// A frame's draw data built by hand: one list of two commands over four
// vertices, which change changes before the frame is recorded.
FrameRecord record_of(const std::function<void(ImDrawData&, ImDrawList&)>& change = {}) {
  ImDrawList list(nullptr);
  for (int i = 0; i < 4; ++i) {
    list.VtxBuffer.push_back(ImDrawVert{ImVec2(10.0f * static_cast<float>(i), 5.0f), ImVec2(0.0f, 0.0f), 0xFF102030u});
  }
  for (ImDrawIdx i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(i);
  ImDrawCmd cmd;
  cmd.ClipRect = ImVec4(0.0f, 0.0f, 960.0f, 690.0f);
  cmd.TextureId = reinterpret_cast<ImTextureID>(std::uintptr_t{1});
  cmd.ElemCount = 3;
  list.CmdBuffer.push_back(cmd);
  cmd.IdxOffset = 3;
  list.CmdBuffer.push_back(cmd);
  ImDrawList* lists[] = {&list};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 1;
  data.TotalVtxCount = list.VtxBuffer.Size;
  data.TotalIdxCount = list.IdxBuffer.Size;
  data.DisplaySize = ImVec2(960.0f, 690.0f);
  data.FramebufferScale = ImVec2(1.0f, 1.0f);
  if (change) change(data, list);
  FrameRecord record;
  record.record(data);
  return record;
}

TEST(EditorPresentRule, PresentsExactlyTheFramesThatDrawSomethingElse) {
  const FrameRecord presented = record_of();
  struct Case {
    const char* what;
    std::function<void(ImDrawData&, ImDrawList&)> change;
    bool differs;
  };
  const std::array cases{
      Case{"the same frame", {}, false},
      Case{"one vertex colour", [](ImDrawData&, ImDrawList& l) { l.VtxBuffer[2].col = 0xFF102031u; }, true},
      Case{"one vertex position", [](ImDrawData&, ImDrawList& l) { l.VtxBuffer[1].pos.y = 5.0f + 1.0f / 128; }, true},
      // Below the rasteriser's sub-pixel grid: the same pixels.
      Case{"a thousandth of a pixel", [](ImDrawData&, ImDrawList& l) { l.VtxBuffer[1].pos.y = 5.001f; }, false},
      Case{"a position that is no number",
           [](ImDrawData&, ImDrawList& l) { l.VtxBuffer[1].pos.x = std::numeric_limits<float>::quiet_NaN(); }, true},
      Case{"one texture coordinate", [](ImDrawData&, ImDrawList& l) { l.VtxBuffer[3].uv.x = 0.25f; }, true},
      Case{"one index", [](ImDrawData&, ImDrawList& l) { l.IdxBuffer[4] = 1; }, true},
      Case{"a clip rectangle", [](ImDrawData&, ImDrawList& l) { l.CmdBuffer[1].ClipRect.w = 600.0f; }, true},
      Case{"a texture",
           [](ImDrawData&, ImDrawList& l) { l.CmdBuffer[0].TextureId = reinterpret_cast<ImTextureID>(std::uintptr_t{2}); },
           true},
      Case{"an element count", [](ImDrawData&, ImDrawList& l) { l.CmdBuffer[1].ElemCount = 0; }, true},
      Case{"one more command", [](ImDrawData&, ImDrawList& l) { l.CmdBuffer.push_back(l.CmdBuffer[1]); }, true},
      Case{"the display size", [](ImDrawData& d, ImDrawList&) { d.DisplaySize.x = 961.0f; }, true},
      Case{"the display position", [](ImDrawData& d, ImDrawList&) { d.DisplayPos.y = 1.0f; }, true},
      Case{"the framebuffer scale", [](ImDrawData& d, ImDrawList&) { d.FramebufferScale = ImVec2(2.0f, 2.0f); }, true},
      Case{"no lists", [](ImDrawData& d, ImDrawList&) { d.CmdListsCount = 0; }, true},
      Case{"a render callback",
           [](ImDrawData&, ImDrawList& l) { l.CmdBuffer[1].UserCallback = [](const ImDrawList*, const ImDrawCmd*) {}; },
           true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameRecord built = record_of(c.change);
    EXPECT_EQ(built == presented, !c.differs);
    // New content and settling present only a changed picture; input (an
    // exposure among it), a resize, a newly shown window and a picture on
    // screen that may be drawn at a size other than the window's always
    // present.
    EXPECT_EQ(present_due({.content = true}, presented, built), c.differs);
    EXPECT_EQ(present_due({.frames_since_interaction = 0}, presented, built), c.differs);
    for (const FrameCauses causes :
         {FrameCauses{.shown = true}, FrameCauses{.input = true}, FrameCauses{.resized = true},
          FrameCauses{.stale_size = true}, FrameCauses{.text_entry = true},
          FrameCauses{.stale_size = true, .frames_since_interaction = 0}}) {
      EXPECT_TRUE(present_due(causes, presented, built));
    }
  }
  FrameRecord nothing_yet;
  EXPECT_TRUE(present_due({.content = true}, nothing_yet, presented)) << "a window that shows nothing of ours";
}

TEST(EditorPresentRule, ASecondOfSnapshotsThatChangeNothingPresentsOnce) {
  // The editor's frames as the host builds them, without a window: a root
  // window over the display, whose text is what a snapshot shows.
  ImGuiContext* const context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(960.0f, 690.0f);
  io.DeltaTime = static_cast<float>(frame_period_ms) / 1000.0f;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  const auto frame = [&](int meter) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##editor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::Text("OUT %d dB", meter);
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData();
  };
  // Thirty snapshots: one each second or third tick of 15 ms.
  constexpr int ticks_per_second = 1000 / frame_period_ms;
  const auto presented_in_a_second = [&](PresentGate& gate, const std::function<int(int)>& meter_at) {
    int presented = 0;
    int snapshots = 0;
    for (int i = 0; i < ticks_per_second; ++i) {
      if ((i + 1) * 30 / ticks_per_second == i * 30 / ticks_per_second) continue;  // no snapshot: no frame built
      ++snapshots;
      if (gate.offer({.content = true}, *frame(meter_at(snapshots)))) ++presented;
    }
    EXPECT_EQ(snapshots, 30);
    return presented;
  };
  PresentGate silence;
  EXPECT_EQ(presented_in_a_second(silence, [](int) { return -60; }), 1) << "the first presents, the rest skip";
  EXPECT_EQ(presented_in_a_second(silence, [](int) { return -60; }), 0);
  PresentGate tone;
  EXPECT_EQ(presented_in_a_second(tone, [](int n) { return -60 + n; }), 30) << "each snapshot moves the meter";
  // Now the meter moves at every even snapshot (and the first differs from
  // the last one shown): one frame per change.
  EXPECT_EQ(presented_in_a_second(tone, [](int n) { return n / 2; }), 1 + 15);
  ImGui::DestroyContext(context);
}

EditorHost* the_editor = nullptr;
EditorHost* lookup(const clap_plugin*) noexcept { return the_editor; }

TEST(EditorGuiApi, ExtensionTablesReachTheEditorOrRefuse) {
  TestHost host;
  Rig rig(host.host());
  const auto* gui = static_cast<const clap_plugin_gui*>(editor_extension<&lookup>(CLAP_EXT_GUI));
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(editor_extension<&lookup>("clap.nothing"), nullptr);
  EXPECT_EQ(editor_extension<&lookup>(nullptr), nullptr);
  // The host's timers are used exactly where the plug-in answers them.
  EXPECT_EQ(editor_extension<&lookup>(CLAP_EXT_TIMER_SUPPORT) != nullptr, editor_uses_host_loop);
  EXPECT_EQ(editor_extension<&lookup>(CLAP_EXT_POSIX_FD_SUPPORT) != nullptr, editor_uses_host_loop);
  clap_plugin plugin{};
  the_editor = nullptr;  // an instance without an editor refuses everything
  EXPECT_FALSE(gui->create(&plugin, editor_window_api, false));
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  EXPECT_FALSE(gui->get_size(&plugin, &w, &h));
  gui->destroy(&plugin);
  the_editor = &rig.editor;
  EXPECT_TRUE(gui->is_api_supported(&plugin, editor_window_api, false));
  EXPECT_TRUE(gui->create(&plugin, editor_window_api, false));
  EXPECT_TRUE(gui->get_size(&plugin, &w, &h));
  EXPECT_EQ(w, 1040u);
  gui->destroy(&plugin);
  EXPECT_FALSE(rig.editor.is_created());
  the_editor = nullptr;
}

using EditorWindow = testing::EditorWindowTest;

TEST_F(EditorWindow, OpensAChildWithItsOwnContextAndDrawsFrames) {
  TestHost host;
  Rig rig(host.host());
  TestParent parent(1040, 730);
  ASSERT_TRUE(parent.ok());
  EditorHost& e = rig.editor;
  ASSERT_TRUE(e.create(editor_window_api, false));
  EXPECT_EQ(parent.child_count(), 0);
  const clap_window window = parent.window();
  ASSERT_TRUE(e.set_parent(&window));
  EXPECT_EQ(parent.child_count(), 1);
  EXPECT_EQ(rig.builds, 1);
  ASSERT_TRUE(e.show());
  ImGuiContext* const outside = ImGui::CreateContext();
  ImGui::SetCurrentContext(outside);
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(e.draw_frame());
  ASSERT_TRUE(testing::draw_and_read(e, pixels));
  EXPECT_EQ(ImGui::GetCurrentContext(), outside) << "the caller's context is put back";
  EXPECT_EQ(rig.updates, 3);
  EXPECT_EQ(pixels.size(), std::size_t{1040} * 730 * 4);
  EXPECT_NE(e.context(), outside);
  // Without a host timer, frames come from pump, at most one per period: a
  // tick after the first needs a full period since the last one ended, so a
  // span of pumps holds one tick more than the whole periods it lasted.
  const std::uint64_t before = e.frames_drawn();
  const auto start = std::chrono::steady_clock::now();
  e.pump();
  e.pump();
  // (The editor's clock counts whole microseconds: one more covers its rounding.)
  const auto span = std::chrono::steady_clock::now() - start + std::chrono::microseconds(1);
  const auto periods = static_cast<std::uint64_t>(span / std::chrono::milliseconds(frame_period_ms));
  EXPECT_LE(e.frames_drawn() - before, 1u + periods);
  e.destroy();
  EXPECT_EQ(parent.child_count(), 0);
  EXPECT_EQ(e.context(), nullptr);
  EXPECT_EQ(ImGui::GetCurrentContext(), outside);
  EXPECT_FALSE(e.draw_frame());
  ImGui::DestroyContext(outside);
}

TEST_F(EditorWindow, HostTimerAndDescriptorDriveTheFrames) {
#if defined(_WIN32)
  // The Win32 window runs its own 15 ms timer on the host's message loop,
  // also for a host that offers timers: the plug-in does not answer
  // "clap.timer-support" here, so a host timer would never call back.
  for (const bool host_offers_timers : {false, true}) {
    SCOPED_TRACE(host_offers_timers ? "host offers timers" : "host offers none");
    TestHost host(host_offers_timers, host_offers_timers);
    Rig rig(host.host());
    TestParent parent(1040, 730);
    EditorHost& e = rig.editor;
    ASSERT_TRUE(testing::open_editor(e, parent));
    EXPECT_TRUE(host.timers.empty());
    // However slowly a loaded machine runs the window's timer, its frames
    // come; the time-out only ends a run in which they never do.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rig.updates < 3 && std::chrono::steady_clock::now() < deadline) {
      Sleep(5);
      parent.pump_messages();
    }
    EXPECT_GE(rig.updates, 3);
    e.hide();
    const int shown = rig.updates;
    for (int i = 0; i < 20; ++i) {
      Sleep(5);
      parent.pump_messages();
    }
    EXPECT_EQ(rig.updates, shown) << "a hidden editor draws nothing";
    e.destroy();
  }
#else
  TestHost host(true, true);
  Rig rig(host.host());
  TestParent parent(1040, 730);
  ASSERT_TRUE(parent.ok());
  EditorHost& e = rig.editor;
  ASSERT_TRUE(e.create(editor_window_api, false));
  const clap_window window = parent.window();
  ASSERT_TRUE(e.set_parent(&window));
  ASSERT_EQ(host.timers.size(), 1u);
  EXPECT_EQ(host.timer_periods_ms[0], frame_period_ms);
  ASSERT_EQ(host.fds.size(), 1u);
  ASSERT_TRUE(e.show());
  e.on_timer(host.timers[0] + 1);
  EXPECT_EQ(rig.updates, 0) << "another timer's tick draws nothing";
  e.on_timer(host.timers[0]);
  e.on_fd(host.fds[0], CLAP_POSIX_FD_READ);
  e.on_timer(host.timers[0]);
  EXPECT_EQ(rig.updates, 2);
  e.hide();
  e.on_timer(host.timers[0]);
  EXPECT_EQ(rig.updates, 2) << "a hidden editor draws nothing";
  // Re-parenting makes a new window and context and keeps one timer.
  ASSERT_TRUE(e.set_parent(&window));
  EXPECT_EQ(rig.builds, 2);
  EXPECT_EQ(host.timers.size(), 1u);
  EXPECT_EQ(parent.child_count(), 1);
  e.destroy();
  EXPECT_TRUE(host.timers.empty());
  EXPECT_TRUE(host.fds.empty());
#endif
}

TEST_F(EditorWindow, TheResizeGripFillsTheWindowsCorner) {
  TestHost host;
  EditorHost e(host.host(),
               EditorHooks{.build =
                               [](ImGuiContext&) {
                                 ImGuiStyle& style = ImGui::GetStyle();
                                 for (ImGuiCol c : {ImGuiCol_ResizeGrip, ImGuiCol_ResizeGripHovered,
                                                    ImGuiCol_ResizeGripActive}) {
                                   style.Colors[c] = ImVec4(1.0f, 0.0f, 0.0f, 1.0f);
                                 }
                               },
                           .load_size = [] { return EditorSize{1040, 730}; }},
               min_size);
  TestParent parent(1040, 730);
  ASSERT_TRUE(testing::open_editor(e, parent));
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(testing::draw_and_read(e, pixels));
  const auto red = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 1040 + static_cast<std::size_t>(x)) * 4;
    return pixels[at] > 250 && pixels[at + 1] < 5 && pixels[at + 2] < 5;
  };
  // The triangle's right angle sits in the last pixel; its slanted side runs
  // from 12 pixels above that corner to 12 pixels left of it.
  for (const auto& [x, y] : {std::pair{1039, 729}, std::pair{1039, 720}, std::pair{1030, 729}, std::pair{1035, 725}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    EXPECT_TRUE(red(x, y));
  }
  EXPECT_FALSE(red(1028, 720)) << "above the slanted side";
  e.destroy();
}

TEST_F(EditorWindow, TicksDrawOnlyWhenTheFrameCouldDiffer) {
  TestHost host;
  std::uint64_t version = 0;
  int meter = 0;  // what a snapshot shows
  bool typing = false;
  std::array<char, 16> text{};
  EditorHost e(host.host(),
               EditorHooks{.update =
                               [&](ImGuiContext&) {
                                 ImGui::Text("%d dB", meter);
                                 if (!typing) return;
                                 if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
                                 ImGui::InputText("##text", text.data(), text.size());
                               },
                           .load_size = [] { return EditorSize{1040, 730}; },
                           .content_version = [&] { return version; }},
               min_size);
  TestParent parent(1200, 800);
  ASSERT_TRUE(testing::open_editor(e, parent));
  // One second of ticks, driven here rather than by a clock.
  constexpr int ticks_per_second = 1000 / frame_period_ms;
  const auto frames_in_a_second = [&](const std::function<void(int)>& each_tick) {
    const std::uint64_t before = e.frames_drawn();
    for (int i = 0; i < ticks_per_second; ++i) {
      each_tick(i);
      parent.pump_messages();
      e.tick();
    }
    return static_cast<int>(e.frames_drawn() - before);
  };
  const auto nothing = [](int) {};
  // Other windows on a shared display expose this one, cross it or take its
  // focus once in a while, the more often the longer a loaded machine takes
  // for a second of ticks: each such event costs a frame and its settling.
  // Allow two of them, or as many as reached the window in the second and in
  // the one before (whose last event may be drawn in this one).
  int events_before = parent.child_window_events();
  const auto stray = [&] {
    const int events = parent.child_window_events();
    const int allowed = std::max(2, events_before + events);
    events_before = events;
    return allowed * (1 + static_cast<int>(settle_frames));
  };
  const int first = frames_in_a_second(nothing);
  stray();
  EXPECT_GE(first, 1) << "the first frame";
  const int idle = frames_in_a_second(nothing);
  EXPECT_LE(idle, stray()) << "an idle second";
  // Thirty snapshots in a second: thirty frames built, and presented only
  // where the picture changes.
  const auto snapshots = [&](bool moving) {
    return [&, moving](int i) {
      if ((i + 1) * 30 / ticks_per_second == i * 30 / ticks_per_second) return;
      ++version;
      if (moving) ++meter;
    };
  };
  std::uint64_t built = e.frames_built();
  const int unchanged = frames_in_a_second(snapshots(false));
  EXPECT_LE(unchanged, stray()) << "snapshots that change nothing";
  EXPECT_GE(e.frames_built() - built, 30u);
  built = e.frames_built();
  const int moving = frames_in_a_second(snapshots(true));
  EXPECT_GE(moving, 30);
  EXPECT_LE(moving, 30 + stray());
  EXPECT_GE(e.frames_built() - built, 30u);
  // A resize, and a quick click: their frames and the settling after them.
  ASSERT_TRUE(e.set_size(1100, 760));
  const int after_resize = frames_in_a_second(nothing);
  EXPECT_GE(after_resize, 1);
  EXPECT_LE(after_resize, 2 * stray());
  if (parent.send_button(true, 500, 300)) {
    parent.send_button(false, 500, 300);
    const int after_click = frames_in_a_second(nothing);
    EXPECT_GE(after_click, 2) << "the press and the release";
    EXPECT_LE(after_click, 2 * stray() + 1);
  }
  // An active text entry draws every tick: its cursor blinks.
  typing = true;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(e.draw_frame());  // focus lands a frame after it is asked for
  // (On Windows the window's own timer adds ticks while messages are pumped.)
  EXPECT_GE(frames_in_a_second(nothing), ticks_per_second);
  e.hide();
  EXPECT_EQ(frames_in_a_second(nothing), 0) << "a hidden editor draws nothing";
  e.destroy();
}

TEST_F(EditorWindow, OpeningAndClosingRepeatedlyLeaksNothing) {
  TestHost host(true, true);
  Rig rig(host.host());
  TestParent parent(1040, 730);
  ASSERT_TRUE(parent.ok());
  const clap_window window = parent.window();
  const auto cycle = [&] {
    ASSERT_TRUE(rig.editor.create(editor_window_api, false));
    ASSERT_TRUE(rig.editor.set_parent(&window));
    ASSERT_TRUE(rig.editor.show());
    ASSERT_TRUE(rig.editor.draw_frame());
    ASSERT_TRUE(rig.editor.draw_frame());
    rig.editor.destroy();
  };
  cycle();  // first use: driver and library set-up stays
  cycle();
  const int fds = testing::open_fd_count();
  const std::size_t heap = testing::heap_in_use();
  const int cycles = std::getenv("CYCLES") ? std::atoi(std::getenv("CYCLES")) : 12;
  for (int i = 0; i < cycles; ++i) cycle();
  EXPECT_EQ(testing::open_fd_count(), fds);
  EXPECT_EQ(parent.child_count(), 0);
  // A window with its ImGui context holds hundreds of kilobytes; what may
  // stay per window is the GL dispatch library's note of a drawable it has
  // seen (tens of bytes) and allocator slack.
  constexpr std::size_t kept_per_cycle_max = 8 * 1024;
  EXPECT_LT(testing::heap_in_use(), heap + static_cast<std::size_t>(cycles) * kept_per_cycle_max);
  EXPECT_TRUE(host.timers.empty());
  EXPECT_EQ(rig.builds, cycles + 2);
}

}  // namespace
}  // namespace vorlix::framework
