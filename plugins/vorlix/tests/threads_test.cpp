// The instance's three threads at once: the host's audio thread processing
// blocks, a main thread loading states over and over, and an editor writing
// parameters and persisted fields back. Run under ThreadSanitizer (the tsan
// preset) this shows the shared state is only touched through atomics, the
// field locks and the instance lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/plugin/entry.h"
#include "vorlix/descriptor.h"
#include "vorlix/params/settings_bridge.h"
#include "vorlix/params/write_back.h"
#include "vorlix/strip_plugin.h"
#include "vorlix/tests/clap_access.h"

namespace vorlix {
namespace {

using Entry = framework::EntryGlue<&strip_definition>;

using namespace testing_clap;

TEST(StripThreads, ProcessingLoadingAndEditingRunTogether) {
  ASSERT_TRUE(Entry::init(""));
  const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin* plugin = factory->create_plugin(factory, &test_host, std::string(plugin_id).c_str());
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  auto* strip = static_cast<StripPlugin*>(framework::plugin_from(plugin));
  const std::string state = save(plugin);
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
  ASSERT_TRUE(plugin->start_processing(plugin));

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::array<float, 256> l{}, r{};
    std::array<float*, 2> ch{l.data(), r.data()};
    clap_audio_buffer in{ch.data(), nullptr, 2, 0, 0};
    clap_audio_buffer out{ch.data(), nullptr, 2, 0, 0};
    clap_process proc{-1, 256, nullptr, &in, &out, 1, 1, nullptr, nullptr};
    int n = 0;
    while (!stop.load()) {
      for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = 0.3f * std::sin(0.0144f * static_cast<float>(n++));
      plugin->process(plugin, &proc);
      blocks.fetch_add(1);
    }
  });
  while (blocks.load() == 0) std::this_thread::yield();  // the others start while blocks run
  std::thread loader([&] {
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(load(plugin, state));
  });
  std::thread editor([&] {
    FrameworkEditContext context(strip->editor_context());
    GestureFlags open{};
    for (int frame = 0; frame < 300; ++frame) {
      const ChainSettings before = settings_from_params(*strip->params, read_persisted_arrays(*strip->params));
      ChainSettings edited = before;
      edited.grisk.drive = static_cast<float>(frame % 36);
      edited.helvane.gains[frame % 32] = -3.0f;
      edited.tessik.levels[frame % 16] = -6.0f;
      write_back_edits(*strip->params, context, before, edited, frame % 10 != 9, open);
      while (strip->snapshot_queue->try_pop()) {
      }
    }
  });
  loader.join();
  editor.join();
  while (blocks.load() < 50) std::this_thread::yield();
  stop = true;
  audio.join();
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  Entry::deinit();
}

// A block of the playback below: input from the absolute sample number,
// notes every few blocks.
class PlaybackBlock {
 public:
  static constexpr std::uint32_t frames = 64;

  explicit PlaybackBlock(int index) {
    for (std::uint32_t i = 0; i < frames; ++i) {
      const auto n = static_cast<std::size_t>(index) * frames + i;
      left_[i] = 0.3f * (2.0f * static_cast<float>(n % 436) / 436.0f - 1.0f);  // a saw near 110 Hz
      right_[i] = -0.5f * left_[i];
    }
    const auto key = static_cast<std::int16_t>(40 + index / 16 % 5);
    if (index % 16 == 0) add(CLAP_EVENT_NOTE_ON, 10, key);
    if (index % 16 == 8) add(CLAP_EVENT_NOTE_OFF, 20, key);
  }

  // Processes in place; the block then holds the output.
  void process(const clap_plugin* plugin) {
    clap_audio_buffer buffer{channels_.data(), nullptr, 2, 0, 0};
    clap_process proc{-1, frames, nullptr, &buffer, &buffer, 1, 1, &list_, nullptr};
    plugin->process(plugin, &proc);
  }
  [[nodiscard]] std::array<float, 2 * frames> samples() const {
    std::array<float, 2 * frames> out{};
    std::copy(left_.begin(), left_.end(), out.begin());
    std::copy(right_.begin(), right_.end(), out.begin() + frames);
    return out;
  }

 private:
  void add(std::uint16_t type, std::uint32_t time, std::int16_t key) {
    clap_event_note& e = notes_[count_++];
    e.header = {sizeof(clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note_id = -1;
    e.key = key;
    e.velocity = 0.8;
  }

  std::array<float, frames> left_{}, right_{};
  std::array<float*, 2> channels_{left_.data(), right_.data()};
  std::array<clap_event_note, 2> notes_{};
  std::uint32_t count_ = 0;
  clap_input_events list_{this,
                          [](const clap_input_events* l) {
                            return static_cast<const PlaybackBlock*>(l->ctx)->count_;
                          },
                          [](const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
                            return &static_cast<const PlaybackBlock*>(l->ctx)->notes_[i].header;
                          }};
};

// States loaded back to back on one thread while another plays notes through
// the strip. Each load brings a fresh chain, which the block that takes it
// shows by its tracker having stepped that block alone; a second instance
// loading before exactly those blocks must give the same output sample for
// sample. A block passed dry, a dropped note or a chain changed in the middle
// of a block would differ.
TEST(StripThreads, LoadsDuringPlaybackCostNoBlockAndNoNote) {
  ASSERT_TRUE(Entry::init(""));
  const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  auto make = [&] {
    const clap_plugin* plugin = factory->create_plugin(factory, &test_host, std::string(plugin_id).c_str());
    EXPECT_TRUE(plugin && plugin->init(plugin));
    static_cast<StripPlugin*>(framework::plugin_from(plugin))->params->source.set_value(1.0);  // MIDI
    EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, PlaybackBlock::frames));
    EXPECT_TRUE(plugin->start_processing(plugin));
    return plugin;
  };
  const clap_plugin* live = make();
  const clap_plugin* reference = make();
  auto* strip = static_cast<StripPlugin*>(framework::plugin_from(live));
  const std::string state = save(live);

  // The main thread loads back to back while the audio thread plays, until
  // enough loads have been taken by a block to show something, and the audio
  // thread then plays a little more. Whichever side the scheduler favours, the
  // audio thread never runs more than a bounded number of blocks ahead of the
  // loads, and once the wanted loads are done each further one waits for a
  // block to take it, so the playback always meets enough of them.
  constexpr int max_blocks = 20000;
  constexpr int wanted_loads = 150;
  constexpr int wanted_taken = 6;
  constexpr int blocks_per_load = 100;  // the most the audio thread runs ahead
  constexpr int blocks_first = 1000;
  constexpr int blocks_after = 100;
  static_assert(blocks_first + (wanted_loads + wanted_taken) * blocks_per_load + blocks_after < max_blocks);
  std::vector<std::array<float, 2 * PlaybackBlock::frames>> outputs(max_blocks);
  std::vector<char> fresh(max_blocks, 0);
  std::atomic<int> done{0};
  std::atomic<int> loads{0};
  std::atomic<int> taken{0};
  std::atomic<bool> loading{true};
  std::thread audio([&] {
    int after = 0;
    for (int b = 0; b < max_blocks && after < blocks_after; ++b) {
      while (loading.load() && b >= blocks_first + loads.load() * blocks_per_load) std::this_thread::yield();
      PlaybackBlock block(b);
      block.process(live);
      outputs[b] = block.samples();
      fresh[b] = b > 0 && strip->chain->tracker.sample_counter == PlaybackBlock::frames;
      if (fresh[b]) ++taken;
      done = b + 1;
      if (!loading.load()) ++after;
    }
  });
  while (done.load() == 0) std::this_thread::yield();
  while (loads.load() < wanted_loads || taken.load() < wanted_taken) {
    const int taken_before = taken.load();
    ASSERT_TRUE(load(live, state));
    ++loads;
    if (loads.load() < wanted_loads) continue;
    // A block takes the load at once; only a fault leaves it waiting a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken.load() == taken_before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (taken.load() == taken_before) break;
  }
  loading = false;
  audio.join();
  const int blocks = done.load();
  EXPECT_GE(taken.load(), wanted_taken) << "no block took a load in a minute (" << loads.load() << " loads)";

  for (int b = 0; b < blocks; ++b) {
    if (fresh[b]) {
      ASSERT_TRUE(load(reference, state));
    }
    PlaybackBlock block(b);
    block.process(reference);
    ASSERT_EQ(block.samples(), outputs[b]) << "block " << b << (fresh[b] ? ", which took a new chain" : "");
  }
  for (const clap_plugin* plugin : {live, reference}) {
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
  Entry::deinit();
}

}  // namespace
}  // namespace vorlix
