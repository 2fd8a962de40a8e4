// What the Grisk processor shows the editor: one fixed-size view per display snapshot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlix {

inline constexpr std::size_t grisk_view_harmonics = 16;

struct GriskView {
  float f0 = 0.0f;                                          // Hz, the gliding fundamental
  std::array<float, grisk_view_harmonics> in_levels{};      // dB, harmonics 1..16 of the delayed dry input
  std::array<float, grisk_view_harmonics> out_levels{};     // dB, harmonics 1..16 of the output
  float shaper_peak_db = -180.0f;                           // largest magnitude into the curve since the last view
  float normalize_db = 0.0f;                                // current normalise gain
  float auto_gain_db = 0.0f;                                // current auto gain
  std::uint32_t latency = 0;                                // 0 here; the chain writes its total latency
  float sample_rate = 0.0f;                                 // Hz
  bool note_valid = false;                                  // a fundamental is known and the tracker is sure
  std::uint8_t note = 0;                                    // nearest MIDI note of f0 when valid, else 0
};

}  // namespace vorlix
