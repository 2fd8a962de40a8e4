// The header row, its controls and the status line.
#include "common/ui/editor_parts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "common/ui/kit.h"
#include "common/ui/pitch_controls.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"

namespace vorlix::ui {
namespace {

const ImVec2 accent_bar_size{4.0f, 26.0f};
constexpr float accent_bar_radius = 1.0f;
constexpr float title_size = 26.0f;
constexpr float subtitle_size = 12.0f;
constexpr float mode_toggle_gap = 14.0f;
constexpr float bypass_text_size = 13.0f;
constexpr float separator_spacing = 6.0f;

}  // namespace

// Lays the left group out with a left-to-right Row from the cursor, then opens a right-to-left Row
// anchored at content_right() for the controls, so both groups share origin.y and header_height;
// claim_row then reserves the full width and height so whatever follows starts under the row.
void header_row(std::string_view title, std::string_view subtitle, bool* advanced, const RowItems& controls) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float right = content_right();
  Row row(Row::Direction::LeftToRight, origin.x, origin.y, header_height, style.ItemSpacing.x);

  row.next(accent_bar_size);
  const ImVec2 bar = ImGui::GetCursorScreenPos();
  // The draw is skipped when the bar is clipped, while the Dummy below still reserves its slot so
  // the layout does not shift.
  if (ImGui::IsRectVisible(bar, bar + accent_bar_size)) {
    ImGui::GetWindowDrawList()->AddRectFilled(bar, bar + accent_bar_size, ACCENT, accent_bar_radius);
  }
  ImGui::Dummy(accent_bar_size);

  row.next(text_size(title, title_size, Family::Medium));
  label(title, TEXT, title_size, Family::Medium);
  row.next(text_size(subtitle, subtitle_size));
  label(subtitle, MUTED, subtitle_size);

  if (advanced != nullptr) {
    row.space(mode_toggle_gap);
    row.next(mode_toggle_size());
    mode_toggle(*advanced);
  }

  Row right_items(Row::Direction::RightToLeft, right, origin.y, header_height, style.ItemSpacing.x);
  if (controls) controls(right_items);
  claim_row(origin, right, header_height);
}

// The row runs right to left, so BYPASS lands at the right edge and each later item (the extras,
// the separator, the pitch controls) lands further left.
void header_controls(Row& row, Source& source, Pitch& pitch, bool& bypass, const RowItems& beside_bypass) {
  row.next(selectable_label_size("BYPASS", bypass_text_size));
  const Response r = selectable_label("BYPASS", bypass, bypass_text_size);
  if (r.hovered) tooltip(bypass_tooltip);
  // The toggle is applied after selectable_label has drawn with the old state, so the new state
  // shows from the next frame.
  if (r.clicked) bypass = !bypass;
  if (beside_bypass) beside_bypass(row);
  row.separator(separator_spacing);
  pitch_detail(row, source, pitch);
}

void status_line(std::string_view text) {
  // Half the spacing goes above the separator and half below, 3 points each for separator_spacing
  // 6, since space() adds no item spacing of its own.
  space(separator_spacing * 0.5f);
  ImGui::Separator();
  space(separator_spacing * 0.5f);
  label(text, MUTED, body_text_size);
}

}  // namespace vorlix::ui
