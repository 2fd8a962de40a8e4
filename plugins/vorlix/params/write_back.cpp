#include "vorlix/params/write_back.h"

#include <cstdint>

#include "vorlix/params/settings_bridge.h"

namespace vorlix {

namespace {

using framework::Param;

template <std::size_t N>
bool arrays_differ(const std::array<float, N>& a, const std::array<float, N>& b) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (!(a[i] == b[i])) return true;  // a NaN on either side differs
  }
  return false;
}

// The rows of the continuous parameters, gesture flag i for row
// continuous_rows[i].
constexpr std::array<std::size_t, continuous_param_count> continuous_rows = [] {
  std::array<std::size_t, continuous_param_count> rows{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < param_fields.size(); ++i) {
    if (is_continuous(param_fields[i].rule)) rows[n++] = i;
  }
  return rows;
}();

// The order in which changed discrete parameters go out, each as a complete
// gesture: the bypass, the on switches, the other switches, the integers, the
// source, the pitch group, the order, the curve and the seed.
constexpr std::array discrete_rows{
    param_field_index(ParamGroup::Top, "bypass"),
    param_field_index(ParamGroup::Helvane, "on"),
    param_field_index(ParamGroup::Grisk, "on"),
    param_field_index(ParamGroup::Tessik, "on"),
    param_field_index(ParamGroup::Helvane, "snap"),
    param_field_index(ParamGroup::Tessik, "snap"),
    param_field_index(ParamGroup::Grisk, "auto-gain"),
    param_field_index(ParamGroup::Helvane, "harmonics"),
    param_field_index(ParamGroup::Grisk, "push-at"),
    param_field_index(ParamGroup::Tessik, "steps"),
    param_field_index(ParamGroup::Top, "source"),
    param_field_index(ParamGroup::Pitch, "note"),
    param_field_index(ParamGroup::Pitch, "scale"),
    param_field_index(ParamGroup::Pitch, "bends"),
    param_field_index(ParamGroup::Top, "order"),
    param_field_index(ParamGroup::Grisk, "curve"),
    param_field_index(ParamGroup::Tessik, "seed"),
};

// Every row is written back once: as a continuous or as a discrete parameter.
static_assert(continuous_rows.size() + discrete_rows.size() == param_fields.size());
static_assert([] {
  std::array<bool, param_fields.size()> seen{};
  for (const std::size_t i : discrete_rows) {
    if (i >= param_fields.size() || seen[i] || is_continuous(param_fields[i].rule)) return false;
    seen[i] = true;
  }
  return true;
}());

void send_at_once(EditContext& context, Param& param, double normalized) {
  context.begin_set_parameter(param);
  context.set_parameter_normalized(param, normalized);
  context.end_set_parameter(param);
}

void write_back_continuous(StripParams& params, EditContext& context, const ChainSettings& before,
                           const ChainSettings& edited, bool pointer_down,
                           GestureFlags& gesture_open) {
  for (std::size_t i = 0; i < continuous_param_count; ++i) {
    const ParamField& field = param_fields[continuous_rows[i]];
    Param& param = field.param(params);
    // Bit for bit, so a NaN left by a widget is not resent every frame.
    if (!field.same(before, edited)) {
      if (!gesture_open[i]) {
        context.begin_set_parameter(param);
        gesture_open[i] = true;
      }
      context.set_parameter_normalized(param, param.to_normalized(field.plain(edited)));
    }
    if (!pointer_down && gesture_open[i]) {
      context.end_set_parameter(param);
      gesture_open[i] = false;
    }
  }
}

}  // namespace

void write_back_edits(StripParams& params, EditContext& context, const ChainSettings& before,
                      const ChainSettings& edited, bool pointer_down, GestureFlags& gesture_open) {
  // The drawn gains and the pattern are not host parameters: stored straight
  // into their fields, one lock at a time and only when something changed.
  const PersistedArrays was = arrays_of(before);
  const PersistedArrays now = arrays_of(edited);
  if (arrays_differ(was.gains, now.gains)) params.fields.helvane_gains.write(now.gains);
  if (arrays_differ(was.pattern.gains, now.pattern.gains) || was.pattern.grit != now.pattern.grit) {
    params.fields.tessik_pattern.write(now.pattern);
  }

  write_back_continuous(params, context, before, edited, pointer_down, gesture_open);

  // A plain value (integer, index or switch as a number) in the parameter's
  // own normalisation; it clamps, so an out-of-range value arrives as the
  // nearest end.
  for (const std::size_t row : discrete_rows) {
    const ParamField& field = param_fields[row];
    if (field.same(before, edited)) continue;
    Param& param = field.param(params);
    send_at_once(context, param, param.to_normalized(field.plain(edited)));
  }
}

}  // namespace vorlix
