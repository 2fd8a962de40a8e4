// Note names with an octave number, "C4" being MIDI note 60: the text shown for
// a note and read back when one is typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {

// Pitch-class name with sharps, then the octave n / 12 - 1: 0 is "C-1", 60 "C4",
// 255 "D#20". At most four characters, so the text never leaves the string's
// inline buffer.
[[nodiscard]] std::string note_name(std::uint8_t n);
// As note_name, with "Db", "Eb", "Gb", "Ab", "Bb" when flats is set.
[[nodiscard]] std::string note_name_flats(std::uint8_t n, bool flats);

// Reads a name (sharps or the five flats, any letter case) followed by a signed
// decimal octave, ignoring white space around it: "a4" is 69, "Db3" 49.
// No result for malformed text, an octave that does not fit 32 bits or a note
// outside 0..127.
[[nodiscard]] std::optional<std::uint8_t> parse_note_name(std::string_view text);

}  // namespace vorlix
