// Tessik on its own: the per-cycle texture with a note tracker of its own, run
// as a chain holding only this module would run it.
#pragma once

#include <cstdint>

#include "common/dsp/result.h"
#include "common/dsp/settings.h"
#include "common/dsp/tracker.h"
#include "common/dsp/types.h"
#include "tessik/core/processor.h"

namespace vorlix {

// The module hears the audio delayed by the tracker's lookahead and gets each
// note event the moment the tracker makes it, however many fall in one sample.
// Every note start restarts the pattern, legato or not, so the tracker stamps
// none of them legato.
//
// Storage is sized in create; settings, notes, processing, reset and snapshot
// allocate nothing and never wait. One owner, one thread at a time.
class TessikEngine final {
 public:
  // The module's "unsupported sample rate" or "unsupported channel count";
  // nothing else is built then.
  [[nodiscard]] static Result<TessikEngine> create(float sample_rate, std::uint64_t channels);

  TessikEngine(TessikEngine&&) noexcept = default;
  TessikEngine& operator=(TessikEngine&&) noexcept = default;
  TessikEngine(const TessikEngine&) = delete;
  TessikEngine& operator=(const TessikEngine&) = delete;

  // The record's own threshold, pitch and source drive the tracker. A refused
  // record changes neither the module nor the tracker.
  [[nodiscard]] Status set_settings(const TessikSettings& settings) noexcept;
  // A non-finite input sample is taken as 0. On one channel the right input is
  // ignored.
  [[nodiscard]] Frame process_sample(Frame input) noexcept;
  // Queued for the tracker; they act after its lookahead, and only with the
  // MIDI source.
  void note_on(std::uint8_t note) noexcept { tracker.tracker.queue_note_on(note); }
  void note_off(std::uint8_t note) noexcept { tracker.tracker.queue_note_off(note); }
  void reset() noexcept;
  // The module's view, with latency set to the engine's total delay in samples;
  // restarts the module's level measurements.
  [[nodiscard]] TessikView snapshot() noexcept;

  dsp::TrackerWithDelay tracker;
  TessikProcessor module;
  std::uint64_t channels = 1;

 private:
  TessikEngine(dsp::TrackerWithDelay tracker, TessikProcessor module, std::uint64_t channels);
};

}  // namespace vorlix
