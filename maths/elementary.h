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
// always within 1 ulp. The double-precision functions are within a few ulp.
//
// Argument reduction for the circular functions is exact for |x| < 2^19 pi/2;
// beyond that the result is still the same on every target, but no longer
// within the bound (no caller gets near it: their angles stay within a turn or
// a few).
#pragma once

#include <array>
#include <bit>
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
inline double horner(const std::array<double, N>& c, double x) noexcept {
  double p = c[N - 1];
  for (std::size_t n = N - 1; n-- > 0;) p = p * x + c[n];
  return p;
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

// e^t - 1 for |t| < 1/2 to degree 16: relative error below 2^-60.
inline constexpr auto expm1_coefs = [] {
  const auto e = taylor<17>(1.0, false);
  std::array<double, 16> c{};
  for (std::size_t n = 0; n < c.size(); ++n) c[n] = e[n + 1];  // (e^t - 1) / t
  return c;
}();

// e^t - 1 for a double that is not NaN. Beyond |t| = 1/2 the subtraction loses
// at most 1.5 bits, and e^t itself carries the rounding of t log2(e), a
// relative 2^-53 |t|: within 2^-44 for |t| < 700.
inline double expm1_finite(double t) noexcept {
  if (t > -0.5 && t < 0.5) return t * horner(expm1_coefs, t);
  return exp2_finite(t * log2e) - 1.0;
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
inline double ln_positive(double x) noexcept {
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

inline double sin_reduced(double r) noexcept { return r * horner(sin_coefs, r * r); }
inline double cos_reduced(double r) noexcept { return horner(cos_coefs, r * r); }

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

inline double sin_finite(double x) noexcept {
  const Quadrant a = reduce_quadrant(x);
  switch (a.q) {
    case 0: return sin_reduced(a.r);
    case 1: return cos_reduced(a.r);
    case 2: return -sin_reduced(a.r);
    default: return -cos_reduced(a.r);
  }
}

inline double cos_finite(double x) noexcept {
  const Quadrant a = reduce_quadrant(x);
  switch (a.q) {
    case 0: return cos_reduced(a.r);
    case 1: return -sin_reduced(a.r);
    case 2: return -cos_reduced(a.r);
    default: return sin_reduced(a.r);
  }
}

inline double tan_finite(double x) noexcept {
  const Quadrant a = reduce_quadrant(x);
  const double s = sin_reduced(a.r);
  const double c = cos_reduced(a.r);
  return (a.q & 1) == 0 ? s / c : -c / s;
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

// x^y with the C library's special values, for doubles.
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
  else r = exp2_finite(y * (ln_positive(ax) * log2e));
  return negate ? -r : r;
}

}  // namespace detail

// 2^x.
inline float exp2(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::exp2_finite(x));
}

// e^x.
inline float exp(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::exp2_finite(static_cast<double>(x) * detail::log2e));
}

// e^x - 1, accurate near 0.
inline float expm1(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::expm1_finite(x));
}

// Natural, binary and decimal logarithms: -inf at 0, NaN below it.
inline float log(float x) noexcept { return static_cast<float>(detail::ln_any(x)); }
inline float log2(float x) noexcept { return static_cast<float>(detail::ln_any(x) * detail::log2e); }
inline float log10(float x) noexcept { return static_cast<float>(detail::ln_any(x) * detail::log10e); }
inline double log10(double x) noexcept { return detail::ln_any(x) * detail::log10e; }

// x^y with the C library's special values (pow(x, 0) = 1 = pow(1, y), a
// negative base only with an integer exponent, and so on).
inline float pow(float x, float y) noexcept { return static_cast<float>(detail::pow_any(x, y)); }
inline double pow(double x, double y) noexcept { return detail::pow_any(x, y); }

// 10^(x / 10) and similar decibel forms are pow(10, ...): for a float exponent
// this is exp2(x log2 10) in double, without the logarithm of the base.
inline float exp10(float x) noexcept {
  if (!(x == x)) return x;
  return static_cast<float>(detail::exp2_finite(static_cast<double>(x) * detail::log2_10));
}

inline float sin(float x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(detail::sin_finite(detail::fold_huge(x)));
}
inline float cos(float x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(detail::cos_finite(detail::fold_huge(x)));
}
inline float tan(float x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(detail::tan_finite(detail::fold_huge(x)));
}
inline double sin(double x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<double>::quiet_NaN();
  return detail::sin_finite(detail::fold_huge(x));
}
inline double cos(double x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<double>::quiet_NaN();
  return detail::cos_finite(detail::fold_huge(x));
}
inline double tan(double x) noexcept {
  if (!detail::circular_argument_ok(x)) return std::numeric_limits<double>::quiet_NaN();
  return detail::tan_finite(detail::fold_huge(x));
}

// tanh(x) = (e^2x - 1) / (e^2x + 1); from |x| = 10 on the float result is 1.
inline float tanh(float x) noexcept {
  if (!(x == x)) return x;
  if (x >= 10.0f) return 1.0f;
  if (x <= -10.0f) return -1.0f;
  const double e = detail::expm1_finite(2.0 * static_cast<double>(x));
  return static_cast<float>(e / (e + 2.0));
}

}  // namespace vorlix::maths
