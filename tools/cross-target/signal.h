// Seeded test input for runs that two builds must compute alike: arithmetic
// alone, no library maths, so every target builds the same input bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlix::cross {

// splitmix64: a fixed sequence for a seed on every target and library
// (the standard distributions are free to differ between libraries).
class Random {
 public:
  explicit Random(std::uint64_t seed) noexcept : state_(seed) {}
  std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [0, 1), 53 bits.
  double uniform() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double between(double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }
  // 0 .. n-1; the bias of the modulo is irrelevant here.
  std::uint32_t below(std::uint32_t n) noexcept { return static_cast<std::uint32_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// A tracked instrument line: silence, then a saw whose frequency moves with a
// triangle vibrato and jumps by jump_ratio halfway through, with seeded noise;
// the right channel a little quieter and inverted.
struct SawLine {
  double rate_hz = 48000.0;
  double seconds = 0.5;
  double lead_seconds = 0.05;  // silence before the tone
  double freq_hz = 110.0;
  double jump_ratio = 1.5;
  double vibrato_hz = 5.5;
  double vibrato_depth = 0.01;  // fraction of the frequency, peak
  double level = 0.4;           // saw peak
  double noise_level = 0.002;   // uniform noise peak
  std::uint64_t seed = 1;
};

// Interleaved stereo frames.
inline std::vector<float> saw_line(const SawLine& s) {
  const auto frames = static_cast<std::size_t>(s.seconds * s.rate_hz);
  const auto lead = static_cast<std::size_t>(s.lead_seconds * s.rate_hz);
  std::vector<float> out(frames * 2, 0.0f);
  Random noise(s.seed);
  double phase = 0.0;
  double lfo = 0.0;  // triangle phase, cycles
  for (std::size_t i = lead; i < frames; ++i) {
    lfo += s.vibrato_hz / s.rate_hz;
    lfo -= static_cast<double>(static_cast<std::int64_t>(lfo));
    const double triangle = lfo < 0.5 ? 4.0 * lfo - 1.0 : 3.0 - 4.0 * lfo;
    const double base_hz = i < frames / 2 ? s.freq_hz : s.freq_hz * s.jump_ratio;
    phase += base_hz * (1.0 + s.vibrato_depth * triangle) / s.rate_hz;
    phase -= static_cast<double>(static_cast<std::int64_t>(phase));
    const double x = s.level * (2.0 * phase - 1.0) + s.noise_level * (2.0 * noise.uniform() - 1.0);
    out[2 * i] = static_cast<float>(x);
    out[2 * i + 1] = static_cast<float>(-0.8 * x);
  }
  return out;
}

}  // namespace vorlix::cross
