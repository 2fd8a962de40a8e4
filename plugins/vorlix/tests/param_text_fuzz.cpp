// libFuzzer target: every parameter's text and value conversions through the
// host's calls. Any value gives a terminated text within any capacity; an
// accepted text gives a finite value in the parameter's range whose own text
// reads back to itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vorlix/tests/fuzz_input.h"

namespace {

// The text of a host value, checked against a buffer of exactly the capacity.
std::string text_of(const clap_plugin* plugin, const clap_plugin_params& params, clap_id id, double value,
                    std::uint32_t capacity) {
  std::vector<char> buffer(capacity + 1, '\x7f');
  if (!params.value_to_text(plugin, id, value, buffer.data(), capacity)) return {};
  vorlix::fuzz::require(capacity > 0 && std::memchr(buffer.data(), '\0', capacity) != nullptr);
  vorlix::fuzz::require(buffer[capacity] == '\x7f');
  return buffer.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlix;
  static fuzz::FuzzPlugin plugin;  // conversions keep no state between calls
  const clap_plugin* p = plugin.get();
  const clap_plugin_params& params = plugin.params();
  fuzz::FuzzInput input(data, size);

  clap_param_info info{};
  fuzz::require(params.get_info(p, input.below(params.count(p)), &info));
  const auto any_value = input.take<double>();
  const std::uint32_t capacity = input.below(300);
  const std::string typed(input.text(size));

  // Any value, in range or not, finite or not.
  (void)text_of(p, params, info.id, any_value, capacity);

  double value = 0.0;
  if (!params.text_to_value(p, info.id, typed.c_str(), &value)) return 0;
  fuzz::require(std::isfinite(value) && value >= info.min_value && value <= info.max_value);
  const std::string shown = text_of(p, params, info.id, value, 256);
  fuzz::require(!shown.empty());
  double again = 0.0;
  // Grit's "Off" is shown but not read; every other shown text reads back.
  if (!params.text_to_value(p, info.id, shown.c_str(), &again)) {
    fuzz::require(shown.starts_with("Off "));
    return 0;
  }
  fuzz::require(text_of(p, params, info.id, again, 256) == shown);
  return 0;
}
