// "clap.latency": the plug-in's delay in samples, and the host's notice that it changed.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

struct clap_plugin_latency {
  uint32_t (*get)(const clap_plugin* plugin);  // samples; main thread, while active
};
using clap_plugin_latency_t = clap_plugin_latency;

// changed may only be called during activate; outside it the plug-in asks
// for a restart.
struct clap_host_latency {
  void (*changed)(const clap_host* host);
};
using clap_host_latency_t = clap_host_latency;

}  // extern "C"

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

static_assert(sizeof(clap_plugin_latency) == 8 && sizeof(clap_host_latency) == 8);
