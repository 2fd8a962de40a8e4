// From parameters to processing: the one road by which the host parameters
// and the two lock-guarded persisted fields become a complete ChainSettings.
//
// The record is not validated here; whoever applies it decides. On the audio
// thread nothing here waits or allocates: each persisted array is only tried,
// and the caller's last-read copy stands in when the attempt gives up.
#pragma once

#include <array>

#include "common/dsp/settings.h"
#include "common/dsp/types.h"
#include "vorlix/params/persisted.h"
#include "vorlix/params/strip_params.h"

namespace vorlix {

// Drawn gains reach the chain within -24..+12 dB, step levels within -24..0
// dB; a value that is not finite becomes 0 dB.
inline constexpr float helvane_gain_min_db = -24.0f;
inline constexpr float helvane_gain_max_db = 12.0f;
inline constexpr float tessik_level_min_db = -24.0f;
inline constexpr float tessik_level_max_db = 0.0f;

[[nodiscard]] HelvaneGains sanitize_helvane_gains(const HelvaneGains& gains) noexcept;
[[nodiscard]] std::array<float, tessik_step_count> sanitize_tessik_levels(
    const std::array<float, tessik_step_count>& levels) noexcept;

// The persisted arrays a record carries, and the record carrying them: the
// Tessik pattern's step levels and grit flags, the Helvane drawn gains.
[[nodiscard]] PersistedArrays arrays_of(const ChainSettings& s) noexcept;
void put_arrays(ChainSettings& s, const PersistedArrays& arrays) noexcept;

// The whole record from the current parameter values, each converted into
// its field as the field table says (param_fields.h); a persisted array that
// cannot be read at once (or sits behind a broken lock) comes from fallback.
// Never waits, never allocates: safe on the audio thread.
[[nodiscard]] ChainSettings settings_from_params(const StripParams& params,
                                                 const PersistedArrays& fallback) noexcept;
// The same; gave_up is set when an attempt gave up, so a record built later
// may differ although nothing was stored since (a broken lock gives the
// fallback every time and does not count).
[[nodiscard]] ChainSettings settings_from_params(const StripParams& params,
                                                 const PersistedArrays& fallback,
                                                 bool& gave_up) noexcept;

// Both persisted arrays under blocking read locks, unsanitised; defaults for
// a field behind a broken lock. Main thread only (the editor's fallback).
[[nodiscard]] PersistedArrays read_persisted_arrays(const StripParams& params) noexcept;

// settings_from_params with last_read as fallback, then last_read := the
// sanitised arrays of the result, so a later fallback never brings back a
// value the chain would refuse.
[[nodiscard]] ChainSettings refresh_settings(const StripParams& params,
                                             PersistedArrays& last_read) noexcept;
[[nodiscard]] ChainSettings refresh_settings(const StripParams& params, PersistedArrays& last_read,
                                             bool& gave_up) noexcept;

}  // namespace vorlix
