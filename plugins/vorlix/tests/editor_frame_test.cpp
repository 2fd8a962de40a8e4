// The editor frame: snapshot folding, its texts, and headless frames over the
// real update step with a recording host side.
#include "vorlix/editor_frame.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/ui/kit.h"
#include "common/ui/tests/headless.h"
#include "framework/editor/imgui_assert.h"
#include "framework/plugin/events.h"
#include "framework/plugin/tests/fake_host.h"
#include "vorlix/tests/recording_context.h"

namespace vorlix {
namespace {

using test::Call;
using test::RecordingContext;
using ui::testing::Headless;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// ------------------------------------------------------------ pure functions

TEST(ApplySnapshot, MetersRiseAtOnceAndFallAtMostThreeDecibelsPerSnapshot) {
  struct Case {
    float old_db;
    float new_db;
    float expected;
  };
  const std::array cases{
      Case{0.0f, -120.0f, -3.0f},   // falls by 3
      Case{-60.0f, -10.0f, -10.0f},  // rises at once
      Case{-10.0f, -11.0f, -11.0f},  // a fall under 3 dB is taken as it is
      Case{-20.0f, nan, -23.0f},     // NaN new: the old one, fallen
      Case{nan, -50.0f, -50.0f},     // NaN old: the new one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.old_db << " -> " << c.new_db);
    EditorState state;
    state.helvane_state.view.in_levels[5] = c.old_db;
    state.helvane_state.view.out_levels[31] = c.old_db;
    state.grisk_state.view.in_levels[0] = c.old_db;
    state.grisk_state.view.out_levels[15] = c.old_db;
    state.tessik_state.view.in_db = c.old_db;
    state.tessik_state.view.out_db = c.old_db;
    ChainSnapshot snapshot;
    snapshot.helvane.in_levels[5] = c.new_db;
    snapshot.helvane.out_levels[31] = c.new_db;
    snapshot.grisk.in_levels[0] = c.new_db;
    snapshot.grisk.out_levels[15] = c.new_db;
    snapshot.tessik.in_db = c.new_db;
    snapshot.tessik.out_db = c.new_db;
    apply_snapshot(state, snapshot);
    for (float got : {state.helvane_state.view.in_levels[5], state.helvane_state.view.out_levels[31],
                      state.grisk_state.view.in_levels[0], state.grisk_state.view.out_levels[15],
                      state.tessik_state.view.in_db, state.tessik_state.view.out_db}) {
      EXPECT_FLOAT_EQ(got, c.expected);
    }
  }
}

TEST(ApplySnapshot, ShaperPeakFallsByHalfAsMuchAndTheRestIsCopied) {
  EditorState state;
  state.grisk_state.view.shaper_peak_db = 6.0f;
  state.tessik_state.view.scope[3][10] = 0.5f;
  state.tessik_state.view.has_scope = true;
  ChainSnapshot snapshot;
  snapshot.grisk.shaper_peak_db = -180.0f;
  snapshot.grisk.f0 = 110.0f;
  snapshot.helvane.note = 45;
  snapshot.tessik.step = 3;
  snapshot.tessik.has_scope = false;  // the chain was reset
  snapshot.latency = 3462;
  snapshot.sample_rate = 96000.0f;
  apply_snapshot(state, snapshot);
  EXPECT_FLOAT_EQ(state.grisk_state.view.shaper_peak_db, 4.5f);
  EXPECT_FLOAT_EQ(state.grisk_state.view.f0, 110.0f);
  EXPECT_EQ(state.helvane_state.view.note, 45);
  EXPECT_EQ(state.tessik_state.view.step, 3u);
  EXPECT_TRUE(state.tessik_state.view.has_scope);
  EXPECT_FLOAT_EQ(state.tessik_state.view.scope[3][10], 0.5f);
  EXPECT_EQ(state.latency_samples, 3462u);
  EXPECT_FLOAT_EQ(state.sample_rate, 96000.0f);

  // A scope that arrives replaces the kept one.
  snapshot.tessik.has_scope = true;
  apply_snapshot(state, snapshot);
  EXPECT_FLOAT_EQ(state.tessik_state.view.scope[3][10], 0.0f);
}

TEST(LatencyText, IsTheLatencyInWholeMillisecondsAtTheSnapshotRate) {
  struct Case {
    std::uint32_t samples;
    float rate;
    const char* text;
  };
  const std::array cases{
      Case{0, 48000.0f, "0 ms latency, one lookahead"},  // before the first snapshot
      Case{2048, 48000.0f, "43 ms latency, one lookahead"},
      Case{3462, 48000.0f, "72 ms latency, one lookahead"},
      Case{6886, 96000.0f, "72 ms latency, one lookahead"},
      Case{48, nan, "48000 ms latency, one lookahead"},  // a NaN rate counts as 1
      Case{2, 0.0f, "2000 ms latency, one lookahead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(latency_text(c.samples, c.rate), c.text);
  }
}

TEST(ChainSwap, SwapsTheSlotWithTheOneBeforeIt) {
  const std::array<Stage, 3> start{Stage::Helvane, Stage::Grisk, Stage::Tessik};
  const auto first = swapped(start, 1);
  EXPECT_EQ(first, (std::array<Stage, 3>{Stage::Grisk, Stage::Helvane, Stage::Tessik}));
  EXPECT_EQ(order_index(first), 1u);
  const auto second = swapped(first, 2);
  EXPECT_EQ(second, (std::array<Stage, 3>{Stage::Grisk, Stage::Tessik, Stage::Helvane}));
  EXPECT_EQ(order_index(second), 3u);
}

TEST(StatusLine, PanelHelpBeatsTheChainRowText) {
  EXPECT_EQ(resolve_status(default_help, ""), default_help);
  EXPECT_EQ(resolve_status("Show Grisk (tracked distortion).", ""), "Show Grisk (tracked distortion).");
  EXPECT_EQ(resolve_status("Show Grisk (tracked distortion).", "Output trim."), "Output trim.");
}

// ------------------------------------------------------------ headless frames

// A widget's id from the root window down through ID scopes.
using Scope = std::variant<int, const char*>;
ImGuiID id_under(ImGuiID seed, std::initializer_list<Scope> path) {
  for (const Scope& s : path) {
    if (const int* i = std::get_if<int>(&s)) {
      seed = ImHashData(i, sizeof(int), seed);
    } else {
      seed = ImHashStr(std::get<const char*>(s), 0, seed);
    }
  }
  return seed;
}

constexpr int chain_card = 1;  // the ID scope of the first card

class EditorFrame : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_); }

  std::function<void()> body() {
    return [this] { update_editor(editor_, context_); };
  }
  void frame() { ui_->frame(body()); }
  ImGuiID root_id(std::initializer_list<Scope> path) const {
    return id_under(ImGui::FindWindowByName("root")->ID, path);
  }
  ImGuiID popup_id(std::initializer_list<Scope> path) const {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.OpenPopupStack.empty() ? 0 : id_under(g.OpenPopupStack.back().Window->ID, path);
  }
  ImVec2 centre_of(ImGuiID id) {
    const ImRect rect = ui::drawn_rect(id);
    EXPECT_GT(rect.GetWidth(), 0.0f) << "widget not drawn";
    return rect.GetCenter();
  }
  // Press, release, and one frame more: a label changed by the click and a
  // popup that opened (auto-sized in its first frame) stand where they are
  // drawn from then on.
  void click(ImGuiID id) {
    ui_->click(centre_of(id), body());
    frame();
  }
  void hover(ImVec2 pos) {
    ui_->move_to(pos);
    frame();
    frame();
  }
  // Vertices of the root window's last frame inside rect in colour.
  int vertices_in(const ImRect& rect, ImU32 colour) {
    int n = 0;
    for (const ImDrawVert& v : ui_->draw_list().VtxBuffer) n += (v.col == colour && rect.Contains(v.pos)) ? 1 : 0;
    return n;
  }
  bool popup_open() const { return !ImGui::GetCurrentContext()->OpenPopupStack.empty(); }
  // The calls of one parameter: begin, value, end.
  void expect_one_gesture(std::size_t from, const framework::Param& param, double normalized) {
    ASSERT_EQ(context_.calls.size(), from + 3);
    EXPECT_EQ(context_.calls[from].call, Call::Begin);
    EXPECT_EQ(context_.calls[from + 1].call, Call::Value);
    EXPECT_EQ(context_.calls[from + 2].call, Call::End);
    for (std::size_t i = from; i < from + 3; ++i) EXPECT_EQ(context_.calls[i].param, &param);
    EXPECT_DOUBLE_EQ(context_.calls[from + 1].normalized, normalized);
  }

  std::uint64_t asserts_ = framework::imgui_assert_count();
  StripEditor editor_{std::make_shared<StripParams>(), std::make_shared<SnapshotQueue>(), EditorState{}};
  StripParams& params_ = *editor_.params;
  RecordingContext context_;
  std::unique_ptr<Headless> ui_ = [this] {
    auto ui = std::make_unique<Headless>();
    ui->frame(body());
    return ui;
  }();
};

TEST_F(EditorFrame, QuickBypassClicksAreEachACompleteGestureAndNoneIsLost) {
  click(root_id({"BYPASS"}));
  expect_one_gesture(0, params_.bypass, 1.0);
  EXPECT_TRUE(params_.bypass.value() != 0.0);
  click(root_id({"BYPASS"}));
  expect_one_gesture(3, params_.bypass, 0.0);
  EXPECT_TRUE(params_.bypass.value() == 0.0);
}

TEST_F(EditorFrame, EditsAreStoredAtOnceThroughTheFrameworksContext) {
  // The framework's own context behind the write-back: a second click in the
  // next frames starts from the first one's value, so it turns bypass off
  // again instead of sending on twice.
  framework::ParamTable table(params_.list_params());
  framework::EditorContext framework_context;
  framework_context.attach(table, nullptr, nullptr, nullptr);
  FrameworkEditContext context(framework_context);
  const auto run = [&] { update_editor(editor_, context); };
  for (int i = 0; i < 2; ++i) ui_->click(centre_of(root_id({"BYPASS"})), run);
  framework::testing::RecordingEvents out;
  framework_context.drain(out.list());
  std::vector<double> values;
  for (const auto& e : out.events) {
    if (e.type == CLAP_EVENT_PARAM_VALUE) values.push_back(e.value);
  }
  EXPECT_EQ(values, (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(out.events.size(), 6u);
}

TEST_F(EditorFrame, ATabShowsItsModuleAndSendsNothing) {
  EXPECT_EQ(ui::drawn_rect(root_id({chain_card, "AUTO GAIN"})).GetWidth(), 0.0f);
  click(root_id({chain_card, "Grisk", "Grisk"}));
  EXPECT_EQ(editor_.state.selected, 1);
  EXPECT_TRUE(context_.calls.empty());
  // AUTO GAIN is in the chain row while Grisk is shown, and edits its switch.
  click(root_id({chain_card, "AUTO GAIN"}));
  expect_one_gesture(0, params_.grisk.auto_gain, 0.0);
  click(root_id({chain_card, "Tessik", "Tessik"}));
  EXPECT_EQ(editor_.state.selected, 2);
  EXPECT_EQ(context_.calls.size(), 3u);
}

TEST_F(EditorFrame, OnSwitchesItsModuleAndSwapsChangeTheOrder) {
  const ImGuiID grisk_tab = root_id({chain_card, "Grisk", "Grisk"});
  EXPECT_EQ(vertices_in(ui::drawn_rect(grisk_tab), ui::DIM), 0);
  click(root_id({chain_card, "Grisk", "ON"}));
  expect_one_gesture(0, params_.grisk.on, 0.0);
  // Off, its name is drawn dim.
  EXPECT_GT(vertices_in(ui::drawn_rect(grisk_tab), ui::DIM), 0);
  click(root_id({chain_card, "Grisk", "ON"}));
  expect_one_gesture(3, params_.grisk.on, 1.0);

  context_.calls.clear();
  click(root_id({chain_card, "swap-1", "<>"}));  // Grisk, Helvane, Tessik
  expect_one_gesture(0, params_.order, params_.order.to_normalized(1.0));
  click(root_id({chain_card, "swap-2", "<>"}));  // Grisk, Tessik, Helvane
  expect_one_gesture(3, params_.order, params_.order.to_normalized(3.0));
  EXPECT_EQ(editor_.state.selected, 0);  // the shown module stays
}

TEST_F(EditorFrame, HoverTextsReachTheStatusLineButTheHeaderUsesTooltips) {
  hover(ImVec2(500, 700));
  EXPECT_EQ(editor_.state.status, default_help);
  hover(centre_of(root_id({chain_card, "Grisk", "Grisk"})));
  EXPECT_EQ(editor_.state.status, "Show Grisk (tracked distortion).");
  hover(centre_of(root_id({chain_card, "swap-2", "<>"})));
  EXPECT_EQ(editor_.state.status, "Swap the two modules next to it.");
  hover(centre_of(root_id({chain_card, "Tessik", "ON"})));
  EXPECT_EQ(editor_.state.status,
            "Switch the module on or off. Off, it still delays the audio, so the latency stays.");
  hover(centre_of(root_id({"BYPASS"})));
  EXPECT_EQ(editor_.state.status, default_help);
  EXPECT_NE(ImGui::FindWindowByName("##Tooltip_00"), nullptr);
  EXPECT_TRUE(ImGui::FindWindowByName("##Tooltip_00")->Active);
}

TEST_F(EditorFrame, DetailPopupTogglesStaysOpenWhileChoosingAndClosesOutside) {
  click(root_id({"KEY OFF"}));
  ASSERT_TRUE(popup_open());
  EXPECT_GE(ImGui::GetCurrentContext()->OpenPopupStack.back().Window->Size.x, 220.0f);
  click(popup_id({"minor"}));
  EXPECT_TRUE(popup_open());
  expect_one_gesture(0, params_.pitch.scale, params_.pitch.scale.to_normalized(1.0));
  // The key lock is on: the ROOT picker is there; a root click keeps it open.
  click(popup_id({"A"}));
  EXPECT_TRUE(popup_open());
  expect_one_gesture(3, params_.pitch.note, params_.pitch.note.to_normalized(33.0));

  // A second click on the button (now "A MIN") closes it.
  click(root_id({"A MIN"}));
  EXPECT_FALSE(popup_open());
  click(root_id({"A MIN"}));
  ASSERT_TRUE(popup_open());
  // A click elsewhere closes it and is not passed on.
  click(root_id({"BYPASS"}));
  EXPECT_FALSE(popup_open());
  EXPECT_EQ(context_.calls.size(), 6u);
}

TEST_F(EditorFrame, DetailPopupClosesForGoodWhenTheSourceBecomesMidi) {
  click(root_id({"KEY OFF"}));
  ASSERT_TRUE(popup_open());
  params_.source.set_value(1.0);  // MIDI, from the host
  frame();
  EXPECT_FALSE(popup_open());
  frame();
  EXPECT_EQ(ui::drawn_rect(root_id({"KEY OFF"})).GetWidth(), 0.0f);
  params_.source.set_value(0.0);
  frame();
  frame();
  EXPECT_FALSE(popup_open());
}

TEST_F(EditorFrame, NoteSourcePopupHoldsOnlyTheNotePickerWithItsOctaveRow) {
  click(root_id({"NOTE"}));
  expect_one_gesture(0, params_.source, params_.source.to_normalized(2.0));
  click(root_id({"F1"}));
  ASSERT_TRUE(popup_open());
  EXPECT_EQ(ui::drawn_rect(popup_id({"minor"})).GetWidth(), 0.0f);
  click(popup_id({"+"}));
  expect_one_gesture(3, params_.pitch.note, params_.pitch.note.to_normalized(41.0));
  EXPECT_TRUE(popup_open());
}

TEST_F(EditorFrame, StateOutlivesTheWindow) {
  click(root_id({chain_card, "Tessik", "Tessik"}));
  click(root_id({"ADVANCED"}));
  ASSERT_EQ(editor_.state.selected, 2);
  ASSERT_TRUE(editor_.state.advanced);
  EXPECT_TRUE(editor_.state.tessik_state.advanced);
  editor_.state.gesture_open[0] = true;  // a drag was under way
  end_open_gestures(editor_, context_);  // the window closes
  ASSERT_EQ(context_.calls.size(), 1u);
  EXPECT_EQ(context_.calls[0].call, Call::End);
  EXPECT_EQ(context_.calls[0].param, &params_.gate);
  EXPECT_EQ(editor_.state.gesture_open, GestureFlags{});

  ui_.reset();
  ui_ = std::make_unique<Headless>();  // a new window on the same editor
  frame();
  EXPECT_EQ(editor_.state.selected, 2);
  EXPECT_TRUE(editor_.state.advanced);
  EXPECT_TRUE(editor_.state.grisk_state.advanced);
  EXPECT_EQ(context_.calls.size(), 1u);
}

TEST_F(EditorFrame, EveryWaitingSnapshotIsAppliedOldestFirst) {
  ChainSnapshot first;
  first.grisk.in_levels.fill(-50.0f);
  first.latency = 100;
  ChainSnapshot second = first;
  second.grisk.in_levels.fill(-120.0f);
  second.latency = 200;
  editor_.state.grisk_state.view.in_levels.fill(0.0f);
  editor_.snapshots->push(first);
  editor_.snapshots->push(second);
  frame();
  EXPECT_FLOAT_EQ(editor_.state.grisk_state.view.in_levels[7], -6.0f);  // 3 dB per snapshot
  EXPECT_EQ(editor_.state.latency_samples, 200u);
  frame();  // nothing waiting: the meters stand still
  EXPECT_FLOAT_EQ(editor_.state.grisk_state.view.in_levels[7], -6.0f);
}

}  // namespace
}  // namespace vorlix
