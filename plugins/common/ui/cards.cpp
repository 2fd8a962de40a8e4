// Cards and knob cells.
#include "common/ui/cards.h"

#include <algorithm>

#include "common/ui/kit_state.h"
#include "common/ui/painter.h"

namespace vorlix::ui {

void card_begin() {
  detail::KitState& state = detail::kit_state();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  if (state.card_depth < detail::card_depth_max) {
    detail::CardFrame& frame = state.cards[static_cast<std::size_t>(state.card_depth++)];
    frame.list = ImGui::GetWindowDrawList();
    frame.origin = origin;
    // Channel 0 is the slot filled once the card's size is known; the
    // contents go to channel 1, above it.
    frame.splitter.Split(frame.list, 2);
    frame.splitter.SetCurrentChannel(frame.list, 1);
  } else {
    ++state.cards_dropped;
  }
  ImGui::PushID(static_cast<int>(state.card_depth + state.cards_dropped));
  const float inset = card_margin + card_border;
  ImGui::SetCursorScreenPos(ImVec2(origin.x + inset, origin.y + inset));
  ImGui::BeginGroup();
  // The origin travels with the group, so card_end finds it again.
  ImGui::GetStateStorage()->SetFloat(ImGui::GetID("##card-x"), origin.x);
  ImGui::GetStateStorage()->SetFloat(ImGui::GetID("##card-y"), origin.y);
}

void card_end(float min_width) {
  detail::KitState& state = detail::kit_state();
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  const ImVec2 origin(storage.GetFloat(ImGui::GetID("##card-x")), storage.GetFloat(ImGui::GetID("##card-y")));
  ImGui::EndGroup();
  ImGui::PopID();
  const float inset = card_margin + card_border;
  ImVec2 max = ImGui::GetItemRectMax() + ImVec2(inset, inset);
  max.x = std::max(max.x, origin.x + min_width);
  max.y = std::max(max.y, origin.y + 2.0f * inset);
  // The frame is drawn on whole pixels so its border and highlight are crisp;
  // the layout keeps the exact rectangle.
  const ImVec2 frame_min = on_pixel_grid(origin);
  const ImVec2 frame_max = on_pixel_grid(max);

  if (state.cards_dropped > 0) {
    --state.cards_dropped;
    ImDrawList& list = *ImGui::GetWindowDrawList();
    list.AddRect(frame_min, frame_max, EDGE, 0.0f, ImDrawFlags_None, card_border);
  } else if (state.card_depth > 0) {
    detail::CardFrame& frame = state.cards[static_cast<std::size_t>(--state.card_depth)];
    frame.splitter.SetCurrentChannel(frame.list, 0);
    gradient_rect(*frame.list, frame_min, frame_max, CARD_TOP, SURFACE);
    frame.list->AddRect(frame_min, frame_max, EDGE, 0.0f, ImDrawFlags_None, card_border);
    frame.splitter.Merge(frame.list);
    frame.list->AddLine(ImVec2(frame_min.x + 1.0f, frame_min.y + 1.0f), ImVec2(frame_max.x - 1.0f, frame_min.y + 1.0f),
                        card_highlight, 1.0f);
  }
  // The card as one item of the surrounding layout.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(max - origin);
}

namespace {

float knob_label_text_size(float knob_size) { return knob_size > 100.0f ? 14.0f : 12.0f; }

}  // namespace

float knob_cell_height(float size) {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // A label's line is as tall whatever its text.
  return size + spacing + text_size("", knob_label_text_size(size)).y + spacing + number_field_size(0, 0, 1, "").y;
}

void knob_cell(std::string& help, const KnobSpec& spec, float cell_width, float size_override, float cell_height) {
  const float size = size_override > 0.0f ? size_override : spec.size;
  if (cell_width <= 0.0f) {
    cell_width = std::max({size, text_size(spec.label, knob_label_text_size(size)).x,
                           number_field_size(spec.value, spec.range.min, spec.range.max, spec.unit, spec.decimals).x});
  }
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  const float offset = (cell_height - knob_cell_height(size)) * 0.5f;
  if (offset > 0.0f) ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + offset));
  const Response r =
      param_knob_centred(spec.label, spec.value, spec.range, spec.default_value, spec.unit, size, ACCENT, cell_width,
                         spec.snap, spec.decimals);
  // The cell spans its whole height, its contents in the middle.
  ImGuiWindow& window = *ImGui::GetCurrentWindow();
  window.DC.CursorMaxPos.y = std::max(window.DC.CursorMaxPos.y, top.y + cell_height);
  ImGui::EndGroup();
  hover_help(r, help, spec.help);
}

void hover_help(const Response& response, std::string& help, std::string_view text) {
  if (response.hovered) {
    hovered_help(help, text);
  } else if (response.has_focus && detail::kit_state().hovered_help_target != &help) {
    help.assign(text.data(), text.size());
  }
}

void hovered_help(std::string& help, std::string_view text) {
  help.assign(text.data(), text.size());
  detail::kit_state().hovered_help_target = &help;
}

}  // namespace vorlix::ui
