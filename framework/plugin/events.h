// The host's events: their checks, and the splitting of a block at transport
// changes.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/clap/clap.h"
#include "framework/plugin/param.h"
#include "framework/plugin/param_table.h"
#include "framework/plugin/plugin.h"

namespace vorlix::framework {

// The event as a core event of at least `size` bytes, or null: null headers,
// other spaces and events too small for their type are refused.
[[nodiscard]] const clap_event_header* checked_event(const clap_event_header* header,
                                                     std::uint32_t size) noexcept;

// Applies a parameter value or modulation event; every other event, unknown
// ids, per-note values and NaN are ignored. True when a value changed.
bool apply_param_event(const ParamTable& params, const clap_event_header* header) noexcept;

// A note on, off or choke of the CLAP dialect, or a MIDI note on or off
// (velocity 0..1; a MIDI note on of velocity 0 stays a note on of velocity 0).
// Everything else gives none. Timing is the event's time.
[[nodiscard]] std::optional<NoteEvent> read_note_event(const clap_event_header* header) noexcept;

// Walks one block: applies every parameter event, and calls
// sub_block(start, end, notes) for each piece of the block between transport
// events, with the note events of that piece (timings relative to start).
// Events may come in any order among equal times, so a piece takes the events
// before its end and an event at a transport's time belongs to the piece that
// starts there, wherever the host lists it. Parameter events apply before the
// piece that carries them is processed. An event earlier than the piece it
// sits in counts from the piece's start; one at or after the block's end stays
// in the last piece. A block of 0 frames gives one empty piece.
template <class SubBlock>
void split_block(const ParamTable& params, const clap_input_events* events, std::uint32_t frames,
                 SubBlock&& sub_block) noexcept {
  const std::uint32_t count =
      (events && events->size && events->get) ? events->size(events) : 0;
  const auto event = [&](std::uint32_t i) noexcept {
    return checked_event(events->get(events, i), sizeof(clap_event_header));
  };
  std::uint32_t index = 0;
  std::uint32_t start = 0;
  do {
    // This piece ends at the first transport event after its start; the
    // events listed before that transport at its own time go to the next one.
    std::uint32_t end = frames;
    std::uint32_t last = count;
    for (std::uint32_t i = index; i < count; ++i) {
      const clap_event_header* e = event(i);
      if (e && e->type == CLAP_EVENT_TRANSPORT && e->time > start && e->time < frames) {
        end = e->time;
        last = i;
        while (last > index) {
          const clap_event_header* before = event(last - 1);
          if (before && before->time < end) break;
          --last;
        }
        break;
      }
    }
    for (std::uint32_t i = index; i < last; ++i) apply_param_event(params, event(i));
    NoteEvents notes(events, index, last, start);
    sub_block(start, end, notes);
    index = last;
    start = end;
  } while (start < frames);
}

}  // namespace vorlix::framework
