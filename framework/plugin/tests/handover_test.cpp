// A state load's re-activation reaches the audio thread through the slot: the
// next block takes it and resets, every block is processed, and what it
// replaced is freed off the audio thread.
#include "framework/plugin/handover.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/plugin/entry.h"
#include "framework/plugin/instance.h"
#include "framework/plugin/tests/fake_events.h"
#include "framework/plugin/tests/fake_host.h"

namespace vorlix::framework {
namespace {

using namespace testing;

std::atomic<std::thread::id> audio_thread{};
std::atomic<int> freed_on_audio_thread{0};
std::atomic<int> freed{0};

// A plug-in whose state is one generation number, bumped by each re-activation.
class Generations final : public Plugin {
 public:
  struct Next final : Reactivation {
    int generation = 0;
    ~Next() override {
      ++freed;
      if (std::this_thread::get_id() == audio_thread.load()) ++freed_on_audio_thread;
    }
  };

  Param gain = Param::make_float("Gain", 0.0f, 1.0f, 1.0f, "");
  std::atomic<int> prepared{0};  // main thread
  int generation = 0;            // audio thread from here on
  int resets = 0;
  int notes = 0;
  std::uint64_t frames = 0;

  ParamList list_params() override { return {{"gain", &gain, ""}}; }
  bool initialize(const AudioLayout&, const BufferConfig&, InitContext&) override { return true; }
  std::unique_ptr<Reactivation> prepare_reactivation(const AudioLayout&, const BufferConfig&,
                                                     InitContext&) override {
    auto next = std::make_unique<Next>();
    next->generation = ++prepared;
    return next;
  }
  void commit_reactivation(Reactivation& r) noexcept override {
    std::swap(generation, static_cast<Next&>(r).generation);
  }
  void reset() noexcept override { ++resets; }
  ProcessStatus process(const AudioBuffer& buffer, NoteEvents& events) noexcept override {
    while (events.next()) ++notes;
    frames += buffer.frames;
    return ProcessStatus::KeepAlive;
  }
};

const PluginDefinition& generations() {
  static const PluginDefinition d{
      DescriptorSpec{"org.example.generations", "Generations", "", std::nullopt, std::nullopt,
                     std::nullopt, "1", "", {}},
      {AudioLayout{1}},
      std::nullopt,
      [] { return std::unique_ptr<Plugin>(new Generations); }};
  return d;
}

using Glue = EntryGlue<&generations>;

class Reactivations : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* factory =
        static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, &params_host, "org.example.generations");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    g = static_cast<Generations*>(plugin_from(plugin));
    saved = save_state_bytes(plugin);
    ASSERT_FALSE(saved.empty());
    freed = 0;
    freed_on_audio_thread = 0;
  }
  void TearDown() override {
    if (plugin) plugin->destroy(plugin);
  }

  bool load() { return load_state_bytes(plugin, saved); }

  // One block of 32 frames with a note on at 0 and a note off at 16.
  void block() {
    FakeEvents events;
    events.add(note(CLAP_EVENT_NOTE_ON, 0, 60));
    events.add(note(CLAP_EVENT_NOTE_OFF, 16, 60));
    std::array<float, 32> samples{};
    std::array<float*, 1> channels{samples.data()};
    clap_audio_buffer buffer{channels.data(), nullptr, 1, 0, 0};
    clap_process proc{-1, 32, nullptr, &buffer, &buffer, 1, 1, events.list(), nullptr};
    plugin->process(plugin, &proc);
  }

  const clap_plugin* plugin = nullptr;
  Generations* g = nullptr;
  std::string saved;
};

TEST_F(Reactivations, TheNextBlockTakesTheNewestAndResetsBeforeItsNotes) {
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 32));
  ASSERT_TRUE(plugin->start_processing(plugin));
  block();
  const int resets = g->resets;
  ASSERT_TRUE(load());
  ASSERT_TRUE(load());  // supersedes the first, which is freed at once
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(g->generation, 0);  // the audio thread's state is left alone
  block();
  EXPECT_EQ(g->generation, 2);
  EXPECT_EQ(g->resets, resets + 1);
  EXPECT_EQ(g->notes, 4);
  EXPECT_EQ(g->frames, 64u);
  block();
  EXPECT_EQ(g->resets, resets + 1);
  // What the commit replaced goes back to the main thread, which frees it at
  // the next load.
  EXPECT_EQ(freed, 1);
  ASSERT_TRUE(load());
  EXPECT_EQ(freed, 2);
  plugin->stop_processing(plugin);

  // Active but not processing: the start of processing takes it.
  ASSERT_TRUE(plugin->start_processing(plugin));
  EXPECT_EQ(g->generation, 3);
  plugin->stop_processing(plugin);
  // An activation drops one that waits: it was built for the old one.
  ASSERT_TRUE(load());
  plugin->deactivate(plugin);
  ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 32));
  ASSERT_TRUE(plugin->start_processing(plugin));
  block();
  EXPECT_EQ(g->generation, 3);
  EXPECT_EQ(freed_on_audio_thread, 0);
}

// Loads back to back on the main thread while another thread processes: no
// block is skipped or waits, every note arrives, nothing is freed on the audio
// thread.
TEST_F(Reactivations, LoadsInATightLoopNeverCostABlock) {
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 32));
  ASSERT_TRUE(plugin->start_processing(plugin));
  constexpr int loads = 2000;
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<int> taken{0};  // the generation the last block ran with
  bool generations_in_order = true;
  std::thread audio([&] {
    audio_thread = std::this_thread::get_id();
    while (!stop.load()) {
      block();
      generations_in_order = generations_in_order && g->generation >= taken.load();
      taken = g->generation;
      ++blocks;
    }
  });
  while (blocks.load() == 0) std::this_thread::yield();
  for (int i = 0; i < loads; ++i) ASSERT_TRUE(load());
  while (taken.load() != loads) std::this_thread::yield();  // the last load is taken too
  stop = true;
  audio.join();
  EXPECT_TRUE(generations_in_order);
  EXPECT_EQ(g->frames, 32u * static_cast<std::uint64_t>(blocks.load()));
  EXPECT_EQ(g->notes, 2 * blocks.load());
  EXPECT_EQ(freed_on_audio_thread, 0);
  plugin->destroy(plugin);
  plugin = nullptr;
  EXPECT_EQ(freed, loads);  // every record, waiting, retired or superseded
  audio_thread = std::thread::id{};
}

}  // namespace
}  // namespace vorlix::framework
