// libFuzzer target: process() driven by blocks and host events decoded from
// the input. Notes and MIDI with any key, channel, port and id, parameter
// values and modulation of any amount (NaN, infinities, out of range),
// transport events, any block size up to the maximum (0 and 1 included),
// events out of order or past the block, input samples of any bit pattern.
// Every output sample must be written and finite, and every parameter must
// stay in its range.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/plugin/tests/fake_events.h"
#include "vorlix/tests/process_input.h"

namespace {

using vorlix::fuzz::AnyEvent;
using vorlix::fuzz::FuzzInput;
using vorlix::fuzz::require;

// Takes a bounded number of output events, then refuses, as a full host queue would.
class OutputSink {
 public:
  [[nodiscard]] const clap_output_events* list() const noexcept { return &list_; }
  void reset(std::uint32_t room) noexcept { room_ = room; }

 private:
  static bool push(const clap_output_events* l, const clap_event_header* e) {
    auto* self = static_cast<OutputSink*>(l->ctx);
    require(e != nullptr && e->size >= sizeof(clap_event_header));
    if (self->room_ == 0) return false;
    --self->room_;
    return true;
  }
  std::uint32_t room_ = 0;
  clap_output_events list_{this, push};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const auto [rate, channels, max_frames, in_place] = vorlix::fuzz::read_setup(in);

  vorlix::fuzz::FuzzPlugin plugin;
  const clap_plugin* p = plugin.get();
  std::vector<clap_id> ids;
  for (std::uint32_t i = 0; i < plugin.params().count(p); ++i) {
    clap_param_info info{};
    require(plugin.params().get_info(p, i, &info));
    ids.push_back(info.id);
  }
  require(p->activate(p, rate, 1, max_frames));
  require(p->start_processing(p));

  std::array<std::vector<float>, 2> input_audio, output_audio;
  for (auto& c : input_audio) c.resize(max_frames);
  for (auto& c : output_audio) c.resize(max_frames);
  std::array<float*, 2> input_channels{input_audio[0].data(), input_audio[1].data()};
  std::array<float*, 2> output_channels =
      in_place ? input_channels : std::array<float*, 2>{output_audio[0].data(), output_audio[1].data()};
  clap_audio_buffer audio_in{input_channels.data(), nullptr, channels, 0, 0};
  clap_audio_buffer audio_out{output_channels.data(), nullptr, channels, 0, 0};
  std::vector<AnyEvent> decoded;
  OutputSink sink;

  std::uint32_t total = 0;
  std::int64_t steady_time = 0;
  std::uint32_t phase = 0;
  while (!in.empty() && total < vorlix::fuzz::max_frames_per_input) {
    const std::uint32_t frames = in.below(max_frames + 1);
    // The block as put_block writes it.
    const auto audio_kind = static_cast<vorlix::fuzz::AudioKind>(in.take<std::uint8_t>() % vorlix::fuzz::audio_kinds);
    for (std::uint32_t c = 0; c < channels; ++c) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        float x = 0.0f;
        if (audio_kind == vorlix::fuzz::AudioKind::Sine) x = vorlix::fuzz::sine_sample(phase + i);
        if (audio_kind == vorlix::fuzz::AudioKind::AnyBits) x = in.take<float>();  // NaN, infinities, huge
        input_audio[c][i] = x;
        if (!in_place) output_audio[c][i] = std::numeric_limits<float>::quiet_NaN();  // unwritten shows
      }
    }
    phase += frames;
    decoded.clear();
    const std::uint32_t count = in.below(vorlix::fuzz::max_events_per_block + 1);
    for (std::uint32_t k = 0; k < count; ++k) decoded.push_back(vorlix::fuzz::decode_event(in, frames, ids));
    if (in.take<std::uint8_t>() < 192) {
      std::stable_sort(decoded.begin(), decoded.end(),
                       [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });
    }
    vorlix::framework::testing::FakeEvents events;
    for (const AnyEvent& e : decoded) events.add(e);
    sink.reset(in.below(64));

    clap_process process{steady_time, frames, nullptr, &audio_in, &audio_out, 1, 1, events.list(), sink.list()};
    const clap_process_status status = p->process(p, &process);
    require(status != CLAP_PROCESS_ERROR);
    for (std::uint32_t c = 0; c < channels; ++c) {
      for (std::uint32_t i = 0; i < frames; ++i) require(std::isfinite(output_channels[c][i]));
    }
    steady_time += frames;
    total += frames + 1;  // empty blocks count too, so every input ends
  }
  plugin.require_values_in_range();
  p->stop_processing(p);
  p->deactivate(p);
  return 0;
}
