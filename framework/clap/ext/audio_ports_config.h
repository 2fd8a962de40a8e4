// "clap.audio-ports-config": named port layouts the host may choose between.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

// Filled by get, 304 bytes in all. Three padding bytes follow each bool, so the next uint32 sits
// at 272 and 292, and main_output_port_type at 296.
struct clap_audio_ports_config {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  bool has_main_input;
  uint32_t main_input_channel_count;
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
};
using clap_audio_ports_config_t = clap_audio_ports_config;

// Main thread; select only while deactivated.
struct clap_plugin_audio_ports_config {
  // get fills one entry for an index from 0 to count - 1, while select names an entry by its id
  // field, so a host reads the ids through get before selecting.
  uint32_t (*count)(const clap_plugin* plugin);
  bool (*get)(const clap_plugin* plugin, uint32_t index, clap_audio_ports_config* config);
  bool (*select)(const clap_plugin* plugin, clap_id config_id);
};
using clap_plugin_audio_ports_config_t = clap_plugin_audio_ports_config;

// Unlike the audio-ports host rescan, this one takes no flags.
struct clap_host_audio_ports_config {
  void (*rescan)(const clap_host* host);
};
using clap_host_audio_ports_config_t = clap_host_audio_ports_config;

}  // extern "C"

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// These asserts stop compilation if a field moves, keeping the struct byte-compatible with the C
// layout the other side reads.
static_assert(sizeof(clap_audio_ports_config) == 304);
static_assert(offsetof(clap_audio_ports_config, name) == 4);
static_assert(offsetof(clap_audio_ports_config, input_port_count) == 260);
static_assert(offsetof(clap_audio_ports_config, output_port_count) == 264);
static_assert(offsetof(clap_audio_ports_config, has_main_input) == 268);
static_assert(offsetof(clap_audio_ports_config, main_input_channel_count) == 272);
static_assert(offsetof(clap_audio_ports_config, main_input_port_type) == 280);
static_assert(offsetof(clap_audio_ports_config, has_main_output) == 288);
static_assert(offsetof(clap_audio_ports_config, main_output_channel_count) == 292);
static_assert(offsetof(clap_audio_ports_config, main_output_port_type) == 296);
static_assert(sizeof(clap_plugin_audio_ports_config) == 24 && sizeof(clap_host_audio_ports_config) == 8);
