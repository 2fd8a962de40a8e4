// The system's fixed error texts, each defined once.
#pragma once

#include "common/dsp/result.h"

namespace vorlix::errors {

// Returned by check_audio_format when the sample rate lies outside 8000 to 768000 Hz or is NaN;
// the rate is checked before the channel count.
inline constexpr Error unsupported_sample_rate{"unsupported sample rate"};
// Returned by check_audio_format for any channel count other than one or two, only once the sample
// rate has passed.
inline constexpr Error unsupported_channel_count{"unsupported channel count"};
inline constexpr Error non_finite_setting{"non-finite setting"};
inline constexpr Error setting_out_of_range{"setting out of range"};
inline constexpr Error invalid_settings{"invalid settings"};
inline constexpr Error note_out_of_range{"Note out of range"};

// Wavetable reader.
inline constexpr Error expected_riff_wave{"expected RIFF/WAVE"};
inline constexpr Error missing_fmt_chunk{"missing fmt chunk"};
inline constexpr Error missing_data_chunk{"missing data chunk"};
inline constexpr Error truncated_chunk{"truncated chunk"};
inline constexpr Error unsupported_sample_format{"unsupported sample format"};
inline constexpr Error bad_clm_chunk{"bad clm chunk"};

}  // namespace vorlix::errors
