// The strip's parameters: names, ranges, defaults, units and texts. Their ids,
// order and fields are the field table's (param_fields.h).
#include "vorlix/params/strip_params.h"

#include <algorithm>
#include <charconv>

#include "common/dsp/note_name.h"
#include "common/dsp/numeric.h"
#include "common/dsp/settings.h"
#include "vorlix/params/param_fields.h"

namespace vorlix {
namespace {

using framework::EnumChoices;
using framework::Param;
using framework::ParamList;

// Unit suffixes for the float parameters. Each begins with a space.
constexpr char unit_db[] = " dB";
constexpr char unit_db_per_octave[] = " dB/oct";
constexpr char unit_percent[] = " %";
constexpr char unit_ms[] = " ms";
constexpr char unit_f0[] = " ×f0";  // multiples of the tracked fundamental

// The defaults of the gate and of every Tessik parameter come from the
// settings records, so parameters and records cannot disagree.
const ChainSettings& chain_defaults() {
  // This function-local static is built once, on the first call, and its initialisation is
  // thread-safe. Every later call returns the same record.
  static const ChainSettings defaults = ChainSettings::defaults();
  return defaults;
}
const TessikSettings& tessik_defaults() { return chain_defaults().tessik; }

// saturate_cast keeps an out-of-range double from overflowing int32 before format_note clamps it.
std::string note_text(double value) { return format_note(dsp::saturate_cast<std::int32_t>(value)); }

// Returns none whenever parse_note refuses the text, including valid note names that fall outside
// the pitch range.
std::optional<double> note_value(std::string_view text) {
  const auto note = parse_note(text);
  if (!note) return std::nullopt;
  return static_cast<double>(*note);
}

// Narrowed to float so the displayed text follows format_grit's Off threshold.
std::string grit_text(double value) { return format_grit(static_cast<float>(value)); }

template <std::size_t N>
EnumChoices choices(const std::array<std::string_view, N>& names,
                    const std::array<std::string_view, N>& ids) {
  // The shared N means a name list and its id list cannot differ in length at compile time.
  return EnumChoices{names, ids};
}

}  // namespace

std::string format_note(std::int32_t note) {
  // The clamp runs before the cast to uint8. Without it, -5 would wrap to 251; with it, -5 shows
  // note 0 and 300 shows note 127.
  return note_name(static_cast<std::uint8_t>(std::clamp<std::int32_t>(note, 0, 127)));
}

std::optional<std::int32_t> parse_note(std::string_view text) {
  const std::optional<std::uint8_t> note = parse_note_name(text);
  // A name that parse_note_name accepts is still refused when it lies outside
  // min_pitch_note..max_pitch_note.
  if (!note || *note < min_pitch_note || *note > max_pitch_note) return std::nullopt;
  return static_cast<std::int32_t>(*note);
}

std::string format_grit(float grit_db) {
  // The grit parameter's range starts at tessik_grit_off_db, so its minimum always reads "Off".
  if (grit_db <= tessik_grit_off_db) return "Off";
  char buf[48];
  // Fixed notation with one decimal, so -12.34 becomes "-12.3". If to_chars fails, the text is
  // empty.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, grit_db, std::chars_format::fixed, 1);
  if (ec != std::errc{}) return {};
  return std::string(buf, ptr);
}

PitchParams::PitchParams()
    : note(Param::make_int("Note", min_pitch_note, max_pitch_note, Pitch{}.note, note_text,
                           note_value)),
      scale(Param::make_enum("Key lock", choices(scale_names, scale_ids), 0)),
      bends(Param::make_bool("Follow bends", false)) {}

HelvaneParams::HelvaneParams()
    : on(Param::make_bool("Helvane on", true)),
      tilt(Param::make_float("Helvane tilt", -12.0f, 12.0f, 0.0f, unit_db_per_octave)),
      odd_even(Param::make_float("Helvane odd/even", -12.0f, 12.0f, 0.0f, unit_db)),
      between(Param::make_float("Helvane between", -24.0f, 12.0f, 0.0f, unit_db)),
      width(Param::make_float("Helvane width", 5.0f, 50.0f, 20.0f, unit_percent)),
      smooth(Param::make_float("Helvane smooth", 0.0f, 100.0f, 10.0f, unit_ms)),
      mix(Param::make_float("Helvane mix", 0.0f, 100.0f, 100.0f, unit_percent)),
      output(Param::make_float("Helvane output", -12.0f, 12.0f, 0.0f, unit_db)),
      harmonics(Param::make_int("Helvane harmonics", 8, 32, 24)),
      snap(Param::make_bool("Helvane snap to semitone", true)) {}

GriskParams::GriskParams()
    : on(Param::make_bool("Grisk on", true)),
      curve(Param::make_enum("Grisk curve", choices(curve_names, curve_ids), 0)),
      drive(Param::make_float("Grisk drive", 0.0f, 36.0f, 12.0f, unit_db)),
      bias(Param::make_float("Grisk bias", 0.0f, 100.0f, 0.0f, unit_percent)),
      normalize(Param::make_float("Grisk normalize", 0.0f, 100.0f, 100.0f, unit_percent)),
      floor(Param::make_float("Grisk floor", 0.0f, 2.0f, 0.0f, unit_f0)),
      push(Param::make_float("Grisk push", -12.0f, 12.0f, 0.0f, unit_db)),
      bright(Param::make_float("Grisk bright", 0.0f, 64.0f, 0.0f, unit_f0)),
      mix(Param::make_float("Grisk mix", 0.0f, 100.0f, 100.0f, unit_percent)),
      output(Param::make_float("Grisk output", -12.0f, 12.0f, 0.0f, unit_db)),
      push_at(Param::make_int("Grisk push at", 1, 16, 3)),
      auto_gain(Param::make_bool("Grisk auto gain", true)) {}

TessikParams::TessikParams()
    : on(Param::make_bool("Tessik on", true)),
      seed(Param::make_enum("Tessik random", choices(seed_names, seed_ids), 0)),
      steps(Param::make_int("Tessik steps", 1, 16, static_cast<std::int32_t>(tessik_defaults().steps))),
      edge(Param::make_float("Tessik edge", 5.0f, 50.0f, tessik_defaults().edge, unit_percent)),
      level_jitter(Param::make_float("Tessik level jitter", 0.0f, 6.0f,
                                     tessik_defaults().level_jitter, unit_db)),
      time_jitter(Param::make_float("Tessik time jitter", 0.0f, 10.0f, tessik_defaults().time_jitter,
                                    unit_percent)),
      grit(Param::make_float("Tessik grit", tessik_grit_off_db, 0.0f, tessik_defaults().grit, unit_db,
                             grit_text)),
      tone(Param::make_skewed("Tessik tone", 4.0f, 64.0f, 0.5f, tessik_defaults().tone, unit_f0)),
      position(Param::make_float("Tessik position", 0.0f, 100.0f, tessik_defaults().position,
                                 unit_percent)),
      length(Param::make_float("Tessik length", 2.0f, 50.0f, tessik_defaults().length,
                               unit_percent)),
      mix(Param::make_float("Tessik mix", 0.0f, 100.0f, tessik_defaults().mix, unit_percent)),
      output(Param::make_float("Tessik output", -12.0f, 12.0f, tessik_defaults().output, unit_db)),
      snap(Param::make_bool("Tessik snap to semitone", tessik_defaults().snap)) {}

// Every member is constructed before this body runs. That order matters, because the body
// registers each parameter with changes through list_params.
StripParams::StripParams()
    : source(Param::make_enum("Pitch source", choices(source_names, source_ids), 0)),
      gate(Param::make_float("Gate", -60.0f, -20.0f, chain_defaults().gate, unit_db)),
      order(Param::make_enum("Order", choices(chain_order_names, chain_order_ids), 0)),
      bypass(Param::make_bool("Bypass", false, /*is_bypass=*/true)) {
  // Each host parameter and the two persisted arrays report their stores to changes. The editor
  // size is never registered here.
  for (const framework::ParamEntry& e : list_params()) e.param->count_changes_in(changes);
  fields.helvane_gains.count_changes_in(changes);
  fields.tessik_pattern.count_changes_in(changes);
}

ParamList StripParams::list_params() {
  ParamList out;
  // Reserving the table's size up front means push_back never reallocates while the list is
  // filled.
  out.reserve(param_fields.size());
  for (const ParamField& f : param_fields) {
    // Each entry points into this object through the row's accessor. The list is only valid while
    // this StripParams lives.
    out.push_back({full_param_id(f), &f.param(*this), std::string(group_path(f.group))});
  }
  return out;
}

std::string full_param_id(const ParamField& field) {
  // The full id is the group's prefix followed by the row's own id. A group with an empty prefix
  // gives the row id unchanged.
  std::string id(group_prefix(field.group));
  id += field.id;
  return id;
}

}  // namespace vorlix
