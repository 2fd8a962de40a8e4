// Block-wise Goertzel measurement of the first 32 harmonics of a fundamental.
#include "common/dsp/meter.h"

#include <cmath>

#include "common/dsp/numeric.h"
#include "maths/elementary.h"

namespace vorlix::dsp {
namespace {

constexpr std::size_t min_block_samples = 64;
constexpr float two_pi_f = 6.2831855f;
// Harmonics at or above this fraction of the sample rate are not measured:
// they sit too close to Nyquist for the window's main lobe.
constexpr float max_bin_ratio = 0.45f;
// -120 dB: the lowest level a bin reports.
constexpr float floor_amplitude = 1e-6f;

}  // namespace

void hann_window(std::span<float> out, std::size_t first, std::size_t n) noexcept {
  const float nf = static_cast<float>(n);
  for (std::size_t j = 0; j < out.size(); ++j) {
    const float i = static_cast<float>(first + j);
    out[j] = 0.5f - maths::cos(i * two_pi_f / nf) * 0.5f;
  }
}

std::vector<float> hann_window(std::size_t n) {
  std::vector<float> w(n);
  hann_window(w, 0, n);
  return w;
}

HarmonicMeter HarmonicMeter::create(float sample_rate, float window_ms) {
  const auto samples = saturate_cast<std::uint64_t>(window_ms * sample_rate * 0.001f);
  const std::size_t n = samples < min_block_samples ? min_block_samples : static_cast<std::size_t>(samples);
  HarmonicMeter m;
  m.window = hann_window(n);
  m.levels.fill(meter_floor_db);
  m.sample_rate = sample_rate;
  return m;
}

void HarmonicMeter::update(float x, float f0) noexcept {
  // A record that never went through create has no block to fill.
  if (window.empty()) return;

  if (index == 0) {
    block_f0 = f0;
    const float limit = max_bin_ratio * sample_rate;
    for (std::size_t b = 0; b < meter_bin_count; ++b) {
      const float kf = static_cast<float>(b + 1) * f0;
      coefs[b] = (f0 > 0.0f && kf < limit) ? 2.0f * maths::cos(kf * two_pi_f / sample_rate) : 0.0f;
    }
    s1.fill(0.0f);
    s2.fill(0.0f);
  }

  const float xw = x * window[index];
  for (std::size_t b = 0; b < meter_bin_count; ++b) {
    const float s0 = coefs[b] * s1[b] + xw - s2[b];
    s2[b] = s1[b];
    s1[b] = s0;
  }

  if (++index < window.size()) return;
  index = 0;
  const float n = static_cast<float>(window.size());
  const float limit = max_bin_ratio * sample_rate;
  for (std::size_t b = 0; b < meter_bin_count; ++b) {
    const float kf = static_cast<float>(b + 1) * block_f0;
    if (block_f0 > 0.0f && limit > kf) {
      const float p = s1[b] * s1[b] + s2[b] * s2[b] - s1[b] * coefs[b] * s2[b];
      // 2/N for the one-sided magnitude, times 2 for the Hann window's
      // coherent gain of 0.5.
      const float a = std::sqrt(std::fmax(p, 0.0f)) * 4.0f / n;
      levels[b] = 20.0f * maths::log10(std::fmax(a, floor_amplitude));
    } else {
      levels[b] = meter_floor_db;
    }
  }
}

void HarmonicMeter::reset() noexcept {
  index = 0;
  levels.fill(meter_floor_db);
}

}  // namespace vorlix::dsp
