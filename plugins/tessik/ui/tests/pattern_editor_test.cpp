// The pattern editor: columns, levels, grit row, lengthening, colours and the
// drawing, then the same through the pointer in headless frames.
#include "tessik/ui/pattern_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/ui/tests/headless.h"
#include "common/ui/tests/recording_painter.h"
#include "common/ui/theme.h"

namespace vorlix {
namespace {

using Kind = ui::RecordingPainter::Kind;

// Columns of 20 points from x = 134 to 454; bars from y = 72 to 196 (h = 124),
// the grit row under 198.
const ImRect editor_rect(ImVec2(100, 50), ImVec2(464, 222));

TEST(PatternEditorGeometry, ColumnUnderThePointerClampedToTheSixteenSteps) {
  const PatternGeometry g = pattern_geometry(editor_rect);
  ASSERT_EQ(g.left, 134.0f);
  ASSERT_EQ(g.right, 454.0f);
  ASSERT_EQ(g.column, 20.0f);
  struct Case {
    float x;
    std::size_t column;
  };
  const Case cases[] = {
      {134.0f, 0}, {153.9f, 0}, {154.0f, 1}, {300.0f, 8}, {453.9f, 15},
      {110.0f, 0},   // over the scale: step 1
      {454.0f, 15},  // right edge and beyond: step 16
      {1e9f, 15},    {-1e9f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(pattern_column(g, c.x), c.column);
  }
}

TEST(PatternEditorGeometry, LevelsAreWholeDecibelsFromTopToBottom) {
  // A bar area of 96 points, so a 48th of it is exactly 2 points.
  const PatternGeometry g = pattern_geometry(ImRect(ImVec2(0, 0), ImVec2(400, 144)));
  ASSERT_EQ(g.top, 22.0f);
  ASSERT_EQ(g.height(), 96.0f);
  struct Case {
    float y;
    float level;
  };
  const Case cases[] = {
      {22.0f, 0.0f},    // top
      {23.0f, 0.0f},    // a 96th below: -0.25 dB rounds to 0
      {24.0f, -1.0f},   // a 48th below: exactly -0.5 dB goes away from zero
      {25.9f, -1.0f},
      {70.0f, -12.0f},  // half way
      {115.0f, -23.0f},
      {116.0f, -24.0f},  // -23.5 dB goes away from zero too
      {118.0f, -24.0f},  // bottom
      {120.0f, -24.0f},  // under the bottom, still the bar area
      {-50.0f, 0.0f},    // above the editor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(pattern_level(g, c.y), c.level);
  }
}

// One frame's input applied to the defaults (every grit flag on, levels
// -3, -14, -5, -14 dB, then 0 but -7 dB at step 14) with the given step count.
struct EditCase {
  const char* name;
  std::uint64_t steps;
  PatternInput input;
  // What should differ afterwards: a level, a flag, the step count.
  int level_step = -1;
  float level = 0.0f;
  int flag_step = -1;
  std::uint64_t steps_after = 0;  // 0: unchanged
};

TEST(PatternEditorEdits, SetLevelsFlagsAndLengthAsThePointerSays) {
  const float bars_mid = 134.0f;  // y of -12 dB
  const float grit_y = 206.0f;
  const EditCase cases[] = {
      {"a press sets the level", 4, {.pos = {175, bars_mid}, .dragged = true}, 2, -12.0f},
      {"a click sets the level", 4, {.pos = {175, 72}, .clicked = true}, 2, 0.0f},
      {"drawing beyond the pattern lengthens it", 4, {.pos = {345, 196}, .dragged = true}, 10, -24.0f, -1, 11},
      {"drawing inside never shortens", 11, {.pos = {155, bars_mid}, .dragged = true}, 1, -12.0f},
      {"two points under the bars is still a bar", 4, {.pos = {135, 198}, .dragged = true}, 0, -24.0f},
      {"a double click resets to 0 dB", 4, {.pos = {155, 190}, .double_clicked = true, .dragged = true}, 1, 0.0f},
      {"a double click beyond the pattern leaves the length", 4,
       {.pos = {400, 180}, .double_clicked = true, .dragged = true}, 13, 0.0f},
      {"a click in the grit row inverts the flag", 4, {.pos = {175, grit_y}, .clicked = true}, -1, 0, 2},
      {"beyond the pattern too, without lengthening it", 4, {.pos = {445, grit_y}, .clicked = true}, -1, 0, 15},
      {"a double click's second press inverts it again", 4,
       {.pos = {175, 198.5f}, .double_clicked = true, .dragged = true}, -1, 0, 2},
      {"a drag in the grit row does nothing", 4, {.pos = {175, grit_y}, .dragged = true}},
      {"hovering does nothing", 4, {.pos = {175, bars_mid}}},
      {"a drag that left the window does nothing", 4, {.pos = {-FLT_MAX, -FLT_MAX}, .dragged = true}},
      {"nor one without a number for its position", 4,
       {.pos = {175, std::numeric_limits<float>::quiet_NaN()}, .clicked = true, .dragged = true}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    TessikSettings s = TessikSettings::defaults();
    s.steps = c.steps;
    s.levels[0] = -3.0f;
    s.levels[13] = -7.0f;
    TessikSettings expected = s;
    if (c.level_step >= 0) expected.levels[static_cast<std::size_t>(c.level_step)] = c.level;
    if (c.flag_step >= 0) expected.grit_flags[static_cast<std::size_t>(c.flag_step)] = false;
    if (c.steps_after != 0) expected.steps = c.steps_after;
    edit_pattern(s, editor_rect, c.input);
    EXPECT_EQ(s, expected);
  }
}

TEST(PatternEditorColours, BarsShowThePatternAndThePlayingStep) {
  struct Case {
    const char* name;
    std::size_t step;
    bool note_valid;
    int rgba[4];  // premultiplied, as drawn
  };
  const Case cases[] = {
      {"in the pattern", 1, true, {217, 1, 82, 217}},
      {"the step now playing", 2, true, {197, 198, 201, 217}},
      {"no playing step without a valid note", 2, false, {217, 1, 82, 217}},
      {"beyond the pattern", 5, true, {14, 15, 16, 51}},
      {"beyond the pattern, even when playing", 9, true, {14, 15, 16, 51}},
  };
  TessikSettings s = TessikSettings::defaults();
  s.steps = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TessikView view;
    view.step = c.step == 9 ? 9 : 2;
    view.note_valid = c.note_valid;
    const ImU32 colour = bar_colour(s, view, c.step);
    const double alpha = static_cast<double>((colour >> IM_COL32_A_SHIFT) & 0xFF);
    EXPECT_EQ(alpha, c.rgba[3]);
    EXPECT_NEAR(((colour >> IM_COL32_R_SHIFT) & 0xFF) * alpha / 255.0, c.rgba[0], 1.0);
    EXPECT_NEAR(((colour >> IM_COL32_G_SHIFT) & 0xFF) * alpha / 255.0, c.rgba[1], 1.0);
    EXPECT_NEAR(((colour >> IM_COL32_B_SHIFT) & 0xFF) * alpha / 255.0, c.rgba[2], 1.0);
  }
}

TEST(PatternEditorColours, GritSquaresAreBlueOnlyWhereTheyPlay) {
  struct Case {
    const char* name;
    bool flag;
    std::size_t step;
    float grit;
    bool filled;
    ImU32 colour;
  };
  const Case cases[] = {
      {"on, in the pattern", true, 3, -9.0f, true, ui::BLUE},
      {"on, beyond the pattern", true, 4, -9.0f, true, ui::DIM},
      {"on, grit off", true, 0, -60.0f, true, ui::DIM},
      {"on, grit just above off", true, 0, -59.9f, true, ui::BLUE},
      {"off", false, 0, -9.0f, false, ui::DIM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TessikSettings s = TessikSettings::defaults();  // 4 steps
    s.grit = c.grit;
    s.grit_flags[c.step] = c.flag;
    const GritSquare square = grit_square(s, c.step);
    EXPECT_EQ(square.filled, c.filled);
    EXPECT_EQ(square.colour, c.colour);
  }
}

TEST(PatternEditorDrawing, BarsRiseFromTheBottomWithSquaresUnderThem) {
  TessikSettings s = TessikSettings::defaults();
  s.levels[0] = 0.0f;
  s.levels[1] = -12.0f;
  s.levels[2] = -24.0f;
  s.levels[3] = -23.5f;
  s.grit_flags[1] = false;
  ui::RecordingPainter p;
  draw_pattern_editor(p, editor_rect, s, TessikView{});

  EXPECT_EQ(p.texts(),
            (std::vector<std::string>{"PATTERN: LEVEL PER CYCLE", "0", "-6", "-12", "-18", "-24", "grit"}));
  const auto texts = p.of(Kind::Text);
  EXPECT_EQ(texts[0]->a.x, 108.0f);
  EXPECT_EQ(texts[0]->a.y, 55.0f);
  EXPECT_EQ(texts[0]->colour, ui::MUTED);
  EXPECT_EQ(texts[3]->a.x, 106.0f);  // "-12", left anchored and centred on its line
  EXPECT_EQ(texts[3]->a.y, 134.0f);
  EXPECT_EQ(texts[3]->b.y, 0.5f);
  EXPECT_EQ(texts[3]->colour, ui::DIM);
  EXPECT_EQ(texts[6]->a.y, 206.0f);

  const auto lines = p.of(Kind::Line);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1]->a.y, 103.0f);
  EXPECT_EQ(lines[1]->a.x, 134.0f);
  EXPECT_EQ(lines[1]->b.x, 454.0f);
  EXPECT_EQ(lines[1]->colour, ui::GRID);

  // The well, then sixteen bars, each followed by its square.
  const auto fills = p.of(Kind::FillRect);
  ASSERT_EQ(fills.size(), 1u + 16u + 15u);
  EXPECT_EQ(fills[0]->colour, ui::WELL);
  EXPECT_EQ(fills[0]->radius, 2.0f);
  struct Bar {
    std::size_t at;
    float left, top;
  };
  const Bar bars[] = {{1, 137.0f, 72.0f}, {3, 157.0f, 134.0f}, {4, 177.0f, 194.0f}, {6, 197.0f, 72.0f + 124.0f * 23.5f / 24.0f}};
  for (const Bar& bar : bars) {
    SCOPED_TRACE(bar.at);
    EXPECT_EQ(fills[bar.at]->a.x, bar.left);
    EXPECT_EQ(fills[bar.at]->b.x, bar.left + 14.0f);
    EXPECT_FLOAT_EQ(fills[bar.at]->a.y, bar.top);  // -24 dB leaves a 2-point stub
    EXPECT_EQ(fills[bar.at]->b.y, 196.0f);
    EXPECT_EQ(fills[bar.at]->radius, 1.0f);
  }
  // Step 2's square is an outline (its flag is off); the others are filled,
  // 9 × 9 around the bar's centre, 16 points over the bottom.
  const auto outlines = p.of(Kind::StrokeRect);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0]->a.x, 159.5f);
  EXPECT_EQ(outlines[0]->b.x, 168.5f);
  EXPECT_EQ(outlines[0]->a.y, 201.5f);
  EXPECT_EQ(outlines[0]->b.y, 210.5f);
  EXPECT_EQ(outlines[0]->colour, ui::DIM);
  EXPECT_EQ(outlines[0]->width, 1.0f);
  EXPECT_EQ(fills[2]->a.x, 139.5f);
  EXPECT_EQ(fills[2]->colour, ui::BLUE);
  EXPECT_EQ(fills[2]->radius, 1.0f);
}

// The editor alone in headless frames, at the rectangle of the pure tests.
class PatternEditorFrames : public ::testing::Test {
 protected:
  void draw() { ui.frame(body()); }
  // One frame of the editor; the help is emptied first, as the frame does.
  std::function<void()> body() {
    return [&] {
      ImGui::SetCursorScreenPos(editor_rect.Min);
      state.help.clear();
      pattern_editor(settings, state, pattern_editor_height, editor_rect.GetWidth());
    };
  }

  ui::testing::Headless ui;
  TessikSettings settings = TessikSettings::defaults();
  TessikPanelState state;
};

TEST_F(PatternEditorFrames, HoverShowsTheHelpAndADragSetsOnlyTheColumnUnderThePointer) {
  settings.levels[15] = -9.0f;
  const TessikSettings before = settings;
  ui.move_to(ImVec2(20, 20));
  draw();
  EXPECT_EQ(state.help, "");
  ui.move_to(ImVec2(175, 134));
  draw();
  EXPECT_EQ(state.help, pattern_editor_help);
  EXPECT_EQ(settings, before);  // hovering edits nothing

  ui.button(0, true);
  draw();
  EXPECT_EQ(settings.levels[2], -12.0f);
  // A fast drag to step 6: the steps passed over stay as they were.
  ui.move_to(ImVec2(255, 196));
  draw();
  EXPECT_EQ(settings.levels[6], -24.0f);
  EXPECT_EQ(settings.steps, 7u);
  EXPECT_EQ(settings.levels[3], -14.0f);
  EXPECT_EQ(settings.levels[4], 0.0f);
  // Dragging on past the editor keeps editing, clamped to the last step.
  ui.move_to(ImVec2(700, 40));
  draw();
  EXPECT_EQ(settings.levels[15], 0.0f);
  EXPECT_EQ(settings.steps, 16u);
  ui.button(0, false);
  draw();
}

TEST_F(PatternEditorFrames, DoubleClickResetsTheBarAndKeepsTheFirstClicksLength) {
  settings.levels[12] = -20.0f;
  ui.double_click(ImVec2(385, 134), body());  // step 13, at -12 dB
  EXPECT_EQ(settings.levels[12], 0.0f);
  EXPECT_EQ(settings.steps, 13u);
  // The release of the second press does not draw the level back in.
  draw();
  EXPECT_EQ(settings.levels[12], 0.0f);
}

TEST_F(PatternEditorFrames, GritClicksToggleAndAnEditShowsInTheSameFrame) {
  ui.click(ImVec2(175, 206), body());
  EXPECT_FALSE(settings.grit_flags[2]);
  ui.click(ImVec2(175, 206), body());
  EXPECT_TRUE(settings.grit_flags[2]);
  EXPECT_EQ(settings.levels, TessikSettings::defaults().levels);

  // The press that sets step 1 to -24 dB already draws its stub.
  ui.move_to(ImVec2(140, 196));
  draw();
  ui.button(0, true);
  draw();
  ui.button(0, false);
  EXPECT_EQ(settings.levels[0], -24.0f);
  const ImDrawList& list = ui.draw_list();
  float top = 1e9f;
  for (const ImDrawVert& v : list.VtxBuffer) {
    if (v.col == ui::with_alpha(ui::ACCENT, 217) && v.pos.x > 134.0f && v.pos.x < 154.0f) top = std::min(top, v.pos.y);
  }
  EXPECT_NEAR(top, 194.0f, 1.0f);  // within the anti-aliased fringe
}

}  // namespace
}  // namespace vorlix
