// Tessik's standalone editor in headless frames.
#include "tessik/ui/module_editor.h"

#include "common/ui/tests/module_editor_frames.h"

namespace vorlix {

struct TessikEditorCase {
  using Editor = TessikEditor;
  static constexpr const char* panel_scope = "tessik";
};

namespace ui::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Tessik, ModuleEditorFrames, TessikEditorCase);
}  // namespace ui::testing

}  // namespace vorlix
