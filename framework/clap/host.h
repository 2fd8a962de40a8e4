// The host object a plug-in receives at creation: identity, host extensions and requests.
#pragma once

#include "framework/clap/version.h"

extern "C" {

// Every callback takes the host pointer the plug-in was created with. The
// requests are thread-safe; get_extension may be called from any thread once
// the plug-in's init has started.
struct clap_host {
  clap_version_t clap_version;
  void* host_data;  // the host's own, never touched by the plug-in
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  const void* (*get_extension)(const clap_host* host, const char* extension_id);
  void (*request_restart)(const clap_host* host);   // deactivate and reactivate soon
  void (*request_process)(const clap_host* host);   // start processing even if asleep
  void (*request_callback)(const clap_host* host);  // call on_main_thread soon
};
using clap_host_t = clap_host;

}  // extern "C"

static_assert(sizeof(clap_host) == 88);
static_assert(offsetof(clap_host, host_data) == 16);
static_assert(offsetof(clap_host, name) == 24);
static_assert(offsetof(clap_host, version) == 48);
static_assert(offsetof(clap_host, get_extension) == 56);
static_assert(offsetof(clap_host, request_callback) == 80);
