// The runs two builds of the plug-in must compute bit for bit alike: audio
// setups through the built plug-in, and the editor's draw data in a few views.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/clap-host/host.h"

namespace vorlix::cross {

// One run's result as 32-bit words: the output samples' bits interleaved
// (audio), or the draw lists' vertices, indices and commands (draw).
struct CaseResult {
  bool ok = false;
  std::string error;
  std::vector<std::uint32_t> words;
};

struct Case {
  std::string key;   // "a07", "d03": stable, no blanks
  std::string name;  // what the run covers, for people
  std::uint32_t channels = 0;  // interleaved channels of an audio run; 0 for draw data
  std::function<CaseResult()> run;
};

// The audio setups through the loaded library: rates, orders, modules on and
// off, curves and drives, each pitch source with notes, automation and block
// patterns, from one fixed seed. Empty with error set when no instance can be
// made to read the parameters from.
std::vector<Case> audio_cases(const std::shared_ptr<host::Library>& library, std::string& error);

// The editor's draw data, built headlessly; empty in a build without the editor.
std::vector<Case> draw_cases();

}  // namespace vorlix::cross
