// How process_fuzz reads host events from its input, and the writer that
// makes its seed inputs: each put_ function writes what the read beside it
// takes back.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "vorlix/tests/fuzz_input.h"

namespace vorlix::fuzz {

inline constexpr std::array<double, 4> process_rates{44100.0, 48000.0, 96000.0, 8000.0};
inline constexpr std::uint32_t max_block_frames = 2048;
inline constexpr std::uint32_t max_frames_per_input = 16384;
inline constexpr std::uint32_t max_events_per_block = 24;

// The instance's activation, read first.
struct ProcessSetup {
  double rate = 0.0;
  std::uint32_t channels = 0;
  std::uint32_t max_frames = 0;
  bool in_place = false;
};

inline ProcessSetup read_setup(FuzzInput& in) {
  ProcessSetup s;
  s.rate = process_rates[in.below(process_rates.size())];
  s.channels = 1 + in.below(2);
  s.max_frames = 1 + in.below(max_block_frames);
  s.in_place = (in.take<std::uint8_t>() & 1) != 0;
  return s;
}
// rate_index into process_rates; channels 1 or 2; max_frames 1 .. max_block_frames.
inline void put_setup(FuzzOutput& out, std::uint32_t rate_index, std::uint32_t channels, std::uint32_t max_frames,
                      bool in_place) {
  out.put_below(rate_index);
  out.put_below(channels - 1);
  out.put_below(max_frames - 1);
  out.put(static_cast<std::uint8_t>(in_place ? 1 : 0));
}

// A block's input audio: silence, a 110 Hz sine at 48 kHz (phase running on
// across blocks), or samples of any bit pattern read from the input.
enum class AudioKind : std::uint8_t { Silence = 0, Sine = 1, AnyBits = 2 };
inline constexpr std::uint8_t audio_kinds = 3;

inline float sine_sample(std::uint32_t phase) noexcept { return 0.5f * std::sin(0.0144f * static_cast<float>(phase)); }

// One host event of any kind, stored as the largest of them.
union AnyEvent {
  clap_event_header header;
  clap_event_note note;
  clap_event_param_value value;
  clap_event_param_mod mod;
  clap_event_transport transport;
  clap_event_midi midi;
};

// The amounts an input names with one byte: 16 byte values for each.
inline constexpr std::array<double, 10> notable_amounts{std::numeric_limits<double>::quiet_NaN(),
                                                        std::numeric_limits<double>::infinity(),
                                                        -std::numeric_limits<double>::infinity(),
                                                        -1.0,
                                                        0.0,
                                                        0.5,
                                                        1.0,
                                                        2.0,
                                                        1e300,
                                                        127.0};
inline constexpr std::uint8_t any_double_pick = notable_amounts.size() * 16;

// Mostly a value a host might send, sometimes any bit pattern.
inline double any_amount(FuzzInput& in) {
  const auto pick = in.take<std::uint8_t>();
  return pick < any_double_pick ? notable_amounts[pick % notable_amounts.size()] : in.take<double>();
}
inline void put_amount(FuzzOutput& out, double amount) {
  for (std::uint8_t k = 0; k < notable_amounts.size(); ++k) {
    if (std::memcmp(&notable_amounts[k], &amount, sizeof amount) == 0) {
      out.put(k);
      return;
    }
  }
  out.put(any_double_pick);
  out.put(amount);
}

// A key, channel, port or id: mostly a small value or -1, sometimes anything.
inline std::int16_t any_index(FuzzInput& in, std::int16_t small) {
  const auto v = in.take<std::int16_t>();
  return (v & 0x100) != 0 ? v : static_cast<std::int16_t>((v & 0xff) % (small + 2) - 1);
}
// index: -1 .. small.
inline void put_index(FuzzOutput& out, std::int16_t index) { out.put(static_cast<std::int16_t>(index + 1)); }

enum class EventKind : std::uint32_t { NoteOn = 0, NoteOff, NoteChoke, ParamValue, ParamMod, Transport, Midi };
inline constexpr std::uint32_t event_kinds = 7;

// An event at `time` (which may lie past the block) of a block of `frames`;
// a parameter is one of ids.
inline AnyEvent decode_event(FuzzInput& in, std::uint32_t frames, const std::vector<clap_id>& ids) {
  AnyEvent e{};
  const std::uint32_t time = in.take<std::uint16_t>() % (frames + 2);
  const auto kind = static_cast<EventKind>(in.below(event_kinds));
  const auto header = [time](std::uint16_t type, std::size_t size) {
    return clap_event_header{static_cast<std::uint32_t>(size), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  };
  const auto param_id = [&in, &ids] {
    const auto pick = in.take<std::uint16_t>();
    return pick < 0xf000 ? ids[pick % ids.size()] : in.take<clap_id>();
  };
  switch (kind) {
    case EventKind::NoteOn:
    case EventKind::NoteOff:
    case EventKind::NoteChoke: {
      const std::uint16_t types[] = {CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_OFF, CLAP_EVENT_NOTE_CHOKE};
      e.note.header = header(types[static_cast<std::uint32_t>(kind)], sizeof(clap_event_note));
      e.note.note_id = any_index(in, 8);
      e.note.port_index = any_index(in, 2);
      e.note.channel = any_index(in, 16);
      e.note.key = any_index(in, 128);
      e.note.velocity = any_amount(in);
      break;
    }
    case EventKind::ParamValue:
      e.value.header = header(CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value));
      e.value.param_id = param_id();
      e.value.note_id = -1;
      e.value.port_index = e.value.channel = e.value.key = -1;
      e.value.value = any_amount(in);
      break;
    case EventKind::ParamMod:
      e.mod.header = header(CLAP_EVENT_PARAM_MOD, sizeof(clap_event_param_mod));
      e.mod.param_id = param_id();
      e.mod.note_id = -1;
      e.mod.port_index = e.mod.channel = e.mod.key = -1;
      e.mod.amount = any_amount(in);
      break;
    case EventKind::Transport:
      e.transport.header = header(CLAP_EVENT_TRANSPORT, sizeof(clap_event_transport));
      e.transport.flags = in.take<std::uint32_t>();
      e.transport.tempo = any_amount(in);
      e.transport.song_pos_beats = in.take<std::int64_t>();
      break;
    default:
      e.midi.header = header(CLAP_EVENT_MIDI, sizeof(clap_event_midi));
      e.midi.port_index = static_cast<std::uint16_t>(any_index(in, 2));
      for (std::uint8_t& b : e.midi.data) b = in.take<std::uint8_t>();
      break;
  }
  return e;
}

// What a seed says of one event; decode_event makes the full event of it.
struct EventSeed {
  EventKind kind = EventKind::NoteOn;
  std::uint16_t time = 0;
  std::int16_t key = -1;                // notes: -1 .. 128
  std::int16_t channel = 0;             // notes: -1 .. 16
  std::uint32_t param = 0;              // parameter events: an index into ids
  double amount = 0.0;                  // velocity, value, modulation amount or tempo
  std::uint32_t flags = 0;              // transport
  std::int64_t song_pos = 0;            // transport
  std::array<std::uint8_t, 3> bytes{};  // MIDI
};

inline void put_event(FuzzOutput& out, const EventSeed& e) {
  out.put(e.time);
  out.put_below(static_cast<std::uint32_t>(e.kind));
  switch (e.kind) {
    case EventKind::NoteOn:
    case EventKind::NoteOff:
    case EventKind::NoteChoke:
      put_index(out, -1);  // note id
      put_index(out, 0);   // port
      put_index(out, e.channel);
      put_index(out, e.key);
      put_amount(out, e.amount);
      break;
    case EventKind::ParamValue:
    case EventKind::ParamMod:
      out.put(static_cast<std::uint16_t>(e.param));
      put_amount(out, e.amount);
      break;
    case EventKind::Transport:
      out.put(e.flags);
      put_amount(out, e.amount);
      out.put(e.song_pos);
      break;
    default:
      put_index(out, 0);
      for (const std::uint8_t b : e.bytes) out.put(b);
      break;
  }
}

// A block as process_fuzz reads it: its length (at most the setup's
// max_frames), its audio, its events, whether they are put in time order
// first, and how many output events the host takes.
inline void put_block(FuzzOutput& out, std::uint32_t frames, AudioKind audio, const std::vector<EventSeed>& events,
                      bool sorted = true, std::uint32_t output_room = 63) {
  require(audio != AudioKind::AnyBits && events.size() <= max_events_per_block);
  out.put_below(frames);
  out.put(audio);
  out.put_below(static_cast<std::uint32_t>(events.size()));
  for (const EventSeed& e : events) put_event(out, e);
  out.put(static_cast<std::uint8_t>(sorted ? 0 : 255));
  out.put_below(output_room);
}

}  // namespace vorlix::fuzz
