// What the harmonic equaliser shows the editor: the harmonic levels it measured
// and the note its bands sit on.
#pragma once

#include <array>
#include <cstdint>

#include "common/dsp/meter.h"

namespace vorlix {

struct HelvaneView {
  std::array<float, dsp::meter_bin_count> in_levels{};   // dB, harmonics 1..32 of the dry input
  std::array<float, dsp::meter_bin_count> out_levels{};  // dB, harmonics 1..32 of the output
  float f0 = 0.0f;                                       // Hz, the fundamental the bands sit on
  std::uint32_t latency = 0;                             // samples; the chain writes its total here
  float sample_rate = 0.0f;                              // Hz
  bool note_valid = false;                               // f0 > 0 and the pitch is sure
  std::uint8_t note = 0;                                 // MIDI note of f0 when valid, else 0
  bool unsure = false;                                   // a note is held but its pitch is not trusted
};

}  // namespace vorlix
