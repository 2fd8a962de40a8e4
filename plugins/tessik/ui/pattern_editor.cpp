// The pattern editor.
#include "tessik/ui/pattern_editor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/dsp/numeric.h"
#include "common/dsp/settings.h"
#include "common/ui/kit.h"
#include "common/ui/theme.h"

namespace vorlix {
namespace {

constexpr float well_radius = 2.0f;
constexpr float label_size = 10.0f;
const ImVec2 title_offset(8.0f, 5.0f);
constexpr float label_inset = 6.0f;         // scale labels and "grit", from the left edge
constexpr float bars_top_inset = 22.0f;
constexpr float bars_bottom_inset = 26.0f;
constexpr float columns_left_inset = 34.0f;  // room for the scale labels
constexpr float columns_right_inset = 10.0f;
constexpr float grit_row_gap = 2.0f;         // the grit row starts this far under the bars
constexpr float bar_gap = 3.0f;              // either side of a bar in its column
constexpr float bar_stub = 2.0f;             // height of a bar at the floor
constexpr float bar_radius = 1.0f;
constexpr float grit_row_from_bottom = 16.0f;
constexpr float grit_half = 4.5f;
constexpr float grit_radius = 1.0f;
// beyond_alpha fades bars past the pattern's length; bar_alpha is used for the bars inside it.
constexpr std::uint8_t beyond_alpha = 51;
constexpr std::uint8_t bar_alpha = 217;
// ImGui marks a pointer that left the window with -FLT_MAX; anything below
// this (or not a number) is no position at all.
constexpr float no_pointer_below = -256000.0f;

struct ScaleMark {
  float share;
  const char* text;
};
// Each share is measured down the bar area from the top; every mark draws a grid line across the
// columns and a label at the left.
constexpr std::array<ScaleMark, 5> scale_marks{{
    {0.0f, "0"}, {0.25f, "-6"}, {0.5f, "-12"}, {0.75f, "-18"}, {1.0f, "-24"}}};

// Clamped to [0, 1]; not-a-number gives 0.
float unit_fraction(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

}  // namespace

PatternGeometry pattern_geometry(const ImRect& rect) {
  PatternGeometry g;
  g.top = rect.Min.y + bars_top_inset;
  g.bottom = rect.Max.y - bars_bottom_inset;
  g.left = rect.Min.x + columns_left_inset;
  g.right = rect.Max.x - columns_right_inset;
  // Each of the tessik_step_count columns gets an equal share of the width between the insets.
  g.column = (g.right - g.left) / static_cast<float>(tessik_step_count);
  return g;
}

std::size_t pattern_column(const PatternGeometry& g, float x) {
  // saturate_cast keeps a far-off x from overflowing int. The clamp sends a pointer left or right
  // of the columns to the first or last step. Example: left 34, column 20 and x 75 give
  // floor(2.05) = 2.
  const int k = dsp::saturate_cast<int>(std::floor((x - g.left) / g.column));
  return static_cast<std::size_t>(std::clamp(k, 0, static_cast<int>(tessik_step_count) - 1));
}

float pattern_level(const PatternGeometry& g, float y) {
  // The fraction runs from 0 at the top to 1 at the bottom, so the top gives 0 dB and the bottom
  // gives pattern_floor_db. Anything above -0.5 becomes exactly 0.0; the rest goes through
  // dsp::nearest.
  const float v = pattern_floor_db * unit_fraction((y - g.top) / g.height());
  return v > -0.5f ? 0.0f : dsp::nearest(v);
}

void edit_pattern(TessikSettings& settings, const ImRect& rect, const PatternInput& input) {
  // Hovering alone edits nothing.
  if (!input.clicked && !input.double_clicked && !input.dragged) return;
  // A drag that leaves the window has no pointer position: nothing to edit,
  // rather than step 1 at 0 dB.
  if (!(input.pos.x >= no_pointer_below && input.pos.y >= no_pointer_below)) return;
  const PatternGeometry g = pattern_geometry(rect);
  const std::size_t k = pattern_column(g, input.pos.x);
  // Any point more than grit_row_gap under the bars belongs to the grit row. There, only clicks
  // toggle the column's flag; a drag changes nothing, and steps is left as it is.
  if (input.pos.y > g.bottom + grit_row_gap) {
    // Each click of a double click inverts the flag: the second one is
    // reported on its press, and its release is no click.
    if (input.clicked || input.double_clicked) settings.grit_flags[k] = !settings.grit_flags[k];
    return;
  }
  if (input.double_clicked) {
    // A double click on the bars puts the column back at 0 dB without changing steps.
    settings.levels[k] = 0.0f;
    return;
  }
  settings.levels[k] = pattern_level(g, input.pos.y);
  // Editing a column past the pattern lengthens it to include that column: with steps 4, editing
  // index 6 makes steps 7. An edit never shortens the pattern.
  if (k >= settings.steps) settings.steps = k + 1;
}

ImU32 bar_colour(const TessikSettings& settings, const TessikView& view, std::size_t step) {
  // The length check comes first, so a step beyond the pattern stays faded even when it is the
  // view's current step.
  if (step >= settings.steps) return ui::with_alpha(ui::DIM, beyond_alpha);
  if (step == view.step && view.note_valid) return ui::with_alpha(ui::TEXT, bar_alpha);
  return ui::with_alpha(ui::ACCENT, bar_alpha);
}

GritSquare grit_square(const TessikSettings& settings, std::size_t step) {
  if (!settings.grit_flags[step]) return {false, ui::DIM};
  // A set flag is drawn filled. It is blue only inside the pattern and with grit above
  // tessik_grit_off_db, and dim otherwise. An unset flag is drawn as a dim outline.
  const bool live = step < settings.steps && settings.grit > tessik_grit_off_db;
  return {true, live ? ui::BLUE : ui::DIM};
}

void draw_pattern_editor(ui::Painter& painter, const ImRect& rect, const TessikSettings& settings,
                         const TessikView& view) {
  painter.push_clip(rect.Min, rect.Max);
  painter.fill_rect(rect.Min, rect.Max, ui::WELL, well_radius);
  painter.text(rect.Min + title_offset, ImVec2(0.0f, 0.0f), "PATTERN: LEVEL PER CYCLE", ui::MUTED, label_size);

  const PatternGeometry g = pattern_geometry(rect);
  const float h = g.height();
  for (const ScaleMark& mark : scale_marks) {
    const float y = g.top + mark.share * h;
    painter.line(ImVec2(g.left, y), ImVec2(g.right, y), ui::GRID);
    painter.text(ImVec2(rect.Min.x + label_inset, y), ImVec2(0.0f, 0.5f), mark.text, ui::DIM, label_size);
  }

  const float grit_y = rect.Max.y - grit_row_from_bottom;
  for (std::size_t i = 0; i < tessik_step_count; ++i) {
    const float x0 = g.left + static_cast<float>(i) * g.column;
    const float f = unit_fraction(settings.levels[i] / pattern_floor_db);
    // A level of 0 dB reaches g.top, and positive levels clamp there too. Taking the minimum with
    // g.bottom - bar_stub keeps a 2-point bar visible at or below the floor.
    const ImVec2 bar_min(x0 + bar_gap, std::min(g.top + f * h, g.bottom - bar_stub));
    const ImVec2 bar_max(x0 + g.column - bar_gap, g.bottom);
    painter.fill_rect(bar_min, bar_max, bar_colour(settings, view, i), bar_radius);

    // The grit square is centred under its bar, at a fixed distance above the rect's bottom, and
    // is 9 points across.
    const ImVec2 centre((bar_min.x + bar_max.x) / 2.0f, grit_y);
    const ImVec2 half(grit_half, grit_half);
    const GritSquare square = grit_square(settings, i);
    if (square.filled) {
      painter.fill_rect(centre - half, centre + half, square.colour, grit_radius);
    } else {
      painter.stroke_rect(centre - half, centre + half, square.colour, grit_radius, 1.0f);
    }
  }
  painter.text(ImVec2(rect.Min.x + label_inset, grit_y), ImVec2(0.0f, 0.5f), "grit", ui::DIM, label_size);
  painter.pop_clip();
}

void pattern_editor(TessikSettings& settings, TessikPanelState& state, float height, float width) {
  // A width of zero or less takes the whole width still available on the line.
  if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
  const ui::Response r = ui::interact(ImGui::GetID("##pattern-editor"), ImVec2(width, height), ui::Sense{});
  // Hovering replaces the panel's help text; nothing here restores it when the pointer leaves.
  if (r.hovered) state.help = pattern_editor_help;
  // The edit is applied before drawing, so the bars show this frame's change. MousePos may carry
  // ImGui's no-position marker, which edit_pattern rejects.
  edit_pattern(settings, r.rect,
               PatternInput{.pos = ImGui::GetIO().MousePos,
                            .clicked = r.clicked,
                            .double_clicked = r.double_clicked,
                            .dragged = r.dragged});
  ui::DrawListPainter painter(*ImGui::GetWindowDrawList());
  draw_pattern_editor(painter, r.rect, settings, state.view);
}

}  // namespace vorlix
