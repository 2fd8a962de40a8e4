// The elementary functions against the C library's long double ones: within
// 1 ulp over each caller's domain, and the C library's special values.
#include "maths/elementary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vorlix::maths {
namespace {

// Distance in representable floats between a and the reference value.
double ulps_from(float a, long double reference) {
  // The reference is rounded to float only to find the size of one float step near it; the error
  // itself is measured against the unrounded reference, so a correctly rounded result scores at
  // most 0.5.
  const auto ref = static_cast<float>(reference);
  // An infinity on either side counts only if both are the same infinity; any other mix returns
  // 1e9, far above every bound the tests allow.
  if (std::isinf(ref) || std::isinf(a)) return a == ref ? 0.0 : 1e9;
  // The step is the gap above |ref|. At ref = 0 it is the smallest subnormal, 2^-149, so the
  // division below never divides by zero.
  const long double ulp = std::nextafter(std::fabs(ref), std::numeric_limits<float>::infinity()) - std::fabs(ref);
  return static_cast<double>(std::fabs(static_cast<long double>(a) - reference) / ulp);
}

// The same measure for double results, with the step taken between doubles.
double ulps_from(double a, long double reference) {
  const auto ref = static_cast<double>(reference);
  if (std::isinf(ref) || std::isinf(a)) return a == ref ? 0.0 : 1e9;
  const long double ulp = std::nextafter(std::fabs(ref), std::numeric_limits<double>::infinity()) - std::fabs(ref);
  return static_cast<double>(std::fabs(static_cast<long double>(a) - reference) / ulp);
}

// A seeded linear congruential generator, for points spread over a range.
struct Points {
  // Set by brace initialisation with a fixed seed, so each test draws the same points on every
  // run.
  std::uint64_t state;
  double next(double lo, double hi) {
    // A 64-bit linear congruential step; the unsigned arithmetic wraps mod 2^64.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits times 2^-53 give a value in [0, 1), so the result lies in [lo, hi). When lo
    // == hi it is exactly lo, which the pow cases use to hold the base fixed.
    return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1p-53;
  }
};

// One function under test, its long double reference and the range its points are drawn from.
struct FloatCase {
  const char* name;
  float (*ours)(float);
  long double (*reference)(long double);
  double lo, hi;
  bool log_spaced;  // points spread over the exponent, for ranges of many octaves
};

// Plain wrappers give each overloaded std function a single long double signature, so it fits the
// reference pointer in FloatCase.
long double ref_exp2(long double x) { return std::exp2(x); }
long double ref_exp(long double x) { return std::exp(x); }
long double ref_expm1(long double x) { return std::expm1(x); }
long double ref_log(long double x) { return std::log(x); }
long double ref_log2(long double x) { return std::log2(x); }
long double ref_log10(long double x) { return std::log10(x); }
long double ref_sin(long double x) { return std::sin(x); }
long double ref_cos(long double x) { return std::cos(x); }
long double ref_tan(long double x) { return std::tan(x); }
long double ref_tanh(long double x) { return std::tanh(x); }
long double ref_acos(long double x) { return std::acos(x); }
// The reference for 10^x is pow with base 10 in long double.
long double ref_exp10(long double x) { return std::pow(10.0L, x); }
long double ref_eighth_root(long double x) { return std::pow(x, 0.125L); }

// Unqualified calls inside vorlix::maths find the float overloads declared there, so these
// wrappers pin the functions under test to float(*)(float).
float our_exp2(float x) { return exp2(x); }
float our_exp(float x) { return exp(x); }
float our_expm1(float x) { return expm1(x); }
float our_log(float x) { return log(x); }
float our_log2(float x) { return log2(x); }
float our_log10(float x) { return log10(x); }
float our_sin(float x) { return sin(x); }
float our_cos(float x) { return cos(x); }
float our_tan(float x) { return tan(x); }
float our_tanh(float x) { return tanh(x); }
float our_acos(float x) { return acos(x); }
float our_exp10(float x) { return exp10(x); }
float our_eighth_root(float x) { return eighth_root(x); }

// The ranges follow the float limits: exp2 from -149, the smallest subnormal's exponent, to just
// below 128. exp stops at 88.7, below ln of the largest float; its lower end of -103 is about -149
// ln 2.
TEST(ElementaryFloat, EveryFunctionIsWithinOneUlpOverItsDomain) {
  const FloatCase cases[] = {
      {"exp2", our_exp2, ref_exp2, -149.0, 127.9, false},
      {"exp2 near 0", our_exp2, ref_exp2, -1.0, 1.0, false},
      {"exp", our_exp, ref_exp, -103.0, 88.7, false},
      {"expm1 small", our_expm1, ref_expm1, -0.6, 0.6, false},
      {"expm1", our_expm1, ref_expm1, -30.0, 88.0, false},
      {"log", our_log, ref_log, 0x1p-149, 0x1p127, true},
      {"log near 1", our_log, ref_log, 0.5, 2.0, false},
      {"log2", our_log2, ref_log2, 0x1p-149, 0x1p127, true},
      {"log10", our_log10, ref_log10, 0x1p-149, 0x1p127, true},
      {"log10 near 1", our_log10, ref_log10, 0.7, 1.4, false},
      {"sin", our_sin, ref_sin, -100.0, 100.0, false},
      {"sin turn", our_sin, ref_sin, -7.0, 7.0, false},
      {"sin small", our_sin, ref_sin, 0x1p-60, 0.1, true},
      {"cos", our_cos, ref_cos, -100.0, 100.0, false},
      {"cos turn", our_cos, ref_cos, -7.0, 7.0, false},
      {"tan", our_tan, ref_tan, -1.5707, 1.5707, false},
      {"tan wide", our_tan, ref_tan, -30.0, 30.0, false},
      {"tanh", our_tanh, ref_tanh, -12.0, 12.0, false},
      {"tanh small", our_tanh, ref_tanh, 0x1p-40, 0.5, true},
      {"exp10", our_exp10, ref_exp10, -44.0, 38.0, false},
      {"acos", our_acos, ref_acos, -1.0, 1.0, false},
      {"acos near 1", our_acos, ref_acos, 1.0 - 1e-3, 1.0, false},
      {"eighth root", our_eighth_root, ref_eighth_root, 1.0, 0x1p24, true},
  };
  constexpr int points_per_case = 200000;
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is reseeded identically, so a failing worst_x reproduces on the next run.
    Points points{0x5eed};
    double worst = 0.0;
    float worst_x = 0.0f;
    int off_by_one = 0;
    for (int i = 0; i < points_per_case; ++i) {
      // Log-spaced cases draw log2 uniformly, so each octave gets an equal share. For log over
      // 2^-149 to 2^127, that is about 725 of the 200000 points in each of 276 octaves.
      const double u =
          c.log_spaced ? std::exp2(points.next(std::log2(c.lo), std::log2(c.hi))) : points.next(c.lo, c.hi);
      // The same float argument goes to both sides, so only the function's own error is measured,
      // not the rounding of u.
      const auto x = static_cast<float>(u);
      const double e = ulps_from(c.ours(x), c.reference(x));
      // Above 0.5 the result is not the correctly rounded float.
      if (e > 0.5) ++off_by_one;
      if (e > worst) {
        worst = e;
        worst_x = x;
      }
    }
    // Hexfloat prints the exact bits of the worst argument, so it can be fed back directly.
    EXPECT_LE(worst, 1.0) << "at x = " << worst_x << " (" << std::hexfloat << worst_x << ")";
    // Rounded from a double within about 2^-44: the correctly rounded float
    // nearly always.
    EXPECT_LE(off_by_one, points_per_case / 1000);
  }
}

TEST(ElementaryFloat, PowIsWithinOneUlpForTheCallersBasesAndExponents) {
  struct PowCase {
    const char* name;
    double base_lo, base_hi, exp_lo, exp_hi;
  };
  // With base_lo equal to base_hi the base is fixed, as in 10^(dB / 20); only the exponent varies.
  const PowCase cases[] = {
      {"decibels", 10.0, 10.0, -7.0, 7.0},    // 10^(dB / 20)
      {"sweep", 18.75, 18.75, 0.0, 1.0},
      {"general", 1e-6, 1e6, -6.0, 6.0},
  };
  for (const PowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Points points{0xb0b};
    double worst = 0.0;
    for (int i = 0; i < 100000; ++i) {
      const auto b = static_cast<float>(points.next(c.base_lo, c.base_hi));
      const auto y = static_cast<float>(points.next(c.exp_lo, c.exp_hi));
      const long double exact = std::pow(static_cast<long double>(b), static_cast<long double>(y));
      // b and y are floats here, so this calls the float pow.
      worst = std::fmax(worst, ulps_from(pow(b, y), exact));
    }
    EXPECT_LE(worst, 1.0);
  }
}

TEST(ElementaryFloat, Atan2IsWithinOneUlpInEveryQuadrant) {
  Points points{0xa7a2};
  double worst = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const double scale = std::exp2(points.next(-20.0, 20.0));
    const auto y = static_cast<float>(points.next(-1.0, 1.0) * scale);
    // On even iterations x and y share the scale. On odd ones only y is scaled, so y/x ranges over
    // about 2^40 either way and every branch of angle_from is reached.
    const auto x = static_cast<float>(points.next(-1.0, 1.0) * (i % 2 == 0 ? scale : 1.0));
    const long double exact = std::atan2(static_cast<long double>(y), static_cast<long double>(x));
    worst = std::fmax(worst, ulps_from(atan2(y, x), exact));
  }
  EXPECT_LE(worst, 1.0);
}

TEST(ElementaryDouble, TanPowAndLog10StayWithinAFewUlp) {
  Points points{0xd0b1e};
  double tan_worst = 0.0, pow_worst = 0.0, log_worst = 0.0;
  for (int i = 0; i < 100000; ++i) {
    const double a = points.next(0.0, 1.5);  // pi f / rate below the Nyquist limit
    tan_worst = std::fmax(tan_worst, ulps_from(tan(a), std::tan(static_cast<long double>(a))));
    const double f = points.next(0.0, 1.0);  // a skewed parameter's fraction
    const double skew = points.next(0.2, 5.0);
    // f and skew are doubles, so this exercises the double pow. Bases near 0 make |y log2 x|
    // large, hence the wider bound below.
    pow_worst = std::fmax(pow_worst, ulps_from(pow(f, skew), std::pow(static_cast<long double>(f), skew)));
    const double p = std::exp2(points.next(-40.0, 10.0));
    log_worst = std::fmax(log_worst, ulps_from(log10(p), std::log10(static_cast<long double>(p))));
  }
  EXPECT_LE(tan_worst, 4.0);
  EXPECT_LE(pow_worst, 64.0);  // the exponent's rounding, times |y log2 x| below 200 here
  EXPECT_LE(log_worst, 4.0);
}

// The values the C library fixes exactly, compared bit for bit.
TEST(ElementarySpecialValues, MatchTheCLibrary) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // Any NaN matches any NaN. Everything else must match bit for bit, so 0.0f and -0.0f count as
  // different.
  auto same = [](float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };
  // ±200 sit at the clamp in the float exp2; -0x1p-140 is a negative subnormal, which the
  // logarithms must turn into NaN.
  const float unary_args[] = {0.0f, -0.0f, inf, -inf, nan, 200.0f, -200.0f, -0x1p-140f};
  for (float x : unary_args) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(same(exp2(x), std::exp2(x)));
    EXPECT_TRUE(same(exp(x), std::exp(x)));
    EXPECT_TRUE(same(expm1(x), std::expm1(x)));
    EXPECT_TRUE(same(log(x), std::log(x)));
    EXPECT_TRUE(same(log2(x), std::log2(x)));
    EXPECT_TRUE(same(log10(x), std::log10(x)));
    EXPECT_TRUE(same(tanh(x), std::tanh(x)));
    // For the circular functions only the NaN at infinity and NaN is checked here; finite values
    // are covered by the ulp tests.
    if (std::isinf(x) || std::isnan(x)) {
      EXPECT_TRUE(std::isnan(sin(x)) && std::isnan(cos(x)) && std::isnan(tan(x)));
    }
  }
  const float atan2_args[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, nan};
  for (float y : atan2_args) {
    for (float x : atan2_args) {
      SCOPED_TRACE(std::to_string(y) + " atan2 " + std::to_string(x));
      EXPECT_TRUE(same(atan2(y, x), std::atan2(y, x)));
    }
  }
  // ±1.5 lie outside [-1, 1] and must give NaN, as must NaN itself.
  for (float x : {1.0f, -1.0f, 0.0f, 1.5f, -1.5f, nan}) EXPECT_TRUE(same(acos(x), std::acos(x))) << x;
  // -0 survives: reduce_quadrant returns x itself when k is 0, and r times the polynomial keeps
  // the sign of -0.
  EXPECT_TRUE(same(sin(-0.0f), -0.0f));
  // The same path gives s = -0 and c = 1, and -0 / 1 is -0.
  EXPECT_TRUE(same(tan(-0.0f), -0.0f));
  EXPECT_EQ(cos(0.0f), 1.0f);

  // All 196 pairs are checked through both pow overloads. The double result is rounded to float
  // before comparing, as is the C library's.
  const float pow_args[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f, -0.5f, 3.0f, -3.0f, 2.5f, inf, -inf, nan};
  for (float b : pow_args) {
    for (float y : pow_args) {
      SCOPED_TRACE(std::to_string(b) + " ^ " + std::to_string(y));
      EXPECT_TRUE(same(pow(b, y), std::pow(b, y)));
      EXPECT_TRUE(same(static_cast<float>(pow(static_cast<double>(b), static_cast<double>(y))),
                       static_cast<float>(std::pow(static_cast<double>(b), static_cast<double>(y)))));
    }
  }
}

// Exact points the callers rely on: unity gain at 0 dB, A4 at note 69.
TEST(ElementaryExactPoints, HoldWhereTheCLibraryIsExact) {
  // This holds exactly: x = 0 gives k = 0, r = 0 and table entry 1, so m = 1 + 1 * 0 = 1, scaled
  // by 2^0.
  EXPECT_EQ(exp10(0.0f), 1.0f);
  EXPECT_EQ(pow(10.0f, 0.0f), 1.0f);
  EXPECT_EQ(pow(10.0f, 1.0f), 10.0f);
  EXPECT_EQ(pow(10.0f, 2.0f), 100.0f);
  EXPECT_EQ(exp2(0.0f), 1.0f);
  EXPECT_EQ(exp2(1.0f), 2.0f);
  EXPECT_EQ(exp2(-3.0f), 0.125f);
  EXPECT_EQ(log10(1.0f), 0.0f);
  EXPECT_EQ(log10(100.0f), 2.0f);
  EXPECT_EQ(log2(8.0f), 3.0f);
  EXPECT_EQ(log(1.0f), 0.0f);
  EXPECT_EQ(pow(0.25, 0.5), 0.5);
}

// Both targets run this program: the digest of each function's bits over a
// spread of points is one fixed number, so a target whose compiler or flags
// made them compute otherwise (contraction, another library) fails here.
TEST(ElementaryBits, AreTheSameOnEveryTarget) {
  // A function's FNV-1a digest over 10000 fixed points, to be reproduced exactly.
  struct DigestCase {
    const char* name;
    float (*f)(float);
    double lo, hi;
    std::uint64_t digest;
  };
  const DigestCase cases[] = {
      {"exp2", our_exp2, -20.0, 20.0, 2204826564862144584ull},
      {"exp", our_exp, -20.0, 20.0, 3900122231321702756ull},
      {"expm1", our_expm1, -2.0, 2.0, 139490824815163236ull},
      {"log", our_log, 1e-6, 1e6, 3135964929003355931ull},
      {"log2", our_log2, 1e-6, 1e6, 11324570580681146615ull},
      {"log10", our_log10, 1e-6, 1e6, 8969028694936343990ull},
      {"sin", our_sin, -10.0, 10.0, 4047638881729219164ull},
      {"cos", our_cos, -10.0, 10.0, 13649130562238357391ull},
      {"tan", our_tan, -1.5, 1.5, 10483972849929156880ull},
      {"tanh", our_tanh, -6.0, 6.0, 3678887837512774020ull},
      {"exp10", our_exp10, -6.0, 6.0, 5362328522761862660ull},
      {"acos", our_acos, -1.0, 1.0, 7342295061396609004ull},
      {"eighth root", our_eighth_root, 1.0, 1e7, 10839056136072273769ull},
  };
  for (const DigestCase& c : cases) {
    // Both the seed and the range must stay as they are. Changing either, the point generator or
    // any function's arithmetic changes the expected digests, which must then be recomputed.
    Points points{0xd16e57};
    // The 64-bit FNV offset basis; the multiplier below is the 64-bit FNV prime.
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the result bits
    for (int i = 0; i < 10000; ++i) {
      const auto bits = std::bit_cast<std::uint32_t>(c.f(static_cast<float>(points.next(c.lo, c.hi))));
      // Each result's 32 bits are folded in, so every bit of every result affects h.
      h = (h ^ bits) * 1099511628211ull;
    }
    EXPECT_EQ(h, c.digest) << c.name;
  }
}

}  // namespace
}  // namespace vorlix::maths
