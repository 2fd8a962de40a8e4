// The note tracker: construction, pitch estimation, key lock and the per-sample
// state machine. All arithmetic is single precision.
#include "common/dsp/tracker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "common/dsp/numeric.h"
#include "common/dsp/simd.h"
#include "maths/elementary.h"

namespace vorlix::dsp {
namespace {

// Analysis hop length; create turns this and the other millisecond times below into whole hop
// counts.
inline constexpr float hop_ms = 5.0f;
// An octave-up change needs the longest confirmation, the other kinds of change less. With a 5 ms
// hop these become 40, 16 and 8 hops.
inline constexpr float confirm_octave_up_ms = 200.0f;
inline constexpr float confirm_octave_down_ms = 80.0f;
inline constexpr float confirm_other_ms = 40.0f;
// Converted to silent_hops_to_release. This is the run of Silent analyses that ends a note.
inline constexpr float silence_release_ms = 20.0f;
// Time constant of the gate envelope's exponential fall, used for release_coef.
inline constexpr float envelope_release_ms = 30.0f;
// Hold in input samples. It is reloaded on every sample above the threshold and counted down only
// below the lower hysteresis edge.
inline constexpr float gate_hold_ms = 20.0f;
inline constexpr float gate_hysteresis_db = 6.0f;
// detect treats audio as silent below threshold_db minus this, so silence sits under the gate's
// closing level.
inline constexpr float silence_below_gate_db = 6.0f;
inline constexpr float envelope_floor = 0.000000001f;  // -180 dB

// Estimator.
inline constexpr float near_silent_power = 0.000000001f;  // mean square per term
// When no lag dips below the estimator threshold, the deepest normalised difference is accepted
// only up to this value.
inline constexpr float fallback_max_difference = 0.35f;
inline constexpr float parabola_min_denominator = 0.000000000001f;
// Clarity is one minus the normalised difference at the chosen lag. Estimates below this report
// Unsure.
inline constexpr float min_clarity = 0.5f;
// Keeps the log2 in detect finite for a zero or negative frequency.
inline constexpr float min_estimate_hz = 0.001f;

// State machine, in semitones and confidence units.
inline constexpr float same_note_semitones = 0.7f;
// Largest spread a run of off-note detections may have and still count as one candidate.
inline constexpr float candidate_spread_semitones = 0.5f;
// Without bend following, current_note moves only once smoothed_note has drifted this far from it.
inline constexpr float move_threshold_semitones = 0.25f;
inline constexpr float bend_follow = 0.3f;      // share of a deviation followed per analysis
inline constexpr float smoothing_follow = 0.2f;  // share of a detection taken into smoothed_note
// Applied on each Unsure analysis. Silent analyses and unconfirmed candidates use doubt_decay
// instead.
inline constexpr float unsure_decay = 0.985f;
inline constexpr float doubt_decay = 0.85f;
// Hysteresis for Tracker::sure: it turns false below 0.3 and true above 0.6. Between the two it
// keeps its value.
inline constexpr float sure_below = 0.3f;
inline constexpr float sure_above = 0.6f;
// With bend following, two agreeing off-note detections start the new note.
inline constexpr std::uint32_t bend_confirm_count = 2;

// Key-lock degrees, semitones above the root's pitch class, as bit masks.
constexpr std::uint16_t degree_mask(std::initializer_list<int> degrees) {
  // Sets bit d for each degree, so {0, 2, 4} gives 0b10101, which is 21.
  std::uint16_t mask = 0;
  for (int d : degrees) mask = static_cast<std::uint16_t>(mask | (1u << d));
  return mask;
}
inline constexpr std::uint16_t minor_degrees = degree_mask({0, 2, 3, 5, 7, 8, 10});
inline constexpr std::uint16_t major_degrees = degree_mask({0, 2, 4, 5, 7, 9, 11});
inline constexpr std::uint16_t root_degrees = degree_mask({0});

// A mask of zero, returned for Off, makes snap_to_scale return the note unchanged.
std::uint16_t degrees_of(Scale scale) noexcept {
  switch (scale) {
    case Scale::Minor: return minor_degrees;
    case Scale::Major: return major_degrees;
    case Scale::RootOnly: return root_degrees;
    case Scale::Off: break;
  }
  return 0;
}

// Floats in their IEEE total order (-NaN < -inf < ... < -0 < +0 < ... < +inf < NaN).
std::int32_t total_order_key(float x) noexcept {
  // For a negative float the arithmetic shift yields all ones. After the unsigned shift this
  // becomes 0x7FFFFFFF, which flips every bit but the sign, so larger negative magnitudes get
  // smaller keys. Positive floats are left as they are. Comparing keys as signed integers then
  // follows the stated order.
  auto bits = std::bit_cast<std::int32_t>(x);
  bits ^= static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
  return bits;
}

// Converts a duration to hops with nearest_as and keeps the result at least floor. For example,
// 200 ms over 5 ms hops gives 40.
std::uint32_t hops_for(float ms, float hop_length_ms, std::uint32_t floor) noexcept {
  return std::max(nearest_as<std::uint32_t>(ms / hop_length_ms), floor);
}

// Fixed ring: an entry goes in at read plus count. When full, the oldest entry is dropped by
// advancing the read position. The queued_at stamp lets drain_queue hold each entry for lookahead
// samples. Gate entries leave the note field as it was.
void push_entry(Tracker& t, TrackerQueueKind kind, std::uint8_t note) noexcept {
  if (t.queue_count == tracker_queue_capacity) {
    t.queue_read = (t.queue_read + 1) % tracker_queue_capacity;
    t.queue_count = tracker_queue_capacity - 1;
  }
  TrackerQueueEntry& entry = t.queue[(t.queue_read + t.queue_count) % tracker_queue_capacity];
  entry.queued_at = t.sample_counter;
  entry.kind = kind;
  if (kind == TrackerQueueKind::NoteOn || kind == TrackerQueueKind::NoteOff) entry.note = std::min(note, max_midi_note);
  t.queue_count += 1;
}

// Where one step's events go: an event list, a handler, or the scoring slots.
struct ListSink {
  EventList& list;
  void operator()(const TrackerEvent& e) noexcept { push_event(list, e); }
};

// Forwards events only when a handler function is set; otherwise they are dropped.
struct HandlerSink {
  EventHandler handler;
  void operator()(const TrackerEvent& e) noexcept {
    if (handler.handle != nullptr) handler.handle(handler.context, e);
  }
};

// Keeps the latest note from NoteStart and PitchMove events and counts starts. Release events are
// ignored.
struct ScoreSink {
  float& note_slot;
  std::uint64_t& starts;
  void operator()(const TrackerEvent& e) noexcept {
    if (e.kind == TrackerEventKind::NoteStart) {
      note_slot = e.note;
      starts += 1;
    } else if (e.kind == TrackerEventKind::PitchMove) {
      note_slot = e.note;
    }
  }
};

// Runs one sample of the tracker state machine against the chosen sink. A Machine holds only
// references; each step_* call builds one, so all state lives in the Tracker.
template <class Sink>
class Machine {
 public:
  Machine(Tracker& t, Sink& sink) : t_(t), sink_(sink) {}

  // Order per sample: prefilter, gate at full rate, decimated write into the ring, an analysis
  // every hop, then the delayed queue, then the sample counter advances.
  StepResult step(float x) noexcept {
    // Two identical low-pass sections in cascade.
    const float y = t_.prefilter[1].tick(t_.prefilter[0].tick(x));
    if (t_.source != Source::Midi) gate(y);

    t_.decimation_counter += 1;
    if (t_.decimation_counter >= t_.decimation) {
      t_.decimation_counter = 0;
      t_.analysis_ring[t_.ring_write] = y;
      // The ring keeps the last window-length decimated samples, and ring_write points at the
      // oldest.
      t_.ring_write = ring_next(t_.ring_write, t_.analysis_ring.size());
      t_.hop_counter += 1;
      if (t_.hop_counter >= t_.hop) {
        t_.hop_counter = 0;
        // Analysis runs only while a note is held or armed. Otherwise a note can only begin
        // through a GateOn entry.
        if (t_.source != Source::Midi && (t_.has_note || t_.armed)) analyse();
      }
    }

    // lookahead is at least three samples, so an entry queued during this sample is never drained
    // in the same call.
    drain_queue();
    t_.sample_counter += 1;
    // Sources other than Audio always report sure while a note is held.
    return {t_.has_note, t_.has_note && (t_.source != Source::Audio || t_.sure)};
  }

 private:
  // Peak envelope with instant attack and exponential release. With a threshold of -40 dB, the
  // gate opens above -40 dB. It closes only after the hold runs out below -46 dB; between the two
  // levels nothing changes.
  void gate(float y) noexcept {
    const float magnitude = std::fabs(y);
    t_.envelope = magnitude > t_.envelope ? magnitude : t_.envelope * t_.release_coef;
    // The floor keeps log10 finite, at -180 dB.
    const float level_db = 20.0f * maths::log10(at_least(t_.envelope, envelope_floor));
    if (level_db > t_.threshold_db) {
      // At 48 kHz the hold is 960 samples.
      t_.gate_hold = saturate_cast<std::uint64_t>(t_.sample_rate * gate_hold_ms * 0.001f);
      if (!t_.gate_open) {
        t_.gate_open = true;
        // Queued rather than acted on, so the onset is handled lookahead samples later, when the
        // analysis window holds the audio around it.
        push_entry(t_, TrackerQueueKind::GateOn, 0);
      }
    } else if (level_db < t_.threshold_db - gate_hysteresis_db && t_.gate_open) {
      if (t_.gate_hold > 0) {
        t_.gate_hold -= 1;
      } else {
        t_.gate_open = false;
        push_entry(t_, TrackerQueueKind::GateOff, 0);
      }
    }
  }

  // A fresh note resets smoothing, drops any candidate and restores full confidence before the
  // NoteStart event goes out.
  void start(float n, bool legato) noexcept {
    t_.current_note = n;
    t_.smoothed_note = n;
    t_.candidate_active = false;
    t_.has_note = true;
    t_.waiting = false;
    t_.confidence = 1.0f;
    t_.sure = true;
    sink_(TrackerEvent{TrackerEventKind::NoteStart, legato, n});
  }

  // Holds a note whose pitch is unknown, with no event. A later Pitched analysis starts it.
  void wait_for_pitch() noexcept {
    t_.has_note = true;
    t_.waiting = true;
    t_.sure = false;
    t_.confidence = 0.0f;
  }

  // Start from a gate onset or from an armed analysis.
  void start_from(const Detection& d) noexcept {
    // The Note source always plays the configured note; the detection only decides timing.
    if (t_.source == Source::Note) {
      start(static_cast<float>(t_.note), false);
    } else if (d.status == DetectStatus::Pitched) {
      start(d.note, false);
    } else {
      wait_for_pitch();
    }
  }

  // Example: repeated doubt_decay from 1.0 gives 0.85, 0.72, 0.61 and so on, and first falls below
  // 0.3 on the eighth step (0.27).
  void set_confidence(float c) noexcept {
    t_.confidence = c;
    if (c < sure_below && t_.sure) {
      t_.sure = false;
    } else if (c > sure_above && !t_.sure) {
      t_.sure = true;
    }
  }

  // Emits nothing; each caller sends Release only when something was sounding.
  void release() noexcept {
    t_.has_note = false;
    t_.waiting = false;
    t_.sure = false;
    t_.silent_hops = 0;
    t_.candidate_active = false;
  }

  void emit_release() noexcept { sink_(TrackerEvent{TrackerEventKind::Release, false, 0.0f}); }

  // Silent analyses count towards release. The first non-silent analysis after an armed release
  // starts a note. Later ones confirm, bend or replace the current note.
  void analyse() noexcept {
    const Detection d = t_.detect();
    if (d.status == DetectStatus::Silent) {
      // A note still waiting for pitch, or no note at all, is not counted down. A waiting note
      // ends only at GateOff.
      if (t_.has_note && !t_.waiting) {
        t_.silent_hops += 1;
        if (t_.silent_hops < t_.silent_hops_to_release) {
          set_confidence(t_.confidence * doubt_decay);
        } else {
          release();
          // Armed keeps analyses running after the release, so sound that returns while the gate
          // stays open starts a new note.
          t_.armed = true;
          emit_release();
        }
      }
      return;
    }

    t_.silent_hops = 0;
    if (t_.armed) {
      t_.armed = false;
      start_from(d);
      return;
    }
    // Detections past this point only matter for detected pitch, so the Note source stops here.
    if (t_.source == Source::Note) return;
    if (t_.waiting) {
      // Unsure readings leave a waiting note waiting.
      if (d.status == DetectStatus::Pitched) start(d.note, false);
      return;
    }
    if (d.status == DetectStatus::Unsure) {
      set_confidence(t_.confidence * unsure_decay);
      return;
    }

    const float value = d.note;
    const float diff = value - t_.current_note;
    if (std::fabs(diff) < same_note_semitones) {
      same_note(value, diff);
    } else {
      // k is the nearest whole number of octaves. Example: diff 11.8 gives k = 1 and a residue of
      // 0.2, so this is an octave up. diff 5 gives k = 0, which is a plain change. diff -12.3
      // gives k = -1, an octave down.
      const float k = nearest(diff / 12.0f);
      const bool octave = k != 0.0f && std::fabs(diff - 12.0f * k) < same_note_semitones;
      change(value, octave, k > 0.0f);
    }
  }

  // Confidence moves halfway to 1. With bends, current_note follows 30% of each deviation and
  // always emits a move. Otherwise smoothed_note takes 20%. Example: current 60 with readings of
  // 60.5 gives 60.1, 60.18, 60.244 and 60.295, and the fourth reading emits a move.
  void same_note(float value, float diff) noexcept {
    t_.candidate_active = false;
    set_confidence(t_.confidence + (1.0f - t_.confidence) * 0.5f);
    if (t_.follow_bends) {
      t_.current_note += diff * bend_follow;
      sink_(TrackerEvent{TrackerEventKind::PitchMove, false, t_.current_note});
    } else {
      t_.smoothed_note += (value - t_.smoothed_note) * smoothing_follow;
      if (std::fabs(t_.smoothed_note - t_.current_note) >= move_threshold_semitones) {
        t_.current_note = t_.smoothed_note;
        sink_(TrackerEvent{TrackerEventKind::PitchMove, false, t_.current_note});
      }
    }
  }

  // A detection away from the current note: it must persist before it counts.
  void change(float v, bool octave, bool upward) noexcept {
    // c counts agreeing detections; lo and hi track their range, so the run can be tested for
    // spread.
    std::uint32_t c = 1;
    float lo = v;
    float hi = v;
    if (!t_.follow_bends) {
      // The candidate continues only while the whole range, including v, stays under 0.5
      // semitones. v then becomes the running mean. Example: a candidate at 64.0 with count 1 and
      // v = 64.2 gives c = 2 and a note of 64.1.
      if (t_.candidate_active &&
          std::max(t_.candidate_max, v) - std::min(t_.candidate_min, v) < candidate_spread_semitones) {
        c = t_.candidate_count + 1;
        lo = std::min(t_.candidate_min, v);
        hi = std::max(t_.candidate_max, v);
        v = t_.candidate_note + (v - t_.candidate_note) / static_cast<float>(c);  // running mean
      }
      // Each kind of change has its own hop count from create. A reading that breaks the run
      // restarts at c = 1.
      const std::uint32_t needed = octave ? (upward ? t_.confirm_octave_up : t_.confirm_octave_down) : t_.confirm_other;
      if (c >= needed) {
        start(v, t_.legato_stamp);
        return;
      }
    } else if (t_.candidate_active && std::fabs(t_.candidate_note - v) < candidate_spread_semitones) {
      c = t_.candidate_count + 1;
      lo = t_.candidate_min;
      hi = t_.candidate_max;
      if (c >= bend_confirm_count) {
        start(v, t_.legato_stamp);
        return;
      }
    }

    // Reached for a new candidate or one not yet confirmed. An out-of-spread reading replaces the
    // candidate outright.
    t_.candidate_active = true;
    t_.candidate_note = v;
    t_.candidate_min = lo;
    t_.candidate_max = hi;
    t_.candidate_count = c;
    // An octave up is the usual false reading of a note; it keeps the current note trusted.
    if (octave && upward && !t_.follow_bends) {
      set_confidence(t_.confidence + (1.0f - t_.confidence) * 0.5f);
    } else {
      set_confidence(t_.confidence * doubt_decay);
    }
  }

  // Entries leave in queue order. Stamps never decrease, so the first entry not yet due means none
  // after it are due.
  void drain_queue() noexcept {
    while (t_.queue_count > 0) {
      const TrackerQueueEntry entry = t_.queue[t_.queue_read];
      if (t_.sample_counter < entry.queued_at + t_.lookahead) break;
      t_.queue_read = (t_.queue_read + 1) % tracker_queue_capacity;
      t_.queue_count -= 1;
      switch (entry.kind) {
        case TrackerQueueKind::GateOn: gate_on(); break;
        case TrackerQueueKind::GateOff: gate_off(); break;
        case TrackerQueueKind::NoteOn: note_on(entry.note); break;
        case TrackerQueueKind::NoteOff: note_off(entry.note); break;
      }
    }
  }

  // Analyses the window now spanning the onset. It starts at the detected pitch, or waits for one
  // when the reading is Silent or Unsure.
  void gate_on() noexcept {
    if (t_.source == Source::Midi) return;
    const Detection d = t_.detect();
    t_.armed = false;
    t_.silent_hops = 0;
    start_from(d);
  }

  // Clears armed, so analysis stops until the next onset, and sends Release only if a note or a
  // wait was active.
  void gate_off() noexcept {
    if (t_.source == Source::Midi) return;
    t_.armed = false;
    const bool sounding = t_.has_note || t_.waiting;
    release();
    if (sounding) emit_release();
  }

  // Position of a held note, or held_count when it is not held.
  std::uint64_t find_held(std::uint8_t n) const noexcept {
    for (std::uint64_t i = 0; i < t_.held_count; ++i)
      if (t_.held_notes[i] == n) return i;
    return t_.held_count;
  }

  // Shifts later notes down to keep held_notes oldest first; the last entry is the sounding note.
  void remove_held(std::uint64_t index) noexcept {
    for (std::uint64_t i = index + 1; i < t_.held_count; ++i) t_.held_notes[i - 1] = t_.held_notes[i];
    t_.held_count -= 1;
  }

  // The last note played has priority. A repeated note moves to the top, and a full stack drops
  // its oldest note. Legato is flagged only when another note is still held.
  void note_on(std::uint8_t n) noexcept {
    if (t_.source != Source::Midi) return;
    const std::uint64_t at = find_held(n);
    if (at < t_.held_count) {
      remove_held(at);
    } else if (t_.held_count == max_held_notes) {
      remove_held(0);
    }
    const bool legato = t_.held_count > 0 && t_.legato_stamp;
    t_.held_notes[t_.held_count] = n;
    t_.held_count += 1;
    start(static_cast<float>(n), legato);
  }

  // Unknown notes are ignored. Releasing the top note falls back to the newest remaining note with
  // a fresh NoteStart. Releasing a lower note only removes it.
  void note_off(std::uint8_t n) noexcept {
    if (t_.source != Source::Midi) return;
    const std::uint64_t at = find_held(n);
    if (at == t_.held_count) return;
    const bool was_top = at + 1 == t_.held_count;
    remove_held(at);
    if (t_.held_count == 0) {
      const bool sounding = t_.has_note || t_.waiting;
      release();
      if (sounding) emit_release();
    } else if (was_top) {
      start(static_cast<float>(t_.held_notes[t_.held_count - 1]), t_.legato_stamp);
    }
  }

  Tracker& t_;
  Sink& sink_;
};

}  // namespace

// estimate_pitch uses indices 0 to max_lag + 1, so the buffer holds max_lag + 2 values.
EstimatorScratch EstimatorScratch::create(std::size_t max_lag) {
  EstimatorScratch scratch;
  scratch.differences.assign(max_lag + 2, 0.0f);
  return scratch;
}

namespace {

// Sum of squared differences between x[k] and x[k + tau] over n terms. It reads x[0] to x[n + tau
// - 1].
float lag_difference(const float* x, std::size_t n, std::size_t tau) noexcept {
  float sum = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const float delta = x[k] - x[k + tau];
    sum += delta * delta;
  }
  return sum;
}

}  // namespace

// Fills lags 1 to d.size() - 1 one at a time; d[0] is not written.
void difference_function_by_lag(const float* x, std::size_t n, std::span<float> d) noexcept {
  for (std::size_t tau = 1; tau < d.size(); ++tau) d[tau] = lag_difference(x, n, tau);
}

void difference_function(const float* x, std::size_t n, std::span<float> d) noexcept {
  // Sixteen lags per pass over the window: four independent sums per lane
  // group keep the adder busy while each sum waits on its previous addition.
  constexpr std::size_t lanes = 4;
  constexpr std::size_t group = 4 * lanes;
  std::size_t tau = 1;
  // Example: d.size() = 40. Groups of sixteen cover lags 1 to 32, the four-lane loop covers 33 to
  // 36, and the scalar tail covers 37 to 39.
  for (; tau + group <= d.size(); tau += group) {
    Float4 s0{}, s1{}, s2{}, s3{};
    for (std::size_t k = 0; k < n; ++k) {
      const Float4 xk = splat4(x[k]);
      const float* y = x + k + tau;
      // Lane j of e0 holds the difference at lag tau + j for this k.
      const Float4 e0 = xk - load4(y);
      const Float4 e1 = xk - load4(y + lanes);
      const Float4 e2 = xk - load4(y + 2 * lanes);
      const Float4 e3 = xk - load4(y + 3 * lanes);
      s0 += e0 * e0;
      s1 += e1 * e1;
      s2 += e2 * e2;
      s3 += e3 * e3;
    }
    store4(&d[tau], s0);
    store4(&d[tau + lanes], s1);
    store4(&d[tau + 2 * lanes], s2);
    store4(&d[tau + 3 * lanes], s3);
  }
  for (; tau + lanes <= d.size(); tau += lanes) {
    Float4 sum{};
    for (std::size_t k = 0; k < n; ++k) {
      const Float4 e = splat4(x[k]) - load4(x + k + tau);
      sum += e * e;
    }
    store4(&d[tau], sum);
  }
  for (; tau < d.size(); ++tau) d[tau] = lag_difference(x, n, tau);
}

// Finds the period as the lag where the normalised difference function first dips low. It refines
// that lag by a parabola and returns frequency and clarity. Any early return leaves found false.
PitchEstimate estimate_pitch(std::span<const float> samples, float analysis_rate, float min_hz, float max_hz,
                             EstimatorScratch& scratch) noexcept {
  std::vector<float>& diff = scratch.differences;
  const std::size_t len = samples.size();
  const std::size_t room = diff.size() >= 2 ? diff.size() - 2 : 0;
  // Example: at an analysis rate of 8000, 50 to 1000 Hz gives maxlag 160 and minlag 8. Lags below
  // 2 are never searched, so tau - 1 stays at 1 or more.
  const std::size_t maxlag = std::min(saturate_cast<std::size_t>(std::ceil(analysis_rate / min_hz)), room);
  const std::size_t minlag = std::max(saturate_cast<std::size_t>(std::floor(analysis_rate / max_hz)), std::size_t{2});

  // Needs at least maxlag + 2 samples and more than two searchable lags.
  if (len < maxlag + 2 || maxlag <= minlag + 2) return {};
  // The largest lag, maxlag + 1, then reads up to x[len - 1].
  const std::size_t n = len - maxlag - 1;  // terms in every sum
  if (n < maxlag) return {};

  const float* x = samples.data();
  float energy = 0.0f;
  for (std::size_t k = 0; k < n; ++k) energy += x[k] * x[k];
  // Mean square over the summed span below 1e-9 counts as no pitch.
  if (energy < static_cast<float>(n) * near_silent_power) return {};

  // Difference function with cumulative-mean normalisation.
  diff[0] = 1.0f;
  difference_function(x, n, std::span(diff).first(maxlag + 2));
  float running = 0.0f;
  // Each value is scaled by tau over the running sum of lags 1 to tau. Where that sum is zero, the
  // value becomes 1.
  for (std::size_t tau = 1; tau <= maxlag + 1; ++tau) {
    const float d = diff[tau];
    running += d;
    diff[tau] = running > 0.0f ? d * static_cast<float>(tau) / running : 1.0f;
  }

  // First dip below the threshold, followed to its bottom.
  std::size_t tau = maxlag;
  // First lag in [minlag, maxlag) below scratch.threshold, then followed downhill to a local
  // minimum short of maxlag.
  for (std::size_t i = minlag; i < maxlag; ++i) {
    if (diff[i] < scratch.threshold) {
      tau = i;
      break;
    }
  }
  if (tau < maxlag) {
    while (tau + 1 < maxlag && diff[tau + 1] < diff[tau]) ++tau;
  } else {
    // No dip: the smallest value by total order is taken, and rejected above 0.35.
    tau = minlag;
    for (std::size_t i = minlag + 1; i < maxlag; ++i)
      if (total_order_key(diff[i]) < total_order_key(diff[tau])) tau = i;
    if (diff[tau] > fallback_max_difference) return {};
  }

  // tau + 1 is at most maxlag, which the difference pass filled.
  const float a = diff[tau - 1];
  const float b = diff[tau];
  const float c = diff[tau + 1];
  const float den = a - 2.0f * b + c;
  // Vertex offset of the parabola through the three points, clamped to one lag. Example: a = 0.3,
  // b = 0.1, c = 0.2 gives den = 0.3 and a shift of about 0.167.
  const float shift = std::fabs(den) > parabola_min_denominator ? std::clamp((a - c) * 0.5f / den, -1.0f, 1.0f) : 0.0f;

  PitchEstimate estimate;
  estimate.found = true;
  estimate.hz = analysis_rate / (static_cast<float>(tau) + shift);
  estimate.clarity = std::clamp(1.0f - b, 0.0f, 1.0f);
  return estimate;
}

// Returns the integer within 7 semitones of the rounded note that is nearest and in the scale.
// Ties go to the lower pitch. Example: root 0, major, note 61.4. 61 is not a degree, so 62
// (distance 0.6) beats 60 (distance 1.4).
float snap_to_scale(Scale scale, std::uint8_t root, float note) noexcept {
  const std::uint16_t degrees = degrees_of(scale);
  if (degrees == 0) return note;
  const std::int64_t r = nearest_as<std::int32_t>(note);
  const std::int64_t root_class = root % 12;
  std::int64_t result = r;
  float best = std::numeric_limits<float>::max();
  for (std::int64_t i = r - 7; i <= r + 7; ++i) {
    // The double modulo keeps the pitch class in 0 to 11 for negative differences.
    const std::int64_t pc = ((i - root_class) % 12 + 12) % 12;
    if ((degrees >> pc & 1u) == 0) continue;
    const float distance = std::fabs(static_cast<float>(i) - note);
    if (distance < best) {
      best = distance;
      result = i;
    }
  }
  return static_cast<float>(result);
}

// Example: 48 kHz with an analysis rate of 8000 gives decimation 6. A 50 Hz minimum gives a
// longest lag of 160, a window of 323 and a lookahead of 1938 input samples.
Tracker Tracker::create(float sample_rate, const TrackerConfig& config) {
  Tracker t;
  t.config = config;
  t.sample_rate = sample_rate;

  t.decimation = std::max(nearest_as<std::uint64_t>(sample_rate / config.analysis_rate), std::uint64_t{1});
  t.analysis_rate = sample_rate / static_cast<float>(t.decimation);
  const std::uint64_t longest_lag = saturate_cast<std::uint64_t>(std::ceil(t.analysis_rate / config.min_hz));
  // Sized so estimate_pitch keeps maxlag at the longest lag with n = longest lag + 2 terms, which
  // passes its n >= maxlag check.
  const std::uint64_t window_len = 2 * longest_lag + 3;
  t.analysis_ring.assign(window_len, 0.0f);
  t.window.assign(window_len, 0.0f);
  t.scratch = EstimatorScratch::create(longest_lag + 2);
  // Delay in input samples before queued gate and note events are acted on: one full window.
  t.lookahead = window_len * t.decimation;

  const Biquad section = biquad_low_pass(sample_rate, config.prefilter_hz, butterworth_q);
  t.prefilter = {section, section};

  // Hop in decimated samples, at least 1. It is 40 at 8000 Hz.
  t.hop = std::max(saturate_cast<std::uint64_t>(hop_ms * t.analysis_rate * 0.001f), std::uint64_t{1});
  // Actual hop length from the whole hop count, so the confirm counts match real time.
  const float hop_length_ms = static_cast<float>(t.hop) / t.analysis_rate * 1000.0f;
  t.confirm_octave_up = hops_for(confirm_octave_up_ms, hop_length_ms, 2);
  t.confirm_octave_down = hops_for(confirm_octave_down_ms, hop_length_ms, 2);
  t.confirm_other = hops_for(confirm_other_ms, hop_length_ms, 2);
  t.silent_hops_to_release = hops_for(silence_release_ms, hop_length_ms, 1);

  // exp(-1 / (0.03 * sample_rate)), computed through expm1.
  t.release_coef = maths::expm1(-1.0f / (sample_rate * envelope_release_ms * 0.001f)) + 1.0f;
  return t;
}

TrackerWithDelay Tracker::create_with_delay(float sample_rate, const TrackerConfig& config) {
  Tracker t = create(sample_rate, config);
  // One frame per sample of lookahead, plus one.
  std::vector<Frame> ring(t.lookahead + 1, Frame{});
  return TrackerWithDelay{std::move(t), std::move(ring), 0};
}

// Clears signal, gate, queue and note state. Configuration, ring_write, sample_counter, confidence
// and the note values are kept.
void Tracker::reset() noexcept {
  for (Biquad& section : prefilter) {
    section.s1 = 0.0f;
    section.s2 = 0.0f;
  }
  std::fill(analysis_ring.begin(), analysis_ring.end(), 0.0f);
  decimation_counter = 0;
  envelope = 0.0f;
  silent_hops = 0;
  held_count = 0;
  queue_count = 0;
  candidate_active = false;
  hop_counter = 0;
  gate_hold = 0;
  gate_open = false;
  has_note = false;
  waiting = false;
  armed = false;
  sure = false;
}

void Tracker::reset_with_delay(TrackerWithDelay& tracker) noexcept {
  tracker.tracker.reset();
  std::fill(tracker.delay_ring.begin(), tracker.delay_ring.end(), Frame{});
}

// Settings take effect from the next step.
void Tracker::configure(const TrackerSettings& settings) noexcept {
  threshold_db = settings.threshold_db;
  note = settings.pitch.note;
  scale = settings.pitch.scale;
  follow_bends = settings.pitch.bends;
  legato_stamp = settings.legato_stamp;
  if (settings.source != source) {
    // The old source's note ends silently; the gate is left as it is, so an
    // open gate must close before it can start a note again.
    silent_hops = 0;
    held_count = 0;
    queue_count = 0;
    candidate_active = false;
    has_note = false;
    waiting = false;
    armed = false;
    sure = false;
  }
  // Set after the comparison above, so the reset runs only on a real change.
  source = settings.source;
}

// Goes through the same delayed queue as gate events, so it is applied lookahead samples later.
void Tracker::queue_note_on(std::uint8_t midi_note) noexcept { push_entry(*this, TrackerQueueKind::NoteOn, midi_note); }

void Tracker::queue_note_off(std::uint8_t midi_note) noexcept {
  push_entry(*this, TrackerQueueKind::NoteOff, midi_note);
}

// Classifies the current window as Silent, Unsure or Pitched. A Pitched result carries a MIDI
// note, snapped to the scale with note as root.
Detection Tracker::detect() noexcept {
  const std::size_t len = analysis_ring.size();
  // The ring oldest first: from the write position to its end, then its start.
  const auto oldest = analysis_ring.begin() + static_cast<std::ptrdiff_t>(ring_write);
  // Example: a ring of 5 with write position 2 copies r2, r3, r4, then r0, r1.
  std::copy(analysis_ring.begin(), oldest, std::copy(oldest, analysis_ring.end(), window.begin()));

  // Silence is judged on the oldest hop: the audio about to leave the lookahead.
  const std::size_t m = std::min<std::uint64_t>(len, hop);
  float power = 0.0f;
  for (std::size_t j = 0; j < m; ++j) power += window[j] * window[j];
  power /= static_cast<float>(m);
  // Amplitude 6 dB under the gate threshold, squared to match power. Example: -40 dB gives -46 dB,
  // about 0.005, so silence is power below about 2.5e-5.
  const float silence = maths::exp10((threshold_db - silence_below_gate_db) / 20.0f);
  if (power < silence * silence) return {DetectStatus::Silent, 0.0f};

  const PitchEstimate estimate = estimate_pitch(window, analysis_rate, config.min_hz, config.max_hz, scratch);
  // The negated comparison also sends a NaN clarity to Unsure.
  if (!estimate.found || !(estimate.clarity >= min_clarity)) return {DetectStatus::Unsure, 0.0f};
  // MIDI scale: 440 Hz gives 69, and 220 Hz gives 57.
  const float detected = 12.0f * maths::log2(std::fmax(estimate.hz, min_estimate_hz) / 440.0f) + 69.0f;
  return {DetectStatus::Pitched, snap_to_scale(scale, note, detected)};
}

StepResult Tracker::step_with_events(float x, EventList& events) noexcept {
  ListSink sink{events};
  return Machine<ListSink>(*this, sink).step(x);
}

StepResult Tracker::step_with_handler(float x, EventHandler handler) noexcept {
  HandlerSink sink{handler};
  return Machine<HandlerSink>(*this, sink).step(x);
}

// Step for scoring: keeps the last started or moved note and counts starts. The StepResult is
// discarded.
void Tracker::step(float x, float& note_slot, std::uint64_t& starts) noexcept {
  ScoreSink sink{note_slot, starts};
  Machine<ScoreSink>(*this, sink).step(x);
}

}  // namespace vorlix::dsp
