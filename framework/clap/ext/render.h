// "clap.render": real-time or offline rendering.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

using clap_plugin_render_mode = int32_t;

// set takes one of the CLAP_RENDER_* modes below, passed as a plain int32_t.
struct clap_plugin_render {
  bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);
  bool (*set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};
using clap_plugin_render_t = clap_plugin_render;

}  // extern "C"

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

inline constexpr clap_plugin_render_mode CLAP_RENDER_REALTIME = 0;
inline constexpr clap_plugin_render_mode CLAP_RENDER_OFFLINE = 1;

// Two function pointers, 16 bytes.
static_assert(sizeof(clap_plugin_render) == 16);
