// Validation of the settings records. The order of the checks decides which
// text a record with several faults reports, so it is kept exactly.
#include "common/dsp/settings.h"

#include <cmath>
#include <initializer_list>

#include "common/dsp/errors.h"

namespace vorlix {
namespace {

bool in_range(float x, float lo, float hi) noexcept { return x >= lo && x <= hi; }  // NaN fails

// Float fields use the overload above. Integer fields name this template's type explicitly, as in
// in_range<std::uint32_t>(harmonics, 8, 32), so the int bounds convert to the field's type.
template <class T>
bool in_range(T x, T lo, T hi) noexcept {
  return x >= lo && x <= hi;
}

// Zero passes even though it lies below lo, since 0 means the feature is off. Example: floor 0
// passes, 0.1 fails and 0.25 passes.
bool off_or_in_range(float x, float lo, float hi) noexcept { return x == 0.0f || in_range(x, lo, hi); }

bool all_finite(std::initializer_list<float> values) noexcept {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

template <std::size_t N>
bool all_finite(const std::array<float, N>& values) noexcept {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

template <std::size_t N>
bool all_in_range(const std::array<float, N>& values, float lo, float hi) noexcept {
  for (float v : values)
    if (!in_range(v, lo, hi)) return false;
  return true;
}

}  // namespace

Status validate_pitch(const Pitch& pitch) noexcept {
  if (pitch.note < min_pitch_note || pitch.note > max_pitch_note) return errors::note_out_of_range;
  return {};
}

// Helvane checks finiteness before the pitch, while Grisk and Tessik check the pitch first. A
// record with both a NaN field and a bad note therefore reports a different text per module.
Status HelvaneSettings::validate() const noexcept {
  if (!all_finite({tilt, mix, between, odd_even, width, smooth, threshold, output}) || !all_finite(gains))
    return errors::non_finite_setting;
  if (Status s = validate_pitch(pitch); !s) return s;
  // Any one field out of its range fails the whole record with the one shared text; no field is
  // named.
  const bool ok = all_in_range(gains, -24.0f, 12.0f) && in_range(tilt, -12.0f, 12.0f) &&
                  in_range(odd_even, -12.0f, 12.0f) && in_range(between, -24.0f, 12.0f) &&
                  in_range(width, 5.0f, 50.0f) && in_range<std::uint32_t>(harmonics, 8, 32) &&
                  in_range(smooth, 0.0f, 100.0f) && in_range(threshold, -60.0f, -20.0f) &&
                  in_range(mix, 0.0f, 100.0f) && in_range(output, -12.0f, 12.0f);
  if (!ok) return errors::setting_out_of_range;
  return {};
}

Status GriskSettings::validate() const noexcept {
  if (Status s = validate_pitch(pitch); !s) return s;
  if (!all_finite({drive, bias, normalize, floor, bright, threshold, mix, push, output}))
    return errors::non_finite_setting;
  const bool ok = in_range(drive, 0.0f, 36.0f) && in_range(bias, 0.0f, 100.0f) &&
                  in_range(normalize, 0.0f, 100.0f) && off_or_in_range(floor, 0.25f, 2.0f) &&
                  in_range<std::uint32_t>(push_at, 1, 16) && in_range(push, -12.0f, 12.0f) &&
                  off_or_in_range(bright, 4.0f, 64.0f) && in_range(threshold, -60.0f, -20.0f) &&
                  in_range(mix, 0.0f, 100.0f) && in_range(output, -12.0f, 12.0f);
  if (!ok) return errors::setting_out_of_range;
  return {};
}

Status TessikSettings::validate() const noexcept {
  if (Status s = validate_pitch(pitch); !s) return s;
  if (!all_finite({mix, edge, level_jitter, time_jitter, grit, tone, position, length, threshold, output}) ||
      !all_finite(levels))
    return errors::non_finite_setting;
  const bool ok = all_in_range(levels, -24.0f, 0.0f) && in_range<std::uint64_t>(steps, 1, 16) &&
                  in_range(edge, 5.0f, 50.0f) && in_range(level_jitter, 0.0f, 6.0f) &&
                  in_range(time_jitter, 0.0f, 10.0f) && in_range(grit, -60.0f, 0.0f) &&
                  in_range(tone, 4.0f, 64.0f) && in_range(position, 0.0f, 100.0f) &&
                  in_range(length, 2.0f, 50.0f) && in_range(threshold, -60.0f, -20.0f) &&
                  in_range(mix, 0.0f, 100.0f) && in_range(output, -12.0f, 12.0f);
  if (!ok) return errors::setting_out_of_range;
  return {};
}

// An index of 3 or more, or a repeated stage, fails. With three slots, three distinct indices
// below 3 mean each stage appears exactly once.
bool is_permutation(const std::array<Stage, 3>& order) noexcept {
  bool seen[3] = {false, false, false};
  for (Stage s : order) {
    const auto i = static_cast<std::size_t>(s);
    if (i >= 3 || seen[i]) return false;
    seen[i] = true;
  }
  return true;
}

// Chained assignment copies the chain's gate, pitch and source into all three records, overwriting
// whatever they held.
void share_with_modules(ChainSettings& s) noexcept {
  s.helvane.threshold = s.grisk.threshold = s.tessik.threshold = s.gate;
  s.helvane.pitch = s.grisk.pitch = s.tessik.pitch = s.pitch;
  s.helvane.source = s.grisk.source = s.tessik.source = s.source;
}

Status ChainSettings::validate_own() const noexcept {
  if (Status s = validate_pitch(pitch); !s) return s;
  // Gate and order faults both report invalid_settings rather than setting_out_of_range, and a NaN
  // gate fails here too.
  if (!in_range(gate, -60.0f, -20.0f)) return errors::invalid_settings;
  if (!is_permutation(order)) return errors::invalid_settings;
  return {};
}

// Checks run in the order chain, Helvane, Grisk, Tessik and stop at the first failing record, so
// only that record's text is reported.
Status ChainSettings::validate() const noexcept {
  if (Status s = validate_own(); !s) return s;
  if (Status s = helvane.validate(); !s) return s;
  if (Status s = grisk.validate(); !s) return s;
  return tessik.validate();
}

}  // namespace vorlix
