// The pitch-source status text.
#include "common/ui/pitch_status.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/dsp/note_name.h"

namespace vorlix::ui {

std::string pitch_class_name(std::uint8_t note) {
  // Octave −1 spells every class with a "-1" suffix; drop it.
  std::string name = note_name(static_cast<std::uint8_t>(note % 12));
  return name.substr(0, name.size() - 2);
}

std::string lookahead_text(std::uint32_t latency, float sample_rate, Source source, const Pitch& pitch) {
  // A view that has seen no sample rate yet shows no lookahead rather than a
  // division by zero.
  const double ms = sample_rate > 0.0f ? static_cast<double>(latency) / static_cast<double>(sample_rate) * 1000.0 : 0.0;
  std::array<char, 32> text{};
  const int n = std::snprintf(text.data(), text.size(), "%.0f ms lookahead \xC2\xB7 ", ms);  // U+00B7
  return std::string(text.data(), static_cast<std::size_t>(std::max(n, 0))) + pitch_status(source, pitch);
}

std::string pitch_status(Source source, const Pitch& pitch) {
  switch (source) {
    case Source::Midi:
      return "following MIDI";
    case Source::Note:
      return "fixed on " + note_name(pitch.note);
    case Source::Audio:
      break;
  }
  switch (pitch.scale) {
    case Scale::Minor:
      return "detecting pitch, key " + pitch_class_name(pitch.note) + " minor";
    case Scale::Major:
      return "detecting pitch, key " + pitch_class_name(pitch.note) + " major";
    case Scale::RootOnly:
      return "detecting pitch, key " + pitch_class_name(pitch.note) + " root only";
    case Scale::Off:
      break;
  }
  return "detecting pitch";
}

}  // namespace vorlix::ui
