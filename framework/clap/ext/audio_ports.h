// "clap.audio-ports": the plug-in's audio inputs and outputs.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

// Filled by clap_plugin_audio_ports::get. The asserts below fix its layout at 288 bytes: four
// padding bytes after channel_count put port_type 8-aligned at 272, and four more follow
// in_place_pair.
struct clap_audio_port_info {
  clap_id id;  // stable within a configuration
  char name[CLAP_NAME_SIZE];
  uint32_t flags;  // CLAP_AUDIO_PORT_*
  uint32_t channel_count;
  // This is a pointer, not an inline array like name. The CLAP_PORT_* arrays below have static
  // storage, so pointing at them never dangles.
  const char* port_type;  // CLAP_PORT_MONO, CLAP_PORT_STEREO, or null when unspecified
  clap_id in_place_pair;  // the port on the other side sharing its buffer, or CLAP_INVALID_ID
};
using clap_audio_port_info_t = clap_audio_port_info;

// Main thread; answers may change only while deactivated.
struct clap_plugin_audio_ports {
  // Inputs and outputs are counted and indexed separately: is_input picks the list, and index runs
  // from 0 to count(plugin, is_input) - 1.
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};
using clap_plugin_audio_ports_t = clap_plugin_audio_ports;

// rescan takes an OR of CLAP_AUDIO_PORTS_RESCAN_* bits, e.g. NAMES | CHANNEL_COUNT = 5;
// is_rescan_flag_supported checks one such bit.
struct clap_host_audio_ports {
  bool (*is_rescan_flag_supported)(const clap_host* host, uint32_t flag);
  void (*rescan)(const clap_host* host, uint32_t flags);
};
using clap_host_audio_ports_t = clap_host_audio_ports;

}  // extern "C"

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// These are distinct bits, combined with OR in clap_audio_port_info::flags; IS_MAIN |
// SUPPORTS_64BITS gives 3.
inline constexpr uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3;

inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5;

static_assert(sizeof(clap_audio_port_info) == 288);
static_assert(offsetof(clap_audio_port_info, name) == 4 && offsetof(clap_audio_port_info, flags) == 260);
static_assert(offsetof(clap_audio_port_info, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info, port_type) == 272);
static_assert(offsetof(clap_audio_port_info, in_place_pair) == 280);
static_assert(sizeof(clap_plugin_audio_ports) == 16 && sizeof(clap_host_audio_ports) == 16);
