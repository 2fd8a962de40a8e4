// Real editor windows for screenshot tests.
#include "common/ui/tests/window_capture.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "common/ui/theme.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/tests/read_back.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::ui::testing {

Rgb Capture::pixel(int x, int y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * size.width + static_cast<std::size_t>(x)) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

bool Capture::save_png(const std::string& path) const {
  return stbi_write_png(path.c_str(), static_cast<int>(size.width), static_cast<int>(size.height), 4, rgba.data(),
                        static_cast<int>(size.width) * 4) != 0;
}

Capture capture_editor(const std::function<void()>& draw, framework::EditorSize size) {
  // The host's timer, which nobody fires here, stands in for the editor's own:
  // exactly the frames drawn below are drawn. (A window timer would draw a
  // frame per tick while messages are pumped, and never stop pumping once a
  // frame takes longer than a tick.)
  framework::testing::TestHost host(/*timers=*/true);
  framework::testing::TestParent parent(size.width, size.height);
  framework::EditorHost editor(host.host(),
                               framework::EditorHooks{.build = [](ImGuiContext& context) { install_theme(context); },
                                                      .update = [&](ImGuiContext&) { draw(); },
                                                      .load_size = [size] { return size; },
                                                      .store_size = [](framework::EditorSize) {}},
                               framework::EditorSize{960, 690});
  Capture capture;
  capture.size = size;
  const clap_window window = parent.window();
  if (!parent.ok() || !editor.create(framework::editor_window_api, false) || !editor.set_parent(&window) ||
      !editor.show()) {
    ADD_FAILURE() << "no editor window";
    return capture;
  }
  for (int i = 0; i < 3; ++i) {
    parent.pump_messages();
    editor.draw_frame();
  }
  parent.pump_messages();
  framework::testing::draw_and_read(editor, capture.rgba);
  editor.destroy();
  if (capture.rgba.size() != std::size_t{size.width} * size.height * 4) {
    ADD_FAILURE() << "read back " << capture.rgba.size() << " bytes";
    capture.rgba.clear();
  }
  return capture;
}

Rgb rgb_of(ImU32 colour) {
  return {static_cast<int>((colour >> IM_COL32_R_SHIFT) & 0xFF), static_cast<int>((colour >> IM_COL32_G_SHIFT) & 0xFF),
          static_cast<int>((colour >> IM_COL32_B_SHIFT) & 0xFF)};
}

void expect_near(Rgb got, Rgb want, int tolerance) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

void expect_near(Rgb got, ImU32 want, int tolerance) { expect_near(got, rgb_of(want), tolerance); }

}  // namespace vorlix::ui::testing
