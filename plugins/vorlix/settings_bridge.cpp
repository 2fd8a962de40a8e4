/*
 * Builds ChainSettings, the record each module runs from, out of the host parameters and the two
 * lock-guarded persisted arrays. Discrete values are range-checked with a fallback, drawn gains
 * and levels are clamped with non-finite values zeroed, and the single gate, pitch and source are
 * copied into every module. refresh_settings stores the arrays it used into last_read, so the next
 * call passes them as its fallback.
 */
#include "vorlix/settings_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorlix {

namespace {

using framework::Param;

// Grisk's high-pass below a quarter of the fundamental and low-pass below the
// fourth harmonic are outside what the module accepts; the bridge reads such
// knob positions as off, so every in-range parameter set gives a valid record.
constexpr float grisk_floor_min = 0.25f;
// With floor over 0..2 and bright over 0..64, positions below these, e.g. floor 0.1 or bright 3.9,
// read as 0.
constexpr float grisk_bright_min = 4.0f;

constexpr std::int32_t tessik_steps_min = 1;
// Steps are clamped to 1..tessik_step_count, so the count never exceeds the length of the level
// and grit arrays.
constexpr std::int32_t tessik_steps_max = static_cast<std::int32_t>(tessik_step_count);

// NaN or infinity becomes 0 dB rather than an end of the range; a finite value is clamped, so hi +
// 5 gives hi.
float sanitize(float db, float lo, float hi) noexcept {
  return std::isfinite(db) ? std::clamp(db, lo, hi) : 0.0f;
}

// A negative integer reads as 0 before the unsigned cast, so -3 gives 0 instead of wrapping.
std::uint32_t unsigned_value(const Param& p) noexcept {
  return static_cast<std::uint32_t>(std::max(0, p.int_value()));
}

bool on(const Param& p) noexcept { return p.bool_value(); }

std::array<Stage, 3> read_order(const Param& p) noexcept { return order_stages(p.index()); }

// Any index from curve_count up reads as Soft.
Curve read_curve(const Param& p) noexcept {
  const std::uint32_t i = p.index();
  return i < curve_count ? static_cast<Curve>(i) : Curve::Soft;
}

// Index 0 and any unknown index give Audio.
Source read_source(const Param& p) noexcept {
  switch (p.index()) {
    case 1: return Source::Midi;
    case 2: return Source::Note;
    default: return Source::Audio;
  }
}

// Only index 1 is Free; every other index is SameEveryNote.
Seed read_seed(const Param& p) noexcept {
  return p.index() == 1 ? Seed::Free : Seed::SameEveryNote;
}

}  // namespace

HelvaneGains sanitize_helvane_gains(const HelvaneGains& gains) noexcept {
  HelvaneGains out{};
  for (std::size_t i = 0; i < gains.size(); ++i) {
    out[i] = sanitize(gains[i], helvane_gain_min_db, helvane_gain_max_db);
  }
  return out;
}

std::array<float, tessik_step_count> sanitize_tessik_levels(
    const std::array<float, tessik_step_count>& levels) noexcept {
  std::array<float, tessik_step_count> out{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    out[i] = sanitize(levels[i], tessik_level_min_db, tessik_level_max_db);
  }
  return out;
}

// The note is clamped to min_pitch_note..max_pitch_note before narrowing to uint8, so an
// out-of-range integer cannot wrap; an unknown scale index gives Scale::Off.
Pitch read_pitch(const PitchParams& pitch) noexcept {
  Pitch out;
  out.note = static_cast<std::uint8_t>(
      std::clamp<std::int32_t>(pitch.note.int_value(), min_pitch_note, max_pitch_note));
  const std::uint32_t scale = pitch.scale.index();
  out.scale = scale < scale_count ? static_cast<Scale>(scale) : Scale::Off;
  out.bends = on(pitch.bends);
  return out;
}

// For callers that do not need to know whether a lock was given up.
ChainSettings settings_from_params(const StripParams& params,
                                   const PersistedArrays& fallback) noexcept {
  bool gave_up = false;
  return settings_from_params(params, fallback, gave_up);
}

// gave_up is passed to both try_read calls, each of which also receives its array from fallback.
ChainSettings settings_from_params(const StripParams& params, const PersistedArrays& fallback,
                                   bool& gave_up) noexcept {
  // Each lock is released before the next is tried: never both at once.
  const HelvaneGains gains = params.fields.helvane_gains.try_read(fallback.gains, gave_up);
  const Pattern pattern = params.fields.tessik_pattern.try_read(fallback.pattern, gave_up);

  const auto order = read_order(params.order);
  const Curve curve = read_curve(params.grisk.curve);
  const Source source = read_source(params.source);
  const Pitch pitch = read_pitch(params.pitch);
  const float gate = params.gate.value();

  ChainSettings s;

  const TessikParams& tp = params.tessik;
  TessikSettings& t = s.tessik;
  // The grit flags are copied as they are; only the float levels need clamping.
  t.grit_flags = pattern.grit;
  t.levels = sanitize_tessik_levels(pattern.gains);
  t.steps = static_cast<std::uint64_t>(
      std::clamp(tp.steps.int_value(), tessik_steps_min, tessik_steps_max));
  t.edge = tp.edge.value();
  t.level_jitter = tp.level_jitter.value();
  t.time_jitter = tp.time_jitter.value();
  t.grit = tp.grit.value();
  t.tone = tp.tone.value();
  t.position = tp.position.value();
  t.length = tp.length.value();
  t.mix = tp.mix.value();
  t.output = tp.output.value();
  // The one gate parameter becomes every module's threshold and the top-level gate, which is why a
  // module threshold edited alone has no parameter to send.
  t.threshold = gate;
  t.pitch = pitch;
  t.seed = read_seed(tp.seed);
  t.snap = on(tp.snap);
  t.off = !on(tp.on);
  t.source = source;

  const GriskParams& gp = params.grisk;
  GriskSettings& g = s.grisk;
  g.drive = gp.drive.value();
  g.bias = gp.bias.value();
  g.normalize = gp.normalize.value();
  const float floor = gp.floor.value();
  // Floor 0.1 reads as 0, while 0.25 and above pass through unchanged.
  g.floor = floor < grisk_floor_min ? 0.0f : floor;
  g.push_at = unsigned_value(gp.push_at);
  g.push = gp.push.value();
  const float bright = gp.bright.value();
  g.bright = bright < grisk_bright_min ? 0.0f : bright;
  g.threshold = gate;
  g.mix = gp.mix.value();
  g.output = gp.output.value();
  g.curve = curve;
  g.source = source;
  g.pitch = pitch;
  g.auto_gain = on(gp.auto_gain);
  g.off = !on(gp.on);

  const HelvaneParams& hp = params.helvane;
  HelvaneSettings& h = s.helvane;
  h.gains = sanitize_helvane_gains(gains);
  h.tilt = hp.tilt.value();
  h.odd_even = hp.odd_even.value();
  h.between = hp.between.value();
  h.width = hp.width.value();
  h.harmonics = unsigned_value(hp.harmonics);
  h.smooth = hp.smooth.value();
  h.threshold = gate;
  h.mix = hp.mix.value();
  h.output = hp.output.value();
  h.source = source;
  h.pitch = pitch;
  h.snap = on(hp.snap);
  h.off = !on(hp.on);

  s.gate = gate;
  s.pitch = pitch;
  s.bypass = on(params.bypass);
  s.source = source;
  s.order = order;
  return s;
}

// A read that yields no value leaves that array at its default.
PersistedArrays read_persisted_arrays(const StripParams& params) noexcept {
  PersistedArrays out;
  if (const auto gains = params.fields.helvane_gains.read()) out.gains = *gains;
  if (const auto pattern = params.fields.tessik_pattern.read()) out.pattern = *pattern;
  return out;
}

ChainSettings refresh_settings(const StripParams& params, PersistedArrays& last_read) noexcept {
  bool gave_up = false;
  return refresh_settings(params, last_read, gave_up);
}

// last_read takes the sanitized arrays from s, not the raw field contents, so it holds what the
// chain actually received.
ChainSettings refresh_settings(const StripParams& params, PersistedArrays& last_read,
                               bool& gave_up) noexcept {
  const ChainSettings s = settings_from_params(params, last_read, gave_up);
  last_read.pattern.grit = s.tessik.grit_flags;
  last_read.pattern.gains = s.tessik.levels;
  last_read.gains = s.helvane.gains;
  return s;
}

}  // namespace vorlix
