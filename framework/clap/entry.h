// The library entry point a host finds by the symbol `clap_entry`, and the plug-in factory it hands out.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

// init is called once after loading with the library's path and may fail;
// deinit once before unloading. get_factory answers factory ids.
struct clap_plugin_entry {
  clap_version_t clap_version;
  bool (*init)(const char* plugin_path);
  void (*deinit)();
  const void* (*get_factory)(const char* factory_id);
};
using clap_plugin_entry_t = clap_plugin_entry;

// Lists the library's plug-ins and creates instances by id (main thread).
struct clap_plugin_factory {
  uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
  const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
  const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                      const char* plugin_id);
};
using clap_plugin_factory_t = clap_plugin_factory;

}  // extern "C"

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";
// The exported symbol's name, for hosts that look it up.
inline constexpr char CLAP_ENTRY_SYMBOL[] = "clap_entry";

static_assert(sizeof(clap_plugin_entry) == 40);
static_assert(offsetof(clap_plugin_entry, init) == 16 && offsetof(clap_plugin_entry, deinit) == 24);
static_assert(offsetof(clap_plugin_entry, get_factory) == 32);

static_assert(sizeof(clap_plugin_factory) == 24);
static_assert(offsetof(clap_plugin_factory, get_plugin_descriptor) == 8);
static_assert(offsetof(clap_plugin_factory, create_plugin) == 16);
