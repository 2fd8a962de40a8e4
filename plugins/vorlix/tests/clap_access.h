// Test access to a plug-in through the CLAP calls a host makes: a host that
// offers nothing, extension lookup, and state save and load through streams.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/clap/clap.h"

namespace vorlix::testing_clap {

inline const clap_host test_host{CLAP_VERSION, nullptr, "test", "test", "", "1",
                                 [](const clap_host*, const char*) -> const void* { return nullptr; },
                                 [](const clap_host*) {}, [](const clap_host*) {}, [](const clap_host*) {}};

template <class T>
const T* ext(const clap_plugin* p, const char* id) {
  return static_cast<const T*>(p->get_extension(p, id));
}

// The saved state, or an empty string when the save fails.
inline std::string save(const clap_plugin* plugin) {
  std::string bytes;
  clap_ostream out{&bytes, [](const clap_ostream* s, const void* d, std::uint64_t n) {
                     static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(d), n);
                     return static_cast<std::int64_t>(n);
                   }};
  if (!ext<clap_plugin_state>(plugin, CLAP_EXT_STATE)->save(plugin, &out)) return {};
  return bytes;
}

// Loads bytes, handing over at most `chunk` of them per read.
inline bool load(const clap_plugin* plugin, const std::string& bytes, std::size_t chunk = 1 << 20) {
  struct Reader {
    const std::string* bytes;
    std::size_t chunk;
    std::size_t at = 0;
  } reader{&bytes, chunk};
  clap_istream in{&reader, [](const clap_istream* s, void* d, std::uint64_t n) {
                    auto* r = static_cast<Reader*>(s->ctx);
                    const auto k = std::min<std::uint64_t>({n, r->chunk, r->bytes->size() - r->at});
                    std::memcpy(d, r->bytes->data() + r->at, k);
                    r->at += k;
                    return static_cast<std::int64_t>(k);
                  }};
  return ext<clap_plugin_state>(plugin, CLAP_EXT_STATE)->load(plugin, &in);
}

}  // namespace vorlix::testing_clap
