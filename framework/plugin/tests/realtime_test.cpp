// The audio-thread path of the framework allocates nothing: process with
// parameter, note and transport events, a queue of editor changes and a state
// load's re-activation to take, reset, and a parameter flush between blocks.
#include <gtest/gtest.h>

#include "common/dsp/tests/alloc_count.h"
#include "framework/plugin/entry.h"
#include "framework/plugin/instance.h"
#include "framework/plugin/tests/fake_events.h"
#include "framework/plugin/tests/fake_host.h"

namespace vorlix::framework {
namespace {

using namespace testing;

// A minimal plug-in: its process counts every note event it is handed and scales each sample by
// the gain, so the output shows which gain the block ended with.
class Counter final : public Plugin {
 public:
  Param gain = Param::make_float("Gain", 0.0f, 1.0f, 1.0f, "");
  int notes = 0;
  int resets = 0;
  ParamList list_params() override { return {{"gain", &gain, ""}}; }
  bool initialize(const AudioLayout&, const BufferConfig&, InitContext&) override { return true; }
  void reset() noexcept override { ++resets; }
  ProcessStatus process(const AudioBuffer& buffer, NoteEvents& events) noexcept override {
    while (events.next()) ++notes;
    for (float* c : buffer.channels) {
      for (std::uint32_t i = 0; i < buffer.frames; ++i) c[i] *= gain.value();
    }
    return ProcessStatus::KeepAlive;
  }
};

// The definition is a function-local static, so EntryGlue can be instantiated on this function's
// address and get the same object on every call.
const PluginDefinition& counter() {
  static const PluginDefinition d{
      DescriptorSpec{"org.example.counter", "Counter", "", std::nullopt, std::nullopt,
                     std::nullopt, "1", "", {}},
      {AudioLayout{2}},
      std::nullopt,
      [] { return std::unique_ptr<Plugin>(new Counter); }};
  return d;
}

TEST(AudioThreadAllocations, ProcessAllocatesNothing) {
  using Glue = EntryGlue<&counter>;
  const auto* factory =
      static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin* plugin = factory->create_plugin(factory, &params_host, "org.example.counter");
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
  ASSERT_TRUE(plugin->start_processing(plugin));
  // plugin_from gives back the framework instance behind the handle, here the Counter that the
  // definition created.
  auto* c = static_cast<Counter*>(plugin_from(plugin));

  FakeEvents events;
  const clap_id gain = param_id_hash("gain");
  // Two of these events, the note on at frame 10 and the MIDI note off at frame 100, reach the
  // plug-in as notes; the value and the modulation change the gain inside the block.
  events.add(param_value(0, gain, 0.5));
  events.add(note(CLAP_EVENT_NOTE_ON, 10, 60));
  events.add(transport(64));
  events.add(param_mod(70, gain, 0.1));
  events.add(midi(100, 0x80, 60, 0));
  // Buffers, event lists and the output recorder are all built before the allocation scope opens,
  // so only the calls made after it are measured.
  std::vector<float> in_l(256, 1.0f), in_r(256, 1.0f), out_l(256), out_r(256);
  std::array<float*, 2> in_ch{in_l.data(), in_r.data()}, out_ch{out_l.data(), out_r.data()};
  clap_audio_buffer in{in_ch.data(), nullptr, 2, 0, 0};
  clap_audio_buffer out{out_ch.data(), nullptr, 2, 0, 0};
  RecordingEvents sent;
  clap_process proc{-1, 256, nullptr, &in, &out, 1, 1, events.list(), sent.list()};
  // A state load waits for the block to take it.
  ASSERT_TRUE(load_state_bytes(plugin, save_state_bytes(plugin)));
  const int resets = c->resets;
  // An editor gesture is queued from outside the audio thread for the block to take.
  c->editor_context().begin_set_parameter(c->gain);
  c->editor_context().set_parameter_normalized(c->gain, 0.25);
  c->editor_context().end_set_parameter(c->gain);

  const auto* params =
      static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));

  // Allocations are counted from here until the scope ends, covering process, reset and the flush.
  const vorlix::test::AllocationScope scope;
  const clap_process_status status = plugin->process(plugin, &proc);
  plugin->reset(plugin);
  // A flush between two blocks is an audio-thread call too.
  c->editor_context().set_parameter_normalized(c->gain, 1.0);
  params->flush(plugin, events.list(), sent.list());
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_EQ(scope.deallocations(), 0u);
  EXPECT_EQ(status, CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(c->notes, 2);
  EXPECT_EQ(c->resets, resets + 2);  // the block took the load's, then the host's
  EXPECT_EQ(sent.events.size(), 4u);
  // The last sample is 1.0 times the gain at the end of the block: the host's 0.5 plus the 0.1
  // modulation from frame 70.
  EXPECT_FLOAT_EQ(out_l[255], 0.6f);
  plugin->destroy(plugin);
}

}  // namespace
}  // namespace vorlix::framework
