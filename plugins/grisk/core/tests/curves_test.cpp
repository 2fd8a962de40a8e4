/*
 * Checks the four shaping curves against double-precision reference formulas over inputs that
 * straddle their clamps. It also checks that the runtime choice `grisk_curve` and the compile-time
 * `apply_curve` give bit-identical results. Finally it pins the fixed points: zero stays zero, the
 * clamp at ±8 for Hard, the hold at ±64 for Fold, and Tube's uneven limits.
 */
#include "grisk/core/curves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <algorithm>

namespace vorlix {
namespace {

// The curves' formulas in double precision.
double soft_ref(double u) { return std::tanh(u); }
// Clamped at ±8, so v^8 is at most 16777216 and the result is 8 / (16777217)^(1/8), a hair under
// 1.
double hard_ref(double u) {
  const double v = std::clamp(u, -8.0, 8.0);
  return v / std::pow(1.0 + std::pow(v, 8.0), 0.125);
}
// 0.62831855 is pi / 5 in single precision.
double fold_ref(double u) { return std::sin(double{0.62831855f} * std::clamp(u, -64.0, 64.0)); }
// The negative half is scaled to saturate at -0.6, yet still has slope 1 at zero, like the
// positive half.
double tube_ref(double u) { return u >= 0.0 ? std::tanh(u) : 0.6 * std::tanh(u / 0.6); }

// Pairs each curve with its reference, so one loop covers all four.
struct CurveCase {
  Curve curve;
  double (*reference)(double);
};

constexpr std::array<CurveCase, 4> curve_cases{{
    {Curve::Soft, soft_ref},
    {Curve::Hard, hard_ref},
    {Curve::Fold, fold_ref},
    {Curve::Tube, tube_ref},
}};

// The inputs sit beyond, at and just inside the ±8 and ±64 clamps, plus tiny values and zero.
constexpr std::array<float, 17> inputs{-100.0f, -64.5f, -9.0f, -8.0f, -2.5f, -1.0f, -0.3f, -1e-4f, 0.0f,
                                       1e-4f,   0.3f,   1.0f,  2.5f,  7.9f,  8.0f,  64.5f, 100.0f};

TEST(GriskCurves, StaticTransferMatchesFormula) {
  for (const CurveCase& c : curve_cases) {
    for (float u : inputs) {
      SCOPED_TRACE(testing::Message() << "curve " << static_cast<int>(c.curve) << " u " << u);
      const double expected = c.reference(u);
      // An absolute tolerance of 5e-6 allows for single-precision rounding in the curve.
      EXPECT_NEAR(grisk_curve(c.curve, u), expected, 5e-6);
      // The compile-time choice is the same function.
      float chosen = 0.0f;
      switch (c.curve) {
        case Curve::Soft: chosen = apply_curve<Curve::Soft>(u); break;
        case Curve::Hard: chosen = apply_curve<Curve::Hard>(u); break;
        case Curve::Fold: chosen = apply_curve<Curve::Fold>(u); break;
        case Curve::Tube: chosen = apply_curve<Curve::Tube>(u); break;
      }
      // Exact equality: both paths must run the same function, not merely a close one.
      EXPECT_EQ(chosen, grisk_curve(c.curve, u));
    }
  }
}

TEST(GriskCurves, SilenceStaysSilentAndTheLimitsHold) {
  for (const CurveCase& c : curve_cases) EXPECT_EQ(grisk_curve(c.curve, 0.0f), 0.0f);
  // "Hard" is clamped at +-8 before the power and never passes 1.
  EXPECT_EQ(hard_curve(1e30f), hard_curve(8.0f));
  EXPECT_EQ(hard_curve(-std::numeric_limits<float>::infinity()), hard_curve(-8.0f));
  EXPECT_LE(hard_curve(8.0f), 1.0f);
  EXPECT_GT(hard_curve(8.0f), 0.9999f);
  EXPECT_LT(hard_curve(2.0f), 1.0f);
  // "Fold" holds its input beyond +-64.
  EXPECT_EQ(fold_curve(1000.0f), fold_curve(64.0f));
  EXPECT_EQ(fold_curve(-1000.0f), fold_curve(-64.0f));
  // "Tube": the negative half saturates at -0.6, the positive one at 1.
  EXPECT_NEAR(tube_curve(-50.0f), -0.6f, 1e-6);
  EXPECT_NEAR(tube_curve(50.0f), 1.0f, 1e-6);
}

}  // namespace
}  // namespace vorlix
