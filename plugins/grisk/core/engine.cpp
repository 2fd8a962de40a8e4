// The standalone Grisk engine: creation, settings, per-sample processing,
// reset and snapshot.
#include "grisk/core/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vorlix {
namespace {

// A non-finite sample from the host would poison every filter state until a
// reset; it enters the engine as silence instead.
float finite_or_zero(float x) noexcept { return std::isfinite(x) ? x : 0.0f; }

dsp::TrackerSettings tracker_settings(const GriskSettings& s) noexcept {
  return {.threshold_db = s.threshold, .pitch = s.pitch, .source = s.source, .legato_stamp = true};
}

void hand_to_module(void* module, const TrackerEvent& event) noexcept {
  // The distortion keeps its filters on the last note through a release.
  if (event.kind == TrackerEventKind::Release) return;
  static_cast<GriskProcessor*>(module)->on_event(event);
}

}  // namespace

GriskEngine::GriskEngine(dsp::TrackerWithDelay tracker_, GriskProcessor module_, std::uint64_t channels_)
    : tracker(std::move(tracker_)), module(std::move(module_)), channels(channels_) {}

Result<GriskEngine> GriskEngine::create(float sample_rate, std::uint64_t channels) {
  // A count beyond 32 bits must not wrap into a valid one.
  const auto narrow =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(channels, std::numeric_limits<std::uint32_t>::max()));
  Result<GriskProcessor> module = GriskProcessor::create(sample_rate, narrow);
  if (!module) return Error{module.error()};

  GriskEngine engine(dsp::Tracker::create_with_delay(sample_rate, dsp::default_tracker_config),
                     std::move(module).value(), channels);
  engine.tracker.tracker.configure(tracker_settings(GriskSettings::defaults()));
  return engine;
}

Status GriskEngine::set_settings(const GriskSettings& settings) noexcept {
  if (Status s = module.set_settings(settings); !s) return s;
  tracker.tracker.configure(tracker_settings(settings));
  return {};
}

Frame GriskEngine::process_sample(Frame input) noexcept {
  const Frame in{finite_or_zero(input.left), channels == 2 ? finite_or_zero(input.right) : 0.0f};
  const float mono = channels == 2 ? (in.left + in.right) * 0.5f : in.left;

  module.observe_input(mono);
  const dsp::StepResult step = tracker.tracker.step_with_handler(mono, {&module, &hand_to_module});

  std::vector<Frame>& ring = tracker.delay_ring;
  ring[tracker.delay_write] = in;
  tracker.delay_write = (tracker.delay_write + 1) % ring.size();
  const Frame delayed = ring[tracker.delay_write];

  return module.process(delayed, step.has_note, step.sure);
}

void GriskEngine::reset() noexcept {
  dsp::Tracker::reset_with_delay(tracker);
  module.reset();
}

GriskView GriskEngine::snapshot() noexcept {
  GriskView view = module.snapshot();
  view.latency = static_cast<std::uint32_t>(tracker.tracker.lookahead + module.latency());
  return view;
}

}  // namespace vorlix
