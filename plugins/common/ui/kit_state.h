// Per-window state of the widget kit, owned by the ImGui context through its
// hooks: created with the context's first kit call, deleted at its shutdown.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdint>

namespace vorlix::ui {
// Declared with its enumerators in theme.h, whose fonts live in this state.
enum class Family : std::uint8_t;
}  // namespace vorlix::ui

namespace vorlix::ui::detail {

struct BakedFont {
  Family family{};  // Proportional
  float size = 0.0f;
  ImFont* font = nullptr;
};

inline constexpr int baked_fonts_max = 32;
inline constexpr int card_depth_max = 8;
inline constexpr int edit_text_capacity = 64;

struct CardFrame {
  ImDrawListSplitter splitter;
  ImDrawList* list = nullptr;
  ImVec2 origin;
};

struct KitState {
  // Keyboard focus: the focused widget and the focusable widgets drawn in the
  // last and the current frame, in drawing order (the Tab order).
  ImGuiID focused = 0;
  ImVector<ImGuiID> focusables_previous;
  ImVector<ImGuiID> focusables;
  // Where each interactive widget was laid out, in the last and the current
  // frame.
  struct ItemRect {
    ImGuiID id = 0;
    ImRect rect;
  };
  ImVector<ItemRect> items_previous;
  ImVector<ItemRect> items;
  // The widget pressed in this frame; a press anywhere else clears the focus.
  ImGuiID pressed = 0;
  // The press that made a double click: its drag and its release are no edits.
  ImGuiID double_click_latch = 0;
  // The help text that a hovered widget wrote in this frame: a focused
  // widget's help does not replace it, whichever of the two is drawn first.
  const void* hovered_help_target = nullptr;

  // The unsnapped value of the knob or number field being dragged: a
  // snapping rule applies to what is stored, while the drag goes on from
  // where the pointer has taken it.
  ImGuiID drag_owner = 0;
  float drag_value = 0.0f;

  // Text entry of one number field at a time.
  ImGuiID editing = 0;
  bool editing_started = false;
  bool editing_shown = false;  // the field in text entry was drawn in this frame
  std::array<char, edit_text_capacity> edit_text{};
  // The number field's press crossed the drag threshold (a drag, not a click).
  bool field_moved = false;

  std::array<BakedFont, baked_fonts_max> fonts{};
  int font_count = 0;

  std::array<CardFrame, card_depth_max> cards{};
  int card_depth = 0;
  int cards_dropped = 0;  // cards opened beyond the depth limit, drawn without fill
};

// The kit state of the current context, created on first use.
KitState& kit_state();

}  // namespace vorlix::ui::detail
