// The one-line description of the pitch source that the module panels print
// in their NOTE column.
#pragma once

#include <cstdint>
#include <string>

#include "common/dsp/types.h"

namespace vorlix::ui {

// "detecting pitch", "detecting pitch, key F minor", "following MIDI" or
// "fixed on F1".
std::string pitch_status(Source source, const Pitch& pitch);

// "{ms} ms lookahead · {pitch status}": the chain's latency in whole
// milliseconds (0 while no sample rate is known) before the status text.
std::string lookahead_text(std::uint32_t latency, float sample_rate, Source source, const Pitch& pitch);

// The pitch-class name of a note, without its octave ("F#" for 42).
std::string pitch_class_name(std::uint8_t note);

}  // namespace vorlix::ui
