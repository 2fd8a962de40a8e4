// Event checks, parameter events and note dialects.
#include "framework/plugin/events.h"

#include <cmath>

namespace vorlix::framework {
namespace {

constexpr std::uint8_t midi_note_off = 0x80;
constexpr std::uint8_t midi_note_on = 0x90;
constexpr double midi_velocity_max = 127.0;

// Values for the instance as a whole: per-note, per-key addressing is for
// voices this plug-in does not have.
template <class Event>
bool is_global(const Event& e) noexcept {
  // Minus one in both fields means every note and key, so an event for a single key, such as key
  // 60, is refused rather than applied to the whole instance.
  return e.note_id == -1 && e.key == -1;
}

}  // namespace

const clap_event_header* checked_event(const clap_event_header* header,
                                       std::uint32_t size) noexcept {
  if (header == nullptr) return nullptr;
  // The declared size must cover both the header and the struct of the event's type, so the
  // caller's cast reads fields only within what the host declared.
  if (header->size < sizeof(clap_event_header) || header->size < size) return nullptr;
  if (header->space_id != CLAP_CORE_EVENT_SPACE_ID) return nullptr;
  return header;
}

bool apply_param_event(const ParamTable& params, const clap_event_header* header) noexcept {
  if (header == nullptr) return false;
  if (header->type == CLAP_EVENT_PARAM_VALUE) {
    if (!checked_event(header, sizeof(clap_event_param_value))) return false;
    const auto& e = *reinterpret_cast<const clap_event_param_value*>(header);
    if (!is_global(e)) return false;
    Param* p = params.param(e.param_id);
    // The host's value is converted into the parameter's own units first, and set_value's result
    // becomes the return.
    return p && p->set_value(p->from_host(e.value));
  }
  if (header->type == CLAP_EVENT_PARAM_MOD) {
    if (!checked_event(header, sizeof(clap_event_param_mod))) return false;
    const auto& e = *reinterpret_cast<const clap_event_param_mod*>(header);
    if (!is_global(e)) return false;
    Param* p = params.param(e.param_id);
    // The modulation amount is passed on as it is, without the from_host conversion a value gets.
    return p && p->set_modulation(e.amount);
  }
  return false;
}

std::optional<NoteEvent> read_note_event(const clap_event_header* header) noexcept {
  if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) return std::nullopt;
  switch (header->type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE: {
      if (!checked_event(header, sizeof(clap_event_note))) return std::nullopt;
      const auto& e = *reinterpret_cast<const clap_event_note*>(header);
      NoteEvent n;
      n.kind = header->type == CLAP_EVENT_NOTE_ON    ? NoteKind::On
               : header->type == CLAP_EVENT_NOTE_OFF ? NoteKind::Off
                                                     : NoteKind::Choke;
      n.key = e.key;
      n.channel = e.channel;
      n.note_id = e.note_id;
      n.timing = header->time;
      n.velocity = static_cast<float>(e.velocity);
      return n;
    }
    case CLAP_EVENT_MIDI: {
      if (!checked_event(header, sizeof(clap_event_midi))) return std::nullopt;
      const auto& e = *reinterpret_cast<const clap_event_midi*>(header);
      // The status byte's upper four bits give the message and the lower four the channel, so 0x93
      // is a note on for channel 3. MIDI sets no note_id here.
      const std::uint8_t status = e.data[0] & 0xf0;
      if (status != midi_note_on && status != midi_note_off) return std::nullopt;
      NoteEvent n;
      n.kind = status == midi_note_on ? NoteKind::On : NoteKind::Off;
      n.key = static_cast<std::int16_t>(e.data[1] & 0x7f);
      n.channel = static_cast<std::int16_t>(e.data[0] & 0x0f);
      n.timing = header->time;
      // Velocity 64 gives 64 / 127, about 0.504.
      n.velocity = static_cast<float>((e.data[2] & 0x7f) / midi_velocity_max);
      return n;
    }
    default:
      return std::nullopt;
  }
}

std::optional<NoteEvent> NoteEvents::next() noexcept {
  if (list_ == nullptr || list_->get == nullptr) return std::nullopt;
  while (index_ < end_) {
    // index_ advances before the read, so the next call resumes after this event.
    const auto note = read_note_event(list_->get(list_, index_++));
    if (!note) continue;
    NoteEvent n = *note;
    // Timing becomes relative to the piece's start, and earlier events clamp to 0. With
    // block_start_ 128, an event at 200 gives 72 and one at 100 gives 0.
    n.timing = n.timing > block_start_ ? n.timing - block_start_ : 0;
    return n;
  }
  return std::nullopt;
}

}  // namespace vorlix::framework
