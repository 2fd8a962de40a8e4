/*
 * Checks the grisk plot drawing through a RecordingPainter that logs every shape it is given.
 * transfer_curve is sampled at fixed indices for several curve, drive and bias settings, and
 * paint_transfer_plot is checked shape by shape in its draw order. A fixture paints
 * paint_harmonics_display and picks shapes out by kind, colour or text to check bar heights, the
 * dB scale, the harmonic numbers, the floor and bright marks and the frame. Each fixture paint
 * starts from an empty painter, so a test may change settings and paint again and see only the new
 * shapes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/ui/painter.h"
#include "common/ui/tests/recording_painter.h"
#include "common/ui/theme.h"
#include "grisk/ui/plots.h"

namespace vorlix {
namespace {

using ui::RecordingPainter;
using Kind = RecordingPainter::Kind;

// One row of the transfer table: the settings to apply and the expected curve heights at five
// sample indices.
struct CurveCase {
  Curve curve;
  float drive_db;
  float bias_percent;
  std::array<float, 5> y;  // in units of d at points 0, 40, 80, 120 and 160 (x = -1.1, -0.55, 0, 0.55, 1.1)
};

// Index i maps to x = -1.1 + 2.2 × i / 160, so indices 0, 40, 80, 120 and 160 land on the x values
// in CurveCase. With centre (100, 200) and d = 50, k = 4 expects x = 100 + 1.1 × 50 = 155. For the
// first case it expects y = 200 - 0.36704 × 50 ≈ 181.65, because screen y grows downward.
TEST(TransferCurve, PointsForEachCurveDriveAndBias) {
  const std::array cases{
      // tanh(0.35 x): nearly straight, about ±0.37 at the ends.
      CurveCase{Curve::Soft, 0, 0, {-0.36704f, -0.19016f, 0, 0.19016f, 0.36704f}},
      // Flat at ±1 but for a steep rise through the centre.
      CurveCase{Curve::Hard, 36, 0, {-1, -1, 0, 1, 1}},
      // Full bias: still through the centre, the upper half flatter.
      CurveCase{Curve::Soft, 0, 100, {-0.27133f, -0.12167f, 0, 0.09439f, 0.16498f}},
      // Driven hard with full bias the lower half passes -1.1 and is clamped.
      CurveCase{Curve::Soft, 36, 100, {-1.1f, -1.1f, 0, 0.33596f, 0.33596f}},
      CurveCase{Curve::Fold, 12, 0, {-0.82093f, -0.46312f, 0, 0.46312f, 0.82093f}},
      // Folded back past the peak: the ends come down again.
      CurveCase{Curve::Fold, 36, 0, {-0.4304f, -0.97536f, 0, 0.97536f, 0.4304f}},
      // The negative half clips earlier.
      CurveCase{Curve::Tube, 0, 0, {-0.33962f, -0.18616f, 0, 0.19016f, 0.36704f}},
      CurveCase{Curve::Tube, 12, 100, {-1.1f, -0.63041f, 0, 0.25241f, 0.31731f}},
  };
  const ImVec2 centre(100, 200);
  const float d = 50;
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "curve " << static_cast<int>(c.curve) << ", drive " << c.drive_db
                                    << ", bias " << c.bias_percent);
    GriskSettings settings;
    settings.curve = c.curve;
    settings.drive = c.drive_db;
    settings.bias = c.bias_percent;
    const auto points = transfer_curve(settings, centre, d);
    for (std::size_t k = 0; k < c.y.size(); ++k) {
      const std::size_t i = k * 40;
      SCOPED_TRACE(i);
      EXPECT_NEAR(points[i].x, centre.x + (-1.1f + 0.55f * static_cast<float>(k)) * d, 1e-3f);
      EXPECT_NEAR(points[i].y, centre.y - c.y[k] * d, 1e-3f);
    }
    // Every point, not only the five sampled ones, must stay within ±1.1 d of the centre height,
    // with 1e-4 slack for rounding.
    for (const ImVec2& p : points) EXPECT_LE(std::fabs(p.y - centre.y), 1.1f * d + 1e-4f);
  }
}

TEST(TransferPlot, DrawsWellGridAxesUnityCurveTitleAndOutlineInOrder) {
  RecordingPainter painter;
  GriskSettings settings;
  settings.curve = Curve::Hard;
  const ImVec2 min(10, 20);
  paint_transfer_plot(painter, min, transfer_plot_size, settings);
  // The expected corners assume a 236-point square at (10, 20). The centre is then (10 + 118, 20 +
  // 118) = (128, 138), and d = 106.2 is 0.45 × 236.
  const ImVec2 max(246, 256);
  const float cx = 128;
  const float cy = 138;
  const float d = 106.2f;

  struct Expected {
    Kind kind;
    ImU32 colour;
    ImVec2 a, b;
  };
  // Draw order: clip, well fill, then four pairs of grid lines (vertical, then horizontal) at -d,
  // -d/2, +d/2 and +d from the centre. After them come the two axes, the unity diagonal from
  // bottom-left to top-right, the curve, the title, the outline and the pop of the clip.
  const std::vector<Expected> expected{
      {Kind::PushClip, 0, min, max},
      {Kind::FillRect, ui::WELL, min, max},
      {Kind::Line, ui::GRID, {cx - d, min.y}, {cx - d, max.y}},
      {Kind::Line, ui::GRID, {min.x, cy + d}, {max.x, cy + d}},
      {Kind::Line, ui::GRID, {cx - d / 2, min.y}, {cx - d / 2, max.y}},
      {Kind::Line, ui::GRID, {min.x, cy + d / 2}, {max.x, cy + d / 2}},
      {Kind::Line, ui::GRID, {cx + d / 2, min.y}, {cx + d / 2, max.y}},
      {Kind::Line, ui::GRID, {min.x, cy - d / 2}, {max.x, cy - d / 2}},
      {Kind::Line, ui::GRID, {cx + d, min.y}, {cx + d, max.y}},
      {Kind::Line, ui::GRID, {min.x, cy - d}, {max.x, cy - d}},
      {Kind::Line, ui::EDGE, {min.x, cy}, {max.x, cy}},
      {Kind::Line, ui::EDGE, {cx, min.y}, {cx, max.y}},
      {Kind::Line, ui::DIM, {cx - d, cy + d}, {cx + d, cy - d}},
      {Kind::Polyline, ui::ACCENT, {}, {}},
      {Kind::Text, ui::MUTED, {min.x + 8, min.y + 6}, {0, 0}},
      {Kind::StrokeRect, ui::EDGE, min, max},
      {Kind::PopClip, 0, {}, {}},
  };
  ASSERT_EQ(painter.shapes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const RecordingPainter::Shape& s = painter.shapes[i];
    EXPECT_EQ(s.kind, expected[i].kind);
    EXPECT_EQ(s.colour, expected[i].colour);
    // The polyline carries its geometry in points, checked below, and the closing PopClip carries
    // none.
    if (s.kind == Kind::Polyline || s.kind == Kind::PopClip) continue;
    EXPECT_NEAR(s.a.x, expected[i].a.x, 1e-3f);
    EXPECT_NEAR(s.a.y, expected[i].a.y, 1e-3f);
    EXPECT_NEAR(s.b.x, expected[i].b.x, 1e-3f);
    EXPECT_NEAR(s.b.y, expected[i].b.y, 1e-3f);
  }
  // Shapes 1 and 15 are the well fill and the outline, both with corners rounded by 2.
  EXPECT_EQ(painter.shapes[1].radius, 2.0f);
  EXPECT_EQ(painter.shapes[15].radius, 2.0f);
  const RecordingPainter::Shape& curve = painter.shapes[13];
  EXPECT_EQ(curve.width, 2.0f);
  // The curve's ends must lie 1.1 d either side of the centre, 128 ± 116.82, so it spills past the
  // ±d grid but stays inside the 236-point clip.
  ASSERT_EQ(curve.points.size(), std::size_t{transfer_point_count});
  EXPECT_NEAR(curve.points.front().x, cx - 1.1f * d, 1e-3f);
  EXPECT_NEAR(curve.points.back().x, cx + 1.1f * d, 1e-3f);
  EXPECT_EQ(painter.shapes[14].text, "TRANSFER");
  EXPECT_EQ(painter.shapes[14].size, 11.0f);
}

// A display rectangle whose columns are 20 points wide: left = 44, right =
// 364; top = 44, bottom = 286, so 242 points span 72 dB.
class HarmonicsDisplay : public ::testing::Test {
 protected:
  const ImVec2 min{10, 20};
  // The width is a 34-point left margin, 16 columns of 20 points and a 10-point right margin,
  // which gives max = (374, 310).
  const ImVec2 max{10 + 34 + 320 + 10, 20 + 290};
  static constexpr float left = 44;
  static constexpr float c = 20;
  static constexpr float top = 44;
  static constexpr float bottom = 286;
  static constexpr float h = 242;

  // Every level starts at -120 dB, below the display floor, so no bar is drawn unless a test
  // raises that harmonic.
  HarmonicsDisplay() {
    view_.in_levels.fill(-120);
    view_.out_levels.fill(-120);
  }
  void paint() {
    // A fresh painter on each call keeps the shapes of an earlier paint out of the lookups.
    painter_ = RecordingPainter();
    paint_harmonics_display(painter_, min, max, view_, settings_);
  }
  // Returns the matching fills in draw order, which is column order for the bar test.
  std::vector<const RecordingPainter::Shape*> fills(ImU32 colour) const {
    std::vector<const RecordingPainter::Shape*> out;
    for (const auto* s : painter_.of(Kind::FillRect)) {
      if (s->colour == colour) out.push_back(s);
    }
    return out;
  }
  const RecordingPainter::Shape* text(const std::string& t) const {
    for (const auto* s : painter_.of(Kind::Text)) {
      if (s->text == t) return s;
    }
    return nullptr;
  }

  GriskView view_;
  GriskSettings settings_;
  RecordingPainter painter_;
};

// Heights run linearly from -72 dB (no bar) to 0 dB (the full 242 points). -36 gives fraction 0.5,
// so a.y = 286 - 121 = 165, and +6 is clamped to full height. The -72, -120 and NaN levels draw
// nothing. In column 0 the input bar spans x = 44 + 0.16 × 20 = 47.2 to 53.6.
TEST_F(HarmonicsDisplay, BarsOnlyAboveTheFloorWithTheirLevelHeights) {
  view_.in_levels[0] = 0;      // full height
  view_.in_levels[1] = -72;    // at the floor: no bar
  view_.in_levels[2] = -120;   // nothing measured
  view_.in_levels[3] = -36;    // half height
  view_.in_levels[4] = 6;      // above the top: clamped to full height
  view_.in_levels[5] = NAN;
  view_.out_levels[1] = -36;   // an output bar without an input bar
  paint();
  const auto in = fills(ui::PALE);
  const auto out = fills(ui::ACCENT);
  ASSERT_EQ(in.size(), 3u);
  ASSERT_EQ(out.size(), 1u);
  struct Bar {
    const RecordingPainter::Shape* shape;
    int column;
    float from, to, fraction;
  };
  for (const Bar& bar : {Bar{in[0], 0, 0.16f, 0.48f, 1.0f}, Bar{in[1], 3, 0.16f, 0.48f, 0.5f},
                         Bar{in[2], 4, 0.16f, 0.48f, 1.0f}, Bar{out[0], 1, 0.52f, 0.84f, 0.5f}}) {
    SCOPED_TRACE(bar.column);
    const float xl = left + static_cast<float>(bar.column) * c;
    EXPECT_NEAR(bar.shape->a.x, xl + bar.from * c, 1e-3f);
    EXPECT_NEAR(bar.shape->b.x, xl + bar.to * c, 1e-3f);
    EXPECT_NEAR(bar.shape->a.y, bottom - bar.fraction * h, 1e-3f);
    EXPECT_EQ(bar.shape->b.y, bottom);
    EXPECT_EQ(bar.shape->radius, 0.0f);
  }
}

// Six lines at 12 dB steps: line i sits at top + 242 × i / 6. For example, -60 dB sits at 44 +
// 201.67 = 245.67. The -72 dB floor at the bottom gets neither a line nor a label.
TEST_F(HarmonicsDisplay, ScaleFromZeroToMinusSixtyWithoutTheBottomLine) {
  paint();
  const std::array<std::string, 6> labels{"0", "-12", "-24", "-36", "-48", "-60"};
  std::vector<const RecordingPainter::Shape*> grid;
  for (const auto* s : painter_.of(Kind::Line)) {
    if (s->colour == ui::GRID) grid.push_back(s);
  }
  ASSERT_EQ(grid.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    const float y = top + h * static_cast<float>(i) / 6.0f;
    EXPECT_NEAR(grid[i]->a.y, y, 1e-3f);
    EXPECT_EQ(grid[i]->a.x, left);
    EXPECT_EQ(grid[i]->b.x, left + 16 * c);
    const auto* label = text(labels[i]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, ui::DIM);
    EXPECT_NEAR(label->a.y, y, 1e-3f);
    EXPECT_EQ(label->a.x, min.x + 6);
    EXPECT_EQ(label->b.y, 0.5f);
  }
}

// Harmonic numbers 1 to 16 are centred under their columns: n = 1 at x = 44 + 0.5 × 20 = 54, four
// points below the bottom. Only the push_at number turns ACCENT, and only once push is nonzero,
// including a negative value.
TEST_F(HarmonicsDisplay, PushHarmonicNumberLightsOnlyWhilePushIsNotZero) {
  settings_.push_at = 3;
  settings_.push = 0;
  paint();
  for (int n = 1; n <= 16; ++n) {
    const auto* number = text(std::to_string(n));
    ASSERT_NE(number, nullptr) << n;
    EXPECT_EQ(number->colour, ui::MUTED) << n;
    EXPECT_NEAR(number->a.x, left + (static_cast<float>(n) - 0.5f) * c, 1e-3f);
    EXPECT_EQ(number->a.y, bottom + 4);
  }
  settings_.push = -4;
  paint();
  EXPECT_EQ(text("3")->colour, ui::ACCENT);
  EXPECT_EQ(text("4")->colour, ui::MUTED);
}

// floor and bright are in harmonic units: a mark sits at left + (value - 0.5) × c. A value of 0
// gives no mark. 0.25 draws at 39, left of the columns. 32 lies past the last column and gives
// none. 16.5 lands exactly on the right edge at 364 and is still drawn.
TEST_F(HarmonicsDisplay, FloorAndBrightMarksWithinTheColumnsOnly) {
  struct Case {
    float floor, bright;
    float floor_x, bright_x;  // NAN: no mark
  };
  const std::array cases{
      Case{0, 0, NAN, NAN},
      Case{0.25f, 32, left - 0.25f * c, NAN},        // a quarter column left of the plot area
      Case{2, 4, left + 1.5f * c, left + 3.5f * c},  // column centres of harmonics 2 and 4
      Case{1, 16.5f, left + 0.5f * c, left + 16 * c},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "floor " << k.floor << ", bright " << k.bright);
    settings_.floor = k.floor;
    settings_.bright = k.bright;
    paint();
    for (const auto& [name, x] : {std::pair{"FLOOR", k.floor_x}, std::pair{"BRIGHT", k.bright_x}}) {
      SCOPED_TRACE(name);
      const auto* caption = text(name);
      const RecordingPainter::Shape* line = nullptr;
      for (const auto* s : painter_.of(Kind::Line)) {
        // A mark line is paired with its caption by starting 4 points left of the caption's x.
        if (s->colour == ui::BLUE && caption != nullptr && std::fabs(s->a.x + 4 - caption->a.x) < 1e-3f) line = s;
      }
      if (std::isnan(x)) {
        EXPECT_EQ(caption, nullptr);
        continue;
      }
      ASSERT_NE(caption, nullptr);
      ASSERT_NE(line, nullptr);
      EXPECT_NEAR(line->a.x, x, 1e-3f);
      EXPECT_EQ(line->b.x, line->a.x);
      EXPECT_EQ(line->a.y, top);
      EXPECT_EQ(line->b.y, bottom);
      EXPECT_EQ(caption->colour, ui::BLUE);
      EXPECT_EQ(caption->a.y, top);
    }
  }
}

// Besides the frame order, the title must start at the column area's left edge and the legend at
// max.x - 10 = 364, the columns' right end.
TEST_F(HarmonicsDisplay, WellTitlesAndOutlineFrameTheDisplay) {
  paint();
  const auto& shapes = painter_.shapes;
  ASSERT_GE(shapes.size(), 4u);
  EXPECT_EQ(shapes.front().kind, Kind::PushClip);
  EXPECT_EQ(shapes[1].kind, Kind::FillRect);
  EXPECT_EQ(shapes[1].colour, ui::WELL);
  EXPECT_EQ(shapes[shapes.size() - 2].kind, Kind::StrokeRect);
  EXPECT_EQ(shapes[shapes.size() - 2].colour, ui::EDGE);
  EXPECT_EQ(shapes.back().kind, Kind::PopClip);
  const auto* title = text("HARMONICS");
  const auto* legend = text("IN \xC2\xB7 OUT");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(title->a.x, left);
  EXPECT_EQ(legend->a.x, max.x - 10);
  EXPECT_EQ(legend->b.x, 1.0f);
  EXPECT_EQ(title->a.y, min.y + 6);
}

}  // namespace
}  // namespace vorlix
