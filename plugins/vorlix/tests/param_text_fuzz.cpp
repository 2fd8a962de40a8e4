// libFuzzer target: every parameter's text and value conversions through the
// host's calls. Any value gives a terminated text within any capacity; an
// accepted text gives a finite value in the parameter's range. Text and value
// settle after one round: a shown text may read back as a value shown
// otherwise (a grit just below 0 shows "-0.0 dB", which reads as 0 and shows
// "0.0 dB"), but that value's text reads back to the same value and text.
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

  // A shown text reads back to a finite value in range, except grit's "Off",
  // which is shown but not read.
  const auto read_back = [&](const std::string& shown, double& value) {
    fuzz::require(!shown.empty());
    if (!params.text_to_value(p, info.id, shown.c_str(), &value)) {
      fuzz::require(shown.starts_with("Off "));
      return false;
    }
    fuzz::require(std::isfinite(value) && value >= info.min_value && value <= info.max_value);
    return true;
  };

  double value = 0.0;
  if (!params.text_to_value(p, info.id, typed.c_str(), &value)) return 0;
  fuzz::require(std::isfinite(value) && value >= info.min_value && value <= info.max_value);
  double once = 0.0;
  if (!read_back(text_of(p, params, info.id, value, 256), once)) return 0;
  const std::string settled = text_of(p, params, info.id, once, 256);
  double twice = 0.0;
  if (!read_back(settled, twice)) return 0;
  fuzz::require(twice == once && text_of(p, params, info.id, twice, 256) == settled);
  return 0;
}
