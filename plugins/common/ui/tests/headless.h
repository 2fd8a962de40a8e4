// Headless ImGui frames for the kit's tests: a context with the theme
// installed, the font atlas built but no renderer, and scripted input.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace vorlix::ui::testing {

class Headless {
 public:
  Headless();
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Runs one frame of dt seconds: NewFrame, a full-size root window in which
  // body draws, Render. The pointer and keys stay as set.
  void frame(const std::function<void()>& body, float dt = 1.0f / 60.0f);

  void move_to(ImVec2 pos) { io().MousePos = pos; }
  void button(int index, bool down) { io().MouseDown[index] = down; }
  void key(ImGuiKey key, bool down) { io().KeysDown[key] = down; }
  void shift(bool down) { io().KeyShift = down; }
  void type(const char* text) { io().AddInputCharactersUTF8(text); }
  ImGuiIO& io() { return ImGui::GetIO(); }
  ImDrawList& draw_list();

  // The centre of the rectangle widget id was last laid out in; a test
  // failure when it was not drawn.
  ImVec2 centre_of(ImGuiID id);
  // Vertices of the root window's last frame inside rect in colour.
  int vertices_in(const ImRect& rect, ImU32 colour);

  // Drives a press and release at pos over frames (the body runs each frame).
  void click(ImVec2 pos, const std::function<void()>& body, int button_index = 0);
  // Presses two clicks at pos within the double-click time.
  void double_click(ImVec2 pos, const std::function<void()>& body);

 private:
  ImGuiContext* context_ = nullptr;
};

}  // namespace vorlix::ui::testing
