// "clap.voice-info": how many voices the plug-in plays, for hosts that spread notes.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

// 16 bytes with no padding: the two uint32 counts fill bytes 0 to 8, so the 64-bit flags land
// aligned at 8.
struct clap_voice_info {
  uint32_t voice_count;
  uint32_t voice_capacity;
  uint64_t flags;  // CLAP_VOICE_INFO_*
};
using clap_voice_info_t = clap_voice_info;

struct clap_plugin_voice_info {
  bool (*get)(const clap_plugin* plugin, clap_voice_info* info);
};
using clap_plugin_voice_info_t = clap_plugin_voice_info;

struct clap_host_voice_info {
  void (*changed)(const clap_host* host);
};
using clap_host_voice_info_t = clap_host_voice_info;

}  // extern "C"

inline constexpr char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";

// The only flag defined here, bit 0; flags is 64 bits wide, which leaves the other bits
// unassigned.
inline constexpr uint64_t CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = uint64_t{1} << 0;

static_assert(sizeof(clap_voice_info) == 16 && offsetof(clap_voice_info, flags) == 8);
static_assert(sizeof(clap_plugin_voice_info) == 8 && sizeof(clap_host_voice_info) == 8);
