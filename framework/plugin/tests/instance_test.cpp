/*
 * Drives a plug-in built through EntryGlue over the CLAP interfaces, as a host would. The
 * PluginInstance fixture gets the factory, creates the Doubler for test_host and calls init; each
 * test then works through plugin's function pointers and the extension tables fetched with ext.
 * Doubler records the sample rate, channel count, resets and notes it receives, so the tests can
 * check what the framework passed on. The last two tests call apply_state_document and
 * state_float_text directly, with no instance.
 */
#include "framework/plugin/instance.h"

#include <gtest/gtest.h>

#include <cmath>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "framework/plugin/entry.h"
#include "framework/plugin/state.h"
#include "framework/plugin/tests/fake_events.h"

namespace vorlix::framework {
namespace {

using namespace testing;

// Display names, used by value_to_text ("Wild"). An enum is saved by its id ("wild"), and loading
// a name instead of an id is skipped.
constexpr std::array<std::string_view, 2> mode_names{"Calm", "Wild"};
constexpr std::array<std::string_view, 2> mode_ids{"calm", "wild"};

// A plug-in that doubles its input and records what the framework told it.
class Doubler final : public Plugin {
 public:
  // Range 0 to 4, default 2. The host sees it normalized: default_value 0.5, 0.25 shows as "1 x",
  // "3 x" parses to 0.75, and the default gain of 2 doubles the audio in
  // ProcessCopiesInputAndWorksInPlace.
  Param gain = Param::make_float("Gain", 0.0f, 4.0f, 2.0f, " x");
  Param mode = Param::make_enum("Mode", EnumChoices{mode_names, mode_ids}, 0);
  // The host sees steps 1 to 16 as 0 to 15. The default 4 is reported as 3, text "9" parses to 8,
  // and a flushed value of 10 sets 11.
  Param steps = Param::make_int("Steps", 1, 16, 4);
  // The third argument marks it as the bypass parameter; the host sees CLAP_PARAM_IS_BYPASS on
  // index 3.
  Param bypass = Param::make_bool("Bypass", false, true);
  // Written under "fields" in the saved state and replaced whole on load.
  std::map<std::string, std::string> fields{{"shape", "[1,2]"}};
  float rate = 0.0f;
  std::uint32_t channels = 0;
  int resets = 0;
  std::vector<NoteEvent> notes;

  ParamList list_params() override {
    return {{"gain", &gain, "Main"}, {"mode", &mode, ""}, {"steps", &steps, "Main/Sub"},
            {"bypass", &bypass, ""}};
  }
  // Sample rates below 1000 Hz are refused, so activate at 10 Hz fails. Latency is one hundredth
  // of the rate: 48000 gives 480 and 96000 gives 960.
  bool initialize(const AudioLayout& layout, const BufferConfig& config,
                  InitContext& context) override {
    if (config.sample_rate < 1000.0f) return false;
    rate = config.sample_rate;
    channels = layout.channels;
    context.set_latency(static_cast<std::uint32_t>(config.sample_rate / 100.0f));
    return true;
  }
  void reset() noexcept override { ++resets; }
  // Scales the buffer in place. The output already holds the copied input, so the output becomes
  // twice the input while the input arrays stay untouched. KeepAlive comes back to the host as
  // CLAP_PROCESS_CONTINUE.
  ProcessStatus process(const AudioBuffer& buffer, NoteEvents& events) noexcept override {
    for (float* channel : buffer.channels) {
      for (std::uint32_t i = 0; i < buffer.frames; ++i) channel[i] *= gain.value();
    }
    while (auto n = events.next()) notes.push_back(*n);
    return ProcessStatus::KeepAlive;
  }
  std::map<std::string, std::string> save_persisted_fields() override { return fields; }
  void load_persisted_fields(const std::map<std::string, std::string>& f) override { fields = f; }
  // Asked for ids the framework does not answer itself; "test.extra" returns the plug-in, which
  // AnswersExactlyItsExtensions checks.
  const void* extension(std::string_view id) noexcept override {
    return id == "test.extra" ? this : nullptr;
  }
};

// The empty url string reaches the descriptor as "", while nullopt gives nullptr. The two layouts
// make two audio-port configs, stereo at index 0 and mono at index 1.
const PluginDefinition& doubler_definition() {
  static const PluginDefinition d{
      DescriptorSpec{"org.example.doubler", "Doubler", "Example", std::string{}, std::nullopt,
                     std::nullopt, "1.0.0", "Doubles", {"audio-effect", "stereo", "mono"}},
      {AudioLayout{2}, AudioLayout{1}},
      NotePortSpec{"Note Input", CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI,
                   CLAP_NOTE_DIALECT_CLAP},
      [] { return std::unique_ptr<Plugin>(new Doubler); }};
  return d;
}

using Glue = EntryGlue<&doubler_definition>;

// Reset before the second activation, which changes latency from 480 to 960 and must notify the
// host exactly once.
int latency_changes = 0;
const clap_host_latency host_latency{[](const clap_host*) { ++latency_changes; }};

// Latency is the only host extension offered.
const void* host_extension(const clap_host*, const char* id) {
  return std::string_view(id) == CLAP_EXT_LATENCY ? &host_latency : nullptr;
}

// The host pointer passed to create_plugin; creating with a null host fails.
const clap_host test_host{CLAP_VERSION, nullptr, "test", "test", "", "1",
                          host_extension, [](const clap_host*) {}, [](const clap_host*) {},
                          [](const clap_host*) {}};

template <class T>
const T* ext(const clap_plugin* p, const char* id) {
  return static_cast<const T*>(p->get_extension(p, id));
}

// Glue::init must succeed before any plug-in is created. SetUp leaves the plug-in initialized but
// not active, so each test starts from the same point.
class PluginInstance : public ::testing::Test {
 protected:
  const clap_plugin_factory* factory =
      static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin* plugin = nullptr;
  Doubler* doubler = nullptr;

  void SetUp() override {
    ASSERT_TRUE(Glue::init("/nowhere"));
    ASSERT_NE(factory, nullptr);
    plugin = factory->create_plugin(factory, &test_host, "org.example.doubler");
    ASSERT_NE(plugin, nullptr);
    doubler = static_cast<Doubler*>(plugin_from(plugin));
    ASSERT_NE(doubler, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
  }
  void TearDown() override {
    if (plugin) plugin->destroy(plugin);
  }
};

// The factory answers only CLAP_PLUGIN_FACTORY_ID and creates only the one id it describes.
TEST(PluginFactory, OffersOneDescriptorAndCreatesOnlyItsId) {
  EXPECT_EQ(Glue::get_factory("clap.other-factory"), nullptr);
  EXPECT_EQ(Glue::get_factory(nullptr), nullptr);
  const auto* factory =
      static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  // The same pointer both times, so the descriptor is built once and then kept.
  EXPECT_EQ(d, factory->get_plugin_descriptor(factory, 0));  // built once
  EXPECT_STREQ(d->id, "org.example.doubler");
  ASSERT_NE(d->url, nullptr);
  EXPECT_STREQ(d->url, "");
  EXPECT_EQ(d->manual_url, nullptr);
  EXPECT_EQ(d->support_url, nullptr);
  EXPECT_EQ(d->clap_version.major, 1u);
  EXPECT_EQ(d->clap_version.minor, 2u);
  EXPECT_EQ(d->clap_version.revision, 2u);
  std::vector<std::string> features;
  // The features array is null-terminated; the loop stops at that null.
  for (auto f = d->features; *f; ++f) features.emplace_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "stereo", "mono"}));

  EXPECT_EQ(factory->create_plugin(factory, &test_host, "org.example.other"), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, &test_host, nullptr), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, nullptr, "org.example.doubler"), nullptr);
}

// Each call out of turn fails or is ignored and leaves the state as it was.
TEST_F(PluginInstance, LifecycleOutOfOrderIsRefused) {
  EXPECT_FALSE(plugin->init(plugin));               // twice
  EXPECT_FALSE(plugin->start_processing(plugin));   // not active
  clap_process proc{};
  EXPECT_EQ(plugin->process(plugin, &proc), CLAP_PROCESS_ERROR);
  // Refused by Doubler::initialize, which does not accept 10 Hz, so the instance stays inactive.
  EXPECT_FALSE(plugin->activate(plugin, 10.0, 1, 512));  // the plug-in refuses
  EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 512));
  EXPECT_EQ(doubler->rate, 48000.0f);
  EXPECT_EQ(doubler->channels, 2u);
  const auto* latency = ext<clap_plugin_latency>(plugin, CLAP_EXT_LATENCY);
  ASSERT_NE(latency, nullptr);
  EXPECT_EQ(latency->get(plugin), 480u);
  const auto* configs = ext<clap_plugin_audio_ports_config>(plugin, CLAP_EXT_AUDIO_PORTS_CONFIG);
  // A port config can be selected only while inactive.
  EXPECT_FALSE(configs->select(plugin, 1));  // only while inactive
  EXPECT_TRUE(plugin->start_processing(plugin));
  // Starting to process calls reset once.
  EXPECT_EQ(doubler->resets, 1);
  EXPECT_FALSE(plugin->start_processing(plugin));
  // Ignored because processing is running. The instance stays usable, and stop_processing is
  // needed before deactivate takes effect.
  plugin->deactivate(plugin);  // refused while processing
  EXPECT_TRUE(plugin_from(plugin) != nullptr);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  latency_changes = 0;
  // Selecting config 1, the mono layout, makes the next activation pass one channel.
  EXPECT_TRUE(configs->select(plugin, 1));
  EXPECT_TRUE(plugin->activate(plugin, 96000.0, 1, 512));
  EXPECT_EQ(doubler->channels, 1u);
  EXPECT_EQ(latency->get(plugin), 960u);
  EXPECT_EQ(latency_changes, 1);
  // Destroying while processing stops and deactivates first (TearDown).
  EXPECT_TRUE(plugin->start_processing(plugin));
  // plugin_from returns null for a null pointer and for a clap_plugin that no factory made.
  EXPECT_EQ(plugin_from(nullptr), nullptr);
  clap_plugin stranger{};
  EXPECT_EQ(plugin_from(&stranger), nullptr);
}

TEST_F(PluginInstance, AnswersExactlyItsExtensions) {
  for (const char* id : {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_NOTE_PORTS,
                         CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_TAIL,
                         CLAP_EXT_RENDER, CLAP_EXT_REMOTE_CONTROLS}) {
    EXPECT_NE(plugin->get_extension(plugin, id), nullptr) << id;
  }
  // The draft remote-controls id is not answered, only the final one.
  for (const char* id : {"clap.gui", "clap.voice-info", "clap.remote-controls.draft/2", ""}) {
    EXPECT_EQ(plugin->get_extension(plugin, id), nullptr) << id;
  }
  EXPECT_EQ(plugin->get_extension(plugin, nullptr), nullptr);
  EXPECT_EQ(plugin->get_extension(plugin, "test.extra"), doubler);  // the plug-in's hook

  const auto* configs = ext<clap_plugin_audio_ports_config>(plugin, CLAP_EXT_AUDIO_PORTS_CONFIG);
  ASSERT_EQ(configs->count(plugin), 2u);
  clap_audio_ports_config c{};
  ASSERT_TRUE(configs->get(plugin, 0, &c));
  EXPECT_EQ(c.main_input_channel_count, 2u);
  EXPECT_STREQ(c.main_output_port_type, CLAP_PORT_STEREO);
  ASSERT_TRUE(configs->get(plugin, 1, &c));
  EXPECT_EQ(c.main_output_channel_count, 1u);
  EXPECT_STREQ(c.main_input_port_type, CLAP_PORT_MONO);
  EXPECT_FALSE(configs->get(plugin, 2, &c));
  EXPECT_FALSE(configs->get(plugin, 0, nullptr));

  const auto* ports = ext<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS);
  EXPECT_EQ(ports->count(plugin, true), 1u);
  clap_audio_port_info info{};
  ASSERT_TRUE(ports->get(plugin, 0, false, &info));
  EXPECT_EQ(info.channel_count, 2u);
  EXPECT_EQ(info.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
  EXPECT_FALSE(ports->get(plugin, 1, false, &info));

  const auto* notes = ext<clap_plugin_note_ports>(plugin, CLAP_EXT_NOTE_PORTS);
  EXPECT_EQ(notes->count(plugin, true), 1u);
  EXPECT_EQ(notes->count(plugin, false), 0u);
  clap_note_port_info n{};
  ASSERT_TRUE(notes->get(plugin, 0, true, &n));
  EXPECT_STREQ(n.name, "Note Input");
  EXPECT_EQ(n.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
  EXPECT_EQ(n.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);
  EXPECT_FALSE(notes->get(plugin, 0, false, &n));

  const auto* remote = ext<clap_plugin_remote_controls>(plugin, CLAP_EXT_REMOTE_CONTROLS);
  EXPECT_EQ(remote->count(plugin), 0u);
}

// Infos come in list_params order; ids are param_id_hash of the key, and module is the group path
// given in the list.
TEST_F(PluginInstance, ParamsReachTheHostWithIdsFlagsRangesAndTexts) {
  const auto* params = ext<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
  ASSERT_EQ(params->count(plugin), 4u);
  clap_param_info info{};
  ASSERT_TRUE(params->get_info(plugin, 0, &info));
  EXPECT_EQ(info.id, param_id_hash("gain"));
  EXPECT_STREQ(info.name, "Gain");
  EXPECT_STREQ(info.module, "Main");
  EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE);
  // A float parameter spans 0 to 1 for the host; the default gain of 2 out of 4 becomes 0.5.
  EXPECT_EQ(info.max_value, 1.0);
  EXPECT_EQ(info.default_value, 0.5);
  ASSERT_TRUE(params->get_info(plugin, 2, &info));
  EXPECT_EQ(info.flags,
            CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_STEPPED);
  // An int parameter is stepped and counted from zero: 1 to 16 becomes 0 to 15.
  EXPECT_EQ(info.max_value, 15.0);
  EXPECT_EQ(info.default_value, 3.0);
  EXPECT_STREQ(info.module, "Main/Sub");
  ASSERT_TRUE(params->get_info(plugin, 3, &info));
  EXPECT_NE(info.flags & CLAP_PARAM_IS_BYPASS, 0u);
  EXPECT_FALSE(params->get_info(plugin, 4, &info));
  EXPECT_FALSE(params->get_info(plugin, 0, nullptr));

  const clap_id steps = param_id_hash("steps");
  double v = -1.0;
  ASSERT_TRUE(params->get_value(plugin, steps, &v));
  EXPECT_EQ(v, 3.0);
  EXPECT_FALSE(params->get_value(plugin, 999, &v));
  EXPECT_FALSE(params->get_value(plugin, steps, nullptr));

  char text[64];
  ASSERT_TRUE(params->value_to_text(plugin, param_id_hash("gain"), 0.25, text, sizeof text));
  EXPECT_STREQ(text, "1 x");
  ASSERT_TRUE(params->value_to_text(plugin, param_id_hash("mode"), 1.0, text, sizeof text));
  EXPECT_STREQ(text, "Wild");
  // With a capacity of 2 there is room for one character and the terminator.
  ASSERT_TRUE(params->value_to_text(plugin, param_id_hash("gain"), 0.25, text, 2));
  EXPECT_STREQ(text, "1");  // cut to the capacity, still terminated
  EXPECT_FALSE(params->value_to_text(plugin, param_id_hash("gain"), 0.25, text, 0));
  EXPECT_FALSE(params->value_to_text(plugin, param_id_hash("gain"), 0.25, nullptr, 8));
  EXPECT_FALSE(params->value_to_text(plugin, 999, 0.25, text, sizeof text));
  // A NaN value is refused rather than written as text.
  EXPECT_FALSE(params->value_to_text(plugin, param_id_hash("gain"), std::nan(""), text, 8));

  ASSERT_TRUE(params->text_to_value(plugin, param_id_hash("gain"), "3 x", &v));
  EXPECT_EQ(v, 0.75);
  ASSERT_TRUE(params->text_to_value(plugin, steps, "9", &v));
  EXPECT_EQ(v, 8.0);
  EXPECT_FALSE(params->text_to_value(plugin, steps, "nine", &v));
  EXPECT_FALSE(params->text_to_value(plugin, steps, nullptr, &v));
  EXPECT_FALSE(params->text_to_value(plugin, 999, "1", &v));

  // A flush with no output list still applies its input events.
  FakeEvents events;
  events.add(param_value(0, steps, 10.0));
  params->flush(plugin, events.list(), nullptr);
  EXPECT_EQ(doubler->steps.int_value(), 11);
  // Null input and null output lists are accepted.
  params->flush(plugin, nullptr, nullptr);
}

TEST_F(PluginInstance, ProcessCopiesInputAndWorksInPlace) {
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
  ASSERT_TRUE(plugin->start_processing(plugin));
  std::array<float, 4> in_l{1, 2, 3, 4}, in_r{5, 6, 7, 8}, out_l{}, out_r{};
  std::array<float*, 2> in_ch{in_l.data(), in_r.data()}, out_ch{out_l.data(), out_r.data()};
  clap_audio_buffer in{in_ch.data(), nullptr, 2, 0, 0};
  // The constant mask starts at 3, with both channels flagged, and process must clear it to 0.
  clap_audio_buffer out{out_ch.data(), nullptr, 2, 0, 3};
  FakeEvents events;
  events.add(note(CLAP_EVENT_NOTE_ON, 2, 60));
  clap_process proc{-1, 4, nullptr, &in, &out, 1, 1, events.list(), nullptr};
  EXPECT_EQ(plugin->process(plugin, &proc), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(out_l, (std::array<float, 4>{2, 4, 6, 8}));
  EXPECT_EQ(out_r, (std::array<float, 4>{10, 12, 14, 16}));
  EXPECT_EQ(in_l, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(out.constant_mask, 0u);
  ASSERT_EQ(doubler->notes.size(), 1u);
  EXPECT_EQ(doubler->notes[0].timing, 2u);

  // In place: the same buffers in and out.
  clap_process same{-1, 4, nullptr, &out, &out, 1, 1, nullptr, nullptr};
  // Output is also input, so the doubled values double again: 2 becomes 4.
  plugin->process(plugin, &same);
  EXPECT_EQ(out_l, (std::array<float, 4>{4, 8, 12, 16}));

  // Missing pieces never crash: no input (silence), a null channel, no output.
  clap_process no_input{-1, 4, nullptr, nullptr, &out, 0, 1, nullptr, nullptr};
  // Without an input buffer the output is silent: 0 times 2.
  plugin->process(plugin, &no_input);
  EXPECT_EQ(out_l, (std::array<float, 4>{}));
  std::array<float*, 2> half{in_l.data(), nullptr};
  clap_audio_buffer half_in{half.data(), nullptr, 2, 0, 0};
  clap_process half_proc{-1, 4, nullptr, &half_in, &out, 1, 1, nullptr, nullptr};
  // Left copies in_l (1..4) and is doubled; the null right input channel leaves right silent.
  plugin->process(plugin, &half_proc);
  EXPECT_EQ(out_l, (std::array<float, 4>{2, 4, 6, 8}));
  EXPECT_EQ(out_r, (std::array<float, 4>{}));
  clap_audio_buffer null_out{nullptr, nullptr, 2, 0, 0};
  clap_process no_output{-1, 4, nullptr, &in, &null_out, 1, 1, nullptr, nullptr};
  // A buffer with no channel array is skipped without failing the block; only a null process
  // pointer is an error.
  EXPECT_EQ(plugin->process(plugin, &no_output), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(plugin->process(plugin, nullptr), CLAP_PROCESS_ERROR);
}

// Reads and writes at most chunk bytes per call, so save and load must loop over short transfers.
// With full set, every write returns 0.
struct MemoryStream {
  std::vector<std::uint8_t> bytes;
  std::size_t read_at = 0;
  std::size_t chunk = 3;  // short reads and writes
  bool full = false;

  clap_ostream out{this, [](const clap_ostream* s, const void* data, std::uint64_t n) -> std::int64_t {
                     auto* self = static_cast<MemoryStream*>(s->ctx);
                     if (self->full) return 0;
                     const auto k = std::min<std::uint64_t>(n, self->chunk);
                     const auto* b = static_cast<const std::uint8_t*>(data);
                     self->bytes.insert(self->bytes.end(), b, b + k);
                     return static_cast<std::int64_t>(k);
                   }};
  clap_istream in{this, [](const clap_istream* s, void* data, std::uint64_t n) -> std::int64_t {
                    auto* self = static_cast<MemoryStream*>(s->ctx);
                    // Never reads past the stored bytes, so once they are used up each read
                    // returns 0.
                    const auto k = std::min<std::uint64_t>(
                        {n, self->chunk, self->bytes.size() - self->read_at});
                    std::memcpy(data, self->bytes.data() + self->read_at, k);
                    self->read_at += k;
                    return static_cast<std::int64_t>(k);
                  }};
};

TEST_F(PluginInstance, StateRoundTripsThroughShortReadsAndWrites) {
  const auto* state = ext<clap_plugin_state>(plugin, CLAP_EXT_STATE);
  doubler->gain.set_value(0.1);
  doubler->mode.set_value(1);
  doubler->steps.set_value(7);
  doubler->bypass.set_value(1);
  MemoryStream stream;
  ASSERT_TRUE(state->save(plugin, &stream.out));
  // An eight-byte header comes before the JSON. Its first byte equals the JSON length, which fits
  // in one byte here.
  const std::string json(stream.bytes.begin() + 8, stream.bytes.end());
  EXPECT_EQ(stream.bytes[0], json.size());
  // Params are written sorted by key, each value tagged with its type; the enum is stored by its
  // id.
  EXPECT_EQ(json,
            "{\"version\":\"1.0.0\",\"params\":{\"bypass\":{\"bool\":true},\"gain\":{\"f32\":0.1},"
            "\"mode\":{\"string\":\"wild\"},\"steps\":{\"i32\":7}},"
            "\"fields\":{\"shape\":\"[1,2]\"}}");

  doubler->gain.set_value(3.0);
  doubler->mode.set_value(0);
  doubler->steps.set_value(1);
  doubler->bypass.set_value(0);
  doubler->fields.clear();
  ASSERT_TRUE(state->load(plugin, &stream.in));
  EXPECT_EQ(doubler->gain.value(), 0.1f);
  EXPECT_EQ(doubler->mode.index(), 1u);
  EXPECT_EQ(doubler->steps.int_value(), 7);
  EXPECT_TRUE(doubler->bypass.bool_value());
  EXPECT_EQ(doubler->fields.at("shape"), "[1,2]");

  MemoryStream refused;
  refused.full = true;
  EXPECT_FALSE(state->save(plugin, &refused.out));
  // Copying also copies in.ctx, which still points at stream, so it is set to the copy. Twenty
  // bytes are too few for the JSON, and load fails.
  MemoryStream truncated = stream;
  truncated.read_at = 0;
  truncated.bytes.resize(20);
  truncated.in.ctx = &truncated;
  EXPECT_FALSE(state->load(plugin, &truncated.in));
  EXPECT_FALSE(state->load(plugin, nullptr));
  EXPECT_FALSE(state->save(plugin, nullptr));
}

// Every case starts from gain 2, mode 0 and steps 4, so an unchanged value shows the entry was
// skipped or the whole document refused.
TEST(StateDocument, LoadRulesKeepValuesOnBadInput) {
  Param gain = Param::make_float("Gain", 0.0f, 4.0f, 2.0f, "");
  Param mode = Param::make_enum("Mode", EnumChoices{mode_names, mode_ids}, 0);
  Param steps = Param::make_int("Steps", 1, 16, 4);
  ParamTable table{ParamList{{"gain", &gain, ""}, {"mode", &mode, ""}, {"steps", &steps, ""}}};
  std::map<std::string, std::string> fields;

  struct Case {
    const char* label;
    const char* doc;
    bool ok;
    float gain, mode, steps;
  };
  // Missing "params" or "fields", bad JSON, an unknown type tag or two tags in one entry refuse
  // the whole document with nothing applied. A missing version is accepted. Entries of the wrong
  // kind, null values, unknown keys and unknown enum ids are skipped. An enum also loads from an
  // i32 index. Out-of-range numbers are clamped: steps 99 becomes 16 and gain -5 becomes 0. The
  // sequence form holds the version, the params and the fields in order.
  const std::array<Case, 11> cases{{
      {"no version", R"({"params":{"gain":{"f32":1.5}},"fields":{}})", true, 1.5f, 0, 4},
      {"no fields", R"({"params":{"gain":{"f32":1.5}}})", false, 2, 0, 4},
      {"no params", R"({"fields":{}})", false, 2, 0, 4},
      {"not json", R"({"params":)", false, 2, 0, 4},
      {"bad type fails all", R"({"params":{"gain":{"f32":1},"mode":{"f64":1}},"fields":{}})",
       false, 2, 0, 4},
      {"two keys fail all", R"({"params":{"gain":{"f32":1,"i32":1}},"fields":{}})", false, 2, 0, 4},
      {"wrong kind skipped", R"({"params":{"steps":{"f32":9.0},"gain":{"bool":true}},"fields":{}})",
       true, 2, 0, 4},
      {"null skipped", R"({"params":{"gain":{"f32":null}},"fields":{}})", true, 2, 0, 4},
      {"enum by id or index",
       R"({"params":{"mode":{"i32":1},"steps":{"i32":99},"gain":{"f32":-5}},"fields":{}})", true,
       0, 1, 16},
      {"unknown id and index skipped",
       R"({"params":{"mode":{"string":"Wild"},"steps":{"i32":3},"x":{"f32":1}},"fields":{}})",
       true, 2, 0, 3},
      {"sequence form", R"(["0.1",{"mode":{"string":"wild"}},{}])", true, 2, 1, 4},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gain.set_value(2.0);
    mode.set_value(0);
    steps.set_value(4);
    EXPECT_EQ(apply_state_document(c.doc, table, fields), c.ok);
    EXPECT_EQ(gain.value(), c.gain);
    EXPECT_EQ(mode.value(), c.mode);
    EXPECT_EQ(steps.value(), c.steps);
  }
  // Arrays nested 100 deep are refused.
  std::string deep(100, '[');
  deep += std::string(100, ']');
  EXPECT_FALSE(apply_state_document(deep, table, fields));
}

// Whole numbers keep ".0", very small values use an exponent, and infinity is written as null.
TEST(StateDocument, FloatTexts) {
  EXPECT_EQ(state_float_text(-42.0f), "-42.0");
  EXPECT_EQ(state_float_text(0.0f), "0.0");
  EXPECT_EQ(state_float_text(-2.5f), "-2.5");
  EXPECT_EQ(state_float_text(1e-7f), "1e-07");
  EXPECT_EQ(state_float_text(std::numeric_limits<float>::infinity()), "null");
}

}  // namespace
}  // namespace vorlix::framework
