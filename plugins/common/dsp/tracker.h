// The note tracker: decides, sample by sample, which note is sounding, from the
// audio itself, from queued MIDI notes, or from a fixed note started and
// stopped by the level gate, and reports it as note events.
//
// The tracker analyses a decimated copy of the input (about 6 kHz) and looks
// ahead: every gate or MIDI entry it queues fires `lookahead` samples later,
// which is exactly the delay its owner gives the audio, so each event meets the
// audio it belongs to. All storage is sized in `create`; everything else
// (step, queue, configure, reset) allocates nothing and never waits.
//
// One owner, one thread at a time: no locks, no atomics.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/dsp/filters.h"
#include "common/dsp/types.h"

namespace vorlix::dsp {

// Design constants of a tracker.
struct TrackerConfig {
  float min_hz = 30.0f;          // lowest fundamental; sets the longest lag and the window
  float max_hz = 500.0f;         // highest fundamental; sets the shortest lag
  float prefilter_hz = 1000.0f;  // detector low-pass cut-off
  float analysis_rate = 6000.0f; // target rate of the decimated analysis signal, Hz
};

// The configuration every tracker of the program is made with.
inline constexpr TrackerConfig default_tracker_config{30.0f, 500.0f, 1000.0f, 6000.0f};

inline constexpr std::size_t tracker_queue_capacity = 64;
inline constexpr std::size_t max_held_notes = 16;
inline constexpr std::uint8_t max_midi_note = 127;

enum class TrackerQueueKind : std::uint8_t { GateOn = 0, GateOff = 1, NoteOn = 2, NoteOff = 3 };

// One gate or MIDI entry waiting for its lookahead to pass.
struct TrackerQueueEntry {
  std::uint64_t queued_at = 0;  // sample_counter when queued
  TrackerQueueKind kind = TrackerQueueKind::GateOff;
  std::uint8_t note = 0;  // MIDI note of NoteOn/NoteOff; unused by gate entries
};

// Working storage of estimate_pitch: the normalised difference per lag.
struct EstimatorScratch {
  std::vector<float> differences;
  float threshold = 0.15f;  // absolute threshold on the normalised difference

  // Room for lags up to max_lag (max_lag + 2 zeroed entries).
  static EstimatorScratch create(std::size_t max_lag);
};

struct PitchEstimate {
  bool found = false;
  float hz = 0.0f;       // fundamental; meaningful only when found
  float clarity = 0.0f;  // 0..1, one minus the normalised difference at the chosen lag
};

enum class DetectStatus : std::uint8_t { Pitched = 0, Unsure = 1, Silent = 2 };

// What one analysis window holds; note is the key-locked MIDI note when Pitched.
struct Detection {
  DetectStatus status = DetectStatus::Unsure;
  float note = 0.0f;
};

// Fundamental of samples by the YIN difference function with cumulative-mean
// normalisation, absolute threshold, global-minimum fallback and parabolic
// refinement. Searches lags from floor(rate / max_hz) (at least 2) to
// ceil(rate / min_hz), bounded by the scratch; needs at least 2 * maxlag + 1
// samples. Not found for too short a window, a near-silent one or one without
// a dip at or below 0.35. Writes scratch.differences.
[[nodiscard]] PitchEstimate estimate_pitch(std::span<const float> samples, float analysis_rate, float min_hz,
                                           float max_hz, EstimatorScratch& scratch) noexcept;

// The difference function of the pitch search: d[tau] = sum over k < n of
// (x[k] - x[k + tau])^2 for every tau from 1 to d.size() - 1, each sum taken in
// order of k in single precision; d[0] is left alone. x holds at least
// n + d.size() - 1 samples. Four lags run side by side, each lane with its
// own sum, so the results are those of difference_function_by_lag to the bit.
void difference_function(const float* x, std::size_t n, std::span<float> d) noexcept;
// The same, one lag after the other.
void difference_function_by_lag(const float* x, std::size_t n, std::span<float> d) noexcept;

// Key lock: the scale degree (counted from root mod 12) nearest to note; on a
// tie the lower one. Off returns the note unchanged.
[[nodiscard]] float snap_to_scale(Scale scale, std::uint8_t root, float note) noexcept;

// What an owner hands the tracker.
struct TrackerSettings {
  float threshold_db = -42.0f;  // gate threshold
  Pitch pitch{};                // bends, key lock, fixed note / key root
  Source source = Source::Audio;
  bool legato_stamp = false;  // legato flag of NoteStarts that follow a previous note
};

struct StepResult {
  bool has_note = false;
  bool sure = false;  // has_note, and for the Audio source a trusted pitch
};

// Receives each event the moment the step makes it, without the limit of four
// per sample of an EventList.
struct EventHandler {
  void* context = nullptr;
  void (*handle)(void* context, const TrackerEvent& event) noexcept = nullptr;
};

struct TrackerWithDelay;

struct Tracker {
  // Sample rate sr in Hz; the owner keeps it within 8000..768000.
  [[nodiscard]] static Tracker create(float sample_rate, const TrackerConfig& config);
  // A tracker plus a zeroed delay ring of lookahead + 1 stereo frames.
  [[nodiscard]] static TrackerWithDelay create_with_delay(float sample_rate, const TrackerConfig& config);

  // Drops the note, the gate, the queue, the held notes and the filter and ring
  // contents; keeps the settings, sample_counter and the queue position.
  void reset() noexcept;
  // reset, and zeroes the delay ring (its write position stays).
  static void reset_with_delay(TrackerWithDelay& tracker) noexcept;

  // A change of source ends any note without an event and drops the queue
  // and the held notes; other changes leave the note alone.
  void configure(const TrackerSettings& settings) noexcept;

  // Queued whatever the source; the step acts on them only with the MIDI
  // source. Notes above 127 are taken as 127. A 65th pending entry drops the oldest.
  void queue_note_on(std::uint8_t midi_note) noexcept;
  void queue_note_off(std::uint8_t midi_note) noexcept;

  // The analysis window now: silent, unsure, or a key-locked note.
  // Rewrites window and scratch only.
  [[nodiscard]] Detection detect() noexcept;

  // One input sample. Events are appended to the (empty) list; a fifth in one
  // sample drops the oldest.
  StepResult step_with_events(float x, EventList& events) noexcept;
  // The same step, each event handed over at once.
  StepResult step_with_handler(float x, EventHandler handler) noexcept;
  // The same step for scoring: a NoteStart writes its note into note_slot and
  // counts a start, a PitchMove writes its note; a Release changes neither.
  void step(float x, float& note_slot, std::uint64_t& starts) noexcept;

  // analysis
  std::vector<float> analysis_ring;  // last L decimated, prefiltered samples
  std::vector<float> window;         // the ring oldest first, for one analysis
  EstimatorScratch scratch;
  std::uint64_t ring_write = 0;  // next write position, also the oldest sample

  // queue
  std::array<TrackerQueueEntry, tracker_queue_capacity> queue{};
  std::uint64_t queue_read = 0;
  std::uint64_t queue_count = 0;

  // timing
  TrackerConfig config{};
  float sample_rate = 0.0f;    // Hz
  float analysis_rate = 0.0f;  // sample_rate / decimation, Hz
  std::uint64_t decimation = 1;
  std::uint64_t decimation_counter = 0;
  std::uint64_t hop = 1;  // decimated samples between analyses (5 ms)
  std::uint64_t hop_counter = 0;
  std::uint64_t lookahead = 0;  // input samples: window length x decimation
  std::uint64_t sample_counter = 0;

  // prefilter: two identical Butterworth low-pass sections in series
  std::array<Biquad, 2> prefilter{};

  // gate
  float threshold_db = -42.0f;
  float envelope = 0.0f;      // linear peak of the prefiltered signal
  float release_coef = 0.0f;  // per-sample decay, 30 ms
  std::uint64_t gate_hold = 0;  // samples the gate stays open below the lower edge
  bool gate_open = false;

  // confirmation, in hops
  std::uint32_t confirm_other = 2;           // 40 ms
  std::uint32_t confirm_octave_down = 2;     // 80 ms
  std::uint32_t confirm_octave_up = 2;       // 200 ms
  std::uint32_t silent_hops_to_release = 1;  // 20 ms
  std::uint32_t silent_hops = 0;

  // candidate pitch change
  bool candidate_active = false;
  float candidate_note = 0.0f;
  float candidate_min = 0.0f;
  float candidate_max = 0.0f;
  std::uint32_t candidate_count = 0;

  // note state
  float current_note = 0.0f;   // fractional MIDI note (69 = 440 Hz)
  float smoothed_note = 0.0f;  // slow follower used when bends are not followed
  float confidence = 0.0f;     // 0..1
  bool has_note = false;
  bool waiting = false;  // active without a sure pitch yet
  bool armed = false;    // the next analysis that is not silent starts a note
  bool sure = false;

  // settings
  std::uint8_t note = 29;  // fixed note of the Note source, root of the key lock
  Scale scale = Scale::Off;
  Source source = Source::Audio;
  bool legato_stamp = false;
  bool follow_bends = false;

  // MIDI: held notes, oldest first; the last is the top
  std::array<std::uint8_t, max_held_notes> held_notes{};
  std::uint64_t held_count = 0;

 private:
  // Only create makes a tracker: an unsized one could not be stepped.
  Tracker() = default;
};

// A tracker with the output delay ring of a standalone engine.
struct TrackerWithDelay {
  Tracker tracker;
  std::vector<Frame> delay_ring;  // lookahead + 1 frames
  std::uint64_t delay_write = 0;
};

}  // namespace vorlix::dsp
