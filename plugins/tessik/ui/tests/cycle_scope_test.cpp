// The cycle scope: frame, grid, the empty text, the peak and the seven traces.
#include "tessik/ui/cycle_scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/ui/tests/headless.h"
#include "common/ui/tests/recording_painter.h"
#include "common/ui/theme.h"

namespace vorlix {
namespace {

using Kind = ui::RecordingPainter::Kind;

// Non-finite samples must count as 0, both for the peak and for where a trace point is drawn.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The scope's rectangle in these tests: a plot of 300 × 112 points.
const ImRect scope_rect(ImVec2(40, 60), ImVec2(360, 200));

// A colour as the Part's premultiplied bytes: each channel times its opacity.
void expect_premultiplied(ImU32 colour, int r, int g, int b, int a) {
  // channel takes one byte of the colour at ImGui's shift for it. Each colour byte is then scaled
  // by alpha/255 before it is compared. For example, row 0's red of 22 at alpha 31 matches a
  // stored byte of about 181.
  const auto channel = [&](int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
  const int alpha = channel(IM_COL32_A_SHIFT);
  EXPECT_EQ(alpha, a);
  EXPECT_NEAR(channel(IM_COL32_R_SHIFT) * alpha / 255.0, r, 1.0);
  EXPECT_NEAR(channel(IM_COL32_G_SHIFT) * alpha / 255.0, g, 1.0);
  EXPECT_NEAR(channel(IM_COL32_B_SHIFT) * alpha / 255.0, b, 1.0);
}

// Without has_scope the module has written nothing, so no trace is drawn even though row 6 holds
// samples. From the rectangle 40..360 × 60..200 the plot is inset to x 50..350 and y 80..192.
TEST(CycleScope, WithoutAScopeShowsTheFrameGridAndPlayANote) {
  TessikView view;
  view.scope[6].fill(0.5f);  // samples are ignored until the module has written a scope
  ui::RecordingPainter p;
  draw_cycle_scope(p, scope_rect, view);

  // The clip is pushed first and popped last, so every shape stays inside the scope's rectangle.
  ASSERT_GE(p.shapes.size(), 2u);
  EXPECT_EQ(p.shapes.front().kind, Kind::PushClip);
  EXPECT_EQ(p.shapes.front().a.x, 40.0f);
  EXPECT_EQ(p.shapes.front().b.y, 200.0f);
  EXPECT_EQ(p.shapes.back().kind, Kind::PopClip);
  const auto fills = p.of(Kind::FillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->colour, ui::WELL);
  EXPECT_EQ(fills[0]->radius, 2.0f);
  EXPECT_EQ(fills[0]->a.x, 40.0f);
  EXPECT_EQ(fills[0]->b.y, 200.0f);
  EXPECT_TRUE(p.of(Kind::Polyline).empty());

  const auto texts = p.of(Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "LAST 8 CYCLES, OVERLAID");
  EXPECT_EQ(texts[0]->a.x, 48.0f);
  EXPECT_EQ(texts[0]->a.y, 65.0f);
  EXPECT_EQ(texts[0]->b.x, 0.0f);
  EXPECT_EQ(texts[0]->colour, ui::MUTED);
  EXPECT_EQ(texts[0]->size, 10.0f);
  EXPECT_EQ(texts[1]->text, "play a note");
  EXPECT_EQ(texts[1]->a.x, 200.0f);  // centre of the plot 50..350
  EXPECT_EQ(texts[1]->a.y, 136.0f);  // mid of 80..192
  EXPECT_EQ(texts[1]->b.x, 0.5f);
  EXPECT_EQ(texts[1]->b.y, 0.5f);
  EXPECT_EQ(texts[1]->colour, ui::DIM);
  EXPECT_EQ(texts[1]->size, 12.0f);

  // Quarter lines in the grid colour over the plot's height, then the centre line.
  const auto lines = p.of(Kind::Line);
  // Quarter lines lie at 50 + 300·k/4, giving 125, 200 and 275. The centre line at y 136 comes
  // last, in the edge colour.
  ASSERT_EQ(lines.size(), 4u);
  const float xs[] = {125.0f, 200.0f, 275.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]->a.x, xs[i]);
    EXPECT_EQ(lines[i]->b.x, xs[i]);
    EXPECT_EQ(lines[i]->a.y, 80.0f);
    EXPECT_EQ(lines[i]->b.y, 192.0f);
    EXPECT_EQ(lines[i]->colour, ui::GRID);
    EXPECT_EQ(lines[i]->width, 1.0f);
  }
  EXPECT_EQ(lines[3]->a.x, 50.0f);
  EXPECT_EQ(lines[3]->b.x, 350.0f);
  EXPECT_EQ(lines[3]->a.y, 136.0f);
  EXPECT_EQ(lines[3]->colour, ui::EDGE);
}

// An all-zero scope still gives a peak of 0.000001, so the peak is never zero. A sample smaller
// than that floor does not lower it.
TEST(CycleScope, PeakIsTheLargestFiniteMagnitudeOfAllRows) {
  struct Case {
    const char* name;
    std::size_t row, point;
    float sample;
    float peak;
  };
  const Case cases[] = {
      {"all zero", 0, 0, 0.0f, 0.000001f},
      {"a tiny sample stays above the floor", 3, 5, 1e-9f, 0.000001f},
      {"negative", 2, 10, -0.75f, 0.75f},
      {"in the running cycle", 7, 63, 2.0f, 2.0f},
      {"infinity counts as 0", 4, 1, inf, 0.25f},
      {"minus infinity counts as 0", 4, 1, -inf, 0.25f},
      {"not a number counts as 0", 4, 1, nan, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TessikScope scope{};
    // A finite −0.25 is planted beside each non-finite sample. A peak of 0.25 then shows the
    // non-finite value was skipped rather than taken as the largest.
    if (std::isnan(c.sample) || std::isinf(c.sample)) scope[1][2] = -0.25f;
    scope[c.row][c.point] = c.sample;
    EXPECT_EQ(scope_peak(scope), c.peak);
  }
}

TEST(CycleScope, DrawsSevenTracesScaledByThePeakOfAllEightRows) {
  TessikView view;
  view.has_scope = true;
  view.scope[7][20] = -2.0f;  // the running cycle holds the peak but is not drawn
  view.scope[6][10] = 1.0f;
  view.scope[0][0] = -0.5f;
  view.scope[3][63] = 2.0f;
  ui::RecordingPainter p;
  draw_cycle_scope(p, scope_rect, view);

  EXPECT_EQ(p.texts(), std::vector<std::string>{"LAST 8 CYCLES, OVERLAID"});
  const auto traces = p.of(Kind::Polyline);
  ASSERT_EQ(traces.size(), 7u);
  const float mid = 136.0f;
  const float full = 0.48f * 112.0f;  // the peak's distance from the centre line
  for (const auto* trace : traces) {
    ASSERT_EQ(trace->points.size(), 64u);
    EXPECT_EQ(trace->points.front().x, 50.0f);
    EXPECT_EQ(trace->points.back().x, 350.0f);
    // Point j lies at x = 50 + 300·j/63, so point 21 is at x 150.
    EXPECT_FLOAT_EQ(trace->points[21].x, 50.0f + 300.0f * 21.0f / 63.0f);
    for (const ImVec2& point : trace->points) {
      EXPECT_GT(point.y, 80.0f);
      EXPECT_LT(point.y, 192.0f);
    }
  }
  // Trace index i is scope row i, since row 7 is skipped and the order is kept.
  EXPECT_FLOAT_EQ(traces[6]->points[10].y, mid - full / 2.0f);  // positive upwards
  EXPECT_EQ(traces[6]->points[11].y, mid);
  EXPECT_FLOAT_EQ(traces[0]->points[0].y, mid + full / 4.0f);
  EXPECT_FLOAT_EQ(traces[3]->points[63].y, mid - full);

  // Oldest first in rising opacity, the newest completed cycle in the accent.
  const int greys[6][4] = {{22, 23, 24, 31},  {37, 38, 41, 51},   {52, 54, 57, 71},
                           {66, 69, 73, 92},  {81, 84, 90, 112},  {96, 100, 106, 133}};
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    expect_premultiplied(traces[row]->colour, greys[row][0], greys[row][1], greys[row][2], greys[row][3]);
    EXPECT_EQ(traces[row]->width, 1.0f);
  }
  EXPECT_EQ(traces[6]->colour, ui::ACCENT);
  EXPECT_EQ(traces[6]->width, 2.0f);
}

// In the silent view every point lies on y 136. In the broken view the infinite and NaN points in
// row 6 also lie at 136. Row 5's 0.5 is the only finite non-zero sample, so it becomes the peak.
TEST(CycleScope, SilentAndNonFiniteSamplesLieOnTheCentreLine) {
  TessikView silent;
  silent.has_scope = true;
  TessikView broken = silent;
  broken.scope[6][4] = inf;
  broken.scope[6][5] = nan;
  broken.scope[5][9] = 0.5f;
  for (const TessikView* view : {&silent, &broken}) {
    ui::RecordingPainter p;
    draw_cycle_scope(p, scope_rect, *view);
    const auto traces = p.of(Kind::Polyline);
    ASSERT_EQ(traces.size(), 7u);
    for (std::size_t row = 0; row < traces.size(); ++row) {
      for (std::size_t j = 0; j < 64; ++j) {
        // This is the one point expected off the centre line; it is checked after the loop.
        if (view == &broken && row == 5 && j == 9) continue;
        ASSERT_EQ(traces[row]->points[j].y, 136.0f) << "row " << row << " point " << j;
      }
    }
    if (view == &broken) {
      // The infinite sample did not become the peak: the finite one still reaches full scale.
      EXPECT_FLOAT_EQ(traces[5]->points[9].y, 136.0f - 0.48f * 112.0f);
    }
  }
}

// The first call passes an explicit width of 250. avail is read between the two calls, so it is
// the width left on the new line where the default-width call is placed.
TEST(CycleScope, TakesTheAvailableWidthAndTheGivenHeight) {
  ui::testing::Headless ui;
  ImVec2 given, whole, avail;
  ui.frame([&] {
    ImGui::SetCursorScreenPos(ImVec2(30, 40));
    cycle_scope(TessikView{}, cycle_scope_height, 250.0f);
    given = ImGui::GetItemRectSize();
    avail = ImGui::GetContentRegionAvail();
    cycle_scope(TessikView{}, cycle_scope_height);
    whole = ImGui::GetItemRectSize();
  });
  // Both calls take the given height of 140, which equals cycle_scope_height.
  EXPECT_EQ(given.x, 250.0f);
  EXPECT_EQ(given.y, 140.0f);
  EXPECT_EQ(whole.x, avail.x);
  EXPECT_EQ(whole.y, 140.0f);
}

}  // namespace
}  // namespace vorlix
