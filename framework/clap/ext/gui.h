// "clap.gui": an editor embedded in (or floating over) a host window.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

using clap_hwnd = void*;
using clap_nsview = void*;
using clap_xwnd = unsigned long;  // X11 Window; 32 bits under the Windows ABI, where it is unused

// A native window handle; api says which member is set.
struct clap_window {
  // Names which union member holds the handle, e.g. CLAP_WINDOW_API_X11 means read x11. The union
  // starts at offset 8 and all its members share that offset.
  const char* api;
  union {
    clap_nsview cocoa;
    // Even at 32 bits this fits, since the pointer members keep the union at 8 bytes and
    // clap_window at 16.
    clap_xwnd x11;
    clap_hwnd win32;
    void* ptr;
  };
};
using clap_window_t = clap_window;

// Three bools take bytes 0 to 2, then one padding byte, then the two ratio terms at 4 and 8, 12
// bytes in all. Width 16 and height 9 describe a 16:9 ratio.
struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
};
using clap_gui_resize_hints_t = clap_gui_resize_hints;

// Main thread. Sizes are in physical pixels for win32 and x11.
struct clap_plugin_gui {
  // create takes the same api and is_floating pair that is_api_supported checks and
  // get_preferred_api writes through its two out-pointers.
  bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
  bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
  bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
  void (*destroy)(const clap_plugin* plugin);
  bool (*set_scale)(const clap_plugin* plugin, double scale);
  bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*can_resize)(const clap_plugin* plugin);
  bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
  // Width and height are in-out: the plug-in may rewrite a proposed size into one it accepts, and
  // the host can then pass that size to set_size.
  bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
  bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
  bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
  void (*suggest_title)(const clap_plugin* plugin, const char* title);
  bool (*show)(const clap_plugin* plugin);
  bool (*hide)(const clap_plugin* plugin);
};
using clap_plugin_gui_t = clap_plugin_gui;

struct clap_host_gui {
  void (*resize_hints_changed)(const clap_host* host);
  bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height);
  bool (*request_show)(const clap_host* host);
  bool (*request_hide)(const clap_host* host);
  void (*closed)(const clap_host* host, bool was_destroyed);
};
using clap_host_gui_t = clap_host_gui;

}  // extern "C"

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";

static_assert(sizeof(clap_window) == 16 && offsetof(clap_window, win32) == 8 && offsetof(clap_window, x11) == 8);
static_assert(sizeof(clap_gui_resize_hints) == 12);
static_assert(offsetof(clap_gui_resize_hints, preserve_aspect_ratio) == 2);
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4);
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_height) == 8);
// Fifteen function pointers of 8 bytes each; hide, the fifteenth, sits at 14 × 8 = 112.
static_assert(sizeof(clap_plugin_gui) == 120);
static_assert(offsetof(clap_plugin_gui, set_size) == 72 && offsetof(clap_plugin_gui, set_parent) == 80);
static_assert(offsetof(clap_plugin_gui, hide) == 112);
// Five pointers; closed, the fifth, sits at 32.
static_assert(sizeof(clap_host_gui) == 40 && offsetof(clap_host_gui, closed) == 32);
