// Headless frames of a standalone module editor, run by each module's tests on
// its own editor: instantiate ModuleEditorFrames with a case type that names
// the module's editor traits (Editor) and the ID scope its panel draws in
// (panel_scope, or nullptr when it has none).
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "common/ui/kit.h"
#include "common/ui/module_editor.h"
#include "common/ui/tests/headless.h"
#include "common/ui/theme.h"
#include "framework/editor/imgui_assert.h"

namespace vorlix::ui::testing {

template <class Case>
class ModuleEditorFrames : public ::testing::Test {
 protected:
  using Editor = typename Case::Editor;
  using Settings = typename Editor::Settings;
  using State = typename Editor::State;

  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_); }

  std::function<void()> body() {
    return [this] { module_editor(settings_, state_); };
  }
  void frame() { ui_->frame(body()); }

  // A widget's id under the root window through named ID scopes.
  static ImGuiID id_in(ImGuiID seed, std::initializer_list<const char*> path) {
    for (const char* name : path) seed = ImHashStr(name, 0, seed);
    return seed;
  }
  static ImGuiID root_id(std::initializer_list<const char*> path) {
    return id_in(ImGui::FindWindowByName("root")->ID, path);
  }
  static ImGuiID popup_id(std::initializer_list<const char*> path) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.OpenPopupStack.empty() ? 0 : id_in(g.OpenPopupStack.back().Window->ID, path);
  }
  // The knob of the panel's knob card (its first card at the top level).
  static ImGuiID knob_id(const char* label) {
    ImGuiID seed = ImGui::FindWindowByName("root")->ID;
    if (Case::panel_scope != nullptr) seed = ImHashStr(Case::panel_scope, 0, seed);
    const int card = 1;
    seed = ImHashData(&card, sizeof card, seed);
    return id_in(seed, {label, "##knob"});
  }
  ImVec2 centre_of(ImGuiID id) { return ui_->centre_of(id); }
  // Press, release and one frame more, so a label changed by the click (or a
  // popup it opened) stands where it is drawn from then on.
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
  bool bypass_looks_selected() { return vertices_in(drawn_rect(root_id({"BYPASS"})), SELECTION_FILL) > 0; }

  const ImVec2 nowhere{1036.0f, 726.0f};  // inside the window, over no widget

  std::uint64_t asserts_ = framework::imgui_assert_count();
  Settings settings_ = Settings::defaults();
  State state_;
  std::unique_ptr<Headless> ui_ = [this] {
    auto ui = std::make_unique<Headless>();
    ui->frame(body());
    return ui;
  }();
};

TYPED_TEST_SUITE_P(ModuleEditorFrames);

TYPED_TEST_P(ModuleEditorFrames, StatusLineShowsTheDescriptionWheneverNoControlGivesHelp) {
  using Editor = typename TestFixture::Editor;
  this->state_.help = "left over from elsewhere";
  this->hover(this->nowhere);
  EXPECT_EQ(this->state_.help, Editor::description);
  // A hovered knob's help replaces it for as long as it is hovered, and only then.
  this->hover(this->centre_of(this->knob_id("Output")));
  EXPECT_EQ(this->state_.help, "Output trim.");
  this->hover(this->nowhere);
  EXPECT_EQ(this->state_.help, Editor::description);
  this->frame();
  EXPECT_EQ(this->state_.help, Editor::description);
}

TYPED_TEST_P(ModuleEditorFrames, BypassClickedTwiceLeavesOffAsItWasAndItsLookFollowsTheFlag) {
  for (const bool start : {false, true}) {
    SCOPED_TRACE(start ? "off at the start" : "on at the start");
    this->settings_.off = start;
    this->hover(this->nowhere);
    EXPECT_EQ(this->bypass_looks_selected(), start);
    const ImGuiID bypass = TestFixture::root_id({"BYPASS"});
    this->click(bypass);
    EXPECT_EQ(this->settings_.off, !start);
    EXPECT_EQ(this->bypass_looks_selected(), !start);
    this->click(bypass);
    EXPECT_EQ(this->settings_.off, start);
    EXPECT_EQ(this->bypass_looks_selected(), start);
  }
  // Nothing else in the record moved.
  typename TestFixture::Settings expected = TestFixture::Settings::defaults();
  expected.off = true;
  EXPECT_TRUE(this->settings_ == expected);
}

TYPED_TEST_P(ModuleEditorFrames, HeaderWithoutAdvancedFlagHasNoModeToggleAndKeepsItsControlsAtTheRightEdge) {
  using Editor = typename TestFixture::Editor;
  float right = 0.0f;
  const auto header_alone = [&] {
    right = content_right();
    module_header<Editor>(this->settings_, nullptr);
  };
  this->ui_->frame(header_alone);
  this->ui_->frame(header_alone);
  EXPECT_EQ(drawn_rect(TestFixture::root_id({"MAIN"})).GetWidth(), 0.0f);
  EXPECT_EQ(drawn_rect(TestFixture::root_id({"ADVANCED"})).GetWidth(), 0.0f);
  const ImRect bypass = drawn_rect(TestFixture::root_id({"BYPASS"}));
  EXPECT_FLOAT_EQ(bypass.Max.x, right);
  const ImRect audio = drawn_rect(TestFixture::root_id({"AUDIO"}));
  EXPECT_GT(audio.GetWidth(), 0.0f);
  EXPECT_LT(audio.Max.x, bypass.Min.x);

  // The whole editor gives its flag: the toggle is there and edits the
  // state's flag; the controls stay where they were.
  this->frame();
  this->frame();
  EXPECT_FLOAT_EQ(drawn_rect(TestFixture::root_id({"BYPASS"})).Max.x, right);
  this->click(TestFixture::root_id({"ADVANCED"}));
  EXPECT_TRUE(this->state_.advanced);
  this->click(TestFixture::root_id({"MAIN"}));
  EXPECT_FALSE(this->state_.advanced);
}

TYPED_TEST_P(ModuleEditorFrames, PitchControlsEditTheRecordsSourceAndPitch) {
  this->click(TestFixture::root_id({"MIDI"}));
  EXPECT_EQ(this->settings_.source, Source::Midi);
  this->click(TestFixture::root_id({"NOTE"}));
  EXPECT_EQ(this->settings_.source, Source::Note);
  this->click(TestFixture::root_id({"F1"}));  // the detail button: the fixed note
  this->click(TestFixture::popup_id({"+"}));
  EXPECT_EQ(this->settings_.pitch.note, 41);

  typename TestFixture::Settings expected = TestFixture::Settings::defaults();
  expected.source = Source::Note;
  expected.pitch.note = 41;
  EXPECT_TRUE(this->settings_ == expected);
}

TYPED_TEST_P(ModuleEditorFrames, PanelEditsLandInTheRecord) {
  // 45 points up on the Output knob (-12..12 dB over 180 points): +6 dB.
  const ImVec2 at = this->centre_of(this->knob_id("Output"));
  this->ui_->move_to(at);
  this->frame();
  this->ui_->button(0, true);
  this->frame();
  this->ui_->move_to(ImVec2(at.x, at.y - 45.0f));
  this->frame();
  this->ui_->button(0, false);
  this->frame();
  EXPECT_NEAR(this->settings_.output, 6.0f, 1e-3f);

  typename TestFixture::Settings expected = TestFixture::Settings::defaults();
  expected.output = this->settings_.output;
  EXPECT_TRUE(this->settings_ == expected);
}

TYPED_TEST_P(ModuleEditorFrames, PointerDownFollowsAnyButton) {
  this->ui_->move_to(this->nowhere);
  for (const int button : {0, 1}) {
    SCOPED_TRACE(button);
    this->ui_->button(button, true);
    this->frame();
    EXPECT_TRUE(this->state_.pointer_down);
    this->ui_->button(button, false);
    this->frame();
    EXPECT_FALSE(this->state_.pointer_down);
  }
}

REGISTER_TYPED_TEST_SUITE_P(ModuleEditorFrames, StatusLineShowsTheDescriptionWheneverNoControlGivesHelp,
                            BypassClickedTwiceLeavesOffAsItWasAndItsLookFollowsTheFlag,
                            HeaderWithoutAdvancedFlagHasNoModeToggleAndKeepsItsControlsAtTheRightEdge,
                            PitchControlsEditTheRecordsSourceAndPitch, PanelEditsLandInTheRecord,
                            PointerDownFollowsAnyButton);

}  // namespace vorlix::ui::testing
