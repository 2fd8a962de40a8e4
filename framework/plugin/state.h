// The saved state: an 8-byte little-endian length, then one compact JSON
// document {"version", "params", "fields"} holding every parameter under its
// full id and the plug-in's persisted fields as JSON texts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "framework/clap/clap.h"
#include "framework/plugin/param_table.h"

namespace vorlix::framework {

// Loads refuse announced lengths beyond this without allocating.
inline constexpr std::uint64_t max_state_bytes = 16ull << 20;
// Loads refuse documents nested deeper than this.
inline constexpr int max_state_depth = 64;

// The shortest text that reads back to the same 32-bit float, with ".0" added
// when it has neither a point nor an exponent; null when not finite.
[[nodiscard]] std::string state_float_text(float value);

// The document of a parameter table and persisted fields.
[[nodiscard]] std::string state_document(std::string_view version, const ParamTable& params,
                                         const std::map<std::string, std::string>& fields);

// Reads a document and applies it when its whole shape is sound: unknown ids
// and values of the wrong type are skipped; a document that does not parse,
// lacks "params" or "fields", or holds a value that is not a one-key object of
// "f32", "i32", "bool" or "string" changes nothing and gives false.
bool apply_state_document(std::string_view text, const ParamTable& params,
                          std::map<std::string, std::string>& fields_out);

// The saved bytes around a document: its length, then the document. False
// when the stream is missing or refuses a byte.
bool write_state(const clap_ostream* stream, std::string_view document);
// The document after its length; none when the stream is missing or ends
// early, or when the length exceeds max_state_bytes (refused before any
// allocation).
[[nodiscard]] std::optional<std::string> read_state(const clap_istream* stream);

}  // namespace vorlix::framework
