// The editor frame: snapshot folding, its texts, and headless frames over the
// real update step with a recording host side.
#include "vorlix/ui/editor_frame.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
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
#include "helvane/ui/harmonic_editor.h"
#include "tessik/ui/pattern_editor.h"
#include "vorlix/params/tests/recording_context.h"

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
  ImVec2 centre_of(ImGuiID id) { return ui_->centre_of(id); }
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
  int vertices_in(const ImRect& rect, ImU32 colour) { return ui_->vertices_in(rect, colour); }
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

// ------------------------------------------------------------ panels through the frame

constexpr int panel_card = 1;  // each of a panel's cards is its own first-level ID scope

class PanelFrames : public EditorFrame {
 protected:
  // Shows a module's panel (0 Helvane, 1 Grisk, 2 Tessik) in MAIN or ADVANCED.
  void show(std::uint8_t module, bool advanced) {
    editor_.state.selected = module;
    editor_.state.advanced = advanced;
    frame();
    frame();
  }
  // A knob's id: the panels' own ID scopes, the card, the knob's label.
  ImGuiID knob_id(std::uint8_t module, const char* label) const {
    switch (module) {
      case 0:
        return root_id({"helvane", panel_card, label, "##knob"});
      case 1:
        return root_id({panel_card, label, "##knob"});
      default:
        return root_id({"tessik", panel_card, label, "##knob"});
    }
  }
  // Presses at from, moves by step in each of moves frames, holds still for
  // two frames more and lets go. calls_held is what the host had just
  // before the release.
  void drag(ImVec2 from, ImVec2 step, int moves) {
    ui_->move_to(from);
    frame();
    ui_->button(0, true);
    frame();
    for (int i = 1; i <= moves; ++i) {
      ui_->move_to(from + step * static_cast<float>(i));
      frame();
    }
    frame();
    frame();
    calls_held_ = context_.calls.size();
    ui_->button(0, false);
    frame();
  }
  // The values sent for param, in its own units, and how often each call went to it.
  std::vector<double> values_of(const framework::Param& param) const {
    std::vector<double> out;
    for (const auto& c : context_.calls) {
      if (c.param == &param && c.call == Call::Value) out.push_back(param.from_normalized(c.normalized));
    }
    return out;
  }
  int count(Call call, const framework::Param& param) const {
    int n = 0;
    for (const auto& c : context_.calls) n += (c.call == call && c.param == &param) ? 1 : 0;
    return n;
  }
  Pattern pattern() const { return params_.fields.tessik_pattern.read().value_or(Pattern{}); }

  std::size_t calls_held_ = 0;
};

TEST_F(PanelFrames, AKnobDragIsOneGestureAndTheGateKnobsEditTheSharedGate) {
  struct Case {
    std::uint8_t module;
    bool advanced;
    const char* label;
    const framework::Param& param;
    double start;
    double per_point;  // the range over the knob's 180 points of travel
  };
  const Case cases[] = {
      {0, false, "Tilt", params_.helvane.tilt, 0.0, 24.0 / 180.0},
      {1, false, "Drive", params_.grisk.drive, 12.0, 36.0 / 180.0},
      {2, false, "Level", params_.tessik.level_jitter, 1.0, 6.0 / 180.0},
      // Each panel's Gate edits its module's copy; the frame carries it to
      // the one shared gate.
      {0, true, "Gate", params_.gate, -42.0, 40.0 / 180.0},
      {1, true, "Gate", params_.gate, -42.0, 40.0 / 180.0},
      {2, true, "Gate", params_.gate, -42.0, 40.0 / 180.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.module} << " " << c.label);
    params_.gate.set_value(-42.0);
    context_.calls.clear();
    show(c.module, c.advanced);
    constexpr int moves = 10;
    drag(centre_of(knob_id(c.module, c.label)), ImVec2(0, -3), moves);
    // Begin, a value for every frame that moved, nothing while held still,
    // and the end in the frame of the release.
    ASSERT_EQ(context_.calls.size(), std::size_t{moves} + 2);
    EXPECT_EQ(calls_held_, std::size_t{moves} + 1);
    EXPECT_EQ(context_.calls.front().call, Call::Begin);
    EXPECT_EQ(context_.calls.back().call, Call::End);
    EXPECT_EQ(count(Call::Value, c.param), moves);
    EXPECT_EQ(count(Call::Begin, c.param) + count(Call::End, c.param), 2);
    const std::vector<double> values = values_of(c.param);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_NEAR(c.param.value(), c.start + 3.0 * moves * c.per_point, 1e-3);
    EXPECT_EQ(editor_.state.gesture_open, GestureFlags{});
  }
}

TEST_F(PanelFrames, SlowDragsMoveTheSnappingAndIntegerKnobsAtTheHost) {
  // One point per frame: each frame alone would snap back to where it began.
  show(1, true);
  drag(centre_of(knob_id(1, "Floor")), ImVec2(0, -1), 30);
  const std::vector<double> floors = values_of(params_.grisk.floor);
  ASSERT_GE(floors.size(), 5u);  // off up to 0.25, then a value per point
  EXPECT_NEAR(floors.front(), 23.0 * 2.0 / 180.0, 1e-4);
  EXPECT_NEAR(floors.back(), 30.0 * 2.0 / 180.0, 1e-4);
  EXPECT_TRUE(std::is_sorted(floors.begin(), floors.end()));
  EXPECT_EQ(count(Call::Begin, params_.grisk.floor), 1);
  EXPECT_EQ(count(Call::End, params_.grisk.floor), 1);

  context_.calls.clear();
  show(0, true);
  drag(centre_of(knob_id(0, "Harmonics")), ImVec2(0, -1), 30);  // 24 up by 30 × 24 / 180
  // An integer is sent whole, each change a gesture of its own.
  EXPECT_EQ(values_of(params_.helvane.harmonics), (std::vector<double>{25.0, 26.0, 27.0, 28.0}));
  EXPECT_EQ(count(Call::Begin, params_.helvane.harmonics), 4);
  EXPECT_EQ(context_.calls.size(), 12u);
}

TEST_F(PanelFrames, AKnobsHelpShowsInTheStatusLineOnTheKnobNotOnItsLabel) {
  show(1, false);
  const ImRect drive = ui::drawn_rect(knob_id(1, "Drive"));
  hover(drive.GetCenter());
  EXPECT_EQ(editor_.state.status, "Gain into the curve. With Normalize at 100 % every note starts from the same level.");
  hover(ImVec2(drive.GetCenter().x, drive.Max.y + 14.0f));  // on the "Drive" caption
  EXPECT_EQ(editor_.state.status, default_help);
  EXPECT_TRUE(context_.calls.empty());
}

TEST_F(PanelFrames, DrawingOnTheHarmonicBarsWritesTheGainsWithNoGesture) {
  show(0, false);
  const ImRect rect = ui::drawn_rect(root_id({"helvane", panel_card, "##harmonic-bars"}));
  const BarGeometry g = BarGeometry::of(rect.Min, rect.Max);
  // From column 2 at +6 dB to column 6 at -6 dB, a column per frame.
  const ImVec2 from(g.column_centre(2), g.y_of(6.0f));
  const ImVec2 to(g.column_centre(6), g.y_of(-6.0f));
  drag(from, (to - from) * 0.25f, 4);
  const HelvaneGains gains = params_.fields.helvane_gains.read().value_or(HelvaneGains{});
  EXPECT_NEAR(gains[2], 6.0f, 0.05f);
  EXPECT_NEAR(gains[4], 0.0f, 0.05f);
  EXPECT_NEAR(gains[6], -6.0f, 0.05f);
  EXPECT_GT(gains[3], gains[4]);
  EXPECT_GT(gains[4], gains[5]);
  for (std::size_t i : {0u, 1u, 7u, 31u}) EXPECT_EQ(gains[i], 0.0f) << i;
  EXPECT_TRUE(context_.calls.empty());
  EXPECT_EQ(editor_.state.gesture_open, GestureFlags{});
}

TEST_F(PanelFrames, TessikPatternEditsSendTheStepCountAndWriteThePattern) {
  // The default pattern: four steps, 0, -14, -5 and -14 dB.
  struct Case {
    const char* what;
    std::variant<const char*, int> target;  // a control's text, or a step to draw on at -12 dB
    std::optional<double> steps_sent;
    std::array<float, 4> first_levels;
    float level_11;
  };
  const Case cases[] = {
      {"Off preset", "Off", 1.0, {0, 0, 0, 0}, 0},
      {"Stutter preset", "Stutter", 8.0, {0, 0, -24, -24}, 0},
      {"one step more", "+", 5.0, {0, -14, -5, -14}, 0},
      {"one step less", "\xE2\x88\x92", 3.0, {0, -14, -5, -14}, 0},
      {"a bar inside the pattern", 1, std::nullopt, {0, -12, -5, -14}, 0},
      {"a bar beyond it lengthens it", 10, 11.0, {0, -14, -5, -14}, -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    params_.tessik.steps.set_value(4.0);
    std::array<bool, tessik_step_count> grit = Pattern{}.grit;
    grit[5] = !grit[5];  // the grit flags stay as they are
    params_.fields.tessik_pattern.write(Pattern{Pattern{}.gains, grit});
    context_.calls.clear();
    show(2, false);
    if (const char* const* text = std::get_if<const char*>(&c.target)) {
      click(root_id({"tessik", panel_card, *text}));
    } else {
      const PatternGeometry g = pattern_geometry(ui::drawn_rect(root_id({"tessik", panel_card, "##pattern-editor"})));
      const float step = static_cast<float>(std::get<int>(c.target));
      ui_->click(ImVec2(g.left + g.column * (step + 0.5f), g.top + g.height() * 12.25f / 24.0f), body());
      frame();
    }
    if (c.steps_sent) {
      expect_one_gesture(0, params_.tessik.steps, params_.tessik.steps.to_normalized(*c.steps_sent));
    } else {
      EXPECT_TRUE(context_.calls.empty());
    }
    const Pattern stored = pattern();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(stored.gains[i], c.first_levels[i]) << i;
    EXPECT_EQ(stored.gains[10], c.level_11);
    EXPECT_EQ(stored.grit, grit);
  }
}

TEST_F(PanelFrames, RandomChoicesSendTheSeed) {
  show(2, false);
  click(root_id({"tessik", panel_card, "FREE"}));
  expect_one_gesture(0, params_.tessik.seed, params_.tessik.seed.to_normalized(1.0));
  click(root_id({"tessik", panel_card, "SAME EVERY NOTE"}));
  expect_one_gesture(3, params_.tessik.seed, params_.tessik.seed.to_normalized(0.0));
  EXPECT_TRUE(pattern() == Pattern{});
}

}  // namespace
}  // namespace vorlix
