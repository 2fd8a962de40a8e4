// Tessik: per-cycle texture. Every cycle of the tracked note gets its own level
// from a step pattern, with random level and timing jitter and a burst of
// high-passed noise placed inside the cycle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/dsp/filters.h"
#include "common/dsp/module.h"
#include "common/dsp/result.h"
#include "common/dsp/settings.h"
#include "common/dsp/types.h"

namespace vorlix {

inline constexpr std::size_t tessik_scope_rows = 8;
inline constexpr std::size_t tessik_scope_points = 64;

// Output of the last eight cycles, oldest row first; row 7 is the cycle now running.
using TessikScope = std::array<std::array<float, tessik_scope_points>, tessik_scope_rows>;

// Note control of one frame, delayed together with the audio.
struct TessikControl {
  float f0 = 0.0f;  // Hz
  bool restart = false;
  bool sure = false;
};

// What the Tessik panel draws.
struct TessikView {
  TessikScope scope{};         // point i of a row: last mono output in cycle position [i/64, (i+1)/64)
  std::uint64_t step = 0;      // step now playing, 0..15
  float f0 = 0.0f;             // Hz
  float in_db = -120.0f;       // mono dry level since the previous snapshot, floor -120
  float out_db = -120.0f;      // mono output level since the previous snapshot, floor -120
  std::uint32_t latency = 0;   // 0 here; the owner writes its total latency in
  float sample_rate = 0.0f;    // Hz
  bool note_valid = false;     // f0 > 0 and the tracker is sure
  std::uint8_t note = 0;       // nearest MIDI note of f0; 0 without a valid note
  bool has_scope = false;      // a scope point has been written since creation or reset
};

// The Tessik module processor.
//
// Audio and note control both pass through a delay of delay_len + 1 frames
// (about 4.2 ms), on or off, so a note start takes effect with the audio it
// came with. The timing jitter reads the audio ring up to delay_len frames
// either side of that delay, with a Catmull-Rom cubic. Randomness is a
// stateless hash of (note seed, stream, index): equal notes with equal seeds
// sound the same.
//
// The fields are the processor's state, public so that owners' tests can read
// them; only create builds a usable processor. Storage is sized at creation;
// nothing after create allocates, waits or fails.
class TessikProcessor final {
 public:
  [[nodiscard]] static Result<TessikProcessor> create(float sample_rate, std::uint32_t channels);

  TessikProcessor(TessikProcessor&&) noexcept = default;
  TessikProcessor& operator=(TessikProcessor&&) noexcept = default;
  TessikProcessor(const TessikProcessor&) = delete;
  TessikProcessor& operator=(const TessikProcessor&) = delete;

  // Validates first; a refused record changes nothing.
  [[nodiscard]] Status set_settings(const TessikSettings& s) noexcept;
  // set_settings for a record that passed its validation (the chain checks
  // the whole record once).
  void apply_settings(const TessikSettings& s) noexcept;
  // Clears the note state and the rings; keeps the settings.
  void reset() noexcept;
  // Fills the view and restarts the level measurements.
  TessikView snapshot() noexcept;

  // delay_len + 1 samples, fixed from creation on.
  [[nodiscard]] std::uint32_t latency() const noexcept;
  void observe_input(float) noexcept {}
  void on_event(const TrackerEvent& event) noexcept;
  // has_note is not used: the sure flag gates the texture.
  [[nodiscard]] Frame process(Frame frame, bool has_note, bool sure) noexcept;
  // frames[i] with records[i], in place, as process_record on each in turn.
  void process_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept {
    process_each(*this, frames, records);
  }

  // The audio delayed by delay_samples (at least 1, at most 2 * delay_len + 1),
  // interpolated; a whole delay returns the stored frame exactly.
  [[nodiscard]] Frame read_cubic(float delay_samples) const noexcept;

  // The random draws of the current note_seed. Streams: 1 level, 2 timing (both
  // indexed by cycle), 3 grit noise (indexed by noise_pos).
  // A 24-bit value in [0, 1) hashed from (note_seed, stream, index).
  [[nodiscard]] float uniform(std::uint64_t stream, std::uint64_t index) const noexcept;
  // Four uniforms of the cycle, centred and scaled to a spread of about 1, within +-3.
  [[nodiscard]] float gauss(std::uint64_t stream, std::uint64_t cycle_index) const noexcept;

  std::vector<TessikControl> control_ring;  // delay_len + 2 entries
  std::vector<Frame> audio_ring;            // 2 * delay_len + 4 frames
  TessikSettings settings{};
  std::uint64_t channels = 2;
  std::uint64_t delay_len = 0;
  std::uint64_t control_pos = 0;  // next write position in control_ring
  std::uint64_t audio_pos = 0;    // position of the newest frame in audio_ring
  double phase = 0.0;             // position inside the current cycle, [0, 1)
  std::uint64_t cycle = 0;        // cycles completed since the note start
  std::uint64_t note_seed = 0;
  std::uint64_t note_count = 0;   // note starts since creation or reset
  std::uint64_t noise_pos = 0;    // grit noise values drawn since the note start
  dsp::SvfCoefs grit_coefs = dsp::svf_identity;
  dsp::SvfState grit_state{};
  std::uint64_t coef_countdown = 0;  // grit frames left before the next high-pass design
  TessikScope scope{};
  double in_sum = 0.0;   // squared mono dry samples since the last snapshot
  double out_sum = 0.0;  // squared mono output samples since the last snapshot
  std::uint64_t level_count = 0;
  float target_f0 = 0.0f;  // Hz, set by the events
  float f0 = 0.0f;         // Hz, written into the control ring
  bool restart = false;    // a note start waits for the next frame
  float sample_rate = 48000.0f;
  float sure_env = 0.0f;  // smoothed note gate, 0..1
  float sure_coef = 0.0f;
  float in_ms = 0.0f;     // running mean square of the mono dry signal
  float in_ms_coef = 0.0f;
  float smooth_coef = 0.0f;
  float mix_now = 1.0f;
  float gain_now = 1.0f;
  float off_now = 0.0f;  // 0 on .. 1 off
  bool sure = false;
  bool first_settings = true;
  bool has_scope = false;

 private:
  // What a cycle's frames share: its step gains, level draws and timing
  // draws and the next cycle's, as process works them out, kept until the
  // cycle, the note's seed, the steps, their levels or the level jitter
  // change (apply_settings).
  struct CycleValues {
    std::uint64_t cycle = 0;
    std::uint64_t note_seed = 0;
    bool valid = false;
    std::uint64_t step = 0;  // cycle mod steps
    float step_gain = 1.0f;
    float next_step_gain = 1.0f;
    float jitter = 1.0f;
    float next_jitter = 1.0f;
    float timing = 0.0f;
    float next_timing = 0.0f;
  };

  TessikProcessor() = default;

  [[nodiscard]] const Frame& frame_ago(std::uint64_t k) const noexcept;
  const CycleValues& cycle_values() noexcept;

  CycleValues cycle_values_{};
  float output_gain_ = 1.0f;  // the settings' output and grit levels, linear
  float grit_gain_ = 0.0f;
};

// Rewrites the step levels from a list of dB values (the first 16 are used, the
// rest of the 16 set to 0) and the step count to the list's length (1 when it is
// empty); the grit flags and everything else stay.
void pattern_from_levels(TessikSettings& settings, std::span<const float> levels_db) noexcept;

static_assert(ModuleProcessor<TessikProcessor>);

}  // namespace vorlix
