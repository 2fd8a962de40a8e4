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
// I0(kaiser_beta) in single precision, so the window peaks at 1.
constexpr float kaiser_norm = 1093.588f;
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
  const std::size_t n = stage.taps.size();
  const float* h = stage.history.data() + stage.newest;
  const float* taps = stage.taps.data();
  float y = 0.0f;
  for (std::size_t j = 0; j < n; ++j) y += taps[j] * h[j];
  return y;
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
  const float y0 = fir_push(up1, x);
  const float y1 = fir_push(up1, 0.0f);
  const float z0 = fir_push(up2, y0);
  const float z1 = fir_push(up2, 0.0f);
  const float z2 = fir_push(up2, y1);
  const float z3 = fir_push(up2, 0.0f);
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

}  // namespace vorlix::dsp
