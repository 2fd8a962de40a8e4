// Responses, keyboard focus and typed numbers for the widget kit.
#include "common/ui/kit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/ui/kit_state.h"

namespace vorlix::ui {
namespace detail {
namespace {

// A negative index, meaning the key is unmapped, reads as not pressed instead of reaching
// IsKeyPressed; repeat defaults to true, so a held Tab keeps stepping.
bool key_pressed(ImGuiKey key, bool repeat = true) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}

bool contains(const ImVector<ImGuiID>& ids, ImGuiID id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Start of every frame: last frame's focusables become the Tab order; Tab and
// Shift+Tab walk it (wrapping), unless a number is being typed.
void on_new_frame(ImGuiContext* context, ImGuiContextHook* hook) {
  auto& state = *static_cast<KitState*>(hook->UserData);
  ImGuiContext* const previous = ImGui::GetCurrentContext();
  // The key queries below read the current context, so the hook's context is made current for them
  // and the previous one is restored at the end.
  ImGui::SetCurrentContext(context);
  // Swapping keeps both buffers: last frame's list becomes the Tab order and the emptied one
  // collects this frame's widgets; resize(0) keeps capacity, so steady frames do not allocate.
  state.focusables_previous.swap(state.focusables);
  state.focusables.resize(0);
  state.items_previous.swap(state.items);
  state.items.resize(0);
  state.pressed = 0;
  state.hovered_help_target = nullptr;
  // A field that vanished while being typed in (its panel changed) ends its
  // text entry unapplied, so Tab and the arrows work again.
  if (state.editing != 0 && !state.editing_shown) state.editing = 0;
  state.editing_shown = false;
  const ImVector<ImGuiID>& order = state.focusables_previous;
  // A focused widget that was not drawn last frame is gone, so the focus drops.
  if (state.focused != 0 && !contains(order, state.focused)) state.focused = 0;
  const ImGuiIO& io = context->IO;
  // Ctrl+Tab is left alone, and Tab is ignored during text entry so the keystroke stays with the
  // typing.
  if (state.editing == 0 && !io.KeyCtrl && !order.empty() && key_pressed(ImGuiKey_Tab)) {
    const auto n = static_cast<int>(order.size());
    // at stays -1 when nothing is focused, so Tab picks the first widget and Shift+Tab the last;
    // with n = 3 and focus at 0, Shift+Tab gives (0 + 3 - 1) % 3 = 2.
    int at = -1;
    for (int i = 0; i < n; ++i) {
      if (order[i] == state.focused) at = i;
    }
    if (io.KeyShift) {
      at = at < 0 ? n - 1 : (at + n - 1) % n;
    } else {
      at = at < 0 ? 0 : (at + 1) % n;
    }
    state.focused = order[at];
  }
  ImGui::SetCurrentContext(previous);
}

// End of every frame: a press that no focus-taking widget claimed clears the
// focus.
void on_end_frame(ImGuiContext* context, ImGuiContextHook* hook) {
  auto& state = *static_cast<KitState*>(hook->UserData);
  const ImGuiIO& io = context->IO;
  bool any_press = false;
  for (bool clicked : io.MouseClicked) any_press = any_press || clicked;
  // Any button's press counts. interact sets pressed when a press begins on a widget, so a press
  // on the focused widget keeps the focus and any other press clears it, including one on no
  // widget (pressed 0); a widget that calls request_focus on its press keeps the focus the same
  // way.
  if (any_press && state.pressed != state.focused) state.focused = 0;
}

void on_shutdown(ImGuiContext*, ImGuiContextHook* hook) {
  delete static_cast<KitState*>(hook->UserData);
  // UserData is nulled so that kit_state's lookup no longer matches this hook.
  hook->UserData = nullptr;
}

}  // namespace

// The state is found through this context's Shutdown hook whose callback is on_shutdown, so each
// ImGui context has its own state. On first use one KitState is allocated and three hooks share
// it: Tab handling and per-frame resets after NewFrame, focus clearing before EndFrame, and
// deletion at shutdown.
KitState& kit_state() {
  ImGuiContext& context = *ImGui::GetCurrentContext();
  for (const ImGuiContextHook& hook : context.Hooks) {
    if (hook.Type == ImGuiContextHookType_Shutdown && hook.Callback == &on_shutdown && hook.UserData != nullptr) {
      return *static_cast<KitState*>(hook.UserData);
    }
  }
  auto* state = new KitState();
  ImGuiContextHook hook;
  hook.UserData = state;
  hook.Type = ImGuiContextHookType_NewFramePost;
  hook.Callback = &on_new_frame;
  ImGui::AddContextHook(&context, &hook);
  hook.Type = ImGuiContextHookType_EndFramePre;
  hook.Callback = &on_end_frame;
  ImGui::AddContextHook(&context, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = &on_shutdown;
  ImGui::AddContextHook(&context, &hook);
  return *state;
}

}  // namespace detail

namespace {

constexpr float minimum_item_size = 1.0f;  // ImGui asserts on empty items

// Unlike detail::key_pressed, a held key does not repeat, so a held Space or Enter fires only
// once.
bool key_pressed_once(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

float clamp_to_range(float value, float min, float max) {
  // NaN fails every comparison and would pass through std::clamp unchanged, so it maps to min
  // instead.
  if (std::isnan(value)) return min;
  return std::clamp(value, min, max);
}

}  // namespace

Response interact(ImGuiID id, ImVec2 size, Sense sense) {
  detail::KitState& state = detail::kit_state();
  ImGuiWindow& window = *ImGui::GetCurrentWindow();
  size.x = std::max(size.x, minimum_item_size);
  size.y = std::max(size.y, minimum_item_size);
  Response r;
  r.id = id;
  r.rect = ImRect(window.DC.CursorPos, window.DC.CursorPos + size);
  ImGui::ItemSize(size);
  // Registration comes before ItemAdd, so a clipped widget still joins the Tab order and the rect
  // list; a false ItemAdd only skips reading input.
  if (sense.focusable) state.focusables.push_back(id);
  state.items.push_back({id, r.rect});
  r.has_focus = id != 0 && state.focused == id;
  if (!ImGui::ItemAdd(r.rect, id)) return r;
  if (!sense.click_drag) {
    r.hovered = ImGui::IsItemHovered();
    return r;
  }
  ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
  if (sense.any_button) flags |= ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle;
  bool hovered = false;
  bool held = false;
  // With no press flags, ButtonBehavior reports clicked on a release over the item after a press
  // on it; held covers the whole press with no movement threshold.
  r.clicked = ImGui::ButtonBehavior(r.rect, id, &hovered, &held, flags);
  r.hovered = hovered;
  r.dragged = held;
  // The item becomes active on the press, and IsItemActivated is true only in that frame.
  r.drag_started = ImGui::IsItemActivated();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  r.primary = g.ActiveIdMouseButton == ImGuiMouseButton_Left || (r.clicked && g.IO.MouseReleased[ImGuiMouseButton_Left]);
  if (r.drag_started) {
    state.pressed = id;
    state.double_click_latch = 0;
    // ImGui flags the double click on the second press, so double_clicked arrives in the press
    // frame.
    if (g.ActiveIdMouseButton == ImGuiMouseButton_Left && g.IO.MouseDoubleClicked[ImGuiMouseButton_Left]) {
      r.double_clicked = true;
      if (sense.latch_double_click) state.double_click_latch = id;
    }
  }
  if (state.double_click_latch == id) {
    // The press that completed a double click edits nothing more, neither
    // while held nor at its release.
    r.dragged = r.dragged && r.drag_started;
    r.clicked = false;
    // The latch clears on the first frame without the button held, so the next press is
    // unaffected.
    if (!held) state.double_click_latch = 0;
  }
  return r;
}

ImRect drawn_rect(ImGuiID id) {
  const detail::KitState& state = detail::kit_state();
  // This frame's list is searched first, so a widget already drawn in this frame reports its
  // current rect.
  for (const auto* items : {&state.items, &state.items_previous}) {
    for (const detail::KitState::ItemRect& item : *items) {
      if (item.id == id) return item.rect;
    }
  }
  return ImRect();
}

bool has_focus(ImGuiID id) { return id != 0 && detail::kit_state().focused == id; }
void request_focus(ImGuiID id) { detail::kit_state().focused = id; }
void clear_focus() { detail::kit_state().focused = 0; }
ImGuiID focused_id() { return detail::kit_state().focused; }

bool focus_activated(ImGuiID id) {
  const detail::KitState& state = detail::kit_state();
  // Key repeat is off so a held key activates once, and text entry must be closed so the Enter
  // that commits typed text does not also activate.
  return id != 0 && state.focused == id && state.editing == 0 &&
         (key_pressed_once(ImGuiKey_Space) || key_pressed_once(ImGuiKey_Enter) ||
          key_pressed_once(ImGuiKey_KeyPadEnter));
}

int format_number(char* out, int capacity, float value, std::string_view unit, int decimals) {
  if (capacity <= 0) return 0;
  // %.*s prints the unit without needing a terminator, and decimals are held to 0..6; -42 with "
  // dB" and 1 decimal gives "-42.0 dB", length 8.
  const int n = std::snprintf(out, static_cast<std::size_t>(capacity), "%.*f%.*s", std::clamp(decimals, 0, 6),
                              static_cast<double>(value), static_cast<int>(unit.size()), unit.data());
  // snprintf returns the length it would have written, so clamping gives the stored length when
  // the text was cut, and 0 for a negative error result.
  return std::clamp(n, 0, capacity - 1);
}

bool parse_number(std::string_view text, float& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float parsed = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // isfinite rejects "inf" and "nan", which from_chars accepts; an error means no leading number
  // or an out-of-range magnitude.
  if (error != std::errc{} || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool number_field(const char* str_id, float& value, float min, float max, float step_per_point,
                  std::string_view unit, Snap snap, int decimals) {
  detail::KitState& state = detail::kit_state();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = ImGui::GetID(str_id);
  // The shown value is written back and counts as a change, so 12 in [0, 10] becomes 10 (and NaN
  // becomes min) the first time the field is drawn.
  const float shown = clamp_to_range(value, min, max);
  bool changed = shown != value || std::isnan(value);
  value = shown;

  std::array<char, 64> text{};
  const int length = format_number(text.data(), static_cast<int>(text.size()), value, unit, decimals);
  const std::string_view text_view(text.data(), static_cast<std::size_t>(length));
  const ImVec2 size = number_field_size(value, min, max, unit, decimals);

  if (state.editing == id) {
    // Marks the field as present this frame, so on_new_frame keeps its text entry open.
    state.editing_shown = true;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGui::PushID(str_id);
    const ImGuiID input_id = ImGui::GetID("##typed");
    // Activates the text input in its first frame, so typing starts without another click.
    if (state.editing_started) g.NavActivateInputId = input_id;  // take the text focus at once
    ImGui::PushStyleColor(ImGuiCol_FrameBg, WELL);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, WELL);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, WELL);
    ImGui::PushStyleColor(ImGuiCol_Border, ACCENT);
    // Keeps the text box out of ImGui's own Tab focus.
    ImGui::PushAllowKeyboardFocus(false);
    ImGui::SetNextItemWidth(std::max(size.x, 60.0f));
    const bool entered = ImGui::InputText("##typed", state.edit_text.data(), state.edit_text.size(),
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll |
                                              ImGuiInputTextFlags_CharsScientific);
    ImGui::PopAllowKeyboardFocus();
    ImGui::PopStyleColor(4);
    ImGui::PopID();
    const bool active = ImGui::IsItemActive();
    const bool cancelled = key_pressed_once(ImGuiKey_Escape);
    // Entry ends on Enter, on deactivation, or when the input is inactive in any frame after the
    // first, since in its first frame it may not yet be active.
    if (entered || ImGui::IsItemDeactivated() || (!active && !state.editing_started)) {
      float typed = 0.0f;
      // Escape or unparsable text ends entry with the value unchanged; parsed text is clamped,
      // then snapped, so 15 typed into [0, 10] stores 10.
      if (!cancelled && parse_number(state.edit_text.data(), typed)) {
        float committed = clamp_to_range(typed, min, max);
        if (snap != nullptr) committed = snap(committed);
        changed = changed || committed != value;
        value = committed;
      }
      state.editing = 0;
    }
    state.editing_started = false;
    return changed;
  }

  // Sense{} senses clicks and drags with the primary button only, is not focusable and latches a
  // double click.
  const Response r = interact(id, size, Sense{});
  if (r.drag_started) {
    state.field_moved = false;
    state.drag_owner = id;
    state.drag_value = value;
  }
  if (r.dragged && state.drag_owner == id) {
    float dx = 0.0f;
    // The frame that first crosses ImGui's drag threshold applies the whole delta since the press,
    // so no movement is lost; later frames add each frame's MouseDelta, so at 0.1 per point, 6
    // points gives +0.6.
    if (!state.field_moved && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      state.field_moved = true;
      dx = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).x;
    } else if (state.field_moved) {
      dx = ImGui::GetIO().MouseDelta.x;
    }
    if (dx != 0.0f) {
      // With a snap the drag continues from the unsnapped drag_value. With a snap to whole numbers
      // and 0.1 per point, single-point moves take it through 2.1, 2.2 and 2.3 while 2 is stored;
      // restarting from the stored 2 each frame would never move.
      const float from = snap != nullptr ? state.drag_value : value;
      state.drag_value = clamp_to_range(from + step_per_point * dx, min, max);
      const float dragged = snap != nullptr ? snap(state.drag_value) : state.drag_value;
      changed = changed || dragged != value;
      value = dragged;
    }
  }
  // Once released, the field gives up ownership so another widget can start a drag.
  if (!r.dragged && state.drag_owner == id) state.drag_owner = 0;
  if (r.clicked && !state.field_moved) {
    state.editing = id;
    state.editing_started = true;
    state.editing_shown = true;
    char* const begin = state.edit_text.data();
    // to_chars writes the shortest text that reads back as the same float, leaving one byte for
    // the terminator; if that text does not fit, the buffer is emptied.
    const auto [end, error] = std::to_chars(begin, begin + state.edit_text.size() - 1, value);
    *(error == std::errc{} ? end : begin) = '\0';
  }

  const bool active = r.dragged;
  const ImU32 fill = active ? ACTIVE_FILL : (r.hovered ? HOVERED_FILL : IDLE_FILL);
  const ImU32 border = active ? ACCENT : (r.hovered ? HOVERED_STROKE : EDGE);
  // A hovered or dragged field is drawn 1 point larger on each side, while its layout rect stays
  // the same.
  const float expand = (active || r.hovered) ? 1.0f : 0.0f;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const ImVec2 min_corner = r.rect.Min - ImVec2(expand, expand);
  const ImVec2 max_corner = r.rect.Max + ImVec2(expand, expand);
  list.AddRectFilled(min_corner, max_corner, fill, widget_radius);
  list.AddRect(min_corner, max_corner, border, widget_radius);
  paint_text(list, r.rect.Min + style.FramePadding, text_view, TEXT, body_text_size);
  return changed;
}

ImVec2 number_field_size(float value, float min, float max, std::string_view unit, int decimals) {
  std::array<char, 64> text{};
  const int length =
      format_number(text.data(), static_cast<int>(text.size()), clamp_to_range(value, min, max), unit, decimals);
  return text_size(std::string_view(text.data(), static_cast<std::size_t>(length)), body_text_size) +
         ImGui::GetStyle().FramePadding * 2.0f;
}

void tooltip(std::string_view text) {
  constexpr float wrap_width = 320.0f;
  ImGui::BeginTooltip();
  // The wrap position is relative to the tooltip window, so it is the text's start plus 320
  // points.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap_width);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void label(std::string_view text, ImU32 colour, float size, Family family) {
  ImGui::PushFont(font(family, size));
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

ImVec2 text_size(std::string_view text, float size, Family family) {
  // A wrap width of 0 turns wrapping off, and FLT_MAX puts no limit on the width.
  return font(family, size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void paint_text(ImDrawList& list, ImVec2 pos, std::string_view text, ImU32 colour, float size, Family family) {
  list.AddText(font(family, size), size, pos, colour, text.data(), text.data() + text.size());
}

void space(float dy) {
  ImGuiWindow& window = *ImGui::GetCurrentWindow();
  // ImGui already added ItemSpacing.y after the last item, so that is taken back; with spacing 4
  // and dy 6, the cursor moves 2 points and the gap is exactly 6.
  window.DC.CursorPos.y += dy - ImGui::GetStyle().ItemSpacing.y;
  // Raising CursorMaxPos makes the window's content size, and so its scrolling, include the added
  // space.
  window.DC.CursorMaxPos.y = std::max(window.DC.CursorMaxPos.y, window.DC.CursorPos.y);
}

}  // namespace vorlix::ui
