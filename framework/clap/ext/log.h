// "clap.log": the host's log sink.
#pragma once

#include "framework/clap/plugin.h"

extern "C" {

using clap_log_severity = int32_t;

// Thread-safe; the message is a zero-terminated UTF-8 text.
struct clap_host_log {
  // severity is one of the CLAP_LOG_* values below.
  void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};
using clap_host_log_t = clap_host_log;

}  // extern "C"

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

// Severities rise from 0. A filter keeping severity >= CLAP_LOG_WARNING passes values 2 through 6,
// which includes both misbehaving kinds.
inline constexpr clap_log_severity CLAP_LOG_DEBUG = 0;
inline constexpr clap_log_severity CLAP_LOG_INFO = 1;
inline constexpr clap_log_severity CLAP_LOG_WARNING = 2;
inline constexpr clap_log_severity CLAP_LOG_ERROR = 3;
inline constexpr clap_log_severity CLAP_LOG_FATAL = 4;
inline constexpr clap_log_severity CLAP_LOG_HOST_MISBEHAVING = 5;
inline constexpr clap_log_severity CLAP_LOG_PLUGIN_MISBEHAVING = 6;

// One function pointer, 8 bytes.
static_assert(sizeof(clap_host_log) == 8);
