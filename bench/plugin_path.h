// The plug-in binary a benchmark loads: VORLIX_BENCH_PLUGIN when set (to
// compare two builds on one machine), else the one this tree built.
#pragma once

#include <cstdlib>
#include <string>

namespace vorlix::bench {

inline std::string plugin_path() {
  const char* chosen = std::getenv("VORLIX_BENCH_PLUGIN");
  return chosen != nullptr && *chosen != '\0' ? chosen : VORLIX_PLUGIN_PATH;
}

}  // namespace vorlix::bench
