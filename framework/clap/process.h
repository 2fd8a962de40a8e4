// One process call: audio buffers, block length, transport and event lists, and the status it returns.
#pragma once

#include "framework/clap/events.h"

extern "C" {

// One port's channels for a block. Exactly one of data32/data64 is set;
// bit n of constant_mask says channel n holds one value for the whole block.
struct clap_audio_buffer {
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency;  // samples
  uint64_t constant_mask;
};
using clap_audio_buffer_t = clap_audio_buffer;

struct clap_process {
  int64_t steady_time;  // sample clock, -1 when the host has none
  uint32_t frames_count;
  const clap_event_transport* transport;  // null for a free-running host
  const clap_audio_buffer* audio_inputs;
  clap_audio_buffer* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};
using clap_process_t = clap_process;

using clap_process_status = int32_t;

}  // extern "C"

inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

static_assert(sizeof(clap_audio_buffer) == 32);
static_assert(offsetof(clap_audio_buffer, data64) == 8 && offsetof(clap_audio_buffer, channel_count) == 16);
static_assert(offsetof(clap_audio_buffer, latency) == 20 && offsetof(clap_audio_buffer, constant_mask) == 24);

static_assert(sizeof(clap_process) == 64);
static_assert(offsetof(clap_process, frames_count) == 8 && offsetof(clap_process, transport) == 16);
static_assert(offsetof(clap_process, audio_inputs) == 24 && offsetof(clap_process, audio_outputs) == 32);
static_assert(offsetof(clap_process, audio_inputs_count) == 40 && offsetof(clap_process, audio_outputs_count) == 44);
static_assert(offsetof(clap_process, in_events) == 48 && offsetof(clap_process, out_events) == 56);
