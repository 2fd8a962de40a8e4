// Four-times oversampler built from two cascaded half-band FIR pairs.
#include "common/dsp/oversample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

}  // namespace

std::vector<float> design_halfband_fir(std::uint32_t c) {
  const std::uint32_t n = 2 * c + 1;
  const float cf = static_cast<float>(c);
  std::vector<float> taps(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(i) - cf;
    const float h = x != 0.0f ? std::sin(x * 1.5707964f) / (x * 3.1415927f) : 0.5f;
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

std::array<std::array<float, 4>, 2> upsample_pair(Oversampler& a, Oversampler& b, float xa, float xb) noexcept {
  float y0a, y0b, y1a, y1b;
  fir_store(a.up1, xa);
  fir_store(b.up1, xb);
  fir_dot_pair(a.up1, b.up1, 0, 2, y0a, y0b);
  fir_store(a.up1, 0.0f);
  fir_store(b.up1, 0.0f);
  fir_dot_pair(a.up1, b.up1, 1, 2, y1a, y1b);

  std::array<float, 4> za, zb;
  const float ins_a[2] = {y0a, y1a};
  const float ins_b[2] = {y0b, y1b};
  for (std::size_t k = 0; k < 2; ++k) {
    fir_store(a.up2, ins_a[k]);
    fir_store(b.up2, ins_b[k]);
    fir_dot_pair(a.up2, b.up2, 0, 2, za[2 * k], zb[2 * k]);
    fir_store(a.up2, 0.0f);
    fir_store(b.up2, 0.0f);
    fir_dot_pair(a.up2, b.up2, 1, 2, za[2 * k + 1], zb[2 * k + 1]);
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
