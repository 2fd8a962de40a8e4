/*
 * Tests the strip plug-in through the CLAP calls a host makes: the factory's single descriptor,
 * audio and note ports, parameter metadata, activation with latency and tail, and state save and
 * load, including a load that swaps a fresh chain into an active instance. The StripInstance
 * fixture creates and inits one instance per test under a host that offers nothing. Tests reach
 * the StripPlugin behind the clap_plugin through framework::plugin_from to set parameters and read
 * chain state directly. The last test builds its own instance on a listening host to check the
 * editor's write-back against a host that flushes late and little.
 */
#include "vorlix/descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/plugin/entry.h"
#include "framework/plugin/tests/listening_host.h"
#include "vorlix/params/settings_bridge.h"
#include "vorlix/params/write_back.h"
#include "vorlix/strip_plugin.h"
#include "vorlix/tests/clap_access.h"

namespace vorlix {
namespace {

using Entry = framework::EntryGlue<&strip_definition>;

using testing_clap::ext;
using testing_clap::test_host;

// Each test starts from a freshly created and initialised instance, and TearDown destroys it, so
// no parameter edit or activation carries over between tests.
class StripInstance : public ::testing::Test {
 protected:
  const clap_plugin_factory* factory =
      static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin* plugin = nullptr;

  void SetUp() override {
    ASSERT_TRUE(Entry::init(""));
    // The temporary std::string gives create_plugin a null-terminated copy of plugin_id; it lives
    // until the end of the full expression, so the pointer is only used during the call.
    plugin = factory->create_plugin(factory, &test_host, std::string(plugin_id).c_str());
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
  }
  void TearDown() override { plugin->destroy(plugin); }
};

TEST(StripDescriptor, TextsAndFeaturesAsDeclared) {
  const auto* factory =
      static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_NE(factory, nullptr);
  // Exactly one plug-in: index 1 has no descriptor, and an unknown id creates nothing, as the last
  // two checks confirm.
  ASSERT_EQ(factory->get_plugin_count(factory), 1u);
  const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "com.stelmar.vorlix");
  EXPECT_STREQ(d->name, "Vorlix");
  EXPECT_STREQ(d->vendor, "Stelmar");
  EXPECT_STREQ(d->version, "0.2.0");
  EXPECT_STREQ(d->description,
               "One tracked channel strip: Helvane, Grisk and Tessik behind one note tracker, in "
               "any order");
  ASSERT_NE(d->url, nullptr);
  EXPECT_STREQ(d->url, "");
  EXPECT_EQ(d->manual_url, nullptr);
  EXPECT_EQ(d->support_url, nullptr);
  std::vector<std::string> features;
  // features is a null-terminated array of C strings, so the loop stops at its null entry.
  for (auto f = d->features; *f; ++f) features.emplace_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "distortion", "equalizer",
                                                "stereo", "mono"}));
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, &test_host, "com.stelmar.other"), nullptr);
}

TEST_F(StripInstance, LayoutsNotePortAndParameters) {
  const auto* configs = ext<clap_plugin_audio_ports_config>(plugin, CLAP_EXT_AUDIO_PORTS_CONFIG);
  ASSERT_NE(configs, nullptr);
  // Index 0 is the stereo configuration and index 1 the mono one; selecting 1 must leave one
  // single-channel main port in each direction, read back through the audio ports extension.
  ASSERT_EQ(configs->count(plugin), 2u);
  clap_audio_ports_config c{};
  ASSERT_TRUE(configs->get(plugin, 0, &c));
  EXPECT_EQ(c.main_input_channel_count, 2u);
  EXPECT_EQ(c.main_output_channel_count, 2u);
  ASSERT_TRUE(configs->get(plugin, 1, &c));
  EXPECT_EQ(c.main_input_channel_count, 1u);
  EXPECT_EQ(c.main_output_channel_count, 1u);
  EXPECT_TRUE(configs->select(plugin, 1));
  const auto* ports = ext<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS);
  clap_audio_port_info port{};
  ASSERT_TRUE(ports->get(plugin, 0, true, &port));
  EXPECT_EQ(port.channel_count, 1u);
  EXPECT_STREQ(port.port_type, "mono");
  EXPECT_EQ(ports->count(plugin, true), 1u);
  EXPECT_EQ(ports->count(plugin, false), 1u);

  const auto* notes = ext<clap_plugin_note_ports>(plugin, CLAP_EXT_NOTE_PORTS);
  clap_note_port_info n{};
  ASSERT_TRUE(notes->get(plugin, 0, true, &n));
  EXPECT_STREQ(n.name, "Note Input");
  EXPECT_EQ(n.id, 0u);
  EXPECT_EQ(n.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
  EXPECT_EQ(n.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);
  EXPECT_EQ(notes->count(plugin, false), 0u);

  const auto* params = ext<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
  // Every one of the 42 parameters must be automatable, and exactly one carries the bypass flag.
  ASSERT_EQ(params->count(plugin), 42u);
  std::vector<std::string> modules;
  int bypass_flags = 0;
  for (std::uint32_t i = 0; i < 42; ++i) {
    clap_param_info info{};
    ASSERT_TRUE(params->get_info(plugin, i, &info));
    EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
    if (info.flags & CLAP_PARAM_IS_BYPASS) {
      ++bypass_flags;
      EXPECT_STREQ(info.name, "Bypass");
    }
    // Only a change of module starts a new entry, so runs collapse: the empty module appears twice
    // because ungrouped parameters come both before and after the Pitch group.
    if (modules.empty() || modules.back() != info.module) modules.emplace_back(info.module);
  }
  EXPECT_EQ(bypass_flags, 1);
  EXPECT_EQ(modules, (std::vector<std::string>{"", "Pitch", "", "Helvane", "Grisk", "Tessik"}));

  clap_param_info note{};
  // Index 1 is the note parameter; its default of 17 is shown as "F1".
  ASSERT_TRUE(params->get_info(plugin, 1, &note));
  EXPECT_EQ(note.default_value, 17.0);
  EXPECT_EQ(note.max_value, 60.0);
  char text[32];
  ASSERT_TRUE(params->value_to_text(plugin, note.id, 17.0, text, sizeof text));
  EXPECT_STREQ(text, "F1");

  for (const char* id : {CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER,
                         CLAP_EXT_REMOTE_CONTROLS}) {
    EXPECT_NE(plugin->get_extension(plugin, id), nullptr) << id;
  }
}

TEST_F(StripInstance, KeepsTheHostProcessingOnceActive) {
  const auto* tail = ext<clap_plugin_tail>(plugin, CLAP_EXT_TAIL);
  // Before activation there is no chain, so the tail is 0; once active it becomes INT32_MAX.
  EXPECT_EQ(tail->get(plugin), 0u);
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 16));
  ASSERT_TRUE(plugin->start_processing(plugin));
  std::array<float, 3> in_l{0.5f, -0.25f, 1.0f}, in_r{0.1f, 0.2f, 0.3f}, out_l{}, out_r{};
  std::array<float*, 2> in_ch{in_l.data(), in_r.data()}, out_ch{out_l.data(), out_r.data()};
  clap_audio_buffer in{in_ch.data(), nullptr, 2, 0, 0};
  clap_audio_buffer out{out_ch.data(), nullptr, 2, 0, 0};
  // A 3-frame block with one stereo input and one stereo output, an unknown steady time (-1) and
  // no event lists.
  clap_process proc{-1, 3, nullptr, &in, &out, 1, 1, nullptr, nullptr};
  EXPECT_EQ(plugin->process(plugin, &proc), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(out_l, (std::array<float, 3>{}));  // still inside the latency
  EXPECT_EQ(tail->get(plugin), static_cast<std::uint32_t>(INT32_MAX));
  const auto* latency = ext<clap_plugin_latency>(plugin, CLAP_EXT_LATENCY);
  // The latency reported at 48 kHz, which the 3-frame block above stays well inside.
  EXPECT_EQ(latency->get(plugin), 3462u);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
}

TEST_F(StripInstance, StateSavesEveryParameterAndRestoresIt) {
  auto* strip = static_cast<StripPlugin*>(framework::plugin_from(plugin));
  ASSERT_NE(strip, nullptr);
  strip->params->pitch.scale.set_value(1);
  strip->params->tessik.tone.set_value(19);
  std::string bytes;
  clap_ostream out{&bytes, [](const clap_ostream* s, const void* d, std::uint64_t n) {
                     static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(d), n);
                     return static_cast<std::int64_t>(n);
                   }};
  const auto* state = ext<clap_plugin_state>(plugin, CLAP_EXT_STATE);
  ASSERT_TRUE(state->save(plugin, &out));
  // The first 8 bytes of the stream precede the JSON text, so the checks start after them.
  const std::string json = bytes.substr(8);
  // rfind with position 0 returns 0 only when the JSON begins with this text.
  EXPECT_EQ(json.rfind("{\"version\":\"0.2.0\",\"params\":{\"bends\":{\"bool\":false},", 0), 0u);
  EXPECT_NE(json.find("\"gate\":{\"f32\":-42.0}"), std::string::npos);
  EXPECT_NE(json.find("\"scale\":{\"string\":\"minor\"}"), std::string::npos);
  EXPECT_NE(json.find("\"order\":{\"string\":\"helvane-grisk-tessik\"}"), std::string::npos);
  EXPECT_NE(json.find("\"helvane_harmonics\":{\"i32\":24}"), std::string::npos);

  // The values are changed after the save so the load must visibly restore them.
  strip->params->pitch.scale.set_value(0);
  strip->params->tessik.tone.set_value(4);
  std::size_t at = 0;
  // The offset is kept through a pointer; each read copies min(n, bytes left), so a read at the
  // end returns 0.
  struct Reader {
    std::string* bytes;
    std::size_t* at;
  } reader{&bytes, &at};
  clap_istream in{&reader, [](const clap_istream* s, void* d, std::uint64_t n) {
                    auto* r = static_cast<Reader*>(s->ctx);
                    const auto k = std::min<std::uint64_t>(n, r->bytes->size() - *r->at);
                    std::memcpy(d, r->bytes->data() + *r->at, k);
                    *r->at += k;
                    return static_cast<std::int64_t>(k);
                  }};
  ASSERT_TRUE(state->load(plugin, &in));
  // Scale index 1 is the value saved as "minor".
  EXPECT_EQ(strip->params->pitch.scale.index(), 1u);
  EXPECT_EQ(strip->params->tessik.tone.value(), 19.0f);
}

using testing_clap::load;
using testing_clap::save;

TEST_F(StripInstance, ALoadReactivatesAnActiveInstanceWithTheRestoredSettings) {
  auto* strip = static_cast<StripPlugin*>(framework::plugin_from(plugin));
  // The saved state holds drive 30 and gain 9 in slot 2; the values set afterwards (6 and all zero
  // gains) are the ones the chain is activated with.
  strip->params->grisk.drive.set_value(30.0);
  HelvaneGains gains{};
  gains[2] = 9.0f;
  ASSERT_TRUE(strip->params->fields.helvane_gains.write(gains));
  const std::string saved = save(plugin);
  strip->params->grisk.drive.set_value(6.0);
  ASSERT_TRUE(strip->params->fields.helvane_gains.write(HelvaneGains{}));

  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
  ASSERT_TRUE(plugin->start_processing(plugin));
  EXPECT_EQ(strip->chain->settings.grisk.drive, 6.0f);
  // Set to a nonzero count so the restored instance can be seen starting its snapshot count from 0
  // again.
  strip->snapshot_counter = 100;

  ASSERT_TRUE(load(plugin, saved));
  // The audio thread's chain is left alone until its next block takes the
  // fresh one, which carries the restored parameters and fields, and resets
  // the instance.
  EXPECT_EQ(strip->chain->settings.grisk.drive, 6.0f);
  // A zero-frame block with no audio buffers and no events, enough for the audio thread to take
  // the prepared chain.
  clap_process empty{-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr};
  EXPECT_EQ(plugin->process(plugin, &empty), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  // The new chain carries the restored drive and gain, while the latency stays 3462 samples
  // because the rate and layout are unchanged.
  EXPECT_EQ(strip->chain->settings.grisk.drive, 30.0f);
  EXPECT_EQ(strip->chain->settings.helvane.gains[2], 9.0f);
  EXPECT_EQ(strip->last_read.gains[2], 9.0f);
  EXPECT_EQ(strip->snapshot_counter, 0u);
  EXPECT_EQ(ext<clap_plugin_latency>(plugin, CLAP_EXT_LATENCY)->get(plugin), 3462u);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
}

TEST_F(StripInstance, ALoadDropsEditorValuesTheHostHasNotSeen) {
  auto* strip = static_cast<StripPlugin*>(framework::plugin_from(plugin));
  const std::string saved = save(plugin);
  auto& editor = strip->editor_context();
  editor.begin_set_parameter(strip->params->gate);
  // An editor edit the host has not been told about yet: gate moved to its top value inside a
  // closed gesture.
  editor.set_parameter_normalized(strip->params->gate, 1.0);
  editor.end_set_parameter(strip->params->gate);
  ASSERT_TRUE(load(plugin, saved));
  // The load puts gate back to its saved -42.
  EXPECT_EQ(strip->params->gate.value(), -42.0f);

  std::vector<std::uint16_t> sent;
  clap_output_events out{&sent, [](const clap_output_events* o, const clap_event_header* e) {
                           static_cast<std::vector<std::uint16_t>*>(o->ctx)->push_back(e->type);
                           return true;
                         }};
  // The flush gets no input events; the output list records only each event's type.
  ext<clap_plugin_params>(plugin, CLAP_EXT_PARAMS)->flush(plugin, nullptr, &out);
  // Only the gesture's begin and end reach the host; the editor's value itself is dropped by the
  // load.
  EXPECT_EQ(sent, (std::vector<std::uint16_t>{CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_GESTURE_END}));
}

// The editor's write-back running far ahead of a host that does not flush
// for a while and then takes 64 events per flush: drags held over many
// frames, switch and choice clicks. The host ends with the value the plug-in
// reports for every parameter, and every gesture closed once.
TEST(StripEditorWriteBack, AHostThatFlushesLateAndLittleEndsWithEveryValue) {
  ASSERT_TRUE(Entry::init(""));
  framework::testing::ListeningHost host(64);
  const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin* plugin = factory->create_plugin(factory, host.host(), std::string(plugin_id).c_str());
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  auto* strip = static_cast<StripPlugin*>(framework::plugin_from(plugin));
  const auto* params = ext<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
  // Starts with every parameter's value as reported before any edit, so parameters the editor
  // never sends keep these values.
  std::map<clap_id, double> host_values;  // what the host holds, from the start
  for (std::uint32_t i = 0; i < params->count(plugin); ++i) {
    clap_param_info info{};
    ASSERT_TRUE(params->get_info(plugin, i, &info));
    ASSERT_TRUE(params->get_value(plugin, info.id, &host_values[info.id]));
  }

  FrameworkEditContext context(strip->editor_context());
  GestureFlags open{};
  // step runs 0..39 in each 40-frame cycle; gate, tilt, drive and edge move every frame like
  // drags, while bypass, source and steps change on every 3rd, 5th and 7th frame.
  for (int frame = 0; frame < 600; ++frame) {
    const ChainSettings before = settings_from_params(*strip->params, read_persisted_arrays(*strip->params));
    ChainSettings edited = before;
    const auto step = static_cast<float>(frame % 40);
    edited.gate = -60.0f + step;
    edited.helvane.tilt = -12.0f + 0.5f * step;
    edited.grisk.drive = 0.9f * step;
    edited.tessik.edge = 5.0f + step;
    if (frame % 3 == 0) edited.bypass = !before.bypass;
    // The source cycles 0, 1, 2 and back to 0.
    if (frame % 5 == 0) edited.source = static_cast<Source>((static_cast<int>(before.source) + 1) % 3);
    // Keeps steps inside 1..16: 16 becomes 1, 3 becomes 4.
    if (frame % 7 == 0) edited.tessik.steps = 1 + before.tessik.steps % 16;
    // The drag flag is false only at step 39; frame 599 has step 39 (599 % 40), so the run ends
    // with no gesture left open.
    write_back_edits(*strip->params, context, before, edited, frame % 40 != 39, open);
  }
  ASSERT_EQ(open, GestureFlags{});
  // Gives the plug-in the flushes it asked the host for, so everything the write-back queued
  // reaches the listening host before its view is read.
  ASSERT_TRUE(framework::testing::honour_requests(host, plugin));

  const framework::testing::HostView view = framework::testing::view_of(host.heard);
  framework::testing::expect_every_gesture_closed_once(view);
  // Overwrites the host's copy with the last value it heard for each parameter.
  for (const auto& [id, value] : view.last_value) host_values[id] = value;
  for (std::uint32_t i = 0; i < params->count(plugin); ++i) {
    clap_param_info info{};
    ASSERT_TRUE(params->get_info(plugin, i, &info));
    double value = 0.0;
    ASSERT_TRUE(params->get_value(plugin, info.id, &value));
    // The host must end with exactly the value the plug-in reports for each parameter.
    EXPECT_EQ(host_values[info.id], value) << info.name;
  }
  plugin->destroy(plugin);
  Entry::deinit();
}

}  // namespace
}  // namespace vorlix
