// One module run on its own: a module processor with a note tracker of its
// own, run as a chain holding only that module would run it.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "common/dsp/module.h"
#include "common/dsp/numeric.h"
#include "common/dsp/result.h"
#include "common/dsp/tracker.h"
#include "common/dsp/types.h"

namespace vorlix {

// What sets one module's engine apart: how its note starts are stamped legato.
// The stamp keeps each module's retriggers as the chain's would be.
template <class T, class Settings>
concept ModuleEngineTraits = requires(const Settings& s) {
  { T::legato_stamp_at_creation } -> std::convertible_to<bool>;
  { T::legato_stamp(s) } noexcept -> std::same_as<bool>;
};

// The module hears the audio delayed by the tracker's lookahead and gets each
// note event the moment the tracker makes it, however many fall in one sample.
// The record's own threshold, pitch and source drive the tracker.
//
// Storage is sized in create; settings, notes, processing, reset and snapshot
// allocate nothing and never wait. One owner, one thread at a time.
template <ModuleProcessor Processor, class Settings, ModuleEngineTraits<Settings> Traits>
class ModuleEngine final {
 public:
  using View = decltype(std::declval<Processor&>().snapshot());

  // The module's "unsupported sample rate" or "unsupported channel count";
  // nothing else is built then.
  [[nodiscard]] static Result<ModuleEngine> create(float sample_rate, std::uint64_t channels) {
    // A count beyond 32 bits must not wrap into a valid one.
    const auto narrow =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(channels, std::numeric_limits<std::uint32_t>::max()));
    Result<Processor> module = Processor::create(sample_rate, narrow);
    if (!module) return Error{module.error()};

    ModuleEngine engine(dsp::Tracker::create_with_delay(sample_rate, dsp::default_tracker_config),
                        std::move(module).value(), channels);
    dsp::TrackerSettings initial = tracker_settings(Settings::defaults());
    initial.legato_stamp = Traits::legato_stamp_at_creation;
    engine.tracker.tracker.configure(initial);
    return engine;
  }

  ModuleEngine(ModuleEngine&&) noexcept = default;
  ModuleEngine& operator=(ModuleEngine&&) noexcept = default;
  ModuleEngine(const ModuleEngine&) = delete;
  ModuleEngine& operator=(const ModuleEngine&) = delete;

  // A refused record changes neither the module nor the tracker.
  [[nodiscard]] Status set_settings(const Settings& settings) noexcept {
    if (Status s = module.set_settings(settings); !s) return s;
    tracker.tracker.configure(tracker_settings(settings));
    return {};
  }

  // A non-finite input sample is taken as 0 and a huge one clamped
  // (dsp::sanitize_input). On one channel the right input is ignored.
  [[nodiscard]] Frame process_sample(Frame input) noexcept {
    const Frame in{dsp::sanitize_input(input.left), channels == 2 ? dsp::sanitize_input(input.right) : 0.0f};
    const float mono = channels == 2 ? (in.left + in.right) * 0.5f : in.left;

    module.observe_input(mono);
    const dsp::StepResult step = tracker.tracker.step_with_handler(mono, {&module, &hand_to_module});

    std::vector<Frame>& ring = tracker.delay_ring;
    ring[tracker.delay_write] = in;
    tracker.delay_write = (tracker.delay_write + 1) % ring.size();
    const Frame delayed = ring[tracker.delay_write];

    return module.process(delayed, step.has_note, step.sure);
  }

  // Queued for the tracker; they act after its lookahead, and only with the
  // MIDI source.
  void note_on(std::uint8_t note) noexcept { tracker.tracker.queue_note_on(note); }
  void note_off(std::uint8_t note) noexcept { tracker.tracker.queue_note_off(note); }

  void reset() noexcept {
    dsp::Tracker::reset_with_delay(tracker);
    module.reset();
  }

  // The module's view, with latency set to the engine's total delay in samples.
  // Whatever the module's own snapshot restarts, this restarts too.
  [[nodiscard]] View snapshot() noexcept { return with_latency(module.snapshot()); }
  // Only for modules whose snapshot restarts nothing. A member template, so an
  // explicit instantiation of the engine leaves it out for the others.
  template <class P = Processor>
    requires requires(const P& p) { p.snapshot(); }
  [[nodiscard]] View snapshot() const noexcept {
    return with_latency(module.snapshot());
  }

  dsp::TrackerWithDelay tracker;
  Processor module;
  std::uint64_t channels = 1;

 private:
  ModuleEngine(dsp::TrackerWithDelay tracker_, Processor module_, std::uint64_t channels_)
      : tracker(std::move(tracker_)), module(std::move(module_)), channels(channels_) {}

  static dsp::TrackerSettings tracker_settings(const Settings& s) noexcept {
    return {.threshold_db = s.threshold, .pitch = s.pitch, .source = s.source, .legato_stamp = Traits::legato_stamp(s)};
  }

  // None of the modules reacts to a release: each keeps its last note until
  // the next start, or fades on the sure flag.
  static void hand_to_module(void* module, const TrackerEvent& event) noexcept {
    if (event.kind == TrackerEventKind::Release) return;
    static_cast<Processor*>(module)->on_event(event);
  }

  View with_latency(View view) const noexcept {
    view.latency = static_cast<std::uint32_t>(tracker.tracker.lookahead + module.latency());
    return view;
  }
};

}  // namespace vorlix
