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

// Pushes the K inputs x[0..K) in order and gives, for each k whose bit is set
// in Needed, the output fir_push would have given right after x[k]. Each
// output is summed in the same order as fir_push, so the results are the
// same bit for bit; running the K independent sums side by side only keeps
// the adder busy instead of waiting for one long chain of additions.
template <std::size_t K, unsigned Needed>
void fir_push_block(OversamplerStage& stage, const std::array<float, K>& x, std::array<float, K>& y) noexcept {
  const std::size_t n = stage.taps.size();
  if (n < K) {
    for (std::size_t k = 0; k < K; ++k) {
      if (Needed & (1u << k)) {
        y[k] = fir_push(stage, x[k]);
      } else {
        fir_store(stage, x[k]);
      }
    }
    return;
  }
  // The K - 1 oldest inputs that the pushes overwrite but the earlier outputs
  // still read: dropped[i] is at position n + i of the newest-first sequence
  // of inputs once all K are in.
  std::array<float, K> dropped{};
  {
    const float* before = stage.history.data() + stage.newest;
    for (std::size_t i = 0; i + 1 < K; ++i) dropped[i] = before[n - K + i];
  }
  for (std::size_t k = 0; k < K; ++k) fir_store(stage, x[k]);
  const float* h = stage.history.data() + stage.newest;  // newest first
  const float* taps = stage.taps.data();
  // The output after x[k] sees the sequence shifted by K - 1 - k.
  std::array<float, K> acc{};
  const std::size_t body = n - (K - 1);
  for (std::size_t j = 0; j < body; ++j) {
    for (std::size_t k = 0; k < K; ++k) {
      if (Needed & (1u << k)) acc[k] += taps[j] * h[j + (K - 1 - k)];
    }
  }
  for (std::size_t j = body; j < n; ++j) {
    for (std::size_t k = 0; k < K; ++k) {
      if (Needed & (1u << k)) {
        const std::size_t e = j + (K - 1 - k);
        acc[k] += taps[j] * (e < n ? h[e] : dropped[e - n]);
      }
    }
  }
  for (std::size_t k = 0; k < K; ++k) {
    if (Needed & (1u << k)) y[k] = acc[k];
  }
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
  // Each stage doubles the rate: an input, then an inserted zero.
  std::array<float, 2> y{};
  fir_push_block<2, 0b11>(up1, {x, 0.0f}, y);
  std::array<float, 4> z{};
  fir_push_block<4, 0b1111>(up2, {y[0], 0.0f, y[1], 0.0f}, z);
  // Holding back the last two high-rate samples adds half an input sample of
  // delay, which makes the whole path's delay a whole number of samples.
  const std::array<float, 4> out{carry[0], carry[1], z[0], z[1]};
  carry = {z[2], z[3]};
  return out;
}

float Oversampler::downsample(const std::array<float, 4>& s) noexcept {
  // Each stage halves the rate: only the outputs after every second input are kept.
  std::array<float, 4> d{};
  fir_push_block<4, 0b0101>(down1, s, d);
  const float y = fir_push(down2, d[0]);
  fir_store(down2, d[2]);
  return y;
}

}  // namespace vorlix::dsp
