// Host parameters: the four kinds, their ranges, normalisation, texts and the
// atomic value each one holds for every thread to read.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugin/change_count.h"

namespace vorlix::framework {

enum class ParamKind : std::uint8_t { Float = 0, Integer = 1, Boolean = 2, Enumerated = 3 };

// The host's numeric id of a parameter: h := h * 31 + b over the bytes of the
// id text, wrapping at 32 bits, then the top bit cleared.
[[nodiscard]] constexpr std::uint32_t param_id_hash(std::string_view id) noexcept {
  std::uint32_t h = 0;
  for (char c : id) h = h * 31u + static_cast<std::uint8_t>(c);
  return h & 0x7fff'ffffu;
}

// Value to text without the unit, from the plain value. Stateless, so any
// thread may call it.
using FormatFn = std::string (*)(double plain);
// Text (blanks around it already removed) to a plain value; no value refuses
// the text.
using ParseFn = std::optional<double> (*)(std::string_view text);

// The fixed tables of an enumerated parameter: one display name and one stable
// id per value, index order. The tables must outlive the parameter.
struct EnumChoices {
  std::span<const std::string_view> names;
  std::span<const std::string_view> ids;
};

// One host parameter. The current plain value is one atomic 32-bit float, so
// any thread reads it without a lock and sees either the old or the new value.
// Every value stored is clamped into the range and rounded to a step for the
// stepped kinds; a NaN is refused and the old value stays; infinities clamp.
//
// The value a reader sees is the unmodulated value plus the host's
// modulation, which the audio thread sets; state saves the unmodulated value.
class Param {
 public:
  static Param make_float(std::string_view name, float min, float max, float default_value,
                          std::string_view unit, FormatFn format = nullptr,
                          ParseFn parse = nullptr);
  // A skewed float range: normalized = fraction ^ skew (0 < skew).
  static Param make_skewed(std::string_view name, float min, float max, float skew,
                           float default_value, std::string_view unit);
  static Param make_int(std::string_view name, std::int32_t min, std::int32_t max,
                        std::int32_t default_value, FormatFn format = nullptr,
                        ParseFn parse = nullptr);
  static Param make_bool(std::string_view name, bool default_value, bool is_bypass = false);
  static Param make_enum(std::string_view name, EnumChoices choices, std::uint32_t default_index);

  Param(const Param&) = delete;
  Param& operator=(const Param&) = delete;

  [[nodiscard]] ParamKind kind() const noexcept { return kind_; }
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] const std::string& unit() const noexcept { return unit_; }
  [[nodiscard]] bool is_bypass() const noexcept { return is_bypass_; }
  [[nodiscard]] bool is_stepped() const noexcept { return kind_ != ParamKind::Float; }
  [[nodiscard]] double min() const noexcept { return min_; }
  [[nodiscard]] double max() const noexcept { return max_; }
  [[nodiscard]] double skew() const noexcept { return skew_; }
  [[nodiscard]] double default_value() const noexcept { return default_; }
  [[nodiscard]] const EnumChoices& choices() const noexcept { return choices_; }

  // Current plain value, modulation included: one atomic load.
  [[nodiscard]] float value() const noexcept { return value_.load(std::memory_order_relaxed); }
  [[nodiscard]] float unmodulated() const noexcept {
    return base_.load(std::memory_order_relaxed);
  }
  // The value as an integer, a switch or an index (stepped kinds hold exact
  // integers, so these never round).
  [[nodiscard]] std::int32_t int_value() const noexcept;
  [[nodiscard]] bool bool_value() const noexcept { return value() > 0.5f; }
  [[nodiscard]] std::uint32_t index() const noexcept;

  // Stores a plain value: clamped, rounded to a step for stepped kinds. False
  // (nothing changes) for NaN.
  bool set_value(double plain) noexcept;
  // The host's modulation amount in host units (see to_host), added to the
  // unmodulated value. A NaN amount is refused.
  bool set_modulation(double host_amount) noexcept;
  // From now on every store of the value (set_value, set_modulation) is
  // counted in changes, which must outlive the parameter. Call it before the
  // parameter is shared with other threads.
  void count_changes_in(ChangeCount& changes) noexcept { changes_ = &changes; }

  // Normalized 0..1 <-> plain.
  [[nodiscard]] double to_normalized(double plain) const noexcept;
  [[nodiscard]] double from_normalized(double normalized) const noexcept;
  [[nodiscard]] double normalized() const noexcept { return to_normalized(value()); }

  // Host units: 0..step_count for stepped kinds (exact integers), 0..1 for
  // floats.
  [[nodiscard]] std::uint32_t step_count() const noexcept;
  [[nodiscard]] double host_max() const noexcept;
  [[nodiscard]] double to_host(double plain) const noexcept;
  [[nodiscard]] double from_host(double host_value) const noexcept;

  // The clamped, stepped form of a plain value; NaN stays NaN.
  [[nodiscard]] double constrain(double plain) const noexcept;

  // The value's text for the host, unit included.
  [[nodiscard]] std::string value_text(double plain) const;
  // Typed text to a plain value in range; no value when the text is refused.
  [[nodiscard]] std::optional<double> parse_text(std::string_view text) const;

  // Enumerated parameters: the stable id of an index (empty past the end) and
  // the index of a stable id.
  [[nodiscard]] std::string_view stable_id(std::uint32_t index) const noexcept;
  [[nodiscard]] std::optional<std::uint32_t> index_of_id(std::string_view stable_id) const noexcept;

 private:
  Param(ParamKind kind, std::string_view name, double min, double max, double skew,
        double default_value, std::string_view unit, FormatFn format, ParseFn parse,
        EnumChoices choices = {}, bool is_bypass = false);
  void publish() noexcept;

  ParamKind kind_;
  std::string name_;
  std::string unit_;
  double min_;
  double max_;
  double skew_ = 1.0;
  double default_;
  FormatFn format_ = nullptr;
  ParseFn parse_ = nullptr;
  EnumChoices choices_{};
  bool is_bypass_ = false;
  std::atomic<float> base_;
  std::atomic<float> modulation_{0.0f};
  std::atomic<float> value_;
  ChangeCount* changes_ = nullptr;
};

// One row of a parameter list: the full id text (the state key and the source
// of the numeric id), the parameter, and its group path ("" or "A" or "A/B").
struct ParamEntry {
  std::string id;
  Param* param = nullptr;
  std::string path;
};
using ParamList = std::vector<ParamEntry>;

// Appends a group's own list (inner ids, inner paths) under its id prefix and
// group name: id := prefix + inner id; path := name, or name + "/" + inner path.
void append_group(ParamList& out, const ParamList& inner, std::string_view prefix,
                  std::string_view group_name);

// Texts shared by the kinds: blanks trimmed at both ends; the shortest decimal
// text that reads back to the same 32-bit float ("-42", "0.5", "19").
[[nodiscard]] std::string_view trim_blanks(std::string_view text) noexcept;
[[nodiscard]] std::string shortest_float_text(float value);
// A whole decimal number text (std::from_chars' form, never the locale's) as
// the nearest float: beyond the float range it is +-infinity, below its
// smallest step +-0. None when the text is not exactly one number.
[[nodiscard]] std::optional<float> read_float_text(std::string_view text) noexcept;

}  // namespace vorlix::framework
