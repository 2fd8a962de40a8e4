// Four-times oversampler built from two cascaded half-band FIR pairs.
#include "common/dsp/oversample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/dsp/simd.h"
#include "maths/elementary.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix::dsp {
namespace {

// Half-lengths of the outer (1x <-> 2x) and inner (2x <-> 4x) stages.
constexpr std::uint32_t outer_half_length = 31;
constexpr std::uint32_t inner_half_length = 11;
// An interpolator's taps sum to 2 to restore the level lost to the inserted zeros.
constexpr float interpolator_sum = 2.0f;
constexpr float decimator_sum = 1.0f;

constexpr float kaiser_beta = 9.0f;
// I0(kaiser_beta) rounded to single precision, the value the series gives at
// the window's centre, so the window peaks at exactly 1.
constexpr float kaiser_norm = 1093.58837890625f;
constexpr int bessel_terms = 50;

// Zeroth-order modified Bessel function of the first kind, by its power series.
double bessel_i0(double z) noexcept {
  const double q = (z * 0.5) * (z * 0.5);
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < bessel_terms; ++k) {
    term = term * q / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
  }
  return sum;
}

OversamplerStage make_stage(std::uint32_t half_length, float tap_sum) {
  OversamplerStage stage;
  stage.taps = design_halfband_fir(half_length);
  float sum = 0.0f;
  for (const float t : stage.taps) sum += t;
  const float scale = tap_sum / sum;
  for (float& t : stage.taps) t *= scale;
  stage.history.assign(2 * stage.taps.size(), 0.0f);
  return stage;
}

void clear(OversamplerStage& stage) noexcept {
  std::fill(stage.history.begin(), stage.history.end(), 0.0f);
  stage.newest = 0;
}

// Enters x into the doubled history so the n newest inputs stay contiguous.
void fir_store(OversamplerStage& stage, float x) noexcept {
  const std::uint64_t n = stage.taps.size();
  stage.newest = (stage.newest == 0 ? n : stage.newest) - 1;
  stage.history[stage.newest] = x;
  stage.history[stage.newest + n] = x;
}

// Sum of taps[j] * history[newest + j] over j = first, first + stride, ...,
// in order of j, in single precision.
float fir_dot(const OversamplerStage& stage, std::size_t first, std::size_t stride = 2) noexcept {
  const std::size_t n = stage.taps.size();
  const float* h = stage.history.data() + stage.newest;
  const float* taps = stage.taps.data();
  float y = 0.0f;
  for (std::size_t j = first; j < n; j += stride) y += taps[j] * h[j];
  return y;
}

// The same sum for two channels' stages at once. The two sums are independent,
// so running them side by side halves the time spent waiting on each addition
// while keeping each channel's order of summation.
void fir_dot_pair(const OversamplerStage& a, const OversamplerStage& b, std::size_t first, std::size_t stride,
                  float& ya, float& yb) noexcept {
  const std::size_t n = a.taps.size();
  const float* ha = a.history.data() + a.newest;
  const float* hb = b.history.data() + b.newest;
  const float* taps = a.taps.data();
  float sa = 0.0f;
  float sb = 0.0f;
  for (std::size_t j = first; j < n; j += stride) {
    sa += taps[j] * ha[j];
    sb += taps[j] * hb[j];
  }
  ya = sa;
  yb = sb;
}

// An interpolating stage's two sums for two channels' stages at once, in the
// lanes (a even, b even, a odd, b odd): fir_dot_pair with first 0 now and
// with first 1 after an inserted zero is pushed. That push moves every input
// one place on, so the odd taps meet h[j - 1] of the history now. Each lane
// adds its products in fir_dot's order. Stages of an odd number of taps.
void interpolate_pair(const OversamplerStage& a, const OversamplerStage& b, float& y0a, float& y0b, float& y1a,
                      float& y1b) noexcept {
  const std::size_t n = a.taps.size();
  const float* ha = a.history.data() + a.newest;
  const float* hb = b.history.data() + b.newest;
  const float* taps = a.taps.data();
  Float4 sum{};
  std::size_t j = 0;
  for (; j + 1 < n; j += 2) {
#if defined(__SSE2__)
    // The generic vector literals cost three times as many instructions.
    const __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(taps + j)));
    const Float4 t = _mm_unpacklo_ps(pair, pair);
    const __m128 ab = _mm_unpacklo_ps(_mm_load_ss(ha + j), _mm_load_ss(hb + j));
    const Float4 h = _mm_movelh_ps(ab, ab);
#else
    const Float4 t{taps[j], taps[j], taps[j + 1], taps[j + 1]};
    const Float4 h{ha[j], hb[j], ha[j], hb[j]};
#endif
    sum += t * h;
  }
  // The last even tap has no odd one beside it.
  y0a = sum[0] + taps[j] * ha[j];
  y0b = sum[1] + taps[j] * hb[j];
  y1a = sum[2];
  y1b = sum[3];
}

// Longest history a stage's run reads: the outer stages' 31 earlier inputs.
constexpr std::size_t max_history = outer_half_length;

// out[i] = sum over t < terms of tap(t) * input(t)[i], in order of t, for
// i < n: every run of stage outputs is this sum, with input(t) the run of
// values that term t meets. Sixteen outputs per pass: four independent sums
// per lane keep the adder busy while each waits on its previous addition.
template <class Tap, class Input>
void fir_run(std::size_t terms, Tap tap, Input input, float* out, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Float4 a{}, b{}, c{}, d{};
    for (std::size_t t = 0; t < terms; ++t) {
      const Float4 w = splat4(tap(t));
      const float* in = input(t) + i;
      a += w * load4(in);
      b += w * load4(in + 4);
      c += w * load4(in + 8);
      d += w * load4(in + 12);
    }
    store4(out + i, a);
    store4(out + i + 4, b);
    store4(out + i + 8, c);
    store4(out + i + 12, d);
  }
  for (; i + 4 <= n; i += 4) {
    Float4 a{};
    for (std::size_t t = 0; t < terms; ++t) a += splat4(tap(t)) * load4(input(t) + i);
    store4(out + i, a);
  }
  for (; i < n; ++i) {
    float y = 0.0f;
    for (std::size_t t = 0; t < terms; ++t) y += tap(t) * input(t)[i];
    out[i] = y;
  }
}

// out[i] = sum over q < count of taps[first + 2q] * x[i - q], in order of q:
// an interpolating stage's output at each input, the inserted zeros skipped as
// fir_dot skips them. x[-count + 1 .. -1] hold the earlier inputs.
void interpolate_run(const float* taps, std::size_t first, std::size_t count, const float* x, float* out,
                     std::size_t n) noexcept {
  fir_run(
      count, [=](std::size_t q) { return taps[first + 2 * q]; }, [=](std::size_t q) { return x - q; }, out, n);
}

// out[k] = sum over j < taps_n of taps[j] * s[2k - j], in order of j: a
// decimating stage's output at every second input, with s split into its even
// (s[2k] = even[k]) and odd (s[2k + 1] = odd[k]) samples so that four
// consecutive outputs read four consecutive values.
void decimate_run(const float* taps, std::size_t taps_n, const float* even, const float* odd, float* out,
                  std::size_t n) noexcept {
  fir_run(
      taps_n, [=](std::size_t j) { return taps[j]; },
      [=](std::size_t j) { return j % 2 == 0 ? even - j / 2 : odd - (j + 1) / 2; }, out, n);
}

// The stage's input pushed `ago` + 1 pushes before now.
float pushed(const OversamplerStage& stage, std::size_t ago) noexcept { return stage.history[stage.newest + ago]; }

// Leaves the stage as pushing values[0 .. count) would, each followed by a
// zero when interleaved is set. Only the pushes that stay in the history are
// stored; the ones before them only move the position on.
void push_run(OversamplerStage& stage, const float* values, std::size_t count, bool interleaved) noexcept {
  const std::uint64_t n = stage.taps.size();
  const std::size_t per_value = interleaved ? 2 : 1;
  const std::size_t kept = std::min<std::size_t>(count, (n + per_value - 1) / per_value);
  const std::uint64_t skipped = (count - kept) * per_value % n;
  stage.newest = (stage.newest + n - skipped) % n;
  for (std::size_t i = count - kept; i < count; ++i) {
    fir_store(stage, values[i]);
    if (interleaved) fir_store(stage, 0.0f);
  }
}

}  // namespace

std::vector<float> design_halfband_fir(std::uint32_t c) {
  const std::uint32_t n = 2 * c + 1;
  const float cf = static_cast<float>(c);
  std::vector<float> taps(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(i) - cf;
    const float h = x != 0.0f ? maths::sin(x * 1.5707964f) / (x * 3.1415927f) : 0.5f;
    const float r = x / cf;
    const float t = 1.0f - r * r;
    const float z = kaiser_beta * std::sqrt(std::fmax(t, 0.0f));
    taps[i] = static_cast<float>(bessel_i0(z)) * h / kaiser_norm;
  }
  return taps;
}

float fir_push(OversamplerStage& stage, float x) noexcept {
  fir_store(stage, x);
  return fir_dot(stage, 0, 1);
}

Oversampler::Oversampler()
    : up1(make_stage(outer_half_length, interpolator_sum)),
      up2(make_stage(inner_half_length, interpolator_sum)),
      down1(make_stage(inner_half_length, decimator_sum)),
      down2(make_stage(outer_half_length, decimator_sum)) {}

Oversampler Oversampler::create() { return Oversampler{}; }

void Oversampler::reset() noexcept {
  clear(up1);
  clear(up2);
  clear(down1);
  clear(down2);
  carry.fill(0.0f);
}

std::array<float, 4> Oversampler::upsample(float x) noexcept {
  // Every other input of an interpolating stage is an inserted zero, so only
  // the taps that meet real inputs are summed: the skipped products are exactly
  // zero and leave each sum as it would be.
  fir_store(up1, x);
  const float y0 = fir_dot(up1, 0);
  fir_store(up1, 0.0f);
  const float y1 = fir_dot(up1, 1);
  fir_store(up2, y0);
  const float z0 = fir_dot(up2, 0);
  fir_store(up2, 0.0f);
  const float z1 = fir_dot(up2, 1);
  fir_store(up2, y1);
  const float z2 = fir_dot(up2, 0);
  fir_store(up2, 0.0f);
  const float z3 = fir_dot(up2, 1);
  // Holding back the last two high-rate samples adds half an input sample of
  // delay, which makes the whole path's delay a whole number of samples.
  const std::array<float, 4> out{carry[0], carry[1], z0, z1};
  carry = {z2, z3};
  return out;
}

float Oversampler::downsample(const std::array<float, 4>& s) noexcept {
  const float d0 = fir_push(down1, s[0]);
  fir_store(down1, s[1]);
  const float d1 = fir_push(down1, s[2]);
  fir_store(down1, s[3]);
  const float y = fir_push(down2, d0);
  fir_store(down2, d1);
  return y;
}

void Oversampler::upsample_span(const float* x, std::size_t n, float* w) noexcept {
  if (n == 0) return;
  // Stage 1 over the inputs, with the 31 before them from its history (every
  // second push is an inserted zero, so input k ago sits 2k - 1 pushes back).
  std::array<float, max_history + oversampler_max_span> in1;
  float* x1 = in1.data() + outer_half_length;
  for (std::size_t k = 1; k <= outer_half_length; ++k) x1[-static_cast<std::ptrdiff_t>(k)] = pushed(up1, 2 * k - 1);
  std::copy_n(x, n, x1);
  std::array<float, oversampler_max_span> y0, y1;
  interpolate_run(up1.taps.data(), 0, outer_half_length + 1, x1, y0.data(), n);
  interpolate_run(up1.taps.data(), 1, outer_half_length, x1, y1.data(), n);

  // Stage 2 over stage 1's outputs in time order.
  std::array<float, max_history + 2 * oversampler_max_span> in2;
  float* x2 = in2.data() + inner_half_length;
  for (std::size_t k = 1; k <= inner_half_length; ++k) x2[-static_cast<std::ptrdiff_t>(k)] = pushed(up2, 2 * k - 1);
  for (std::size_t i = 0; i < n; ++i) {
    x2[2 * i] = y0[i];
    x2[2 * i + 1] = y1[i];
  }
  std::array<float, 2 * oversampler_max_span> z_even, z_odd;
  interpolate_run(up2.taps.data(), 0, inner_half_length + 1, x2, z_even.data(), 2 * n);
  interpolate_run(up2.taps.data(), 1, inner_half_length, x2, z_odd.data(), 2 * n);

  // The high-rate stream, two samples late behind the carry.
  w[0] = carry[0];
  w[1] = carry[1];
  for (std::size_t m = 0; m + 1 < 2 * n; ++m) {
    w[2 * m + 2] = z_even[m];
    w[2 * m + 3] = z_odd[m];
  }
  carry = {z_even[2 * n - 1], z_odd[2 * n - 1]};

  push_run(up1, x, n, true);
  push_run(up2, x2, 2 * n, true);
}

void Oversampler::downsample_span(const float* s, std::size_t n, float* y) noexcept {
  if (n == 0) return;
  // Stage 3 over the high-rate samples, split into even and odd ones, with
  // the 22 before them from its history.
  std::array<float, max_history + 2 * oversampler_max_span> even3, odd3;
  float* e3 = even3.data() + inner_half_length;
  float* o3 = odd3.data() + inner_half_length;
  for (std::size_t q = 1; q <= inner_half_length; ++q) {
    e3[-static_cast<std::ptrdiff_t>(q)] = pushed(down1, 2 * q - 1);
    o3[-static_cast<std::ptrdiff_t>(q)] = pushed(down1, 2 * q - 2);
  }
  for (std::size_t k = 0; k < 2 * n; ++k) {
    e3[k] = s[2 * k];
    o3[k] = s[2 * k + 1];
  }
  std::array<float, 2 * oversampler_max_span> d;
  decimate_run(down1.taps.data(), down1.taps.size(), e3, o3, d.data(), 2 * n);

  // Stage 4 over stage 3's outputs.
  std::array<float, max_history + oversampler_max_span> even4, odd4;
  float* e4 = even4.data() + outer_half_length;
  float* o4 = odd4.data() + outer_half_length;
  for (std::size_t q = 1; q <= outer_half_length; ++q) {
    e4[-static_cast<std::ptrdiff_t>(q)] = pushed(down2, 2 * q - 1);
    o4[-static_cast<std::ptrdiff_t>(q)] = pushed(down2, 2 * q - 2);
  }
  for (std::size_t i = 0; i < n; ++i) {
    e4[i] = d[2 * i];
    o4[i] = d[2 * i + 1];
  }
  decimate_run(down2.taps.data(), down2.taps.size(), e4, o4, y, n);

  push_run(down1, s, 4 * n, false);
  push_run(down2, d.data(), 2 * n, false);
}

std::array<std::array<float, 4>, 2> upsample_pair(Oversampler& a, Oversampler& b, float xa, float xb) noexcept {
  float y0a, y0b, y1a, y1b;
  fir_store(a.up1, xa);
  fir_store(b.up1, xb);
  interpolate_pair(a.up1, b.up1, y0a, y0b, y1a, y1b);
  fir_store(a.up1, 0.0f);
  fir_store(b.up1, 0.0f);

  std::array<float, 4> za, zb;
  const float ins_a[2] = {y0a, y1a};
  const float ins_b[2] = {y0b, y1b};
  for (std::size_t k = 0; k < 2; ++k) {
    fir_store(a.up2, ins_a[k]);
    fir_store(b.up2, ins_b[k]);
    interpolate_pair(a.up2, b.up2, za[2 * k], zb[2 * k], za[2 * k + 1], zb[2 * k + 1]);
    fir_store(a.up2, 0.0f);
    fir_store(b.up2, 0.0f);
  }
  const std::array<float, 4> out_a{a.carry[0], a.carry[1], za[0], za[1]};
  const std::array<float, 4> out_b{b.carry[0], b.carry[1], zb[0], zb[1]};
  a.carry = {za[2], za[3]};
  b.carry = {zb[2], zb[3]};
  return {out_a, out_b};
}

std::array<float, 2> downsample_pair(Oversampler& a, Oversampler& b, const std::array<float, 4>& sa,
                                     const std::array<float, 4>& sb) noexcept {
  float d0a, d0b, d1a, d1b, ya, yb;
  fir_store(a.down1, sa[0]);
  fir_store(b.down1, sb[0]);
  fir_dot_pair(a.down1, b.down1, 0, 1, d0a, d0b);
  fir_store(a.down1, sa[1]);
  fir_store(b.down1, sb[1]);
  fir_store(a.down1, sa[2]);
  fir_store(b.down1, sb[2]);
  fir_dot_pair(a.down1, b.down1, 0, 1, d1a, d1b);
  fir_store(a.down1, sa[3]);
  fir_store(b.down1, sb[3]);
  fir_store(a.down2, d0a);
  fir_store(b.down2, d0b);
  fir_dot_pair(a.down2, b.down2, 0, 1, ya, yb);
  fir_store(a.down2, d1a);
  fir_store(b.down2, d1b);
  return {ya, yb};
}

}  // namespace vorlix::dsp
