// "clap.remote-controls/2": pages of eight parameters for hardware controllers.
#pragma once

#include "framework/clap/plugin.h"

// The fixed slot count per page. It sizes param_ids, which the asserts pin at 8 × 4 = 32 bytes,
// from 516 to 548.
inline constexpr std::size_t CLAP_REMOTE_CONTROLS_COUNT = 8;

extern "C" {

// 552 bytes: two 256-byte names around page_id, then the id array, the bool at 548 and three
// padding bytes.
struct clap_remote_controls_page {
  char section_name[CLAP_NAME_SIZE];
  clap_id page_id;
  char page_name[CLAP_NAME_SIZE];
  clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];  // CLAP_INVALID_ID leaves a slot empty
  bool is_for_preset;
};
using clap_remote_controls_page_t = clap_remote_controls_page;

struct clap_plugin_remote_controls {
  uint32_t (*count)(const clap_plugin* plugin);
  // page_index is a position from 0 to count - 1, not the page_id stored in the filled page.
  bool (*get)(const clap_plugin* plugin, uint32_t page_index, clap_remote_controls_page* page);
};
using clap_plugin_remote_controls_t = clap_plugin_remote_controls;

struct clap_host_remote_controls {
  void (*changed)(const clap_host* host);
  // Takes a page_id, the value stored in a page, not its index.
  void (*suggest_page)(const clap_host* host, clap_id page_id);
};
using clap_host_remote_controls_t = clap_host_remote_controls;

}  // extern "C"

inline constexpr char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
// The id hosts used before the extension was final; some still ask for it.
inline constexpr char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

static_assert(sizeof(clap_remote_controls_page) == 552);
static_assert(offsetof(clap_remote_controls_page, page_id) == 256);
static_assert(offsetof(clap_remote_controls_page, page_name) == 260);
static_assert(offsetof(clap_remote_controls_page, param_ids) == 516);
static_assert(offsetof(clap_remote_controls_page, is_for_preset) == 548);
static_assert(sizeof(clap_plugin_remote_controls) == 16 && sizeof(clap_host_remote_controls) == 16);
