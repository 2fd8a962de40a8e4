// Small types shared by the tracker, the modules, the chain, the shell and the editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlix {

// Key lock.
enum class Scale : std::uint8_t { Off = 0, Minor = 1, Major = 2, RootOnly = 3 };
// Where the tracked note comes from.
enum class Source : std::uint8_t { Audio = 0, Midi = 1, Note = 2 };
// A module in the chain order.
enum class Stage : std::uint8_t { Helvane = 0, Grisk = 1, Tessik = 2 };
// Grisk's shaper curve.
enum class Curve : std::uint8_t { Soft = 0, Hard = 1, Fold = 2, Tube = 3 };
// Tessik's randomness.
enum class Seed : std::uint8_t { SameEveryNote = 0, Free = 1 };

inline constexpr std::size_t scale_count = 4;
inline constexpr std::size_t source_count = 3;
inline constexpr std::size_t curve_count = 4;
inline constexpr std::size_t seed_count = 2;

// Shared note settings. The note is both the fixed note of the Note source and
// the root of the key lock.
struct Pitch {
  bool bends = false;
  Scale scale = Scale::Off;
  std::uint8_t note = 29;
  friend bool operator==(const Pitch&, const Pitch&) = default;
};

// One stereo frame. On a mono layout the right sample is 0.
struct Frame {
  float left = 0.0f;
  float right = 0.0f;
  friend bool operator==(const Frame&, const Frame&) = default;
};

inline constexpr std::uint8_t min_pitch_note = 12;
inline constexpr std::uint8_t max_pitch_note = 72;

enum class TrackerEventKind : std::uint8_t { NoteStart = 0, PitchMove = 1, Release = 2 };

// One note event of the tracker. The note is a fractional MIDI note number
// (69 = 440 Hz); it is 0 in a Release.
struct TrackerEvent {
  TrackerEventKind kind = TrackerEventKind::Release;
  bool legato = false;
  float note = 0.0f;
  friend bool operator==(const TrackerEvent&, const TrackerEvent&) = default;
};
static_assert(sizeof(TrackerEvent) == 8);

inline constexpr std::size_t max_events_per_sample = 4;

// The events of one sample, oldest first; holds the newest four.
struct EventList {
  std::array<TrackerEvent, max_events_per_sample> events{};
  std::uint64_t count = 0;
};

// Appends an event; a fifth drops the oldest so the list keeps the newest four.
inline void push_event(EventList& list, const TrackerEvent& event) noexcept {
  if (list.count == max_events_per_sample) {
    for (std::size_t i = 1; i < max_events_per_sample; ++i) list.events[i - 1] = list.events[i];
    list.events[max_events_per_sample - 1] = event;
    return;
  }
  list.events[list.count++] = event;
}

}  // namespace vorlix
