// Headless ImGui frames.
#include "common/ui/tests/headless.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "common/ui/kit.h"
#include "common/ui/theme.h"

namespace vorlix::ui::testing {

// Sets up a context that draws with no renderer: the theme is installed, the display matches a
// 1040 by 730 window, and the pointer starts at -FLT_MAX, which ImGui reads as no mouse.
Headless::Headless() {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  install_theme(*context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1040, 730);
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  // An identity key map, so key() can index KeysDown with an ImGuiKey directly.
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  unsigned char* pixels = nullptr;
  int w = 0;
  int h = 0;
  // NewFrame needs a built font atlas; the pixels themselves are not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  // One empty frame runs here, so the root window exists before draw_list or a test looks it up.
  frame([] {});
}

Headless::~Headless() { ImGui::DestroyContext(context_); }

void Headless::frame(const std::function<void()>& body, float dt) {
  ImGui::SetCurrentContext(context_);
  io().DeltaTime = dt;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io().DisplaySize);
  ImGui::Begin("root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  body();
  ImGui::End();
  ImGui::Render();
}

ImDrawList& Headless::draw_list() {
  ImGuiWindow* window = ImGui::FindWindowByName("root");
  return *window->DrawList;
}

// The pointer rests over pos for a frame before the press, and the release comes a frame later.
// ImGui tells a press or release by comparing MouseDown with the previous frame.
void Headless::click(ImVec2 pos, const std::function<void()>& body, int button_index) {
  move_to(pos);
  frame(body);
  button(button_index, true);
  frame(body);
  button(button_index, false);
  frame(body);
}

void Headless::double_click(ImVec2 pos, const std::function<void()>& body) {
  move_to(pos);
  frame(body);
  for (int i = 0; i < 2; ++i) {
    button(0, true);
    // Frames of 0.05 s put the second press 0.1 s after the first, inside ImGui's default
    // double-click time.
    frame(body, 0.05f);
    button(0, false);
    frame(body, 0.05f);
  }
}

ImVec2 Headless::centre_of(ImGuiID id) {
  const ImRect rect = drawn_rect(id);
  EXPECT_GT(rect.GetWidth(), 0.0f) << "widget not drawn";
  return rect.GetCenter();
}

int Headless::vertices_in(const ImRect& rect, ImU32 colour) {
  int n = 0;
  // Only exact colour matches count. ImRect::Contains takes Min as inclusive and Max as exclusive.
  for (const ImDrawVert& v : draw_list().VtxBuffer) n += (v.col == colour && rect.Contains(v.pos)) ? 1 : 0;
  return n;
}

}  // namespace vorlix::ui::testing
