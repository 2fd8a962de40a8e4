// The CLAP 1.2.2 extensions by which a host drives an embedded X11 editor
// without an event loop of the plug-in's own: "clap.timer-support" and
// "clap.posix-fd-support", both directions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

extern "C" {

// Each struct holds only function pointers, in the order the C interface fixes; the size checks at
// the end confirm no field was added or lost.
struct clap_plugin_timer_support {
  void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);  // main thread
};
using clap_plugin_timer_support_t = clap_plugin_timer_support;

struct clap_host_timer_support {
  // register_timer writes the host's chosen id through timer_id. That id is what on_timer later
  // receives, so a plug-in with several timers tells them apart by it.
  bool (*register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
  bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};
using clap_host_timer_support_t = clap_host_timer_support;

using clap_posix_fd_flags_t = uint32_t;

struct clap_plugin_posix_fd_support {
  void (*on_fd)(const clap_plugin* plugin, int fd, clap_posix_fd_flags_t flags);  // main thread
};
using clap_plugin_posix_fd_support_t = clap_plugin_posix_fd_support;

struct clap_host_posix_fd_support {
  bool (*register_fd)(const clap_host* host, int fd, clap_posix_fd_flags_t flags);
  bool (*modify_fd)(const clap_host* host, int fd, clap_posix_fd_flags_t flags);
  bool (*unregister_fd)(const clap_host* host, int fd);
};
using clap_host_posix_fd_support_t = clap_host_posix_fd_support;

}  // extern "C"

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";
inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
// The flags are single bits combined with bitwise or: read together with error is 5 (1 | 4).
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_READ = 1u << 0;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_WRITE = 1u << 1;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_ERROR = 1u << 2;

// These checks count the pointer-sized fields of each struct. Since every member is a function
// pointer there is no padding, so a failing check means a field was added or dropped.
static_assert(sizeof(clap_plugin_timer_support) == sizeof(void*));
static_assert(sizeof(clap_host_timer_support) == 2 * sizeof(void*));
static_assert(sizeof(clap_plugin_posix_fd_support) == sizeof(void*));
static_assert(sizeof(clap_host_posix_fd_support) == 3 * sizeof(void*));
