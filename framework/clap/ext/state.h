// "clap.state": saving and loading the plug-in's whole state through host streams.
#pragma once

#include "framework/clap/plugin.h"
#include "framework/clap/stream.h"

extern "C" {

struct clap_plugin_state {
  bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
  bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};
using clap_plugin_state_t = clap_plugin_state;

struct clap_host_state {
  void (*mark_dirty)(const clap_host* host);
};
using clap_host_state_t = clap_host_state;

}  // extern "C"

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

static_assert(sizeof(clap_plugin_state) == 16 && offsetof(clap_plugin_state, load) == 8);
static_assert(sizeof(clap_host_state) == 8);
