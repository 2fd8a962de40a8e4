// Host parameters: normalisation, stepping and the texts of each kind.
#include "framework/plugin/param.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "maths/elementary.h"

namespace vorlix::framework {
namespace {

// The six ASCII blank characters that trim_blanks removes from both ends; other characters, such
// as non-ASCII spaces, stay part of the text.
constexpr std::string_view blank_chars = " \t\r\n\f\v";

// Nearest integer with halves away from zero, saturated into 32 bits; NaN
// gives 0.
std::int32_t nearest_int32(double x) noexcept {
  // A NaN is the only value not equal to itself, so this sends NaN to 0 before std::round or the
  // casts see it.
  if (!(x == x)) return 0;
  const double r = std::round(x);
  // Both 32-bit limits are exact doubles, so these comparisons saturate: 3e9 gives 2147483647 and
  // -3e9 gives -2147483648. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(r);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII capitals only; other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A whole decimal number with an optional sign and nothing else.
std::optional<double> parse_integer_text(std::string_view text) noexcept {
  // std::from_chars takes a leading '-' but not a '+', so a '+' is removed here. A second sign
  // after it is refused, so "+-5" does not read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  // Parsed as 64 bits, so the out-of-range case below starts only past the int64 range and the
  // host's range clamp does the rest.
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // Trailing characters refuse the whole text, so "12a", "1.5" and "1 " give no value.
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Past 64 bits: the sign decides which end of the range it clamps to.
    return text.front() == '-' ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc{}) return std::nullopt;
  // Returned as a double so that parse_text's constrain can clamp it into the parameter's range.
  return static_cast<double>(v);
}

// Whether a decimal text ([digits][.digits][(e|E)[sign]digits], not zero)
// stands for a magnitude of at least 1: the power of ten of its leading digit
// plus its exponent is not negative.
bool magnitude_at_least_one(std::string_view text) noexcept {
  constexpr std::int64_t exponent_limit = std::int64_t{1} << 60;  // far past any text's length
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    // The exponent's own sign is taken here because std::from_chars does not accept a '+'.
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // Capping before the sign is applied keeps the exponent and lead_power + exponent from
    // overflowing int64 on any exponent text.
    if (ec == std::errc::result_out_of_range || exponent > exponent_limit) exponent = exponent_limit;
    if (negative) exponent = -exponent;
  }
  // Without a '.', the point counts as just after the last digit, so "123" has its point at 3.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t lead = mantissa.find_first_of("123456789");
  if (lead == std::string_view::npos) return false;
  // The power of ten of the first nonzero digit: "123" gives 3 - 1 - 0 = 2; "0.05" gives -(3 - 1)
  // = -2, so "0.05e2" sums to 0 and counts as at least one.
  const auto lead_power = lead < point ? static_cast<std::int64_t>(point - 1 - lead)
                                       : -static_cast<std::int64_t>(lead - point);
  return lead_power + exponent >= 0;
}

}  // namespace

std::optional<float> read_float_text(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  float v = 0.0f;
  const char* end = text.data() + text.size();
  // std::from_chars accepts no leading '+' and no blanks, so such texts are refused at the next
  // line.
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc{}) return v;
  // On result_out_of_range std::from_chars leaves v unchanged, so the result is derived from the
  // text itself below.
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  // The text is a number, but the nearest float is beyond its finite values
  // or below its smallest step.
  const bool negative = text.front() == '-';
  // For example "1e50" gives +infinity and "-1e-50" gives -0.
  const float magnitude = magnitude_at_least_one(negative ? text.substr(1) : text)
                              ? std::numeric_limits<float>::infinity()
                              : 0.0f;
  return negative ? -magnitude : magnitude;
}

std::string_view trim_blanks(std::string_view text) noexcept {
  const auto first = text.find_first_not_of(blank_chars);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blank_chars);
  // find_last_not_of cannot fail here, because at least the character at first is not blank.
  return text.substr(first, last - first + 1);
}

std::string shortest_float_text(float value) {
  // -0 compares equal to 0, so this assignment replaces -0 with +0 and the text reads "0".
  if (value == 0.0f) value = 0.0f;  // never "-0"
  char buf[64];
  // With no format argument std::to_chars writes the shortest text that reads back to the same
  // float; 64 bytes is far more than that needs, and on failure the text is empty.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc{}) return {};
  return std::string(buf, ptr);
}

// An inverted range collapses to min..min through max_, and a skew that is zero, negative,
// infinite or NaN becomes 1 (no skew).
Param::Param(ParamKind kind, std::string_view name, double min, double max, double skew,
             double default_value, std::string_view unit, FormatFn format, ParseFn parse,
             EnumChoices choices, bool is_bypass)
    : kind_(kind),
      name_(name),
      unit_(unit),
      min_(min),
      max_(std::max(min, max)),
      skew_(skew > 0.0 && std::isfinite(skew) ? skew : 1.0),
      default_(0.0),
      format_(format),
      parse_(parse),
      choices_(choices),
      is_bypass_(is_bypass),
      base_(0.0f),
      value_(0.0f) {
  // constrain runs in the body, where kind_, min_ and max_ are already set; the default is clamped
  // and stepped like any stored value.
  default_ = constrain(default_value);
  // A NaN default (constrain passes NaN through) falls back to the range's minimum.
  if (!(default_ == default_)) default_ = min_;
  // Both the unmodulated and the published value start at the default; the modulation starts at 0.
  base_.store(static_cast<float>(default_), std::memory_order_relaxed);
  value_.store(static_cast<float>(default_), std::memory_order_relaxed);
}

Param Param::make_float(std::string_view name, float min, float max, float default_value,
                        std::string_view unit, FormatFn format, ParseFn parse) {
  return Param(ParamKind::Float, name, min, max, 1.0, default_value, unit, format, parse);
}

Param Param::make_skewed(std::string_view name, float min, float max, float skew,
                         float default_value, std::string_view unit) {
  // A skewed parameter has no custom format or parse, so it always uses the shortest float text
  // plus its unit.
  return Param(ParamKind::Float, name, min, max, skew, default_value, unit, nullptr, nullptr);
}

Param Param::make_int(std::string_view name, std::int32_t min, std::int32_t max,
                      std::int32_t default_value, FormatFn format, ParseFn parse) {
  return Param(ParamKind::Integer, name, min, max, 1.0, default_value, {}, format, parse);
}

Param Param::make_bool(std::string_view name, bool default_value, bool is_bypass) {
  // A switch is a stepped range 0..1 with one step; any value reads as On above 0.5.
  return Param(ParamKind::Boolean, name, 0.0, 1.0, 1.0, default_value ? 1.0 : 0.0, {}, nullptr,
               nullptr, {}, is_bypass);
}

Param Param::make_enum(std::string_view name, EnumChoices choices, std::uint32_t default_index) {
  // The range covers the indices 0..names.size()-1; with no names it is 0..0, and constrain clamps
  // and rounds default_index into it.
  const double last = choices.names.empty() ? 0.0 : static_cast<double>(choices.names.size() - 1);
  return Param(ParamKind::Enumerated, name, 0.0, last, 1.0, default_index, {}, nullptr, nullptr,
               choices);
}

std::int32_t Param::int_value() const noexcept { return nearest_int32(value()); }

std::uint32_t Param::index() const noexcept {
  const std::int32_t v = int_value();
  // A negative value, possible only with a negative range, reads as index 0.
  return v < 0 ? 0u : static_cast<std::uint32_t>(v);
}

double Param::constrain(double plain) const noexcept {
  // NaN goes back unchanged so each caller can refuse it; infinities clamp to the bounds below.
  if (!(plain == plain)) return plain;
  const double c = std::clamp(plain, min_, max_);
  if (kind_ == ParamKind::Float) return c;
  // Rounding can step past a bound that is not a whole number, so the result is clamped again.
  return std::clamp(std::round(c), min_, max_);
}

bool Param::set_value(double plain) noexcept {
  const double c = constrain(plain);
  if (!(c == c)) return false;
  // Adding +0.0f turns a -0 into +0.
  base_.store(static_cast<float>(c) + 0.0f, std::memory_order_relaxed);
  // The published value is recomputed from the new base and the current modulation, so set_value
  // and set_modulation may come in either order.
  publish();
  return true;
}

bool Param::set_modulation(double host_amount) noexcept {
  if (!(host_amount == host_amount)) return false;
  modulation_.store(static_cast<float>(host_amount), std::memory_order_relaxed);
  publish();
  return true;
}

void Param::publish() noexcept {
  const float base = base_.load(std::memory_order_relaxed);
  const float mod = modulation_.load(std::memory_order_relaxed);
  float v = base;
  // Zero modulation skips the round trip through host units, so the stored base is published bit
  // for bit.
  if (mod != 0.0f) {
    // Modulation is added in host units and clamped by from_host: a float 0..10, base 4, amount
    // 0.3 gives 0.4 + 0.3 = 0.7, i.e. 7; an integer -2..5, base 1, amount 2.6 gives 3 + 2.6 = 5.6,
    // rounded to 6 steps, i.e. 4.
    const double moved = from_host(to_host(base) + static_cast<double>(mod));
    // If the round trip yields NaN, the unmodulated base is published instead.
    if (moved == moved) v = static_cast<float>(moved) + 0.0f;
  }
  value_.store(v, std::memory_order_relaxed);
  // Each publish bumps the count once, whether or not the published value changed.
  if (changes_ != nullptr) changes_->bump();
}

double Param::to_normalized(double plain) const noexcept {
  const double c = constrain(plain);
  if (!(c == c)) return c;
  // A range collapsed to one value maps every input to 0.
  if (max_ <= min_) return 0.0;
  const double fraction = std::clamp((c - min_) / (max_ - min_), 0.0, 1.0);
  // With skew 0.5 on 0..100, plain 25 is fraction 0.25 and normalized 0.5; from_normalized takes
  // 0.5^(1/0.5) = 0.25 back to 25.
  if (kind_ == ParamKind::Float && skew_ != 1.0) return maths::pow(fraction, skew_);
  return fraction;
}

double Param::from_normalized(double normalized) const noexcept {
  if (!(normalized == normalized)) return normalized;
  const double n = std::clamp(normalized, 0.0, 1.0);
  if (kind_ == ParamKind::Float) {
    const double fraction = skew_ != 1.0 ? maths::pow(n, 1.0 / skew_) : n;
    // The final constrain guards against rounding in pow and the multiply pushing the value past a
    // bound.
    return constrain(min_ + fraction * (max_ - min_));
  }
  return constrain(min_ + n * (max_ - min_));
}

std::uint32_t Param::step_count() const noexcept {
  if (kind_ == ParamKind::Float) return 0;
  // The number of steps between the bounds: 1 for a switch, names.size()-1 for an enumeration,
  // max-min for an integer.
  return static_cast<std::uint32_t>(max_ - min_);
}

double Param::host_max() const noexcept {
  return kind_ == ParamKind::Float ? 1.0 : static_cast<double>(step_count());
}

double Param::to_host(double plain) const noexcept {
  if (kind_ == ParamKind::Float) return to_normalized(plain);
  const double c = constrain(plain);
  return c - min_;  // an exact integer
}

double Param::from_host(double host_value) const noexcept {
  if (!(host_value == host_value)) return host_value;
  if (kind_ == ParamKind::Float) return from_normalized(host_value);
  // Host values are whole steps: 2.6 rounds to 3, and anything beyond 0..host_max clamps to it.
  const double steps = std::clamp(std::round(host_value), 0.0, host_max());
  return constrain(min_ + steps);
}

std::string Param::value_text(double plain) const {
  const double c = constrain(plain);
  std::string text;
  switch (kind_) {
    case ParamKind::Float:
      text = format_ ? format_(c) : shortest_float_text(static_cast<float>(c));
      break;
    case ParamKind::Integer:
      if (format_) {
        text = format_(c);
      } else {
        // An int32 needs at most 11 characters, so 16 bytes always fit; a failed write would leave
        // the text empty.
        char buf[16];
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, nearest_int32(c));
        text.assign(buf, ec == std::errc{} ? ptr : buf);
      }
      break;
    case ParamKind::Boolean:
      // For the 0..1 range of a switch the normalized value equals the plain one.
      text = to_normalized(c) > 0.5 ? "On" : "Off";
      break;
    case ParamKind::Enumerated: {
      // A negative value is treated as index 0; an index past the names gives an empty name.
      const auto i = static_cast<std::size_t>(std::max(0, nearest_int32(c)));
      if (i < choices_.names.size()) text = choices_.names[i];
      break;
    }
  }
  // The unit follows directly, with no separator, after custom texts too.
  text += unit_;
  return text;
}

std::optional<double> Param::parse_text(std::string_view typed) const {
  std::string_view text = trim_blanks(typed);
  std::optional<double> plain;
  switch (kind_) {
    case ParamKind::Float: {
      if (parse_) {
        plain = parse_(text);
        break;
      }
      if (!unit_.empty()) {
        // A trailing unit is removed as often as it repeats, so with unit "dB" both "5dB" and
        // "5dBdB" read as 5; a custom parse function above receives the unit untouched.
        while (text.size() >= unit_.size() && text.ends_with(unit_)) {
          text.remove_suffix(unit_.size());
        }
      }
      if (const auto v = read_float_text(text)) plain = *v;
      break;
    }
    case ParamKind::Integer:
      plain = parse_ ? parse_(text) : parse_integer_text(text);
      break;
    case ParamKind::Boolean:
      // Only "on" and "true", in any ASCII case, read as On; every other text, the empty one
      // included, reads as Off instead of being refused.
      plain = (equals_ignoring_case(text, "on") || equals_ignoring_case(text, "true")) ? 1.0 : 0.0;
      break;
    case ParamKind::Enumerated:
      for (std::size_t i = 0; i < choices_.names.size(); ++i) {
        // Display names match exactly, case included, and the first matching index wins.
        if (choices_.names[i] == text) {
          plain = static_cast<double>(i);
          break;
        }
      }
      break;
  }
  if (!plain) return std::nullopt;
  const double c = constrain(*plain);
  // A NaN from the text ("nan") or from a custom parse function is refused here; infinities have
  // already been clamped into the range.
  if (!(c == c)) return std::nullopt;
  return c;
}

std::string_view Param::stable_id(std::uint32_t index) const noexcept {
  // Indices past the table give an empty id instead of failing.
  return index < choices_.ids.size() ? choices_.ids[index] : std::string_view{};
}

std::optional<std::uint32_t> Param::index_of_id(std::string_view stable_id) const noexcept {
  for (std::size_t i = 0; i < choices_.ids.size(); ++i) {
    // A linear search over the id table; the first match wins and an unknown id gives no index.
    if (choices_.ids[i] == stable_id) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

void append_group(ParamList& out, const ParamList& inner, std::string_view prefix,
                  std::string_view group_name) {
  for (const ParamEntry& e : inner) {
    ParamEntry row;
    row.id.reserve(prefix.size() + e.id.size());
    // With prefix "env." and group "Amp", inner id "attack" becomes "env.attack"; its path becomes
    // "Amp", or "Amp/Mod" when the inner path is "Mod".
    row.id.append(prefix).append(e.id);
    // The parameter pointer is copied, so the outer list shares the inner list's parameter.
    row.param = e.param;
    row.path.assign(group_name);
    if (!e.path.empty()) {
      // With an empty group name the inner path is used as it stands, without a leading '/'.
      if (!row.path.empty()) row.path += '/';
      row.path += e.path;
    }
    out.push_back(std::move(row));
  }
}

}  // namespace vorlix::framework
