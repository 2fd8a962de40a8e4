// Helvane on its own: the harmonic equaliser with a note tracker of its own,
// run as a chain holding only this module would run it.
#pragma once

#include <cstdint>

#include "common/dsp/result.h"
#include "common/dsp/settings.h"
#include "common/dsp/tracker.h"
#include "common/dsp/types.h"
#include "helvane/core/processor.h"
#include "helvane/core/view.h"

namespace vorlix {

// The module hears the audio delayed by the tracker's lookahead and gets each
// note event the moment the tracker makes it, however many fall in one sample.
// A legato note start is stamped only while the glide time is above 0, so with
// no glide every pitch change retriggers the bands, as in the chain.
//
// Storage is sized in create; settings, notes, processing, reset and snapshot
// allocate nothing and never wait. One owner, one thread at a time.
class HelvaneEngine final {
 public:
  // The module's "unsupported sample rate" or "unsupported channel count";
  // nothing else is built then.
  [[nodiscard]] static Result<HelvaneEngine> create(float sample_rate, std::uint64_t channels);

  HelvaneEngine(HelvaneEngine&&) noexcept = default;
  HelvaneEngine& operator=(HelvaneEngine&&) noexcept = default;
  HelvaneEngine(const HelvaneEngine&) = delete;
  HelvaneEngine& operator=(const HelvaneEngine&) = delete;

  // The record's own threshold, pitch and source drive the tracker. A refused
  // record changes neither the module nor the tracker.
  [[nodiscard]] Status set_settings(const HelvaneSettings& settings) noexcept;
  // A non-finite input sample is taken as 0. On one channel the right input is
  // ignored.
  [[nodiscard]] Frame process_sample(Frame input) noexcept;
  // Queued for the tracker; they act after its lookahead, and only with the
  // MIDI source.
  void note_on(std::uint8_t note) noexcept { tracker.tracker.queue_note_on(note); }
  void note_off(std::uint8_t note) noexcept { tracker.tracker.queue_note_off(note); }
  void reset() noexcept;
  // The module's view, with latency set to the engine's total delay in samples.
  [[nodiscard]] HelvaneView snapshot() const noexcept;

  dsp::TrackerWithDelay tracker;
  HelvaneProcessor module;
  std::uint64_t channels = 1;

 private:
  HelvaneEngine(dsp::TrackerWithDelay tracker, HelvaneProcessor module, std::uint64_t channels);
};

}  // namespace vorlix
