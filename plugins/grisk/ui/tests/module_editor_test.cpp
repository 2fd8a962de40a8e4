// Grisk's standalone editor in headless frames.
#include "grisk/ui/module_editor.h"

#include "common/ui/tests/module_editor_frames.h"

namespace vorlix {

struct GriskEditorCase {
  using Editor = GriskEditor;
  static constexpr const char* panel_scope = nullptr;
};

namespace ui::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Grisk, ModuleEditorFrames, GriskEditorCase);
}  // namespace ui::testing

namespace {

using GriskEditorFrames = ui::testing::ModuleEditorFrames<GriskEditorCase>;

TEST_F(GriskEditorFrames, AutoGainStandsBesideBypassAndEditsOnlyItsFlag) {
  const ImRect auto_gain = ui::drawn_rect(root_id({"AUTO GAIN"}));
  const ImRect bypass = ui::drawn_rect(root_id({"BYPASS"}));
  const ImRect audio = ui::drawn_rect(root_id({"AUDIO"}));
  ASSERT_GT(auto_gain.GetWidth(), 0.0f);
  EXPECT_LT(auto_gain.Max.x, bypass.Min.x);
  EXPECT_GT(auto_gain.Min.x, audio.Max.x);  // the separator and the pitch controls come after it

  click(root_id({"AUTO GAIN"}));
  EXPECT_FALSE(settings_.auto_gain);
  EXPECT_FALSE(settings_.off);
  // Its help is a tooltip: the status line keeps the description.
  EXPECT_EQ(state_.help, GriskEditor::description);
  click(root_id({"AUTO GAIN"}));
  EXPECT_TRUE(settings_ == GriskSettings::defaults());
}

}  // namespace

}  // namespace vorlix
