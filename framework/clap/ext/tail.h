// "clap.tail": how many samples of output follow the end of the input.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

struct clap_plugin_tail {
  uint32_t (*get)(const clap_plugin* plugin);  // samples; INT32_MAX or more means endless
};
using clap_plugin_tail_t = clap_plugin_tail;

struct clap_host_tail {
  void (*changed)(const clap_host* host);
};
using clap_host_tail_t = clap_host_tail;

}  // extern "C"

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

static_assert(sizeof(clap_plugin_tail) == 8 && sizeof(clap_host_tail) == 8);
