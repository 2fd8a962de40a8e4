// The one table that pairs each of the 42 host parameters with its settings
// field: its id, its parameter, its field and how a value crosses between
// them. The parameter list, the settings bridge and the write-back all read
// this table, so a parameter cannot be read into one field and written back
// from another.
//
// A new parameter takes: its record field (settings.h), its member in StripParams (strip_params.h and .cpp), its row
// here, strip_param_count, and continuous_param_count if continuous, else a place in write_back.cpp's discrete_rows.
// The build stops on a missing row or a count or order left behind; StripParamsList and ParamFields test the rest.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/dsp/settings.h"
#include "common/dsp/types.h"
#include "framework/plugin/param.h"
#include "vorlix/params/strip_params.h"

namespace vorlix {

// Where a parameter stands in the list: its id prefix and its group path.
enum class ParamGroup : std::uint8_t { Top = 0, Pitch = 1, Helvane = 2, Grisk = 3, Tessik = 4 };

// How a parameter's value becomes its field (the settings bridge) and the
// field a plain value again (the write-back).
enum class FieldRule : std::uint8_t {
  Continuous = 0,  // a float field, the value as it is
  OffBelow = 1,    // a float field; a value below off_below reads as 0 (off)
  Count = 2,       // an integer field: the integer value clamped to low..high
  Switch = 3,      // a bool field, true when on
  OffSwitch = 4,   // a module's `off`: the on switch inverted
  Choice = 5,      // an enumeration field: the index, member 0 past the list
  Order = 6,       // the three Stage slots of a ChainOrder index
};

// The continuous rules keep a host gesture open while a pointer is held.
[[nodiscard]] constexpr bool is_continuous(FieldRule rule) noexcept {
  return rule == FieldRule::Continuous || rule == FieldRule::OffBelow;
}

// A rule with its constants; a template argument of each row, so every row's
// functions are compiled for exactly its conversion.
struct FieldConversion {
  FieldRule rule = FieldRule::Continuous;
  float off_below = 0.0f;     // OffBelow
  std::int32_t low = 0;       // Count
  std::int32_t high = 0;      // Count
  std::uint32_t choices = 0;  // Choice: the number of members
};

// One row. The functions are fixed per row and allocate nothing; read runs on
// the audio thread.
struct ParamField {
  ParamGroup group;
  std::string_view id;  // inner id: the full id is the group's prefix and this
  FieldRule rule;
  framework::Param& (*param)(StripParams&) noexcept;
  // The parameter's current value into its field, converted.
  void (*read)(const StripParams&, ChainSettings&) noexcept;
  // The field as the parameter's plain value: a float as it is, an integer or
  // an enumeration index as a number, a switch as 1 (on) or 0.
  double (*plain)(const ChainSettings&) noexcept;
  // The field equal in two records: floats bit for bit (a NaN equals the same
  // NaN, -0 differs from +0), everything else by its plain value.
  bool (*same)(const ChainSettings&, const ChainSettings&) noexcept;
};

namespace param_field_rows {

// The conversions the rows use.
inline constexpr FieldConversion as_is{FieldRule::Continuous};
inline constexpr FieldConversion on_switch{FieldRule::Switch};
inline constexpr FieldConversion off_switch{FieldRule::OffSwitch};
inline constexpr FieldConversion order_slots{FieldRule::Order};
[[nodiscard]] constexpr FieldConversion off_below(float threshold) noexcept {
  return {FieldRule::OffBelow, threshold};
}
[[nodiscard]] constexpr FieldConversion count(std::int32_t low, std::int32_t high) noexcept {
  return {FieldRule::Count, 0.0f, low, high};
}
[[nodiscard]] constexpr FieldConversion choice(std::size_t members) noexcept {
  return {FieldRule::Choice, 0.0f, 0, 0, static_cast<std::uint32_t>(members)};
}

// A member reached from a root object through a chain of member pointers.
template <auto... Members>
struct MemberPath {
  template <class Root>
  static constexpr auto& in(Root& root) noexcept {
    return (root .* ... .* Members);
  }
};

template <class T>
inline constexpr bool is_stage_slots = std::is_same_v<T, std::array<Stage, 3>>;

template <class ParamAt>
framework::Param& param(StripParams& params) noexcept {
  return ParamAt::in(params);
}

template <class ParamAt, class FieldAt, FieldConversion C>
void read(const StripParams& params, ChainSettings& s) noexcept {
  const framework::Param& p = ParamAt::in(params);
  auto& field = FieldAt::in(s);
  using T = std::remove_reference_t<decltype(field)>;
  if constexpr (C.rule == FieldRule::Continuous) {
    static_assert(std::is_same_v<T, float>);
    field = p.value();
  } else if constexpr (C.rule == FieldRule::OffBelow) {
    static_assert(std::is_same_v<T, float>);
    const float v = p.value();
    field = v < C.off_below ? 0.0f : v;
  } else if constexpr (C.rule == FieldRule::Count) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    field = static_cast<T>(std::clamp(p.int_value(), C.low, C.high));
  } else if constexpr (C.rule == FieldRule::Switch) {
    static_assert(std::is_same_v<T, bool>);
    field = p.bool_value();
  } else if constexpr (C.rule == FieldRule::OffSwitch) {
    static_assert(std::is_same_v<T, bool>);
    field = !p.bool_value();
  } else if constexpr (C.rule == FieldRule::Choice) {
    static_assert(std::is_enum_v<T>);
    const std::uint32_t i = p.index();
    field = static_cast<T>(i < C.choices ? i : 0u);
  } else {
    static_assert(is_stage_slots<T>);
    field = order_stages(p.index());
  }
}

template <class FieldAt, FieldConversion C>
double plain(const ChainSettings& s) noexcept {
  const auto& field = FieldAt::in(s);
  if constexpr (C.rule == FieldRule::Switch) {
    return field ? 1.0 : 0.0;
  } else if constexpr (C.rule == FieldRule::OffSwitch) {
    return field ? 0.0 : 1.0;
  } else if constexpr (C.rule == FieldRule::Order) {
    return order_index(field);
  } else {
    return static_cast<double>(field);
  }
}

template <class FieldAt, FieldConversion C>
bool same(const ChainSettings& a, const ChainSettings& b) noexcept {
  const auto& fa = FieldAt::in(a);
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(fa)>, float>) {
    return std::bit_cast<std::uint32_t>(fa) == std::bit_cast<std::uint32_t>(FieldAt::in(b));
  } else {
    return plain<FieldAt, C>(a) == plain<FieldAt, C>(b);
  }
}

template <ParamGroup G, class ParamAt, class FieldAt, FieldConversion C>
constexpr ParamField row(std::string_view id) noexcept {
  return {G,
          id,
          C.rule,
          &param<ParamAt>,
          &read<ParamAt, FieldAt, C>,
          &plain<FieldAt, C>,
          &same<FieldAt, C>};
}

// One helper per group: the parameter member of the group, the field of the
// group's record.
template <auto P, auto F, FieldConversion C = as_is>
constexpr ParamField top(std::string_view id) noexcept {
  return row<ParamGroup::Top, MemberPath<P>, MemberPath<F>, C>(id);
}
template <auto P, auto F, FieldConversion C = as_is>
constexpr ParamField pitch(std::string_view id) noexcept {
  return row<ParamGroup::Pitch, MemberPath<&StripParams::pitch, P>,
             MemberPath<&ChainSettings::pitch, F>, C>(id);
}
template <auto P, auto F, FieldConversion C = as_is>
constexpr ParamField helvane(std::string_view id) noexcept {
  return row<ParamGroup::Helvane, MemberPath<&StripParams::helvane, P>,
             MemberPath<&ChainSettings::helvane, F>, C>(id);
}
template <auto P, auto F, FieldConversion C = as_is>
constexpr ParamField grisk(std::string_view id) noexcept {
  return row<ParamGroup::Grisk, MemberPath<&StripParams::grisk, P>,
             MemberPath<&ChainSettings::grisk, F>, C>(id);
}
template <auto P, auto F, FieldConversion C = as_is>
constexpr ParamField tessik(std::string_view id) noexcept {
  return row<ParamGroup::Tessik, MemberPath<&StripParams::tessik, P>,
             MemberPath<&ChainSettings::tessik, F>, C>(id);
}

// Grisk's high-pass below a quarter of the fundamental and low-pass below the
// fourth harmonic are outside what the module accepts; such knob positions
// read as off, so every in-range parameter set gives a valid record.
inline constexpr float grisk_floor_min = 0.25f;  // × f0
inline constexpr float grisk_bright_min = 4.0f;  // × f0

// The harmonic counts only need to be non-negative here; their ranges are the
// parameters'.
inline constexpr std::int32_t count_max = std::numeric_limits<std::int32_t>::max();

}  // namespace param_field_rows

// The 42 rows in host order (the order of the parameter list and of the
// saved state's keys). The shared gate, source and pitch fill the chain
// record's own fields; the bridge copies them into the three modules.
inline constexpr std::array<ParamField, strip_param_count> param_fields = [] {
  namespace r = param_field_rows;
  using S = StripParams;
  using C = ChainSettings;
  using PP = PitchParams;
  using HP = HelvaneParams;
  using HS = HelvaneSettings;
  using GP = GriskParams;
  using GS = GriskSettings;
  using TP = TessikParams;
  using TS = TessikSettings;
  constexpr auto steps_max = static_cast<std::int32_t>(tessik_step_count);
  return std::array<ParamField, strip_param_count>{
      r::top<&S::source, &C::source, r::choice(source_count)>("source"),
      r::pitch<&PP::note, &Pitch::note, r::count(min_pitch_note, max_pitch_note)>("note"),
      r::pitch<&PP::scale, &Pitch::scale, r::choice(scale_count)>("scale"),
      r::pitch<&PP::bends, &Pitch::bends, r::on_switch>("bends"),
      r::top<&S::gate, &C::gate>("gate"),
      r::top<&S::order, &C::order, r::order_slots>("order"),
      r::top<&S::bypass, &C::bypass, r::on_switch>("bypass"),

      r::helvane<&HP::on, &HS::off, r::off_switch>("on"),
      r::helvane<&HP::tilt, &HS::tilt>("tilt"),
      r::helvane<&HP::odd_even, &HS::odd_even>("odd-even"),
      r::helvane<&HP::between, &HS::between>("between"),
      r::helvane<&HP::width, &HS::width>("width"),
      r::helvane<&HP::smooth, &HS::smooth>("smooth"),
      r::helvane<&HP::mix, &HS::mix>("mix"),
      r::helvane<&HP::output, &HS::output>("output"),
      r::helvane<&HP::harmonics, &HS::harmonics, r::count(0, r::count_max)>("harmonics"),
      r::helvane<&HP::snap, &HS::snap, r::on_switch>("snap"),

      r::grisk<&GP::on, &GS::off, r::off_switch>("on"),
      r::grisk<&GP::curve, &GS::curve, r::choice(curve_count)>("curve"),
      r::grisk<&GP::drive, &GS::drive>("drive"),
      r::grisk<&GP::bias, &GS::bias>("bias"),
      r::grisk<&GP::normalize, &GS::normalize>("normalize"),
      r::grisk<&GP::floor, &GS::floor, r::off_below(r::grisk_floor_min)>("floor"),
      r::grisk<&GP::push, &GS::push>("push"),
      r::grisk<&GP::bright, &GS::bright, r::off_below(r::grisk_bright_min)>("bright"),
      r::grisk<&GP::mix, &GS::mix>("mix"),
      r::grisk<&GP::output, &GS::output>("output"),
      r::grisk<&GP::push_at, &GS::push_at, r::count(0, r::count_max)>("push-at"),
      r::grisk<&GP::auto_gain, &GS::auto_gain, r::on_switch>("auto-gain"),

      r::tessik<&TP::on, &TS::off, r::off_switch>("on"),
      r::tessik<&TP::seed, &TS::seed, r::choice(seed_count)>("seed"),
      r::tessik<&TP::steps, &TS::steps, r::count(1, steps_max)>("steps"),
      r::tessik<&TP::edge, &TS::edge>("edge"),
      r::tessik<&TP::level_jitter, &TS::level_jitter>("level-jitter"),
      r::tessik<&TP::time_jitter, &TS::time_jitter>("time-jitter"),
      r::tessik<&TP::grit, &TS::grit>("grit"),
      r::tessik<&TP::tone, &TS::tone>("tone"),
      r::tessik<&TP::position, &TS::position>("position"),
      r::tessik<&TP::length, &TS::length>("length"),
      r::tessik<&TP::mix, &TS::mix>("mix"),
      r::tessik<&TP::output, &TS::output>("output"),
      r::tessik<&TP::snap, &TS::snap, r::on_switch>("snap"),
  };
}();

// Every row filled: a row left out of the list above is an empty one.
static_assert(std::ranges::none_of(param_fields, [](const ParamField& f) { return f.id.empty(); }));

// Every (group, inner id) once, so each full id names one row.
static_assert([] {
  for (std::size_t i = 0; i < param_fields.size(); ++i) {
    for (std::size_t j = i + 1; j < param_fields.size(); ++j) {
      const ParamField& a = param_fields[i];
      const ParamField& b = param_fields[j];
      if (a.group == b.group && a.id == b.id) return false;
    }
  }
  return true;
}());

// The id prefix and the group path of a group.
[[nodiscard]] constexpr std::string_view group_prefix(ParamGroup group) noexcept {
  switch (group) {
    case ParamGroup::Helvane: return helvane_prefix;
    case ParamGroup::Grisk: return grisk_prefix;
    case ParamGroup::Tessik: return tessik_prefix;
    default: return {};
  }
}
[[nodiscard]] constexpr std::string_view group_path(ParamGroup group) noexcept {
  switch (group) {
    case ParamGroup::Pitch: return "Pitch";
    case ParamGroup::Helvane: return "Helvane";
    case ParamGroup::Grisk: return "Grisk";
    case ParamGroup::Tessik: return "Tessik";
    default: return {};
  }
}

// The row of a group's inner id; the table's size when there is none.
[[nodiscard]] constexpr std::size_t param_field_index(ParamGroup group,
                                                      std::string_view id) noexcept {
  for (std::size_t i = 0; i < param_fields.size(); ++i) {
    if (param_fields[i].group == group && param_fields[i].id == id) return i;
  }
  return param_fields.size();
}

// The full id: the state key and the source of the host's numeric id.
[[nodiscard]] std::string full_param_id(const ParamField& field);

}  // namespace vorlix
