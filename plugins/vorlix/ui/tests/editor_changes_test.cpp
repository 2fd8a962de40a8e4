#include "vorlix/ui/editor_changes.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "framework/editor/editor_host.h"
#include "framework/editor/tests/editor_window_test.h"
#include "framework/editor/tests/test_parent.h"
#include "vorlix/params/tests/lock_holder.h"

namespace vorlix {
namespace {

struct Strip {
  std::shared_ptr<StripParams> params = std::make_shared<StripParams>();
  std::shared_ptr<SnapshotQueue> queue = std::make_shared<SnapshotQueue>();
  EditorChanges changes{params, queue};
};

TEST(EditorChanges, MovesOnOnceForEachChangeTheEditorWouldShow) {
  struct Case {
    const char* what;
    std::function<void(Strip&)> change;
    bool moves;
  };
  const std::array<Case, 7> cases{{
      {"nothing", [](Strip&) {}, false},
      {"host automation",
       [](Strip& s) { s.params->grisk.drive.set_value(s.params->grisk.drive.value() + 1.0); }, true},
      {"the last parameter in host order",
       [](Strip& s) { s.params->tessik.snap.set_value(s.params->tessik.snap.bool_value() ? 0.0 : 1.0); }, true},
      {"a value stored again unchanged",
       [](Strip& s) { s.params->gate.set_value(s.params->gate.value()); }, false},
      {"drawn gains",
       [](Strip& s) {
         HelvaneGains gains{};
         gains[31] = -6.0f;
         ASSERT_TRUE(s.params->fields.helvane_gains.write(gains));
       },
       true},
      {"a grit flag of the pattern",
       [](Strip& s) {
         ASSERT_TRUE(s.params->fields.tessik_pattern.update([](Pattern& p) { p.grit[15] = !p.grit[15]; }));
       },
       true},
      {"the editor size (the host's resize, not content)",
       [](Strip& s) { s.params->fields.editor.store({1200, 800}); }, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Strip s;
    const std::uint64_t before = s.changes.version();
    c.change(s);
    const std::uint64_t after = s.changes.version();
    EXPECT_EQ(after != before, c.moves);
    EXPECT_EQ(s.changes.version(), after) << "a change is reported once";
  }
}

TEST(EditorChanges, MovesOnOnceForEachSnapshotPushed) {
  Strip s;
  const std::uint64_t idle = s.changes.version();
  s.queue->push(ChainSnapshot{});
  const std::uint64_t pushed = s.changes.version();
  EXPECT_NE(pushed, idle);
  EXPECT_EQ(s.changes.version(), pushed) << "whether or not a frame has taken it yet";
  // Three pushes into a queue of two: the oldest is dropped, still news.
  for (int i = 0; i < 3; ++i) s.queue->push(ChainSnapshot{});
  EXPECT_NE(s.changes.version(), pushed);
  while (s.queue->try_pop()) {
  }
  const std::uint64_t taken = s.changes.version();
  EXPECT_EQ(s.changes.version(), taken);
}

TEST(EditorChanges, NeverWaitsForAFieldBeingWritten) {
  Strip s;
  const std::uint64_t before = s.changes.version();
  test::LockHolder writer(s.params->fields.helvane_gains.lock(), test::LockHolder::Mode::Write);
  EXPECT_EQ(s.changes.version(), before);
  writer.release();
  EXPECT_FALSE(writer.timed_out());
}

// The editor host driven by these versions, with an update that takes the
// snapshots as the editor frame does.
using EditorFrames = framework::testing::EditorWindowTest;

TEST_F(EditorFrames, ASecondOfSnapshotsBuildsOneFrameEach) {
  Strip s;
  framework::testing::TestHost host;
  int snapshots_taken = 0;
  framework::EditorHost editor(
      host.host(),
      framework::EditorHooks{.update =
                                 [&](ImGuiContext&) {
                                   while (s.queue->try_pop()) ++snapshots_taken;
                                 },
                             .load_size = [] { return framework::EditorSize{1040, 730}; },
                             .content_version = [&] { return s.changes.version(); }},
      framework::EditorSize{960, 690});
  framework::testing::TestParent parent(1040, 730);
  ASSERT_TRUE(framework::testing::open_editor(editor, parent));
  constexpr int ticks_per_second = 1000 / framework::frame_period_ms;
  // Frames built: a snapshot that changes nothing on screen (this update
  // draws nothing) is not presented (see the editor host's tests).
  const auto frames_in_a_second = [&](bool audio) {
    const std::uint64_t before = editor.frames_built();
    for (int i = 0; i < ticks_per_second; ++i) {
      // Thirty snapshots a second, as the audio thread sends them.
      if (audio && (i + 1) * 30 / ticks_per_second != i * 30 / ticks_per_second) s.queue->push(ChainSnapshot{});
      parent.pump_messages();
      editor.tick();
    }
    return static_cast<int>(editor.frames_built() - before);
  };
  int events_before = parent.child_window_events();
  frames_in_a_second(false);  // opening and settling
  // An exposure, crossing or focus change by another test's window on the
  // shared display costs a frame and its settling; allow two of them, or as
  // many as reached the window in the second and the one before.
  const auto stray = [&] {
    const int events = parent.child_window_events();
    const int allowed = std::max(2, events_before + events);
    events_before = events;
    return allowed * (1 + static_cast<int>(framework::settle_frames));
  };
  stray();
  const int idle = frames_in_a_second(false);
  EXPECT_LE(idle, stray()) << "idle";
  snapshots_taken = 0;
  const int frames = frames_in_a_second(true);
  EXPECT_EQ(snapshots_taken, 30);
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 30 + stray());
  editor.destroy();
}

}  // namespace
}  // namespace vorlix
