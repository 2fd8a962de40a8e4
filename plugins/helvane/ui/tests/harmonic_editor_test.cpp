/*
 * Tests the harmonic bar editor in three layers. apply_bar_input turns one pointer state into gain
 * edits and a drag anchor. draw_harmonic_bars records its shapes through a recording painter.
 * harmonic_editor runs in headless ImGui frames that feed it real pointer events. The input tests
 * chain calls on one gains array and one optional anchor, so each call sees what the previous one
 * left, as successive frames do. The drawing tests check positions against the fixed rectangle
 * below, so y_at and x_in restate its scale by hand.
 */
#include "helvane/ui/harmonic_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <string>
#include <vector>

#include "common/ui/painter.h"
#include "common/ui/tests/headless.h"
#include "common/ui/tests/recording_painter.h"
#include "common/ui/theme.h"
#include "framework/editor/imgui_assert.h"

namespace vorlix {
namespace {

using Gains = std::array<float, helvane_harmonic_count>;
using Kind = ui::RecordingPainter::Kind;

// R = (100, 50)..(944, 368): plot 134..934 with 25-point columns, plot top 62,
// bottom 278, 216 points high: 6 points per dB, 0 dB at y = 134.
const BarGeometry geometry = BarGeometry::of(ImVec2(100, 50), ImVec2(944, 368));

// Maps dB to y on the plot: -24 dB sits on the bottom at 278 and each dB is 6 points up, so
// y_at(0) = 278 - 24 * 6 = 134 and y_at(12) = 62, the plot top.
constexpr float y_at(float db) { return 278.0f - (db + 24.0f) * 6.0f; }
// A point 10 points into the column, clear of both edges of its 25-point span; x_in(0) = 144.
constexpr float x_in(int column) { return 134.0f + 25.0f * static_cast<float>(column) + 10.0f; }

// All 32 drawn gains set to db, so a test can tell which columns a call rewrote.
Gains filled(float db) {
  Gains g;
  g.fill(db);
  return g;
}

// A pressed pointer at (x, y). dragged chooses between a click and a drag, which the editor treats
// differently. Other fields keep their defaults.
BarPointer press(float x, float y, bool dragged) {
  return BarPointer{.pressed = true, .pos = ImVec2(x, y), .dragged = dragged};
}

// y_of clamps to the plot, and column_at also clamps instead of failing. Points left or right of
// the plot and NaN all land on a real column. The boundary between columns 0 and 1 is 134 + 25 =
// 159.
TEST(BarGeometry, ScaleAndColumns) {
  EXPECT_EQ(geometry.height, 216.0f);
  EXPECT_EQ(geometry.column_width, 25.0f);
  EXPECT_EQ(geometry.y_of(12.0f), 62.0f);
  EXPECT_EQ(geometry.y_of(0.0f), 134.0f);
  EXPECT_EQ(geometry.y_of(-24.0f), 278.0f);
  EXPECT_EQ(geometry.y_of(18.0f), 62.0f) << "clamped to the plot";
  EXPECT_EQ(geometry.y_of(-30.0f), 278.0f);
  EXPECT_EQ(geometry.column_at(100.0f), 0) << "over the grid labels";
  EXPECT_EQ(geometry.column_at(158.9f), 0);
  EXPECT_EQ(geometry.column_at(159.0f), 1);
  EXPECT_EQ(geometry.column_at(933.0f), 31);
  EXPECT_EQ(geometry.column_at(5000.0f), 31);
  EXPECT_EQ(geometry.column_at(-5000.0f), 0);
  EXPECT_EQ(geometry.column_at(NAN), 0);
}

// A press without a drag writes the pointer's dB, clamped to +12..-24, into the one column under
// it and leaves no anchor. Values close to 0 snap to it: +0.3 and -0.39 become 0, while -0.5 is
// kept.
TEST(BarInput, AClickSetsOneColumnAndLeavesNoAnchor) {
  struct Case {
    const char* what;
    float x, y;
    int column;
    float db;
  };
  const std::array cases{
      Case{"above the plot", x_in(5), 20.0f, 5, 12.0f},
      Case{"below the plot, in the level rows", x_in(5), 350.0f, 5, -24.0f},
      Case{"at -6 dB", x_in(7), y_at(-6.0f), 7, -6.0f},
      Case{"+0.3 dB snaps to 0", x_in(7), y_at(0.3f), 7, 0.0f},
      Case{"-0.39 dB snaps to 0", x_in(7), y_at(-0.39f), 7, 0.0f},
      Case{"-0.5 dB stays", x_in(7), y_at(-0.5f), 7, -0.5f},
      Case{"left of the plot", 105.0f, y_at(6.0f), 0, 6.0f},
      Case{"right of the plot", 1200.0f, y_at(6.0f), 31, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gains gains = filled(3.0f);
    std::optional<DragAnchor> anchor;
    apply_bar_input(geometry, press(c.x, c.y, false), gains, anchor);
    for (int k = 0; k < bar_columns; ++k) {
      EXPECT_NEAR(gains[static_cast<std::size_t>(k)], k == c.column ? c.db : 3.0f, 1e-4f) << k;
    }
    // EXPECT_NEAR alone would pass a value a hair away from 0, but the snap must give exactly 0.
    if (c.db == 0.0f) {
      EXPECT_EQ(gains[static_cast<std::size_t>(c.column)], 0.0f) << "exactly 0";
    }
    EXPECT_FALSE(anchor.has_value());
  }
}

// The first drag frame sets only its column and records the anchor. The next frame, six columns
// on, draws the straight line from the anchor to the pointer. From -12 dB at column 3 to +6 dB at
// column 9 is 18 dB over 6 steps, or 3 dB per column. The same line must result when the drag goes
// the other way.
TEST(BarInput, AFastDragFillsTheSkippedColumnsOnAStraightLineBothWays) {
  const std::array<float, 7> line{-12, -9, -6, -3, 0, 3, 6};
  for (bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "9 to 3" : "3 to 9");
    const int from = backwards ? 9 : 3;
    const int to = backwards ? 3 : 9;
    Gains gains = filled(5.0f);
    std::optional<DragAnchor> anchor;
    apply_bar_input(geometry, press(x_in(from), y_at(-12.0f), true), gains, anchor);
    ASSERT_TRUE(anchor.has_value());
    EXPECT_EQ(anchor->column, from);
    // This single frame skips columns 4 to 8, which would keep 5 dB if the skipped columns were
    // not filled.
    apply_bar_input(geometry, press(x_in(to), y_at(6.0f), true), gains, anchor);
    for (int step = 0; step < 7; ++step) {
      const int k = backwards ? from - step : from + step;
      EXPECT_NEAR(gains[static_cast<std::size_t>(k)], line[static_cast<std::size_t>(step)], 1e-4f) << k;
    }
    // Columns outside the drawn span keep their 5 dB.
    EXPECT_EQ(gains[2], 5.0f);
    EXPECT_EQ(gains[10], 5.0f);
    ASSERT_TRUE(anchor.has_value());
    EXPECT_EQ(anchor->column, to);
    EXPECT_NEAR(anchor->value_db, 6.0f, 1e-4f);
    // The release clears the anchor.
    apply_bar_input(geometry, BarPointer{.pressed = true, .pos = ImVec2(x_in(to), y_at(6.0f))}, gains, anchor);
    EXPECT_FALSE(anchor.has_value());
  }
}

// The pointer far up and left clamps to column 0 at +12 dB. The line from the anchor at column 2,
// 0 dB, then gives column 1 the midpoint of 6 dB. The anchor moves to column 0 at +12, and the far
// down-right point clamps to column 31 at -24 dB. Column 16 therefore lies 16 of 31 steps along a
// 36 dB fall.
TEST(BarInput, ADragBeyondTheEdgesFillsUpToTheEdgeColumns) {
  Gains gains = filled(5.0f);
  std::optional<DragAnchor> anchor;
  apply_bar_input(geometry, press(x_in(2), y_at(0.0f), true), gains, anchor);
  apply_bar_input(geometry, press(-300.0f, -300.0f, true), gains, anchor);  // far up and left
  EXPECT_EQ(gains[0], 12.0f);
  EXPECT_NEAR(gains[1], 6.0f, 1e-4f);
  EXPECT_EQ(gains[2], 0.0f);
  apply_bar_input(geometry, press(3000.0f, 900.0f, true), gains, anchor);  // far down and right
  EXPECT_EQ(gains[31], -24.0f);
  EXPECT_NEAR(gains[16], 12.0f + (-36.0f) * 16.0f / 31.0f, 1e-4f);
}

// With Shift, the vertical motion dy moves the column under the pointer, not the pointer's y. The
// column changes by 5.4 dB per 216 points, or 0.025 dB a point, starting from its own gain. The
// pointer at y 500 lies below the plot, where a plain drag would clamp to -24. The anchor at
// column 2 is left as it was.
TEST(BarInput, ShiftDragNudgesOneColumnClampedAndNeverSnaps) {
  Gains gains = filled(5.0f);
  gains[4] = 11.0f;
  gains[6] = 0.0f;
  std::optional<DragAnchor> anchor = DragAnchor{2, 8.0f};
  BarPointer fine = press(x_in(4), 500.0f, true);
  fine.shift = true;
  fine.dy = -216.0f;  // the whole plot height up: +5.4 dB
  apply_bar_input(geometry, fine, gains, anchor);
  EXPECT_EQ(gains[4], 12.0f) << "11 + 5.4 clamps to +12";
  fine.pos.x = x_in(6);
  fine.dy = 10.0f;
  apply_bar_input(geometry, fine, gains, anchor);
  // 10 points down gives 0 - 10 * 0.025 = -0.25, a value a plain click would have snapped to 0.
  EXPECT_NEAR(gains[6], -0.25f, 1e-5f) << "10 points down, no snap to 0";
  for (int k : {0, 2, 3, 5, 7, 31}) EXPECT_EQ(gains[static_cast<std::size_t>(k)], 5.0f) << k;
  ASSERT_TRUE(anchor.has_value());
  EXPECT_EQ(anchor->column, 2) << "the anchor stays";
  // 200 points down is 5 dB, which would take -23.9 to -28.9, so the nudge clamps at the -24
  // floor.
  gains[6] = -23.9f;
  fine.dy = 200.0f;
  apply_bar_input(geometry, fine, gains, anchor);
  EXPECT_EQ(gains[6], -24.0f);
}

// A double-click sets the column under the pointer to 0 dB whatever the pointer's height or Shift.
// It also drops any anchor.
TEST(BarInput, DoubleClickResetsOnlyTheColumnUnderThePointer) {
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    Gains gains = filled(5.0f);
    std::optional<DragAnchor> anchor = DragAnchor{2, 8.0f};
    BarPointer reset = press(x_in(7), y_at(9.0f), true);
    reset.double_clicked = true;
    reset.shift = shift;
    apply_bar_input(geometry, reset, gains, anchor);
    for (int k = 0; k < bar_columns; ++k) EXPECT_EQ(gains[static_cast<std::size_t>(k)], k == 7 ? 0.0f : 5.0f) << k;
    EXPECT_FALSE(anchor.has_value());
  }
}

// A recorded drawing of the editor over the fixture's rectangle.
class BarDrawing : public ::testing::Test {
 protected:
  // -120 dB is below the -72 dB that already draws no level bar, so level bars appear only where a
  // test sets a level.
  void SetUp() override {
    view_.in_levels.fill(-120.0f);
    view_.out_levels.fill(-120.0f);
  }
  // Clears the previous recording first, so each call holds only that drawing's shapes.
  void draw(std::optional<int> hovered = std::nullopt) {
    painter_.shapes.clear();
    draw_harmonic_bars(painter_, geometry, settings_, view_, hovered);
  }
  // The shapes of a kind that start at x (a bar or an input level bar).
  std::vector<const ui::RecordingPainter::Shape*> at_x(Kind kind, float x) const {
    // Matches the exact left edge. A gain bar and an input level bar of one column both start at
    // bar_left, so kind and x can find either.
    std::vector<const ui::RecordingPainter::Shape*> found;
    for (const auto* s : painter_.of(kind)) {
      if (s->a.x == x) found.push_back(s);
    }
    return found;
  }
  // The first text shape with exactly this string, or null when none was drawn.
  const ui::RecordingPainter::Shape* text_of(const std::string& text) const {
    for (const auto* s : painter_.of(Kind::Text)) {
      if (s->text == text) return s;
    }
    return nullptr;
  }
  // 0.18 of the 25-point column width puts a bar 4.5 points into its column.
  static float bar_left(int column) { return 134.0f + 25.0f * static_cast<float>(column) + 4.5f; }

  HelvaneSettings settings_;
  HelvaneView view_;
  ui::RecordingPainter painter_;
};

// With harmonics at 24, columns 0 to 23 are in use. Hovering turns a bar in use to
// bar_hovered_colour, but an unused column keeps bar_unused_colour. The harmonic number turns TEXT
// when hovered in either case. A gain under 1 point tall is drawn as a 2-point line at 0 dB
// instead of a filled bar; 0.1 dB is 0.6 points.
TEST_F(BarDrawing, BarColoursForColumnsInUseNotInUseAndHovered) {
  settings_.harmonics = 24;
  struct Case {
    int column;
    float db;
    std::optional<int> hovered;
    Kind kind;
    ImU32 colour;
    ImU32 number;
  };
  const std::array cases{
      Case{3, 6.0f, std::nullopt, Kind::FillRect, ui::ACCENT, ui::MUTED},
      Case{3, -6.0f, 3, Kind::FillRect, bar_hovered_colour, ui::TEXT},
      Case{24, 6.0f, std::nullopt, Kind::FillRect, bar_unused_colour, ui::DIM},
      Case{30, 6.0f, 30, Kind::FillRect, bar_unused_colour, ui::TEXT},
      Case{3, 0.1f, std::nullopt, Kind::Line, ui::DIM, ui::MUTED},  // under 1 point high
      Case{26, 0.0f, std::nullopt, Kind::Line, ui::GRID, ui::DIM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // Every other column is at 0 dB, so only c.column can draw a filled bar at its x.
    settings_.gains = filled(0.0f);
    settings_.gains[static_cast<std::size_t>(c.column)] = c.db;
    draw(c.hovered);
    const auto bars = at_x(c.kind, bar_left(c.column));
    ASSERT_EQ(bars.size(), 1u);
    const auto& bar = *bars[0];
    EXPECT_EQ(bar.colour, c.colour);
    // 0.82 - 0.18 of 25 points makes the bar 16 points wide.
    EXPECT_NEAR(bar.b.x, bar_left(c.column) + 16.0f, 1e-4f) << "bar span 0.18 W to 0.82 W";
    if (c.kind == Kind::FillRect) {
      EXPECT_EQ(bar.radius, 1.0f);
      // A filled bar spans the 0 dB line at 134 and the gain's height, whichever is higher.
      EXPECT_NEAR(bar.a.y, std::min(y_at(c.db), 134.0f), 1e-4f);
      EXPECT_NEAR(bar.b.y, std::max(y_at(c.db), 134.0f), 1e-4f);
    } else {
      EXPECT_EQ(bar.width, 2.0f);
      EXPECT_EQ(bar.a.y, 134.0f);
    }
    const auto* number = text_of(std::to_string(c.column + 1));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->colour, c.number);
    EXPECT_EQ(number->size, 10.0f);
    // Harmonic numbers sit 4 points under the plot bottom at 278.
    EXPECT_EQ(number->a.y, 282.0f);
  }
}

// With odd_even at +12, the effective gain adds +6 dB to odd harmonics and -6 dB to even ones.
// Harmonic 1 is 12 + 6 = +18 dB, beyond the plot, so its point clamps to the top at 62. Harmonic 2
// is -6 - 6 = -12 dB. The curve has one point per harmonic in use, at column centres, the first at
// 134 + 12.5 = 146.5.
TEST_F(BarDrawing, EffectiveCurveOverTheColumnsInUseClampedToThePlot) {
  settings_.harmonics = 8;
  settings_.gains[0] = 12.0f;
  settings_.odd_even = 12.0f;  // harmonic 1: +18 dB, drawn on the plot top
  settings_.gains[1] = -6.0f;  // harmonic 2: -12 dB
  draw();
  const auto curves = painter_.of(Kind::Polyline);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->colour, ui::BLUE);
  EXPECT_EQ(curves[0]->width, 1.5f);
  ASSERT_EQ(curves[0]->points.size(), 8u);
  EXPECT_EQ(curves[0]->points[0].x, 146.5f);
  EXPECT_EQ(curves[0]->points[0].y, 62.0f);
  EXPECT_NEAR(curves[0]->points[1].y, y_at(-12.0f), 1e-4f);
  EXPECT_EQ(curves[0]->points[7].x, 134.0f + 25.0f * 7.5f);
}

// The labels go on harmonics 1, 2, 4, 8, 16 and 32, so 110 Hz gives 110 to 3520 Hz. The two values
// above 1000 Hz read in k with one decimal, so 1760 shows as 1.8k. With f0 at 0, no label is
// drawn.
TEST_F(BarDrawing, FrequencyLabelsOnThePowersOfTwoOfATrackedNote) {
  view_.f0 = 110.0f;
  draw();
  std::vector<std::string> labels;
  for (const auto* s : painter_.of(Kind::Text)) {
    // Size 9 separates the frequency labels from the other texts.
    if (s->size == 9.0f) {
      labels.push_back(s->text);
      EXPECT_EQ(s->colour, ui::DIM);
      // Labels sit 2 points above the plot bottom. The recording keeps a text's anchor in b.
      EXPECT_EQ(s->a.y, 276.0f);
      EXPECT_EQ(s->b.y, 1.0f) << "anchored centre-bottom";
    }
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"110", "220", "440", "880", "1.8k", "3.5k"}));
  view_.f0 = 0.0f;
  draw();
  for (const auto* s : painter_.of(Kind::Text)) EXPECT_NE(s->size, 9.0f) << s->text;
}

// The level rows end at 362, 6 points above the rectangle's bottom. A level maps -72..0 dB onto
// 0..62 points: -72 draws no bar at all, -36 is half height (31), and +6 clamps to the full 62.
// Input bars fill 0.18 to 0.48 of the column. Output bars start at 0.52, which is 134 + 75 + 13
// for column 3. Columns in use draw at opacity 230 and unused ones at 102.
TEST_F(BarDrawing, LevelBarsRiseFromTheLevelRowsAtTheirColumnsOpacity) {
  settings_.harmonics = 8;
  view_.in_levels[0] = -72.0f;  // no bar
  view_.in_levels[1] = 0.0f;    // the full 62 points
  view_.in_levels[2] = 6.0f;
  view_.out_levels[3] = -36.0f;  // half
  view_.in_levels[20] = -36.0f;  // not in use
  draw();
  const float level_bottom = 362.0f;
  EXPECT_TRUE(at_x(Kind::FillRect, bar_left(0)).empty());
  for (int column : {1, 2}) {
    const auto bars = at_x(Kind::FillRect, bar_left(column));
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->a.y, level_bottom - 62.0f);
    EXPECT_EQ(bars[0]->b.y, level_bottom);
    EXPECT_NEAR(bars[0]->b.x, bar_left(column) + 7.5f, 1e-4f) << "input from 0.18 W to 0.48 W";
    EXPECT_EQ(bars[0]->colour, ui::with_alpha(ui::PALE, 230));
    EXPECT_EQ(bars[0]->radius, 0.0f);
  }
  const auto out = at_x(Kind::FillRect, 134.0f + 25.0f * 3.0f + 13.0f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->a.y, level_bottom - 31.0f);
  EXPECT_EQ(out[0]->colour, ui::with_alpha(ui::ACCENT, 230));
  const auto unused = at_x(Kind::FillRect, bar_left(20));
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_EQ(unused[0]->colour, ui::with_alpha(ui::PALE, 102));
}

// scaled_level_colour scales the alpha by factor: 0.9 of 255 gives 230 and 0.4 gives 102. The
// stored RGB bytes are multiplied by alpha / 255 and compared with the expected premultiplied
// bytes within 1, which absorbs rounding.
TEST(LevelColour, ScaledOpacityGivesThePremultipliedBytes) {
  struct Case {
    ImU32 colour;
    float factor;
    std::array<int, 4> premultiplied;
  };
  const std::array cases{
      Case{ui::PALE, 0.9f, {166, 173, 184, 230}},
      Case{ui::PALE, 0.4f, {74, 77, 82, 102}},
      Case{ui::ACCENT, 0.9f, {230, 1, 86, 230}},
      Case{ui::ACCENT, 0.4f, {102, 0, 38, 102}},
  };
  for (const Case& c : cases) {
    const ImU32 got = scaled_level_colour(c.colour, c.factor);
    const int alpha = static_cast<int>((got >> IM_COL32_A_SHIFT) & 0xFF);
    EXPECT_EQ(alpha, c.premultiplied[3]);
    for (int ch = 0; ch < 3; ++ch) {
      // Shifts 0, 8 and 16 read the red, green and blue bytes in ImGui's default packing.
      const int value = static_cast<int>((got >> (8 * ch)) & 0xFF);
      EXPECT_NEAR(value * alpha / 255.0, c.premultiplied[static_cast<std::size_t>(ch)], 1.0) << ch;
    }
  }
}

// The drawing opens with a clip and the well fill and closes with the edge stroke and the clip's
// pop, so every other shape lies between them. Grid labels come first among the texts, from +12
// down to -24 in 6 dB steps, at x 106 level with their lines. Only the 0 dB line uses EDGE. Both
// captions are anchored right-top at 930, 4 points inside the plot's right edge. The gain caption
// sits 2 points under the plot top and the level caption at 302.
TEST_F(BarDrawing, FrameGridAndCaptions) {
  draw();
  const auto& shapes = painter_.shapes;
  ASSERT_GE(shapes.size(), 4u);
  EXPECT_EQ(shapes.front().kind, Kind::PushClip);
  EXPECT_EQ(shapes[1].kind, Kind::FillRect);
  EXPECT_EQ(shapes[1].colour, ui::WELL);
  EXPECT_EQ(shapes[1].radius, 2.0f);
  EXPECT_EQ(shapes[shapes.size() - 2].kind, Kind::StrokeRect);
  EXPECT_EQ(shapes[shapes.size() - 2].colour, ui::EDGE);
  EXPECT_EQ(shapes.back().kind, Kind::PopClip);

  const std::array<std::string, 7> grid{"+12", "+6", "0", "-6", "-12", "-18", "-24"};
  const auto texts = painter_.texts();
  ASSERT_GE(texts.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), std::vector<std::string>(grid.begin(), grid.end()));
  EXPECT_EQ(text_of("0")->colour, ui::MUTED);
  EXPECT_EQ(text_of("-18")->colour, ui::DIM);
  EXPECT_EQ(text_of("+6")->a.x, 106.0f);
  EXPECT_EQ(text_of("+6")->a.y, y_at(6.0f));
  int edge_lines = 0;
  for (const auto* line : painter_.of(Kind::Line)) {
    if (line->colour == ui::EDGE) {
      ++edge_lines;
      EXPECT_EQ(line->a.y, 134.0f) << "the 0 dB line";
    }
  }
  EXPECT_EQ(edge_lines, 1);

  const auto* gain = text_of("GAIN \xC2\xB7 EFFECTIVE");
  const auto* level = text_of("LEVEL IN \xC2\xB7 OUT");
  ASSERT_NE(gain, nullptr);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(gain->a.x, 930.0f);
  EXPECT_EQ(gain->a.y, 64.0f);
  EXPECT_EQ(level->a.y, 302.0f);
  EXPECT_EQ(gain->b.x, 1.0f) << "anchored right-top";
  EXPECT_EQ(gain->size, 11.0f);
  EXPECT_EQ(gain->colour, ui::MUTED);
}

// The hover text gives the harmonic number and its frequency, f0 * (column + 1). It then gives the
// drawn and effective gains, each to one decimal with a sign. The effective value is not clamped
// to the plot, so harmonic 1 shows +18. Beyond the harmonic count it reads +0.0 even though
// odd_even is set. -1.25 prints as -1.2. With f0 at 0 the frequency part is left out.
TEST(BarHoverText, NamesTheHarmonicItsFrequencyAndBothGains) {
  HelvaneSettings settings;
  settings.odd_even = 12.0f;
  settings.gains[0] = 12.0f;
  settings.gains[2] = -6.0f;
  settings.gains[3] = -1.25f;
  settings.harmonics = 8;
  HelvaneView view;
  view.f0 = 110.0f;
  const std::string tail = " Drag to draw, Shift-drag fine, double-click resets.";
  EXPECT_EQ(bar_hover_text(settings, view, 2), "Harmonic 3 at 330 Hz: drawn -6.0 dB, effective +0.0 dB." + tail);
  EXPECT_EQ(bar_hover_text(settings, view, 0), "Harmonic 1 at 110 Hz: drawn +12.0 dB, effective +18.0 dB." + tail)
      << "the true effective gain, beyond the plot";
  EXPECT_EQ(bar_hover_text(settings, view, 3), "Harmonic 4 at 440 Hz: drawn -1.2 dB, effective -7.2 dB." + tail);
  EXPECT_EQ(bar_hover_text(settings, view, 12), "Harmonic 13 at 1430 Hz: drawn +0.0 dB, effective +0.0 dB." + tail)
      << "beyond the harmonic count";
  view.f0 = 0.0f;
  EXPECT_EQ(bar_hover_text(settings, view, 2), "Harmonic 3: drawn -6.0 dB, effective +0.0 dB." + tail);
}

// The editor in headless frames: the pointer through the kit's responses.
class BarEditorFrames : public ::testing::Test {
 protected:
  // Each test must end with no more ImGui assertions counted than when the fixture was built.
  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_); }
  // Clears help each frame so it holds only what that frame published. Then draws the editor at
  // (100, 50) over an 844 by 318 area, the same rectangle as geometry, so x_in and y_at hit the
  // same points.
  std::function<void()> body() {
    return [this] {
      state_.help.clear();
      ImGui::SetCursorScreenPos(ImVec2(100, 50));
      harmonic_editor(settings_, state_, 318.0f, 844.0f);
    };
  }
  // Moves the pointer, then runs one frame with it there.
  void at(ImVec2 pos) {
    ui_.move_to(pos);
    ui_.frame(body());
  }

  std::uint64_t asserts_ = framework::imgui_assert_count();
  ui::testing::Headless ui_;
  HelvaneSettings settings_;
  HelvanePanelState state_;
};

// A press at column 3, -12 dB, anchors there. One frame later the pointer is at column 9, +6 dB,
// and the skipped columns fill along the line: column 4 at -9 and column 7 at 0. The release frame
// clears the anchor. Restoring the gains and comparing with the starting settings shows that no
// other setting moved.
TEST_F(BarEditorFrames, DrawingWritesOnlyTheGainsAndTheReleaseClearsTheAnchor) {
  const HelvaneSettings before = settings_;
  at(ImVec2(x_in(3), y_at(-12.0f)));
  ui_.button(0, true);
  ui_.frame(body());
  EXPECT_TRUE(state_.drag_anchor.has_value());
  at(ImVec2(x_in(9), y_at(6.0f)));  // one frame, six columns on
  EXPECT_NEAR(settings_.gains[7], 0.0f, 1e-4f);
  EXPECT_NEAR(settings_.gains[4], -9.0f, 1e-4f);
  ui_.button(0, false);
  ui_.frame(body());
  EXPECT_FALSE(state_.drag_anchor.has_value());
  HelvaneSettings only_gains = settings_;
  only_gains.gains = before.gains;
  EXPECT_EQ(only_gains, before);
  EXPECT_NEAR(settings_.gains[9], 6.0f, 1e-4f);
  // The help starts with the hovered column's text, which here carries no frequency.
  EXPECT_EQ(state_.help.rfind("Harmonic 10: drawn +6.0 dB", 0), 0u) << state_.help;
}

// The double-click's own release must not draw: column 7 is 0 and every other column keeps 5 dB.
TEST_F(BarEditorFrames, DoubleClickResetsAndItsReleaseDrawsNothing) {
  settings_.gains.fill(5.0f);
  ui_.double_click(ImVec2(x_in(7), y_at(9.0f)), body());
  for (int k = 0; k < bar_columns; ++k) EXPECT_EQ(settings_.gains[static_cast<std::size_t>(k)], k == 7 ? 0.0f : 5.0f);
  EXPECT_FALSE(state_.drag_anchor.has_value());
}

}  // namespace
}  // namespace vorlix
