// "clap.note-ports": the plug-in's note inputs and outputs and the note dialects they speak.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

// Every field is 4-byte aligned, so there is no padding: 12 bytes of integers plus the 256-byte
// name make 268.
struct clap_note_port_info {
  clap_id id;
  uint32_t supported_dialects;  // CLAP_NOTE_DIALECT_* bits
  // For example, supported_dialects = CLAP | MIDI = 3 with preferred_dialect = MIDI = 2.
  uint32_t preferred_dialect;   // one of them
  char name[CLAP_NAME_SIZE];
};
using clap_note_port_info_t = clap_note_port_info;

// As with audio ports, is_input picks the list, and index runs from 0 to count(plugin, is_input) -
// 1.
struct clap_plugin_note_ports {
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
};
using clap_plugin_note_ports_t = clap_plugin_note_ports;

// supported_dialects returns an OR of CLAP_NOTE_DIALECT_* bits; rescan takes an OR of
// CLAP_NOTE_PORTS_RESCAN_* bits.
struct clap_host_note_ports {
  uint32_t (*supported_dialects)(const clap_host* host);
  void (*rescan)(const clap_host* host, uint32_t flags);
};
using clap_host_note_ports_t = clap_host_note_ports;

}  // extern "C"

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

inline constexpr uint32_t CLAP_NOTE_DIALECT_CLAP = 1u << 0;
inline constexpr uint32_t CLAP_NOTE_DIALECT_MIDI = 1u << 1;
inline constexpr uint32_t CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2;
inline constexpr uint32_t CLAP_NOTE_DIALECT_MIDI2 = 1u << 3;

inline constexpr uint32_t CLAP_NOTE_PORTS_RESCAN_ALL = 1u << 0;
inline constexpr uint32_t CLAP_NOTE_PORTS_RESCAN_NAMES = 1u << 1;

static_assert(sizeof(clap_note_port_info) == 268);
static_assert(offsetof(clap_note_port_info, supported_dialects) == 4);
static_assert(offsetof(clap_note_port_info, preferred_dialect) == 8 && offsetof(clap_note_port_info, name) == 12);
static_assert(sizeof(clap_plugin_note_ports) == 16 && sizeof(clap_host_note_ports) == 16);
