// The strip's host parameters: 42 in one fixed host order, in a top level and
// four groups, with the enumerations behind the enumerated ones.
//
// Values change only through the framework (host events, state load, the
// editor's gestures); every thread reads them as single atomic words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/dsp/types.h"
#include "framework/plugin/param.h"
#include "vorlix/core/chain_order.h"
#include "vorlix/params/id_prefixes.h"
#include "vorlix/params/persisted.h"

namespace vorlix {

// Display names and stable ids of the enumerations, index order. The stable
// ids are what saved projects hold.
inline constexpr std::array<std::string_view, source_count> source_names{"Audio", "MIDI", "Note"};
inline constexpr std::array<std::string_view, source_count> source_ids{"audio", "midi", "note"};
inline constexpr std::array<std::string_view, scale_count> scale_names{"Off", "Minor", "Major",
                                                                       "Root only"};
inline constexpr std::array<std::string_view, scale_count> scale_ids{"free", "minor", "major",
                                                                     "root"};
inline constexpr std::array<std::string_view, curve_count> curve_names{"Soft", "Hard", "Fold",
                                                                       "Tube"};
inline constexpr std::array<std::string_view, curve_count> curve_ids{"soft", "hard", "fold",
                                                                     "tube"};
inline constexpr std::array<std::string_view, seed_count> seed_names{"Same every note", "Free"};
inline constexpr std::array<std::string_view, seed_count> seed_ids{"same", "free"};
inline constexpr std::array<std::string_view, chain_order_count> chain_order_names{
    "Helvane, Grisk, Tessik", "Grisk, Helvane, Tessik", "Helvane, Tessik, Grisk",
    "Grisk, Tessik, Helvane", "Tessik, Helvane, Grisk", "Tessik, Grisk, Helvane"};
inline constexpr std::array<std::string_view, chain_order_count> chain_order_ids{
    "helvane-grisk-tessik", "grisk-helvane-tessik", "helvane-tessik-grisk",
    "grisk-tessik-helvane", "tessik-helvane-grisk", "tessik-grisk-helvane"};

// Value text of "note": the note name of the value clamped to 0..127.
[[nodiscard]] std::string format_note(std::int32_t note);
// Typed text of "note": a note name within 12..72, else none.
[[nodiscard]] std::optional<std::int32_t> parse_note(std::string_view text);
// Value text of "tessik_grit": "Off" at or below -60 dB, else one decimal.
[[nodiscard]] std::string format_grit(float grit_db);

// The pitch group (no id prefix, group "Pitch").
struct PitchParams {
  PitchParams();
  PitchParams(const PitchParams&) = delete;
  PitchParams& operator=(const PitchParams&) = delete;

  framework::Param note;
  framework::Param scale;
  framework::Param bends;
};

struct HelvaneParams {
  HelvaneParams();
  HelvaneParams(const HelvaneParams&) = delete;
  HelvaneParams& operator=(const HelvaneParams&) = delete;

  framework::Param on;
  framework::Param tilt;
  framework::Param odd_even;
  framework::Param between;
  framework::Param width;
  framework::Param smooth;
  framework::Param mix;
  framework::Param output;
  framework::Param harmonics;
  framework::Param snap;
};

struct GriskParams {
  GriskParams();
  GriskParams(const GriskParams&) = delete;
  GriskParams& operator=(const GriskParams&) = delete;

  framework::Param on;
  framework::Param curve;
  framework::Param drive;
  framework::Param bias;
  framework::Param normalize;
  framework::Param floor;
  framework::Param push;
  framework::Param bright;
  framework::Param mix;
  framework::Param output;
  framework::Param push_at;
  framework::Param auto_gain;
};

struct TessikParams {
  TessikParams();
  TessikParams(const TessikParams&) = delete;
  TessikParams& operator=(const TessikParams&) = delete;

  framework::Param on;
  framework::Param seed;
  framework::Param steps;
  framework::Param edge;
  framework::Param level_jitter;
  framework::Param time_jitter;
  framework::Param grit;
  framework::Param tone;
  framework::Param position;
  framework::Param length;
  framework::Param mix;
  framework::Param output;
  framework::Param snap;
};

// The whole set with every default; built once per instance and never
// rebuilt, so references to its parameters stay valid for its life.
struct StripParams {
  StripParams();
  StripParams(const StripParams&) = delete;
  StripParams& operator=(const StripParams&) = delete;

  // All 42 parameters in host order as (full id, parameter, group path), as
  // the field table lists them.
  [[nodiscard]] framework::ParamList list_params();

  framework::Param source;
  PitchParams pitch;
  framework::Param gate;
  framework::Param order;
  framework::Param bypass;
  HelvaneParams helvane;
  GriskParams grisk;
  TessikParams tessik;
  // The editor size, the Helvane drawn gains and the Tessik pattern.
  PersistedFields fields;
  // Counts every store into the 42 parameters and the two arrays (not the
  // editor size), whoever makes it: the host's events, the editor, a state
  // load.
  framework::ChangeCount changes;
};

inline constexpr std::size_t strip_param_count = 42;

}  // namespace vorlix
