// Byte streams through which the host hands a plug-in's saved state in and out.
#pragma once

#include "framework/clap/version.h"

extern "C" {

// read returns the bytes read (possibly fewer than asked), 0 at the end of
// the stream, or a negative value on error.
struct clap_istream {
  void* ctx;
  int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};
using clap_istream_t = clap_istream;

// write returns the bytes written (possibly fewer than offered) or a negative
// value on error.
struct clap_ostream {
  void* ctx;
  int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};
using clap_ostream_t = clap_ostream;

}  // extern "C"

static_assert(sizeof(clap_istream) == 16 && offsetof(clap_istream, read) == 8);
static_assert(sizeof(clap_ostream) == 16 && offsetof(clap_ostream, write) == 8);
