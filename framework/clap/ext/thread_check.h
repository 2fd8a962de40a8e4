// "clap.thread-check": the host says whether the caller is on its main or audio thread.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

struct clap_host_thread_check {
  bool (*is_main_thread)(const clap_host* host);
  bool (*is_audio_thread)(const clap_host* host);
};
using clap_host_thread_check_t = clap_host_thread_check;

}  // extern "C"

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

static_assert(sizeof(clap_host_thread_check) == 16 && offsetof(clap_host_thread_check, is_audio_thread) == 8);
