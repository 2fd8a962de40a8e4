/*
 * Turns one frame's UI edits into host parameter traffic by comparing the settings from before and
 * after the frame and calling begin, value and end on an EditContext. The continuous values (the
 * gate and each module's knobs) keep a gesture open across frames through the caller's
 * GestureFlags and close it once the pointer is up. Switches, integers, indices and pitch fields
 * each go out as a complete gesture in the frame they differ. Drawn harmonic gains and the Tessik
 * pattern are not host parameters, so they are written straight into their fields.
 */
#include "vorlix/write_back.h"

#include <bit>
#include <cstdint>

namespace vorlix {

namespace {

using framework::Param;

// The comparison uses ==, so -0.0 and 0.0 count as equal here, unlike in same_bits.
template <std::size_t N>
bool arrays_differ(const std::array<float, N>& a, const std::array<float, N>& b) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (!(a[i] == b[i])) return true;  // a NaN on either side differs
  }
  return false;
}

// Bit for bit, so a NaN left by a widget is not resent every frame.
bool same_bits(float a, float b) noexcept {
  // Because the bits are compared, -0.0 against 0.0 also counts as a change.
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Index i here must name the same control as index i in continuous_params, and it also selects
// gesture_open[i]. For example, index 0 is the gate in both.
std::array<float, continuous_param_count> continuous_values(const ChainSettings& s) noexcept {
  const HelvaneSettings& h = s.helvane;
  const GriskSettings& g = s.grisk;
  const TessikSettings& t = s.tessik;
  return {s.gate,
          h.tilt, h.odd_even, h.between, h.width, h.smooth, h.mix, h.output,
          g.drive, g.bias, g.normalize, g.floor, g.push, g.bright, g.mix, g.output,
          t.edge, t.level_jitter, t.time_jitter, t.grit, t.tone, t.position, t.length, t.mix,
          t.output};
}

// Keep this entry for entry in step with continuous_values.
std::array<Param*, continuous_param_count> continuous_params(StripParams& p) noexcept {
  HelvaneParams& h = p.helvane;
  GriskParams& g = p.grisk;
  TessikParams& t = p.tessik;
  return {&p.gate,
          &h.tilt, &h.odd_even, &h.between, &h.width, &h.smooth, &h.mix, &h.output,
          &g.drive, &g.bias, &g.normalize, &g.floor, &g.push, &g.bright, &g.mix, &g.output,
          &t.edge, &t.level_jitter, &t.time_jitter, &t.grit, &t.tone, &t.position, &t.length,
          &t.mix, &t.output};
}

// A whole gesture in one call, so a quick click leaves nothing open. Two clicks give six calls.
void send_at_once(EditContext& context, Param& param, double normalized) {
  context.begin_set_parameter(param);
  context.set_parameter_normalized(param, normalized);
  context.end_set_parameter(param);
}

// A plain value (integer, index or switch as a number) in the parameter's own
// normalisation; it clamps, so an out-of-range value arrives as the nearest
// end.
void send_if_changed(EditContext& context, Param& param, double before, double edited) {
  if (before != edited) send_at_once(context, param, param.to_normalized(edited));
}

double as_switch(bool on) noexcept { return on ? 1.0 : 0.0; }

// A drag of ten moving frames gives one begin, ten values and one end. A frame where the pointer
// is held still sends nothing.
void write_back_continuous(StripParams& params, EditContext& context, const ChainSettings& before,
                           const ChainSettings& edited, bool pointer_down,
                           GestureFlags& gesture_open) {
  const auto old_values = continuous_values(before);
  const auto new_values = continuous_values(edited);
  const auto targets = continuous_params(params);
  for (std::size_t i = 0; i < continuous_param_count; ++i) {
    Param& param = *targets[i];
    const bool changed = !same_bits(old_values[i], new_values[i]);
    if (changed) {
      if (!gesture_open[i]) {
        context.begin_set_parameter(param);
        gesture_open[i] = true;
      }
      context.set_parameter_normalized(param, param.to_normalized(new_values[i]));
    }
    // This check runs even when nothing changed, so the end comes in the frame of the release. A
    // change made with the pointer up gets its begin, value and end in the same frame.
    if (!pointer_down && gesture_open[i]) {
      context.end_set_parameter(param);
      gesture_open[i] = false;
    }
  }
}

}  // namespace

// Note, scale and bends are compared and sent independently, each as its own gesture.
void write_back_pitch(PitchParams& pitch, EditContext& context, const Pitch& before,
                      const Pitch& edited) {
  send_if_changed(context, pitch.note, before.note, edited.note);
  send_if_changed(context, pitch.scale, static_cast<double>(before.scale),
                  static_cast<double>(edited.scale));
  send_if_changed(context, pitch.bends, as_switch(before.bends), as_switch(edited.bends));
}

// Everything is sent against before, not against the host's current value. A caller must pass the
// settings its widgets started from in this frame.
void write_back_edits(StripParams& params, EditContext& context, const ChainSettings& before,
                      const ChainSettings& edited, bool pointer_down, GestureFlags& gesture_open) {
  // The drawn gains and the pattern are not host parameters: stored straight
  // into their fields, one lock at a time and only when something changed.
  if (arrays_differ(before.helvane.gains, edited.helvane.gains)) {
    params.fields.helvane_gains.write(edited.helvane.gains);
  }
  if (arrays_differ(before.tessik.levels, edited.tessik.levels) ||
      before.tessik.grit_flags != edited.tessik.grit_flags) {
    params.fields.tessik_pattern.write(Pattern{edited.tessik.levels, edited.tessik.grit_flags});
  }

  write_back_continuous(params, context, before, edited, pointer_down, gesture_open);

  const HelvaneSettings& hb = before.helvane;
  const HelvaneSettings& he = edited.helvane;
  const GriskSettings& gb = before.grisk;
  const GriskSettings& ge = edited.grisk;
  const TessikSettings& tb = before.tessik;
  const TessikSettings& te = edited.tessik;

  send_if_changed(context, params.bypass, as_switch(before.bypass), as_switch(edited.bypass));

  // The host parameter means on, while the settings hold off, hence the negation.
  send_if_changed(context, params.helvane.on, as_switch(!hb.off), as_switch(!he.off));
  send_if_changed(context, params.grisk.on, as_switch(!gb.off), as_switch(!ge.off));
  send_if_changed(context, params.tessik.on, as_switch(!tb.off), as_switch(!te.off));

  send_if_changed(context, params.helvane.snap, as_switch(hb.snap), as_switch(he.snap));
  send_if_changed(context, params.tessik.snap, as_switch(tb.snap), as_switch(te.snap));
  send_if_changed(context, params.grisk.auto_gain, as_switch(gb.auto_gain),
                  as_switch(ge.auto_gain));

  send_if_changed(context, params.helvane.harmonics, static_cast<double>(hb.harmonics),
                  static_cast<double>(he.harmonics));
  send_if_changed(context, params.grisk.push_at, static_cast<double>(gb.push_at),
                  static_cast<double>(ge.push_at));
  send_if_changed(context, params.tessik.steps, static_cast<double>(tb.steps),
                  static_cast<double>(te.steps));

  send_if_changed(context, params.source, static_cast<double>(before.source),
                  static_cast<double>(edited.source));

  write_back_pitch(params.pitch, context, before.pitch, edited.pitch);

  // The order goes out as its permutation index. For example, Grisk, Helvane, Tessik is index 1.
  send_if_changed(context, params.order, order_index(before.order), order_index(edited.order));
  send_if_changed(context, params.grisk.curve, static_cast<double>(gb.curve),
                  static_cast<double>(ge.curve));
  send_if_changed(context, params.tessik.seed, static_cast<double>(tb.seed),
                  static_cast<double>(te.seed));
}

}  // namespace vorlix
