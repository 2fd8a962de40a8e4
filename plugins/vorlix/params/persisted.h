// The strip's persisted fields: state that travels with a saved project but is
// not a host parameter. The editor size, the Helvane drawn gains and the
// Tessik step pattern, with their JSON texts and the locks that let the audio
// thread read the two arrays without ever waiting.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/dsp/settings.h"
#include "framework/plugin/rw_lock.h"

namespace vorlix {

// The Tessik step pattern as stored: levels in dB (the editor keeps them in
// -24..0; stored values are not clamped) and one grit flag per step. The step
// count is the "tessik_steps" parameter, not part of the pattern.
struct Pattern {
  std::array<float, tessik_step_count> gains = TessikSettings::defaults().levels;
  std::array<bool, tessik_step_count> grit = TessikSettings::defaults().grit_flags;

  static Pattern defaults() noexcept { return {}; }
  friend bool operator==(const Pattern&, const Pattern&) = default;
};

using HelvaneGains = std::array<float, helvane_harmonic_count>;

// A copy of the two lock-guarded fields; the audio thread keeps the last one
// it read and falls back to it whenever a read attempt gives up.
struct PersistedArrays {
  Pattern pattern{};
  HelvaneGains gains{};

  static PersistedArrays defaults() noexcept { return {}; }
  friend bool operator==(const PersistedArrays&, const PersistedArrays&) = default;
};

// The editor window's size in logical pixels, width then height.
struct EditorSize {
  std::uint32_t width = 1040;
  std::uint32_t height = 730;
  friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

// The size as one atomic word, so a reader never sees the width of one store
// with the height of another.
class EditorSizeField {
 public:
  [[nodiscard]] EditorSize load() const noexcept {
    const std::uint64_t word = word_.load(std::memory_order_acquire);
    return {static_cast<std::uint32_t>(word), static_cast<std::uint32_t>(word >> 32)};
  }
  void store(EditorSize size) noexcept { word_.store(pack(size), std::memory_order_release); }

 private:
  static constexpr std::uint64_t pack(EditorSize s) noexcept {
    return static_cast<std::uint64_t>(s.width) | (static_cast<std::uint64_t>(s.height) << 32);
  }
  std::atomic<std::uint64_t> word_{pack(EditorSize{})};
};

// The three persisted fields of the strip.
struct PersistedFields {
  EditorSizeField editor;
  framework::Guarded<HelvaneGains> helvane_gains;
  framework::Guarded<Pattern> tessik_pattern{Pattern::defaults()};
};

// Keys of the fields in the saved state: a group's field name after the
// group's id prefix.
inline constexpr std::string_view editor_field_key = "editor";
inline constexpr std::string_view helvane_gains_name = "gains";
inline constexpr std::string_view tessik_pattern_name = "pattern";

// Field texts, compact JSON. Numbers are the shortest text that reads back to
// the same 32-bit float, always with a point or an exponent; a value that is
// not finite is written as null, which the readers refuse.
[[nodiscard]] std::string editor_size_text(EditorSize size);
[[nodiscard]] std::string helvane_gains_text(const HelvaneGains& gains);
[[nodiscard]] std::string pattern_text(const Pattern& pattern);

// Readers: none for anything but the exact shape, with nothing after it.
// The size: an object whose "size" is an array of two unsigned 32-bit
// integers; other keys are skipped.
[[nodiscard]] std::optional<EditorSize> read_editor_size(std::string_view text);
// An array of exactly 32 numbers.
[[nodiscard]] std::optional<HelvaneGains> read_helvane_gains(std::string_view text);
// An object with exactly one "gains" (16 numbers) and one "grit" (16
// booleans) in any order, other keys skipped; or the array [gains, grit].
[[nodiscard]] std::optional<Pattern> read_pattern(std::string_view text);

using FieldMap = std::map<std::string, std::string>;

// The key with the group's prefix removed and a copy of the text, when the key
// begins with the prefix.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> strip_key_prefix(
    std::string_view prefix, const std::pair<const std::string, std::string>& entry);

// Every field as key to text. Takes each read lock in turn (blocking); a field
// behind a broken lock is left out.
[[nodiscard]] FieldMap save_persisted_fields(const PersistedFields& fields);
// Stores every field whose key and text are recognised; a field whose text is
// refused keeps its value. Takes each write lock in turn (blocking).
void load_persisted_fields(PersistedFields& fields, const FieldMap& entries);

}  // namespace vorlix
