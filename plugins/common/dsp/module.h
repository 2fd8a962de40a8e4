// The contract through which the chain and the standalone engines drive a
// module processor, sample by sample, without a virtual call.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/dsp/errors.h"
#include "common/dsp/numeric.h"
#include "common/dsp/result.h"
#include "common/dsp/types.h"

namespace vorlix {

// The sample rates, in Hz, that every processor is built for.
inline constexpr float min_sample_rate_hz = 8000.0f;
inline constexpr float max_sample_rate_hz = 768000.0f;

// What every processor's create checks first: a sample rate outside
// min_sample_rate_hz..max_sample_rate_hz (NaN included), then a channel
// count other than one or two.
[[nodiscard]] inline Status check_audio_format(float sample_rate, std::uint32_t channels) noexcept {
  if (!(sample_rate >= min_sample_rate_hz && sample_rate <= max_sample_rate_hz)) return errors::unsupported_sample_rate;
  if (channels != 1 && channels != 2) return errors::unsupported_channel_count;
  return {};
}

// Per sample the owner calls observe_input with the module's detector sample,
// on_event for each event of the sample in list order, then process. latency is
// fixed from creation on. reset and snapshot run between two samples; none of
// these allocate or wait; snapshot may restart the measurements it reports. Beside them each processor offers
// `static Result<P> create(float sample_rate, std::uint32_t channels)` and
// `Status set_settings(const Settings&)`, which refuses a bad record unchanged.
template <class P>
concept ModuleProcessor = requires(P p, const P cp, float x, const TrackerEvent& e, Frame f, bool flag) {
  { cp.latency() } noexcept -> std::same_as<std::uint32_t>;
  { p.observe_input(x) } noexcept;
  { p.on_event(e) } noexcept;
  { p.process(f, flag, flag) } noexcept -> std::same_as<Frame>;
  { p.reset() } noexcept;
  p.snapshot();
};

// The note, a fractional MIDI note, that a module's tracked fundamental moves
// to on an event: a start's, on the nearest semitone when snapped; a pitch
// move's unless snapped, so a snapped fundamental stays on its semitone until
// the next start; none on a release.
[[nodiscard]] inline std::optional<float> tracked_note(const TrackerEvent& event, bool snap) noexcept {
  switch (event.kind) {
    case TrackerEventKind::NoteStart: return snap ? dsp::nearest(event.note) : event.note;
    case TrackerEventKind::PitchMove:
      if (!snap) return event.note;
      break;
    case TrackerEventKind::Release: break;
  }
  return std::nullopt;
}

// What the tracker says about one input sample; the chain hands each module
// the record as old as the audio that reaches it.
struct TrackRecord {
  std::array<TrackerEvent, max_events_per_sample> events{};
  std::uint64_t count = 0;
  float mono = 0.0f;  // the detector sample, before the tracker's prefilter
  bool has_note = false;
  bool sure = false;
};

// What a module takes from a sample's record before its frame: the detector
// sample, then the sample's events in order.
template <ModuleProcessor P>
void feed_record(P& p, const TrackRecord& record) noexcept {
  p.observe_input(record.mono);
  for (std::uint64_t i = 0; i < record.count; ++i) p.on_event(record.events[i]);
}

// One sample through a module as its owner drives it: the record fed, then
// the frame.
template <ModuleProcessor P>
Frame process_record(P& p, const TrackRecord& record, Frame frame) noexcept {
  feed_record(p, record);
  return p.process(frame, record.has_note, record.sure);
}

// A run of samples one at a time, frames[i] with records[i], in place: what a
// module's block path must match bit for bit.
template <ModuleProcessor P>
void process_each(P& p, std::span<Frame> frames, std::span<const TrackRecord> records) noexcept {
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = process_record(p, records[i], frames[i]);
}

}  // namespace vorlix
