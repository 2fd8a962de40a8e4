#include "vorlix/params/persisted.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/plugin/param.h"
#include "framework/plugin/state.h"
#include "vorlix/params/id_prefixes.h"

namespace vorlix {

// Field texts

namespace {

// Single-precision numbers, so each decimal text is rounded once, straight to
// the nearest 32-bit float.
using FieldJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                       std::uint64_t, float>;

// Whether a text is exactly one number in JSON's form:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view t) noexcept {
  std::size_t i = 0;
  auto digits = [&t, &i] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

// Deeper than any field shape with room for skipped extras; refused before
// parsing so a damaged file cannot make the parser build a huge tree.
constexpr int max_field_depth = 64;

// The text as the JSON reader gets it, or none when it nests deeper than
// max_field_depth. The reader refuses a whole text for one number whose
// nearest float is infinite; such a number stands for the largest float of
// its sign here, so each one outside strings is written as that float. Every
// other byte stays as it was.
std::optional<std::string> prepared_field_text(std::string_view text) {
  static const std::string largest = framework::shortest_float_text(std::numeric_limits<float>::max());
  std::string out;
  out.reserve(text.size());
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = std::min(text.find_first_not_of("0123456789+-.eE", i), text.size());
      const std::string_view number = text.substr(i, end - i);
      const auto value = is_json_number(number) ? framework::read_float_text(number) : std::nullopt;
      if (value && std::isinf(*value)) {
        if (*value < 0.0f) out += '-';
        out += largest;
      } else {
        out += number;
      }
      i = end;
      continue;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_field_depth) return std::nullopt;
    } else if (c == ']' || c == '}') {
      --depth;
    }
    out += c;
    ++i;
  }
  return out;
}

// Parses a whole text (nothing may follow the value); none when it is not
// JSON. Counts the keys "gains" and "grit" of a top-level object, which the
// tree itself cannot show when one is repeated.
struct Parsed {
  FieldJson value;
  int gains_keys = 0;
  int grit_keys = 0;
};

std::optional<Parsed> parse_field(std::string_view text) {
  const auto prepared = prepared_field_text(text);
  if (!prepared) return std::nullopt;
  Parsed out;
  auto count_keys = [&out](int depth, FieldJson::parse_event_t event, FieldJson& parsed) {
    if (event == FieldJson::parse_event_t::key && depth == 1 && parsed.is_string()) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (key == "gains") ++out.gains_keys;
      if (key == "grit") ++out.grit_keys;
    }
    return true;
  };
  out.value = FieldJson::parse(prepared->begin(), prepared->end(), count_keys, /*allow_exceptions=*/false);
  if (out.value.is_discarded()) return std::nullopt;
  return out;
}

template <std::size_t N>
std::optional<std::array<float, N>> read_numbers(const FieldJson& value) {
  if (!value.is_array() || value.size() != N) return std::nullopt;
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const FieldJson& v = value[i];
    if (!v.is_number()) return std::nullopt;
    out[i] = v.get<float>();
  }
  return out;
}

template <std::size_t N>
std::optional<std::array<bool, N>> read_flags(const FieldJson& value) {
  if (!value.is_array() || value.size() != N) return std::nullopt;
  std::array<bool, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!value[i].is_boolean()) return std::nullopt;
    out[i] = value[i].get<bool>();
  }
  return out;
}

std::optional<std::uint32_t> read_u32(const FieldJson& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v);
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= 0 && v <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(v);
    }
  }
  return std::nullopt;
}

template <std::size_t N>
void append_numbers(std::string& out, const std::array<float, N>& values) {
  out += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out += ',';
    out += framework::state_float_text(values[i]);
  }
  out += ']';
}

}  // namespace

std::string editor_size_text(EditorSize size) {
  return "{\"size\":[" + std::to_string(size.width) + "," + std::to_string(size.height) + "]}";
}

std::string helvane_gains_text(const HelvaneGains& gains) {
  std::string out;
  append_numbers(out, gains);
  return out;
}

std::string pattern_text(const Pattern& pattern) {
  std::string out = "{\"gains\":";
  append_numbers(out, pattern.gains);
  out += ",\"grit\":[";
  for (std::size_t i = 0; i < pattern.grit.size(); ++i) {
    if (i != 0) out += ',';
    out += pattern.grit[i] ? "true" : "false";
  }
  out += "]}";
  return out;
}

std::optional<EditorSize> read_editor_size(std::string_view text) {
  const auto parsed = parse_field(text);
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  const auto it = parsed->value.find("size");
  if (it == parsed->value.end() || !it->is_array() || it->size() != 2) return std::nullopt;
  const auto width = read_u32((*it)[0]);
  const auto height = read_u32((*it)[1]);
  if (!width || !height) return std::nullopt;
  return EditorSize{*width, *height};
}

std::optional<HelvaneGains> read_helvane_gains(std::string_view text) {
  const auto parsed = parse_field(text);
  if (!parsed) return std::nullopt;
  return read_numbers<helvane_harmonic_count>(parsed->value);
}

std::optional<Pattern> read_pattern(std::string_view text) {
  const auto parsed = parse_field(text);
  if (!parsed) return std::nullopt;
  const FieldJson& value = parsed->value;
  std::optional<std::array<float, tessik_step_count>> gains;
  std::optional<std::array<bool, tessik_step_count>> grit;
  if (value.is_object()) {
    if (parsed->gains_keys != 1 || parsed->grit_keys != 1) return std::nullopt;
    gains = read_numbers<tessik_step_count>(value.at("gains"));
    grit = read_flags<tessik_step_count>(value.at("grit"));
  } else if (value.is_array() && value.size() == 2) {
    gains = read_numbers<tessik_step_count>(value[0]);
    grit = read_flags<tessik_step_count>(value[1]);
  }
  if (!gains || !grit) return std::nullopt;
  return Pattern{*gains, *grit};
}

// Saving and loading

std::optional<std::pair<std::string, std::string>> strip_key_prefix(
    std::string_view prefix, const std::pair<const std::string, std::string>& entry) {
  const std::string_view key = entry.first;
  if (!key.starts_with(prefix)) return std::nullopt;
  return std::pair{std::string(key.substr(prefix.size())), entry.second};
}

namespace {

// The entries meant for one group, under the group's inner names.
FieldMap group_entries(std::string_view prefix, const FieldMap& entries) {
  FieldMap out;
  for (const auto& entry : entries) {
    if (auto inner = strip_key_prefix(prefix, entry)) out.insert(std::move(*inner));
  }
  return out;
}

void load_helvane_fields(PersistedFields& fields, const FieldMap& group) {
  for (const auto& [name, text] : group) {
    if (name != helvane_gains_name) continue;
    if (const auto gains = read_helvane_gains(text)) fields.helvane_gains.write(*gains);
  }
}

void load_tessik_fields(PersistedFields& fields, const FieldMap& group) {
  for (const auto& [name, text] : group) {
    if (name != tessik_pattern_name) continue;
    if (const auto pattern = read_pattern(text)) fields.tessik_pattern.write(*pattern);
  }
}

}  // namespace

FieldMap save_persisted_fields(const PersistedFields& fields) {
  FieldMap out;
  out.emplace(editor_field_key, editor_size_text(fields.editor.load()));
  if (const auto gains = fields.helvane_gains.read()) {
    out.emplace(std::string(helvane_prefix) + std::string(helvane_gains_name),
                helvane_gains_text(*gains));
  }
  if (const auto pattern = fields.tessik_pattern.read()) {
    out.emplace(std::string(tessik_prefix) + std::string(tessik_pattern_name),
                pattern_text(*pattern));
  }
  return out;
}

void load_persisted_fields(PersistedFields& fields, const FieldMap& entries) {
  if (const auto it = entries.find(std::string(editor_field_key)); it != entries.end()) {
    if (const auto size = read_editor_size(it->second)) fields.editor.store(*size);
  }
  // The pitch and Grisk groups have no field.
  load_helvane_fields(fields, group_entries(helvane_prefix, entries));
  load_tessik_fields(fields, group_entries(tessik_prefix, entries));
}

}  // namespace vorlix
