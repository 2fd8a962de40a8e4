// Grisk on its own: the tracked distortion with a note tracker of its own,
// run as a chain holding only this module would run it.
#pragma once

#include <cstdint>

#include "common/dsp/result.h"
#include "common/dsp/settings.h"
#include "common/dsp/tracker.h"
#include "common/dsp/types.h"
#include "grisk/core/processor.h"
#include "grisk/core/view.h"

namespace vorlix {

// The module follows the level of the undelayed input, hears the audio delayed
// by the tracker's lookahead and gets each note event the moment the tracker
// makes it, however many fall in one sample. Pitch changes of a held note are
// always stamped legato, as in the chain, so they glide instead of re-measuring
// the level.
//
// Storage is sized in create; settings, notes, processing, reset and snapshot
// allocate nothing and never wait. One owner, one thread at a time.
class GriskEngine final {
 public:
  // The module's "unsupported sample rate" or "unsupported channel count";
  // nothing else is built then.
  [[nodiscard]] static Result<GriskEngine> create(float sample_rate, std::uint64_t channels);

  GriskEngine(GriskEngine&&) noexcept = default;
  GriskEngine& operator=(GriskEngine&&) noexcept = default;
  GriskEngine(const GriskEngine&) = delete;
  GriskEngine& operator=(const GriskEngine&) = delete;

  // The record's own threshold, pitch and source drive the tracker. A refused
  // record changes neither the module nor the tracker.
  [[nodiscard]] Status set_settings(const GriskSettings& settings) noexcept;
  // A non-finite input sample is taken as 0. On one channel the right input is
  // ignored.
  [[nodiscard]] Frame process_sample(Frame input) noexcept;
  // Queued for the tracker; they act after its lookahead, and only with the
  // MIDI source.
  void note_on(std::uint8_t note) noexcept { tracker.tracker.queue_note_on(note); }
  void note_off(std::uint8_t note) noexcept { tracker.tracker.queue_note_off(note); }
  void reset() noexcept;
  // The module's view, with latency set to the engine's total delay in samples;
  // restarts the module's shaper peak measurement.
  [[nodiscard]] GriskView snapshot() noexcept;

  dsp::TrackerWithDelay tracker;
  GriskProcessor module;
  std::uint64_t channels = 1;

 private:
  GriskEngine(dsp::TrackerWithDelay tracker, GriskProcessor module, std::uint64_t channels);
};

}  // namespace vorlix
