// Helvane's standalone editor in headless frames.
#include "helvane/ui/module_editor.h"

#include "common/ui/tests/module_editor_frames.h"

namespace vorlix {

struct HelvaneEditorCase {
  using Editor = HelvaneEditor;
  static constexpr const char* panel_scope = "helvane";
};

namespace ui::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Helvane, ModuleEditorFrames, HelvaneEditorCase);
}  // namespace ui::testing

}  // namespace vorlix
