// Elementary functions computed the same way on every target, so the plug-in's
// numbers do not depend on the C library it is linked with.
//
// Each function is built from additions, multiplications, divisions and exact
// bit manipulations of IEEE doubles only, which x86-64 performs identically
// under every compiler and C library (with -ffp-contract=off and without
// -ffast-math, which the interface target enforces). The single-precision
// functions work in double and round once at the end: the double result is
// within about 2^-44 of the exact value, so the float is the correctly rounded
// one except where the exact value lies that close to a rounding boundary, and
// always within 1 ulp. The double-precision functions are within a few ulp
// (pow within a few ulp times |y log2 x|, from the rounding of that product).
//
// Argument reduction for the circular functions is exact for |x| < 2^19 pi/2;
// beyond that the result is still the same on every target, but no longer
// within the bound (no caller gets near it: their angles stay within a turn or
// a few).
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vorlix::maths {
namespace detail {

inline constexpr double ln2 = 0x1.62e42fefa39efp-1;
inline constexpr double log2e = 0x1.71547652b82fep0;   // 1 / ln 2
inline constexpr double log10e = 0x1.bcb7b1526e50ep-2;  // 1 / ln 10
inline constexpr double log2_10 = 0x1.a934f0979a371p1;  // log2(10)
inline constexpr double sqrt_half = 0x1.6a09e667f3bcdp-1;
inline constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts: the first two carry 33 bits each, so k times either is
// exact for k < 2^20; the third rounds the remainder.
inline constexpr double pio2_1 = 0x1.921fb544p0;
inline constexpr double pio2_2 = 0x1.0b4611a6p-34;
inline constexpr double pio2_3 = 0x1.3198a2e037073p-69;
// Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to
// an integer, halves to even.
inline constexpr double round_shift = 0x1.8p52;

inline double round_to_integer(double x) noexcept { return (x + round_shift) - round_shift; }

// Taylor coefficients c[n] = a^n / n!, optionally with alternating signs.
template <std::size_t N>
constexpr std::array<double, N> taylor(double a, bool alternate) {
  std::array<double, N> c{};
  double term = 1.0;
  for (std::size_t n = 0; n < N; ++n) {
    c[n] = alternate && (n % 2 == 1) ? -term : term;
    term = term * a / static_cast<double>(n + 1);
  }
  return c;
}

template <std::size_t N>
constexpr double horner(const std::array<double, N>& c, double x) noexcept {
  double p = c[N - 1];
  for (std::size_t n = N - 1; n-- > 0;) p = p * x + c[n];
  return p;
}

// The same polynomial by Estrin's scheme: pairs first, then pairs of pairs in
// x^2, x^4, ...; a shorter chain of dependent operations than Horner's, for
// the single-precision functions' per-sample callers.
template <std::size_t N>
constexpr double estrin(const std::array<double, N>& c, double x) noexcept {
  if constexpr (N == 1) {
    return c[0];
  } else {
    std::array<double, (N + 1) / 2> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = 2 * i + 1 < N ? c[2 * i] + c[2 * i + 1] * x : c[2 * i];
    return estrin(pairs, x * x);
  }
}

// c[first], c[first + 1], ... c[first + M - 1].
template <std::size_t M, std::size_t N>
constexpr std::array<double, M> slice(const std::array<double, N>& c, std::size_t first) {
  std::array<double, M> d{};
  for (std::size_t n = 0; n < M; ++n) d[n] = c[first + n];
  return d;
}

// 2^f = e^(f ln 2) for |f| <= 1/2 to degree 14: the first term left out is
// below 2^-60 of the result.
inline constexpr auto exp2_coefs = taylor<15>(ln2, false);

// p * 2^k for p in [1/2, 2] and |k| <= 1100: one rounding at the last
// multiplication, so results that fall among the subnormals round correctly.
inline double scale_by_power_of_2(double p, std::int64_t k) noexcept {
  if (k > 1000) {
    p *= 0x1p1000;
    k -= 1000;
  } else if (k < -1000) {
    p *= 0x1p-1000;
    k += 1000;
  }
  return p * std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// 2^x for a double that is not NaN.
inline double exp2_finite(double x) noexcept {
  if (x > 1100.0) return std::numeric_limits<double>::infinity();
  if (x < -1100.0) return 0.0;
  const double k = round_to_integer(x);
  const double f = x - k;  // exact: a multiple of x's ulp no larger than |x|
  return scale_by_power_of_2(horner(exp2_coefs, f), static_cast<std::int64_t>(k));
}

// ln(m) = 2 atanh(s), s = (m - 1) / (m + 1), for m in [sqrt(1/2), sqrt(2)):
// |s| < 0.1716, and the series 2 (s + s^3/3 + ... + s^21/21) leaves out less
// than 2^-55 of the result.
inline constexpr auto atanh_coefs = [] {
  std::array<double, 11> c{};
  for (std::size_t n = 0; n < c.size(); ++n) c[n] = 2.0 / static_cast<double>(2 * n + 1);
  return c;
}();

// ln(x) for a finite x > 0, as e ln 2 + ln m with x = 2^e m.
constexpr double ln_positive(double x) noexcept {
  std::int64_t e = 0;
  if (x < 0x1p-1022) {
    x *= 0x1p54;  // a subnormal becomes normal, exactly
    e = -54;
  }
  const auto bits = std::bit_cast<std::uint64_t>(x);
  e += static_cast<std::int64_t>(bits >> 52) - 1023;
  double m = std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  if (m > 2.0 * sqrt_half) {
    m *= 0.5;
    ++e;
  }
  const double s = (m - 1.0) / (m + 1.0);  // m - 1 is exact
  const double ln_m = s * horner(atanh_coefs, s * s);
  return static_cast<double>(e) * ln2 + ln_m;
}

// ln(x) for any double, with the C library's special values.
inline double ln_any(double x) noexcept {
  if (!(x > 0.0)) {
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();  // negative or NaN
  }
  if (x == std::numeric_limits<double>::infinity()) return x;
  return ln_positive(x);
}

// The single-precision functions need only about 2^-44 of their double
// result, which shorter polynomials over narrower ranges reach faster.

// 2^(j/32), j = 0..31, worked out at compile time from the series above.
inline constexpr std::size_t exp2_table_size = 32;
inline constexpr auto exp2_table = [] {
  std::array<double, exp2_table_size> t{};
  for (std::size_t j = 0; j < t.size(); ++j) {
    const double f = static_cast<double>(j) / exp2_table_size;
    t[j] = j < exp2_table_size / 2 ? horner(exp2_coefs, f) : 2.0 * horner(exp2_coefs, f - 1.0);
  }
  return t;
}();
// (2^r - 1) / r for |r| <= 1/64 to degree 4: the first term left out is below
// 2^-48 of 2^r.
inline constexpr auto exp2_small_coefs = slice<5>(exp2_coefs, 1);

// 2^x = 2^(k/32) 2^r with |r| <= 1/64, for a double that is not NaN. Beyond
// +-200 every single-precision result is 0 or infinity.
inline double exp2_float_grade(double x) noexcept {
  constexpr double limit = 200.0;
  x = x < -limit ? -limit : (x > limit ? limit : x);
  const double scaled = x * static_cast<double>(exp2_table_size);
  const double k = round_to_integer(scaled);
  const double r = (scaled - k) * (1.0 / static_cast<double>(exp2_table_size));  // exact
  const auto ki = static_cast<std::int64_t>(k);
  const double t = exp2_table[static_cast<std::size_t>(ki & (exp2_table_size - 1))];
  const double m = t + t * (r * estrin(exp2_small_coefs, r));
  return m * std::bit_cast<double>(static_cast<std::uint64_t>((ki >> 5) + 1023) << 52);
}

// (e^t - 1) / t = 1 + t/2! + t^2/3! + ... for |t| < 1/2 to degree 11: the
// first term left out is below 2^-44 of the result.
inline constexpr auto expm1_small_coefs = slice<12>(taylor<13>(1.0, false), 1);

inline double expm1_float_grade(double t) noexcept {
  if (t > -0.5 && t < 0.5) return t * estrin(expm1_small_coefs, t);
  return exp2_float_grade(t * log2e) - 1.0;  // loses at most 1.5 bits of 2^-48
}

// ln x for a float: x = 2^e m, m in [1, 2) split into 64 intervals by its top
// six bits. From 1 + 26/64 on, m/2 (and one octave more) is used instead, so
// the reduced value lies in [0.703, 1.406). Each interval stores 1/c for a c
// near its centre, rounded to float so that m/c - 1 = m (1/c) - 1 is exact in
// double, and ln c in double; the two intervals beside 1 take c = 1, so that
// an x near 1 loses nothing to cancellation. |m/c - 1| <= 1/64, and ln(1 + r)
// to degree 7 leaves out below 2^-45 of it.
struct LogInterval {
  double inv_c;
  double ln_c;
};
inline constexpr std::size_t log_table_size = 64;
inline constexpr std::uint32_t log_fold_index = 26;
inline constexpr auto log_table = [] {
  std::array<LogInterval, log_table_size> t{};
  for (std::size_t j = 0; j < t.size(); ++j) {
    if (j == 0 || j == t.size() - 1) {
      t[j] = {1.0, 0.0};
      continue;
    }
    double c = 1.0 + (static_cast<double>(j) + 0.5) / static_cast<double>(log_table_size);
    if (j >= log_fold_index) c *= 0.5;
    const auto inv_c = static_cast<double>(static_cast<float>(1.0 / c));
    t[j] = {inv_c, -ln_positive(inv_c)};
  }
  return t;
}();
// ln(1 + r) / r = 1 - r/2 + r^2/3 - ... + r^6/7.
inline constexpr auto ln1p_coefs = [] {
  std::array<double, 7> c{};
  for (std::size_t n = 0; n < c.size(); ++n) c[n] = (n % 2 == 0 ? 1.0 : -1.0) / static_cast<double>(n + 1);
  return c;
}();

// ln x for any float, with the C library's special values.
inline double ln_float_grade(float x) noexcept {
  if (!(x > 0.0f)) {
    if (x == 0.0f) return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();  // negative or NaN
  }
  if (x == std::numeric_limits<float>::infinity()) return x;
  std::int64_t e = 0;
  auto bits = std::bit_cast<std::uint32_t>(x);
  if (bits < 0x00800000u) {  // a subnormal becomes normal, exactly
    bits = std::bit_cast<std::uint32_t>(x * 0x1p23f);
    e = -23;
  }
  e += static_cast<std::int64_t>(bits >> 23) - 127;
  const std::uint32_t mantissa = bits & 0x007fffffu;
  const std::uint32_t j = mantissa >> 17;
  double m = std::bit_cast<float>(mantissa | 0x3f800000u);
  if (j >= log_fold_index) {
    m *= 0.5;
    ++e;
  }
  const LogInterval& t = log_table[j];
  const double r = m * t.inv_c - 1.0;
  return static_cast<double>(e) * ln2 + t.ln_c + r * estrin(ln1p_coefs, r);
}

// sin r and cos r for |r| <= pi/4 (a little more after reduction): Taylor to
// degree 15 and 16, each leaving out below 2^-53 of its result.
inline constexpr auto sin_coefs = [] {
  const auto t = taylor<16>(1.0, false);
  std::array<double, 8> c{};
  for (std::size_t n = 0; n < c.size(); ++n) c[n] = n % 2 == 0 ? t[2 * n + 1] : -t[2 * n + 1];
  return c;
}();
inline constexpr auto cos_coefs = [] {
  const auto t = taylor<17>(1.0, false);
  std::array<double, 9> c{};
  for (std::size_t n = 0; n < c.size(); ++n) c[n] = n % 2 == 0 ? t[2 * n] : -t[2 * n];
  return c;
}();

// For single precision, sin to degree 13 and cos to degree 14 leave out below
// 2^-44 of their results.
inline constexpr auto sin_small_coefs = slice<7>(sin_coefs, 0);
inline constexpr auto cos_small_coefs = slice<8>(cos_coefs, 0);

template <bool FloatGrade>
inline double sin_reduced(double r) noexcept {
  if constexpr (FloatGrade) return r * estrin(sin_small_coefs, r * r);
  else return r * horner(sin_coefs, r * r);
}
template <bool FloatGrade>
inline double cos_reduced(double r) noexcept {
  if constexpr (FloatGrade) return estrin(cos_small_coefs, r * r);
  else return horner(cos_coefs, r * r);
}

// x = q pi/2 + r with |r| <= pi/4 (plus rounding), q taken mod 4.
struct Quadrant {
  double r;
  std::uint32_t q;
};

// For |x| < 2^19 pi/2 the reduction is exact up to the rounding of its last
// two steps; beyond it k times the first two parts rounds.
inline Quadrant reduce_quadrant(double x) noexcept {
  const double k = round_to_integer(x * two_over_pi);
  if (k == 0.0) return {x, 0};
  const double r = ((x - k * pio2_1) - k * pio2_2) - k * pio2_3;  // the first difference is exact
  // k mod 4 through the low bits of the integer; two's complement keeps it
  // right for negative k too.
  return {r, static_cast<std::uint32_t>(static_cast<std::int64_t>(k) & 3)};
}

template <bool FloatGrade>
inline double sin_finite(double x) noexcept {
  const Quadrant a = reduce_quadrant(x);
  switch (a.q) {
    case 0: return sin_reduced<FloatGrade>(a.r);
    case 1: return cos_reduced<FloatGrade>(a.r);
    case 2: return -sin_reduced<FloatGrade>(a.r);
    default: return -cos_reduced<FloatGrade>(a.r);
  }
}

template <bool FloatGrade>
inline double cos_finite(double x) noexcept {
  const Quadrant a = reduce_quadrant(x);
  switch (a.q) {
    case 0: return cos_reduced<FloatGrade>(a.r);
    case 1: return -sin_reduced<FloatGrade>(a.r);
    case 2: return -cos_reduced<FloatGrade>(a.r);
    default: return sin_reduced<FloatGrade>(a.r);
  }
}

template <bool FloatGrade>
inline double tan_finite(double x) noexcept {
  const Quadrant a = reduce_quadrant(x);
  const double s = sin_reduced<FloatGrade>(a.r);
  const double c = cos_reduced<FloatGrade>(a.r);
  return (a.q & 1) == 0 ? s / c : -c / s;
}

// atan t for |t| <= tan(pi/12) = 0.268: the odd series to t^21 leaves out
// below 2^-44 of the result (t^2 < 0.072).
inline constexpr auto atan_coefs = [] {
  std::array<double, 11> c{};
  for (std::size_t n = 0; n < c.size(); ++n) c[n] = (n % 2 == 0 ? 1.0 : -1.0) / static_cast<double>(2 * n + 1);
  return c;
}();
inline constexpr double pi = 0x1.921fb54442d18p1;
inline constexpr double pi_over_2 = 0x1.921fb54442d18p0;
inline constexpr double pi_over_4 = 0x1.921fb54442d18p-1;
inline constexpr double pi_over_6 = 0x1.0c152382d7366p-1;
inline constexpr double sqrt3 = 0x1.bb67ae8584caap0;
inline constexpr double tan_pi_over_12 = 0x1.126145e9ecd56p-2;

// atan a for a in [0, 1]; above tan(pi/12) through
// atan a = pi/6 + atan((a sqrt3 - 1) / (a + sqrt3)).
inline double atan_unit(double a) noexcept {
  if (a > tan_pi_over_12) {
    const double t = (a * sqrt3 - 1.0) / (a + sqrt3);
    return pi_over_6 + t * estrin(atan_coefs, t * t);
  }
  return a * estrin(atan_coefs, a * a);
}

// The angle of (x, y) in [0, pi] from |y|, |x| and the sign of x, with the
// C library's values at zeros and infinities.
inline double angle_from(double ay, double ax, bool x_negative) noexcept {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double a;
  if (ay == 0.0 && ax == 0.0) a = 0.0;
  else if (ay == inf && ax == inf) a = pi_over_4;
  else if (ay > ax) a = pi_over_2 - atan_unit(ax / ay);
  else a = atan_unit(ay / ax);
  return x_negative ? pi - a : a;
}

// Circular functions are NaN at infinity and NaN, as in the C library. Beyond
// 2^50 the reduction's integer would not fit, so such an argument is first
// folded to a smaller one (the result is then only deterministic).
inline bool circular_argument_ok(double x) noexcept { return x - x == 0.0; }
inline double fold_huge(double x) noexcept {
  constexpr double limit = 0x1p50;
  return x > limit || x < -limit ? x - round_to_integer(x * 0x1p-50) * limit : x;
}

// 0 for a finite y that is not an integer, 1 for an odd integer, 2 for an even one.
inline int integer_kind(double y) noexcept {
  if (y >= 0x1p53 || y <= -0x1p53) return 2;
  const auto i = static_cast<std::int64_t>(y);
  if (static_cast<double>(i) != y) return 0;
  return (i & 1) != 0 ? 1 : 2;
}

// x^y with the C library's special values; FloatGrade for a float x and y.
template <bool FloatGrade>
inline double pow_any(double x, double y) noexcept {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (y == 0.0 || x == 1.0) return 1.0;
  if (!(x == x) || !(y == y)) return nan;
  const auto x_bits = std::bit_cast<std::uint64_t>(x);
  const double ax = std::bit_cast<double>(x_bits & 0x7fffffffffffffffull);
  if (y == inf || y == -inf) {
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? inf : 0.0;
  }
  bool negate = false;
  if ((x_bits >> 63) != 0) {
    const int kind = integer_kind(y);
    if (kind == 0 && ax != 0.0 && ax != inf) return nan;
    negate = kind == 1;
  }
  double r;
  if (ax == 0.0) r = y > 0.0 ? 0.0 : inf;
  else if (ax == inf) r = y > 0.0 ? inf : 0.0;
  else if constexpr (FloatGrade) r = exp2_float_grade(y * (ln_float_grade(static_cast<float>(ax)) * log2e));
  else r = exp2_finite(y * (ln_positive(ax) * log2e));
  return negate ? -r : r;
}

}  // namespace detail

// 2^x.
inline float exp2(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::exp2_float_grade(x));
}

// e^x.
inline float exp(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::exp2_float_grade(static_cast<double>(x) * detail::log2e));
}

// e^x - 1, accurate near 0.
inline float expm1(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::expm1_float_grade(x));
}

// Natural, binary and decimal logarithms: -inf at 0, NaN below it.
inline float log(float x) noexcept { return static_cast<float>(detail::ln_float_grade(x)); }
inline float log2(float x) noexcept { return static_cast<float>(detail::ln_float_grade(x) * detail::log2e); }
inline float log10(float x) noexcept { return static_cast<float>(detail::ln_float_grade(x) * detail::log10e); }
inline double log(double x) noexcept { return detail::ln_any(x); }
inline double log10(double x) noexcept { return detail::ln_any(x) * detail::log10e; }

// x^y with the C library's special values (pow(x, 0) = 1 = pow(1, y), a
// negative base only with an integer exponent, and so on).
inline float pow(float x, float y) noexcept { return static_cast<float>(detail::pow_any<true>(x, y)); }
inline double pow(double x, double y) noexcept { return detail::pow_any<false>(x, y); }

// x^(1/8) for x >= 0 as three square roots in double, each correctly rounded
// by IEEE on every target: within 2^-52 before the one rounding to float,
// and faster than pow.
inline float eighth_root(float x) noexcept {
  return static_cast<float>(std::sqrt(std::sqrt(std::sqrt(static_cast<double>(x)))));
}

// 10^x, the decibel conversions' pow(10, dB / 20): exp2(x log2 10) in double,
// without the logarithm of the base.
inline float exp10(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::exp2_float_grade(static_cast<double>(x) * detail::log2_10));
}

inline float sin(float x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(detail::sin_finite<true>(detail::fold_huge(x)));
}
inline float cos(float x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(detail::cos_finite<true>(detail::fold_huge(x)));
}
inline float tan(float x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(detail::tan_finite<true>(detail::fold_huge(x)));
}
inline double sin(double x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<double>::quiet_NaN();
  return detail::sin_finite<false>(detail::fold_huge(x));
}
inline double cos(double x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<double>::quiet_NaN();
  return detail::cos_finite<false>(detail::fold_huge(x));
}
inline double tan(double x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<double>::quiet_NaN();
  return detail::tan_finite<false>(detail::fold_huge(x));
}

// atan2(y, x) in [-pi, pi], with the C library's values at signed zeros and
// infinities.
inline float atan2(float y, float x) noexcept {
  if (!(x == x) || !(y == y)) return std::numeric_limits<float>::quiet_NaN();
  const auto a = static_cast<float>(detail::angle_from(std::fabs(y), std::fabs(x), std::signbit(x)));
  return std::signbit(y) ? -a : a;
}

// acos x in [0, pi]: the angle of (x, sqrt(1 - x^2)), where 1 - x and 1 + x
// are exact in double. NaN outside [-1, 1].
inline float acos(float x) noexcept {
  if (!(x >= -1.0f && x <= 1.0f)) return std::numeric_limits<float>::quiet_NaN();
  const double d = x;
  const double s = std::sqrt((1.0 - d) * (1.0 + d));
  return static_cast<float>(detail::angle_from(s, std::fabs(d), x < 0.0f));
}

// tanh(x) = (e^2x - 1) / (e^2x + 1); from |x| = 10 on the float result is 1.
inline float tanh(float x) noexcept {
  if (!(x == x)) return x;
  if (x >= 10.0f) return 1.0f;
  if (x <= -10.0f) return -1.0f;
  const double e = detail::expm1_float_grade(2.0 * static_cast<double>(x));
  return static_cast<float>(e / (e + 2.0));
}

}  // namespace vorlix::maths
