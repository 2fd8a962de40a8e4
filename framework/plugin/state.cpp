// The saved-state codec and the stream loops around it.
#include "framework/plugin/state.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlix::framework {
namespace {

using Json = nlohmann::json;

// Produces a quoted, escaped JSON string literal, for example a"b becomes "a\"b". Because
// ensure_ascii is off and the error handler is replace, invalid UTF-8 turns into replacement
// characters instead of throwing.
std::string json_quoted(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Deepest nesting of arrays and objects, strings skipped; stops counting past
// the limit.
bool nesting_within(std::string_view text, int limit) noexcept {
  // Scans the raw text before parsing, so deep nesting is refused before the parser recurses into
  // it; with a limit of 2, "[[[" fails at the third bracket.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // A backslash skips the character after it, so an escaped quote does not end the string, and
      // brackets inside strings are never counted.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // Unbalanced or otherwise malformed text still passes this check; the parser turns it down
  // afterwards.
  return true;
}

// A saved value must be an object with exactly one key naming its type, for example {"f32":0.5};
// an object with no keys or with two keys fails.
bool is_value_object(const Json& v) {
  if (!v.is_object() || v.size() != 1) return false;
  const std::string& key = v.begin().key();
  return key == "f32" || key == "i32" || key == "bool" || key == "string";
}

// Sets the parameter only when both the type tag and the JSON type fit its kind; any mismatch is
// skipped and leaves the parameter unchanged.
void apply_value(Param& p, const std::string& type, const Json& v) {
  switch (p.kind()) {
    case ParamKind::Float:
      if (type == "f32" && v.is_number()) p.set_value(v.get<double>());
      break;
    case ParamKind::Integer:
      // i32 needs a JSON integer: {"i32":2.0} parses as a float and is skipped.
      if (type == "i32" && v.is_number_integer()) p.set_value(v.get<double>());
      break;
    case ParamKind::Boolean:
      if (type == "bool" && v.is_boolean()) p.set_value(v.get<bool>() ? 1.0 : 0.0);
      break;
    case ParamKind::Enumerated:
      // An enumerated parameter accepts either its stable id text, looked up with index_of_id, or
      // an integer index within min and max; an unknown id or an index out of range is skipped.
      if (type == "string" && v.is_string()) {
        if (const auto index = p.index_of_id(v.get_ref<const std::string&>())) p.set_value(*index);
      } else if (type == "i32" && v.is_number_integer()) {
        const double index = v.get<double>();
        if (index >= p.min() && index <= p.max()) p.set_value(index);
      }
      break;
  }
}

// Loops because a stream may accept fewer bytes than it is offered; a result of zero or less
// counts as failure, so a stalled stream cannot keep the loop going.
bool write_all(const clap_ostream* stream, const void* data, std::uint64_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const std::int64_t n = stream->write(stream, bytes, size);
    if (n <= 0) return false;
    // A reported count larger than what was offered is clamped, so size cannot wrap past zero.
    const auto written = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size);
    bytes += written;
    size -= written;
  }
  return true;
}

bool read_all(const clap_istream* stream, void* data, std::uint64_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const std::int64_t n = stream->read(stream, bytes, size);
    // A short read keeps the loop going; zero or a negative result means the stream ended early.
    if (n <= 0) return false;
    const auto got = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size);
    bytes += got;
    size -= got;
  }
  return true;
}

}  // namespace

std::string state_float_text(float value) {
  if (!std::isfinite(value)) return "null";
  std::string text = shortest_float_text(value);
  // If the shortest text has neither a point nor an exponent, ".0" is appended, so "1" becomes
  // "1.0" and stays a JSON float; NaN and the infinities have no JSON number form and become null.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string state_document(std::string_view version, const ParamTable& params,
                           const std::map<std::string, std::string>& fields) {
  // Collecting the entries in a std::map sorts them by id, so the document's order does not depend
  // on the table's order.
  std::map<std::string, std::string> values;
  for (std::uint32_t i = 0; i < params.size(); ++i) {
    const ParamEntry& e = params.entry(i);
    const Param& p = *e.param;
    // The unmodulated value is saved, so modulation active at save time is not written into the
    // state.
    const float v = p.unmodulated();
    std::string text;
    switch (p.kind()) {
      case ParamKind::Float: text = "{\"f32\":" + state_float_text(v) + "}"; break;
      case ParamKind::Integer:
        // The cast truncates toward zero; 3.0f is written as 3.
        text = "{\"i32\":" + std::to_string(static_cast<std::int64_t>(v)) + "}";
        break;
      case ParamKind::Boolean: text = v > 0.5f ? "{\"bool\":true}" : "{\"bool\":false}"; break;
      case ParamKind::Enumerated:
        // An enumerated choice is saved as the stable id of its index, which apply_value resolves
        // back through index_of_id.
        text = "{\"string\":" + json_quoted(p.stable_id(static_cast<std::uint32_t>(v))) + "}";
        break;
    }
    values[e.id] = std::move(text);
  }
  // The document is assembled as text so that floats come from state_float_text; keys and strings
  // still go through json_quoted.
  std::string doc = "{\"version\":" + json_quoted(version) + ",\"params\":{";
  bool first = true;
  for (const auto& [id, text] : values) {
    if (!first) doc += ',';
    first = false;
    doc += json_quoted(id) + ":" + text;
  }
  doc += "},\"fields\":{";
  first = true;
  for (const auto& [key, text] : fields) {
    if (!first) doc += ',';
    first = false;
    // Fields are saved as JSON strings, in the map's key order.
    doc += json_quoted(key) + ":" + json_quoted(text);
  }
  doc += "}}";
  return doc;
}

bool apply_state_document(std::string_view text, const ParamTable& params,
                          std::map<std::string, std::string>& fields_out) {
  // The depth check comes first, so the parser never sees a document deeper than max_state_depth.
  if (!nesting_within(text, max_state_depth)) return false;
  // Passing false for exceptions makes a malformed document come back as a discarded value instead
  // of throwing.
  const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return false;
  const Json* values = nullptr;
  const Json* fields = nullptr;
  if (doc.is_object()) {
    const auto p = doc.find("params");
    const auto f = doc.find("fields");
    if (p == doc.end() || f == doc.end()) return false;
    values = &*p;
    fields = &*f;
  } else if (doc.is_array() && doc.size() == 3) {
    values = &doc[1];
    fields = &doc[2];
  } else {
    return false;
  }
  if (!values->is_object() || !fields->is_object()) return false;
  // Every entry is checked before any is applied, so one bad entry leaves all parameters
  // untouched.
  for (const auto& [id, v] : values->items()) {
    if (!is_value_object(v)) return false;
  }

  // The shape holds: from here nothing fails.
  for (const auto& [id, v] : values->items()) {
    const auto index = params.find_text(id);
    if (!index) continue;
    apply_value(*params.entry(*index).param, v.begin().key(), v.begin().value());
  }
  // The fields are cleared only after the checks pass, so a failed load leaves fields_out as it
  // was; field values that are not strings are dropped.
  fields_out.clear();
  for (const auto& [key, v] : fields->items()) {
    if (v.is_string()) fields_out[key] = v.get<std::string>();
  }
  return true;
}

bool write_state(const clap_ostream* stream, std::string_view document) {
  if (stream == nullptr || stream->write == nullptr) return false;
  std::array<std::uint8_t, 8> length{};
  const auto n = static_cast<std::uint64_t>(document.size());
  // The length is written as 8 bytes, lowest byte first; 300 becomes 2C 01 00 00 00 00 00 00.
  for (std::size_t i = 0; i < length.size(); ++i) length[i] = static_cast<std::uint8_t>(n >> (8 * i));
  return write_all(stream, length.data(), length.size()) && write_all(stream, document.data(), n);
}

std::optional<std::string> read_state(const clap_istream* stream) {
  if (stream == nullptr || stream->read == nullptr) return std::nullopt;
  std::array<std::uint8_t, 8> length{};
  if (!read_all(stream, length.data(), length.size())) return std::nullopt;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < length.size(); ++i) n |= std::uint64_t{length[i]} << (8 * i);
  // The length is checked before the string is allocated, so a huge announced length fails without
  // reserving memory.
  if (n > max_state_bytes) return std::nullopt;
  std::string text(static_cast<std::size_t>(n), '\0');
  if (!read_all(stream, text.data(), n)) return std::nullopt;
  return text;
}

}  // namespace vorlix::framework
