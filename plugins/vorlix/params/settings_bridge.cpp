/*
 * Builds a complete ChainSettings from the host parameters and the two lock-guarded persisted
 * arrays. The arrays are only tried, never waited for. When a try gives up, the copy the caller
 * passed in is used instead. Both arrays are clamped into range, then every row of the field table
 * writes its own field, and the record goes through share_with_modules before it is returned.
 * refresh_settings wraps this so the caller's last-read copy always holds the clamped arrays of
 * the newest record.
 */
#include "vorlix/params/settings_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "vorlix/params/param_fields.h"

namespace vorlix {

namespace {

// Clamps into lo..hi and turns NaN or ±inf into 0 dB. For example, 40 with -24..12 gives 12, and
// NaN gives 0. 0 lies inside both ranges used in this file.
float sanitize(float db, float lo, float hi) noexcept {
  return std::isfinite(db) ? std::clamp(db, lo, hi) : 0.0f;
}

// Every row's read as a direct call the compiler can inline: the table is a
// constant, so no row is looked up at run time.
template <std::size_t Row>
void read_row(const StripParams& params, ChainSettings& s) noexcept {
  // Binding the table entry to a constexpr local makes the function pointer a compile-time
  // constant, so the call can be resolved without a table lookup.
  constexpr auto read = param_fields[Row].read;
  read(params, s);
}
template <std::size_t... Row>
void read_rows(const StripParams& params, ChainSettings& s, std::index_sequence<Row...>) noexcept {
  (read_row<Row>(params, s), ...);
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

PersistedArrays arrays_of(const ChainSettings& s) noexcept {
  return {Pattern{s.tessik.levels, s.tessik.grit_flags}, s.helvane.gains};
}

void put_arrays(ChainSettings& s, const PersistedArrays& arrays) noexcept {
  s.tessik.levels = arrays.pattern.gains;
  s.tessik.grit_flags = arrays.pattern.grit;
  s.helvane.gains = arrays.gains;
}

ChainSettings settings_from_params(const StripParams& params,
                                   const PersistedArrays& fallback) noexcept {
  bool gave_up = false;
  return settings_from_params(params, fallback, gave_up);
}

ChainSettings settings_from_params(const StripParams& params, const PersistedArrays& fallback,
                                   bool& gave_up) noexcept {
  // Each lock is released before the next is tried: never both at once.
  const HelvaneGains gains = params.fields.helvane_gains.try_read(fallback.gains, gave_up);
  // The same gave_up flag is passed to both tries, so one flag covers the pair.
  const Pattern pattern = params.fields.tessik_pattern.try_read(fallback.pattern, gave_up);

  ChainSettings s;
  // Only the step levels and drawn gains are clamped; the grit flags pass through unchanged.
  put_arrays(s, {Pattern{sanitize_tessik_levels(pattern.gains), pattern.grit}, sanitize_helvane_gains(gains)});
  // Each parameter is read once, into its own field.
  read_rows(params, s, std::make_index_sequence<param_fields.size()>{});
  // Runs after every row is read, so it sees the finished record.
  share_with_modules(s);
  return s;
}

PersistedArrays read_persisted_arrays(const StripParams& params) noexcept {
  PersistedArrays out;
  // A read that fails leaves that field at PersistedArrays' default.
  if (const auto gains = params.fields.helvane_gains.read()) out.gains = *gains;
  if (const auto pattern = params.fields.tessik_pattern.read()) out.pattern = *pattern;
  return out;
}

ChainSettings refresh_settings(const StripParams& params, PersistedArrays& last_read) noexcept {
  bool gave_up = false;
  return refresh_settings(params, last_read, gave_up);
}

ChainSettings refresh_settings(const StripParams& params, PersistedArrays& last_read,
                               bool& gave_up) noexcept {
  const ChainSettings s = settings_from_params(params, last_read, gave_up);
  // s carries the clamped arrays, so last_read never keeps an out-of-range value for a later
  // fallback.
  last_read = arrays_of(s);
  return s;
}

}  // namespace vorlix
