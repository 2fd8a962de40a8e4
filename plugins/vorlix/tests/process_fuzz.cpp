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
#include "vorlix/tests/fuzz_input.h"

namespace {

using vorlix::fuzz::FuzzInput;
using vorlix::fuzz::require;

constexpr std::array<double, 4> sample_rates{44100.0, 48000.0, 96000.0, 8000.0};
constexpr std::uint32_t max_block_frames = 2048;
constexpr std::uint32_t max_frames_per_input = 16384;
constexpr std::uint32_t max_events_per_block = 24;

// One host event of any kind, stored as the largest of them.
union AnyEvent {
  clap_event_header header;
  clap_event_note note;
  clap_event_param_value value;
  clap_event_param_mod mod;
  clap_event_transport transport;
  clap_event_midi midi;
};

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

// Mostly a value a host might send, sometimes any bit pattern.
double any_amount(FuzzInput& in) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr std::array<double, 10> notable{
      std::numeric_limits<double>::quiet_NaN(), inf, -inf, -1.0, 0.0, 0.5, 1.0, 2.0, 1e300, 127.0};
  const auto pick = in.take<std::uint8_t>();
  return pick < notable.size() * 16 ? notable[pick % notable.size()] : in.take<double>();
}

// A key, channel, port or id: mostly a small value or -1, sometimes anything.
std::int16_t any_index(FuzzInput& in, std::int16_t small) {
  const auto v = in.take<std::int16_t>();
  return (v & 0x100) != 0 ? v : static_cast<std::int16_t>((v & 0xff) % (small + 2) - 1);
}

AnyEvent decode_event(FuzzInput& in, std::uint32_t frames, const std::vector<clap_id>& ids) {
  AnyEvent e{};
  const std::uint32_t time = in.take<std::uint16_t>() % (frames + 2);  // may lie past the block
  const std::uint32_t kind = in.below(7);
  const auto header = [time](std::uint16_t type, std::size_t size) {
    return clap_event_header{static_cast<std::uint32_t>(size), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  };
  const auto param_id = [&in, &ids] {
    const auto pick = in.take<std::uint16_t>();
    return pick < 0xf000 ? ids[pick % ids.size()] : in.take<clap_id>();
  };
  switch (kind) {
    case 0:
    case 1:
    case 2: {
      const std::uint16_t types[] = {CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_OFF, CLAP_EVENT_NOTE_CHOKE};
      e.note.header = header(types[kind], sizeof(clap_event_note));
      e.note.note_id = any_index(in, 8);
      e.note.port_index = any_index(in, 2);
      e.note.channel = any_index(in, 16);
      e.note.key = any_index(in, 128);
      e.note.velocity = any_amount(in);
      break;
    }
    case 3:
      e.value.header = header(CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value));
      e.value.param_id = param_id();
      e.value.note_id = -1;
      e.value.port_index = e.value.channel = e.value.key = -1;
      e.value.value = any_amount(in);
      break;
    case 4:
      e.mod.header = header(CLAP_EVENT_PARAM_MOD, sizeof(clap_event_param_mod));
      e.mod.param_id = param_id();
      e.mod.note_id = -1;
      e.mod.port_index = e.mod.channel = e.mod.key = -1;
      e.mod.amount = any_amount(in);
      break;
    case 5:
      e.transport.header = header(CLAP_EVENT_TRANSPORT, sizeof(clap_event_transport));
      e.transport.flags = in.take<std::uint32_t>();
      e.transport.tempo = any_amount(in);
      e.transport.song_pos_beats = in.take<std::int64_t>();
      break;
    default:
      e.midi.header = header(CLAP_EVENT_MIDI, sizeof(clap_event_midi));
      e.midi.port_index = static_cast<std::uint16_t>(any_index(in, 2));
      for (std::uint8_t& b : e.midi.data) b = in.take<std::uint8_t>();
      break;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const double rate = sample_rates[in.below(sample_rates.size())];
  const std::uint32_t channels = 1 + in.below(2);
  const std::uint32_t max_frames = 1 + in.below(max_block_frames);
  const bool in_place = (in.take<std::uint8_t>() & 1) != 0;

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
  while (!in.empty() && total < max_frames_per_input) {
    const std::uint32_t frames = in.below(max_frames + 1);
    const auto audio_kind = in.take<std::uint8_t>() % 3;
    for (std::uint32_t c = 0; c < channels; ++c) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        float x = 0.0f;
        if (audio_kind == 1) x = 0.5f * std::sin(0.0144f * static_cast<float>(phase + i));
        if (audio_kind == 2) x = in.take<float>();  // any bit pattern: NaN, infinities, huge
        input_audio[c][i] = x;
        if (!in_place) output_audio[c][i] = std::numeric_limits<float>::quiet_NaN();  // unwritten shows
      }
    }
    phase += frames;
    decoded.clear();
    const std::uint32_t count = in.below(max_events_per_block + 1);
    for (std::uint32_t k = 0; k < count; ++k) decoded.push_back(decode_event(in, frames, ids));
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
