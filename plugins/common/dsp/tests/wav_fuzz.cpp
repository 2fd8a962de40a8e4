// libFuzzer target: read_wav on arbitrary bytes must return a value or an error, never fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "common/dsp/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto result = vorlix::dsp::read_wav(std::span(data, size));
  if (result.ok()) {
    // What was read must survive a write and a second read unchanged.
    const auto again = vorlix::dsp::read_wav(vorlix::dsp::write_wav(result.value()));
    if (!again.ok()) std::abort();
    const std::size_t whole = result->samples.size() / result->channels * result->channels;
    if (again->samples.size() != whole || again->cycle_len != result->cycle_len ||
        again->unity_note != result->unity_note || again->sample_rate != result->sample_rate)
      std::abort();
    // A sample is 2 to 4 input bytes, so the list can never outgrow the input.
    if (result->samples.size() > size / 2) std::abort();
  }
  return 0;
}
