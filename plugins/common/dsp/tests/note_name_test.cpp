/*
 * Checks that note_name and note_name_flats turn a byte note number into letter, accidental and
 * octave, and that parse_note_name reads such text back into a number. The formatting cases and a
 * round trip over 0..127 tie the two directions together. The parsing cases pin what the parser
 * accepts, such as any letter case, surrounding blanks and leading zeros. They also pin what it
 * refuses: out-of-range notes and malformed text.
 */
#include "common/dsp/note_name.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "common/dsp/errors.h"

namespace vorlix {
namespace {

TEST(NoteName, WritesSharpsAndTheOctave) {
  struct Case {
    std::uint8_t n;
    std::string_view sharps;
    std::string_view flats;
  };
  // The pitch class is n % 12 and the octave is n / 12 - 1. For example 70 gives class 10 and
  // octave 4, so A#4 or Bb4. Naturals read the same in both spellings, and 255 (D#20) shows that
  // formatting goes past the MIDI range.
  constexpr std::array<Case, 8> cases{{
      {60, "C4", "C4"},
      {0, "C-1", "C-1"},
      {11, "B-1", "B-1"},
      {29, "F1", "F1"},
      {49, "C#3", "Db3"},
      {70, "A#4", "Bb4"},
      {127, "G9", "G9"},
      {255, "D#20", "Eb20"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << int{c.n});
    EXPECT_EQ(note_name(c.n), c.sharps);
    EXPECT_EQ(note_name_flats(c.n, false), c.sharps);
    EXPECT_EQ(note_name_flats(c.n, true), c.flats);
  }
}

// Both the sharp and the flat spelling of every MIDI note must parse back to the same number.
TEST(NoteName, EveryMidiNoteReadsBack) {
  for (int n = 0; n <= 127; ++n) {
    const auto n8 = static_cast<std::uint8_t>(n);
    const auto sharp = parse_note_name(note_name(n8));
    ASSERT_TRUE(sharp.has_value()) << note_name(n8);
    EXPECT_EQ(sharp.value(), n);
    const auto flat = parse_note_name(note_name_flats(n8, true));
    ASSERT_TRUE(flat.has_value()) << note_name_flats(n8, true);
    EXPECT_EQ(flat.value(), n);
  }
}

TEST(ParseNoteName, ReadsNamesInAnyCaseWithBlanksAround) {
  struct Case {
    std::string_view text;
    int note;
  };
  // The blanks include U+00A0 and U+3000 as well as ASCII ones. "C04" reads octave 4, giving 60,
  // and "C-0" is octave 0, giving 12.
  constexpr std::array<Case, 12> cases{{
      {"C4", 60},
      {"  a4\t", 69},
      {"\u00A0a4\u3000", 69},
      {"c#3", 49},
      {"DB3", 49},
      {"db3", 49},
      {"Eb-1", 3},
      {"C-1", 0},
      {"G9", 127},
      {"C04", 60},
      {"C-0", 12},
      {"bB2", 46},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_note_name(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed.value(), c.note);
  }
}

TEST(ParseNoteName, GivesNoResultForMalformedTextAndNotesOutOfRange) {
  // The first four overflow: G#9 would be 128, C-2 would be -12, and octaves too large for 32 bits
  // are refused rather than wrapped. Cb, Fb, E#, B# and doubled accidentals are refused, as is any
  // trailing text.
  const std::array<std::string_view, 20> cases{{
      "G#9",   // 128
      "C-2",   // -12
      "C99999999999",  // octave beyond 32 bits
      "B-2147483648",
      "C 4",
      "C+4",
      "H4",
      "Cb4",
      "Fb4",
      "E#4",
      "B#4",
      "C##4",
      "4",
      "-1",
      "C",
      "",
      "   ",
      "C4.5",
      "C4 x",
      "C-",
  }};
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_note_name(text).has_value());
  }
}

}  // namespace
}  // namespace vorlix
