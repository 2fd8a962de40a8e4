// The instance's three threads at once: the host's audio thread processing
// blocks, a main thread loading states over and over, and an editor writing
// parameters and persisted fields back. Run under ThreadSanitizer (the tsan
// preset) this shows the shared state is only touched through atomics, the
// field locks and the instance lock.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/plugin/entry.h"
#include "vorlix/descriptor.h"
#include "vorlix/tests/clap_access.h"
#include "vorlix/settings_bridge.h"
#include "vorlix/strip_plugin.h"
#include "vorlix/write_back.h"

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

}  // namespace
}  // namespace vorlix
