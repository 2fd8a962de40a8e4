// libFuzzer target: any bytes as a saved state. A refused load changes
// nothing; after any load, saving, reading every value and loading the saved
// state again still work, and that second load restores the same state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vorlix/tests/clap_access.h"
#include "vorlix/tests/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlix;
  fuzz::FuzzInput input(data, size);
  // The first byte chooses the stream's form and how many bytes each read
  // hands over: odd gives the bytes as they are, even puts the true length of
  // the rest in front, so the fuzzer reaches the document itself at once.
  const auto form = input.take<std::uint8_t>();
  const std::size_t chunk = 1 + (form >> 1);
  const std::string rest(input.text(size));
  std::string stream;
  if (form & 1) {
    stream = rest;
  } else {
    const auto n = static_cast<std::uint64_t>(rest.size());
    for (int i = 0; i < 8; ++i) stream += static_cast<char>(n >> (8 * i));
    stream += rest;
  }

  // One instance for every input, each time loaded back to the default state
  // first, so every input starts alike.
  static fuzz::FuzzPlugin plugin;
  static const std::string defaults = testing_clap::save(plugin.get());
  fuzz::require(!defaults.empty() && testing_clap::load(plugin.get(), defaults));
  const std::string before = testing_clap::save(plugin.get());
  fuzz::require(before == defaults);
  const bool loaded = testing_clap::load(plugin.get(), stream, chunk);
  const std::string after = testing_clap::save(plugin.get());
  fuzz::require(!after.empty());
  if (!loaded) fuzz::require(after == before);
  plugin.require_values_in_range();

  fuzz::require(testing_clap::load(plugin.get(), after));
  fuzz::require(testing_clap::save(plugin.get()) == after);
  return 0;
}
