// Note names and their parsing.
#include "common/dsp/note_name.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <system_error>


namespace vorlix {
namespace {

// The position in each table is the pitch class, C being 0, so one index gives both spellings.
inline constexpr std::array<std::string_view, 12> sharp_names{"C",  "C#", "D",  "D#", "E",  "F",
                                                              "F#", "G",  "G#", "A",  "A#", "B"};
// Same as sharp_names at the seven white keys, so parsing "C" matches either table at the same
// index.
inline constexpr std::array<std::string_view, 12> flat_names{"C",  "Db", "D",  "Eb", "E",  "F",
                                                             "Gb", "G",  "Ab", "A",  "Bb", "B"};
inline constexpr int lowest_note = 0;
inline constexpr int highest_note = 127;

// UTF-8 encodings of the Unicode white-space characters beyond ASCII.
inline constexpr std::array<std::string_view, 19> wide_spaces{
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

// The range '\t'..'\r' takes tab, line feed, vertical tab, form feed and carriage return.
bool is_ascii_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes of the white-space character that text starts (or ends) with; 0 if none.
std::size_t leading_space(std::string_view text) noexcept {
  if (text.empty()) return 0;
  if (is_ascii_space(text.front())) return 1;
  for (std::string_view s : wide_spaces)
    if (text.starts_with(s)) return s.size();
  return 0;
}

std::size_t trailing_space(std::string_view text) noexcept {
  if (text.empty()) return 0;
  // A UTF-8 continuation byte is never ASCII, so this test cannot split a wide space.
  if (is_ascii_space(text.back())) return 1;
  for (std::string_view s : wide_spaces)
    if (text.ends_with(s)) return s.size();
  return 0;
}

// Strips repeatedly from both ends, mixing ASCII and wide spaces; all-space text ends empty.
std::string_view trim(std::string_view text) noexcept {
  while (std::size_t n = leading_space(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

// Only ASCII letters fold, so any other byte must match exactly.
char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Pitch class of a name, or -1. Flats other than the five black keys are refused.
int pitch_class(std::string_view name) noexcept {
  for (std::size_t i = 0; i < sharp_names.size(); ++i)
    if (equals_ignoring_case(name, sharp_names[i]) || equals_ignoring_case(name, flat_names[i]))
      return static_cast<int>(i);
  return -1;
}

std::string name_with_octave(std::string_view name, std::uint8_t n) {
  // Longest text: two name characters, "-1" or "20".
  std::array<char, 8> buffer{};
  // Copies at most two characters, the longest pitch-class name.
  std::size_t size = name.copy(buffer.data(), 2);
  // For example, 60 / 12 - 1 = 4 and 255 / 12 - 1 = 20, so at most four characters fit the
  // eight-byte buffer.
  const int octave = n / 12 - 1;
  const auto written = std::to_chars(buffer.data() + size, buffer.data() + buffer.size(), octave);
  size = static_cast<std::size_t>(written.ptr - buffer.data());
  return std::string(buffer.data(), size);
}

}  // namespace

std::string note_name(std::uint8_t n) { return name_with_octave(sharp_names[n % 12], n); }

std::string note_name_flats(std::uint8_t n, bool flats) {
  return name_with_octave(flats ? flat_names[n % 12] : sharp_names[n % 12], n);
}

std::optional<std::uint8_t> parse_note_name(std::string_view text) {
  text = trim(text);
  // The name ends at the first sign or digit: "C#-1" splits at 2 into "C#" and "-1". Text starting
  // with one has no name.
  const std::size_t split = text.find_first_of("-0123456789");
  if (split == std::string_view::npos || split == 0) return std::nullopt;

  const int index = pitch_class(text.substr(0, split));
  if (index < 0) return std::nullopt;

  const std::string_view digits = text.substr(split);
  std::int32_t octave = 0;
  // from_chars takes a leading '-' but not '+'. The whole-text check refuses trailing text such as
  // "4x" or "4 5".
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), octave);
  const bool whole = end == digits.data() + digits.size();
  if (!whole || ec != std::errc{}) return std::nullopt;

  // Computed in 64 bits so no 32-bit octave overflows: "Db3" gives 1 + 12 * (3 + 1) = 49.
  const std::int64_t note = index + 12 * (static_cast<std::int64_t>(octave) + 1);
  if (note < lowest_note || note > highest_note) return std::nullopt;
  return static_cast<std::uint8_t>(note);
}

}  // namespace vorlix
