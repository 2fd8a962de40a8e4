// The shell's settings refresh runs only when something it reads has been
// stored since the last one: a change from the host's events, the editor or a
// state load still acts from the first sample of the next block, and a read
// attempt that gave up is tried again.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "framework/plugin/entry.h"
#include "framework/plugin/instance.h"
#include "framework/plugin/tests/fake_events.h"
#include "framework/plugin/tests/fake_host.h"
#include "vorlix/descriptor.h"
#include "vorlix/params/settings_bridge.h"
#include "vorlix/params/tests/lock_holder.h"
#include "vorlix/params/write_back.h"
#include "vorlix/strip_plugin.h"
#include "vorlix/tests/clap_access.h"

namespace vorlix {
namespace {

using Entry = framework::EntryGlue<&strip_definition>;
namespace fake = framework::testing;

constexpr double rate = 48000.0;

float tone(std::size_t i) {
  return 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * static_cast<float>(i) / 48000.0f);
}

// One plug-in driven through its CLAP calls beside a chain run sample by
// sample that takes, before every sample, the record the parameters and
// fields give at that moment: what a refresh at every block would apply.
class SettingsRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Entry::init(""));
    const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, &testing_clap::test_host, std::string(plugin_id).c_str());
    ASSERT_TRUE(plugin && plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, rate, 1, 64));
    ASSERT_TRUE(plugin->start_processing(plugin));  // resets the chain
    restart_reference();
  }
  void TearDown() override {
    if (plugin == nullptr) return;
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }

  StripPlugin& strip() { return *static_cast<StripPlugin*>(framework::plugin_from(plugin)); }
  StripParams& params() { return *strip().params; }

  // A chain as the plug-in's is after an activation and a reset.
  void restart_reference() {
    auto created = Chain::create(static_cast<float>(rate), 2);
    ASSERT_TRUE(created.ok());
    reference.emplace(std::move(created).value());
    ASSERT_TRUE(reference->set_settings(current()).ok());
    reference->reset();
  }
  ChainSettings current() { return settings_from_params(params(), read_persisted_arrays(params())); }

  // One block of n samples with the host's events; checks every output sample
  // against the reference and the record the chain holds afterwards. The
  // reference takes expected when given, else the record of the parameters
  // and fields as the block left them.
  void block(std::size_t n, const fake::FakeEvents& events = {}, const ChainSettings* expected = nullptr) {
    if (HasFatalFailure()) return;
    std::vector<float> left(n), right(n);
    for (std::size_t i = 0; i < n; ++i) {
      left[i] = tone(at + i);
      right[i] = -0.5f * left[i];
    }
    std::array<float*, 2> channels{left.data(), right.data()};
    clap_audio_buffer buffer{channels.data(), nullptr, 2, 0, 0};
    clap_process process{};
    process.steady_time = -1;
    process.frames_count = static_cast<std::uint32_t>(n);
    process.audio_inputs = &buffer;
    process.audio_outputs = &buffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events.list();
    process.out_events = out.list();
    std::vector<Frame> in(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = {left[i], right[i]};
    ASSERT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE);

    // The host's events are in the parameters now, as they were before the
    // block's first sample.
    const ChainSettings record = expected != nullptr ? *expected : current();
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_TRUE(reference->set_settings(record).ok());
      const Frame want = reference->process_sample(in[i]);
      ASSERT_EQ(left[i], want.left) << "sample " << at + i;
      ASSERT_EQ(right[i], want.right) << "sample " << at + i;
    }
    ASSERT_EQ(strip().chain->settings, reference->settings) << "after sample " << at + n;
    ASSERT_EQ(strip().chain->bypass_mix, reference->bypass_mix) << "after sample " << at + n;
    at += n;
  }
  // Enough blocks for the audio to have come through the whole latency.
  void play_through_latency() {
    for (int i = 0; i < 60; ++i) block(64);
  }

  const clap_plugin* plugin = nullptr;
  std::optional<Chain> reference;
  fake::RecordingEvents out;
  std::size_t at = 0;
};

TEST_F(SettingsRefresh, HostEventsActFromTheBlockThatCarriesThem) {
  play_through_latency();
  const auto id = [](const char* text) { return framework::param_id_hash(text); };
  const struct {
    const char* param;
    double host_value;
    bool modulation;
  } changes[] = {
      {"grisk_drive", 0.9, false}, {"order", 4, false},  {"helvane_tilt", 0.2, true},
      {"bypass", 1, false},        {"bypass", 0, false}, {"tessik_steps", 9, false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.param);
    block(1);
    block(1);
    fake::FakeEvents events;
    if (c.modulation) {
      events.add(fake::param_mod(0, id(c.param), c.host_value));
    } else {
      events.add(fake::param_value(0, id(c.param), c.host_value));
    }
    block(1, events);
    block(3);
  }
}

TEST_F(SettingsRefresh, EditorEditsActFromTheNextBlock) {
  play_through_latency();
  framework::Instance* instance = framework::Instance::from(plugin);
  FrameworkEditContext context(instance->editor());
  GestureFlags open{};
  // A parameter, a drawn gain (a field) and a step level with its grit flag.
  const std::array<void (*)(ChainSettings&), 3> edits{
      [](ChainSettings& s) { s.grisk.bias = 25.0f; },
      [](ChainSettings& s) { s.helvane.gains[1] = 9.0f; },
      [](ChainSettings& s) {
        s.tessik.levels[2] = -20.0f;
        s.tessik.grit_flags[2] = false;
      },
  };
  for (const auto& edit : edits) {
    block(1);
    const ChainSettings before = current();
    ChainSettings edited = before;
    edit(edited);
    write_back_edits(params(), context, before, edited, false, open);
    ASSERT_NE(current(), before);
    block(1);
    block(2);
  }
}

TEST_F(SettingsRefresh, AStateLoadActsFromTheBlockThatTakesItsChain) {
  play_through_latency();
  const std::string original = testing_clap::save(plugin);
  // Another state, saved by the plug-in itself; the loads below store the
  // values of one or the other, parameters and fields alike.
  params().grisk.curve.set_value(3.0);
  params().helvane.harmonics.set_value(7.0);
  HelvaneGains gains{};
  gains[0] = -9.0f;
  ASSERT_TRUE(params().fields.helvane_gains.write(gains));
  const std::string other = testing_clap::save(plugin);
  for (const std::string* state : {&original, &other}) {
    ASSERT_TRUE(testing_clap::load(plugin, *state));
    restart_reference();  // the load's chain, taken and reset by the next block
    block(1);
    block(1);
    play_through_latency();
  }
  EXPECT_EQ(strip().chain->settings.grisk.curve, Curve::Tube);
  EXPECT_EQ(strip().chain->settings.helvane.gains[0], -9.0f);
  // And the first change after a load.
  params().tessik.tone.set_value(30.0);
  block(1);
  block(5);
}

// A reset chain takes its next record as its first: the bypass mix starts
// at the switch's position instead of fading on.
TEST_F(SettingsRefresh, AHostResetTakesTheRecordAfresh) {
  play_through_latency();
  params().bypass.set_value(1.0);
  block(2);
  plugin->reset(plugin);
  reference->reset();
  block(1);
  EXPECT_EQ(strip().chain->bypass_mix, 1.0f);
  block(3);
}

TEST_F(SettingsRefresh, AFieldReadThatGaveUpIsTriedAgain) {
  play_through_latency();
  const ChainSettings before = current();
  HelvaneGains gains{};
  gains[3] = 6.0f;
  ASSERT_TRUE(params().fields.helvane_gains.write(gains));
  {
    // A writer holds the lock and stores nothing: the block keeps the gains
    // it read last, and no store follows to announce that it missed one.
    const test::LockHolder holder(params().fields.helvane_gains.lock(), test::LockHolder::Mode::Write);
    block(1, {}, &before);
    block(1, {}, &before);
  }
  block(1);
  EXPECT_EQ(strip().chain->settings.helvane.gains[3], 6.0f);
  block(3);
}

}  // namespace
}  // namespace vorlix
