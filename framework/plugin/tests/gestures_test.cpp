#include "framework/plugin/gestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "framework/plugin/entry.h"
#include "framework/plugin/instance.h"
#include "framework/plugin/tests/fake_events.h"
#include "framework/plugin/tests/fake_host.h"

namespace vorlix::framework {
namespace {

using namespace testing;

class TwoParams final : public Plugin {
 public:
  Param drive = Param::make_float("Drive", 0.0f, 36.0f, 12.0f, " dB");
  Param steps = Param::make_int("Steps", 1, 16, 4);
  Param stranger = Param::make_bool("Not listed", false);
  ParamList list_params() override { return {{"drive", &drive, ""}, {"steps", &steps, ""}}; }
  bool initialize(const AudioLayout&, const BufferConfig&, InitContext&) override { return true; }
  void reset() noexcept override {}
  ProcessStatus process(const AudioBuffer&, NoteEvents&) noexcept override {
    return ProcessStatus::Normal;
  }
};

const PluginDefinition& two_params() {
  static const PluginDefinition d{
      DescriptorSpec{"org.example.two", "Two", "", std::nullopt, std::nullopt, std::nullopt, "1",
                     "", {}},
      {AudioLayout{2}},
      std::nullopt,
      [] { return std::unique_ptr<Plugin>(new TwoParams); }};
  return d;
}

TEST(EditorGestures, ReachTheHostAfterTheBlockOrAtFlush) {
  using Glue = EntryGlue<&two_params>;
  const auto* factory =
      static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin* plugin = factory->create_plugin(factory, &params_host, "org.example.two");
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  auto* two = static_cast<TwoParams*>(plugin_from(plugin));
  EditorContext& editor = two->editor_context();
  const auto* params = static_cast<const clap_plugin_params*>(
      plugin->get_extension(plugin, CLAP_EXT_PARAMS));

  // Not processing: the host is asked to flush, and the flush delivers.
  flush_requests = 0;
  editor.begin_set_parameter(two->drive);
  editor.set_parameter_normalized(two->drive, 0.5);
  editor.set_parameter_normalized(two->drive, 7.0);  // clamped to the top
  editor.end_set_parameter(two->drive);
  editor.begin_set_parameter(two->stranger);  // not a listed parameter: ignored
  EXPECT_EQ(flush_requests, 4);
  EXPECT_EQ(two->drive.value(), 36.0f);  // stored at once
  RecordingEvents out;
  params->flush(plugin, nullptr, out.list());
  ASSERT_EQ(out.events.size(), 4u);
  const clap_id drive = param_id_hash("drive");
  EXPECT_EQ(out.events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.events[0].id, drive);
  EXPECT_EQ(out.events[1].type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.events[1].value, 0.5);
  EXPECT_EQ(out.events[2].value, 1.0);
  EXPECT_EQ(out.events[3].type, CLAP_EVENT_PARAM_GESTURE_END);

  // Processing: values leave with the next block, as exact step counts.
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
  ASSERT_TRUE(plugin->start_processing(plugin));
  flush_requests = 0;
  editor.begin_set_parameter(two->steps);
  editor.set_parameter_normalized(two->steps, 0.51);
  editor.end_set_parameter(two->steps);
  EXPECT_EQ(flush_requests, 0);
  EXPECT_EQ(two->steps.int_value(), 9);
  RecordingEvents block_out;
  clap_process proc{-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, block_out.list()};
  plugin->process(plugin, &proc);
  ASSERT_EQ(block_out.events.size(), 3u);
  EXPECT_EQ(block_out.events[1].id, param_id_hash("steps"));
  EXPECT_EQ(block_out.events[1].value, 8.0);
  plugin->destroy(plugin);
}

// An instance of TwoParams, active and processing.
class ProcessingTwo : public ::testing::Test {
 protected:
  void SetUp() override {
    using Glue = EntryGlue<&two_params>;
    const auto* factory =
        static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, &params_host, "org.example.two");
    ASSERT_TRUE(plugin->init(plugin));
    two = static_cast<TwoParams*>(plugin_from(plugin));
    params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
    ASSERT_TRUE(plugin->start_processing(plugin));
  }
  void TearDown() override {
    if (plugin != nullptr) plugin->destroy(plugin);
  }

  const clap_plugin* plugin = nullptr;
  TwoParams* two = nullptr;
  const clap_plugin_params* params = nullptr;
};

// A host may flush on the audio thread between two process calls: the flush
// applies its events and delivers what the editor queued since the last block.
TEST_F(ProcessingTwo, AFlushBetweenBlocksAppliesEventsAndDeliversTheQueue) {
  RecordingEvents block_out;
  clap_process proc{-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, block_out.list()};
  plugin->process(plugin, &proc);

  EditorContext& editor = two->editor_context();
  editor.begin_set_parameter(two->steps);
  editor.set_parameter_normalized(two->steps, 1.0);
  editor.end_set_parameter(two->steps);
  FakeEvents in;
  in.add(param_value(0, param_id_hash("drive"), 0.25));
  RecordingEvents out;
  params->flush(plugin, in.list(), out.list());
  EXPECT_EQ(two->drive.value(), 9.0f);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.events[1].id, param_id_hash("steps"));
  EXPECT_EQ(out.events[1].value, 15.0);
  EXPECT_EQ(out.events[2].type, CLAP_EVENT_PARAM_GESTURE_END);
  plugin->process(plugin, &proc);
  EXPECT_TRUE(block_out.events.empty());  // delivered once
}

// True when every event of part appears in whole, in the same order.
bool in_order_within(const std::vector<RecordedEvent>& part, const std::vector<RecordedEvent>& whole) {
  std::size_t at = 0;
  for (const RecordedEvent& e : part) {
    while (at < whole.size() &&
           !(whole[at].type == e.type && whole[at].id == e.id && whole[at].value == e.value)) {
      ++at;
    }
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

std::size_t count_of(const std::vector<RecordedEvent>& events, std::uint16_t type) {
  return static_cast<std::size_t>(std::count_if(
      events.begin(), events.end(), [type](const RecordedEvent& e) { return e.type == type; }));
}

// A host that flushes while a block runs (against the threading rules) makes
// two consumers of the editor's queue; each event still reaches the host once.
// How many events the queue refuses while it is full depends on how far the
// audio thread got, so the test keeps what the editor had queued and holds the
// host's two lists to exactly that.
TEST_F(ProcessingTwo, AFlushDuringABlockDeliversEveryEventOnce) {
  constexpr int gestures = 2000;  // a begin, a value and an end each
  std::atomic<bool> editing{true};
  RecordingEvents block_out;
  RecordingEvents flush_out;
  block_out.events.reserve(3 * gestures);  // room for all of them in either list
  flush_out.events.reserve(3 * gestures);
  std::thread audio([&] {
    clap_process proc{-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, block_out.list()};
    while (editing.load()) plugin->process(plugin, &proc);
    plugin->process(plugin, &proc);
  });
  FakeEvents none;
  EditorContext& editor = two->editor_context();
  const clap_id drive = param_id_hash("drive");
  std::vector<RecordedEvent> queued;  // what the editor's queue accepted, in order
  int refused = 0;
  const auto keep = [&](bool accepted, std::uint16_t type, double value) {
    if (accepted) queued.push_back({type, drive, value});
    else ++refused;
  };
  for (int i = 0; i < gestures; ++i) {
    // Each value is distinct, so a value delivered twice shows.
    const double normalized = static_cast<double>(i) / gestures;
    keep(editor.begin_set_parameter(two->drive), CLAP_EVENT_PARAM_GESTURE_BEGIN, 0.0);
    const bool value_queued = editor.set_parameter_normalized(two->drive, normalized);
    keep(value_queued, CLAP_EVENT_PARAM_VALUE, two->drive.to_host(two->drive.unmodulated()));
    keep(editor.end_set_parameter(two->drive), CLAP_EVENT_PARAM_GESTURE_END, 0.0);
    params->flush(plugin, none.list(), flush_out.list());
  }
  editing = false;
  audio.join();
  params->flush(plugin, none.list(), flush_out.list());

  ASSERT_EQ(queued.size() + static_cast<std::size_t>(refused), 3u * gestures);
  RecordProperty("refused", refused);  // how far the audio thread fell behind
  // Every queued event arrives, in one list or the other: none twice, none lost.
  EXPECT_EQ(block_out.events.size() + flush_out.events.size(), queued.size()) << refused << " refused";
  for (const std::uint16_t type :
       {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END}) {
    EXPECT_EQ(count_of(block_out.events, type) + count_of(flush_out.events, type), count_of(queued, type))
        << "event type " << type;
  }
  std::vector<double> values;
  for (const auto* list : {&block_out.events, &flush_out.events}) {
    for (const RecordedEvent& e : *list) {
      if (e.type == CLAP_EVENT_PARAM_VALUE) values.push_back(e.value);
    }
  }
  std::vector<double> queued_values;
  for (const RecordedEvent& e : queued) {
    if (e.type == CLAP_EVENT_PARAM_VALUE) queued_values.push_back(e.value);
  }
  std::sort(values.begin(), values.end());
  std::sort(queued_values.begin(), queued_values.end());
  EXPECT_EQ(values, queued_values);
  // Each consumer sends what it takes in the order the editor queued it.
  EXPECT_TRUE(in_order_within(block_out.events, queued));
  EXPECT_TRUE(in_order_within(flush_out.events, queued));
}

// An editor that queues faster than the host takes (no block, no flush yet):
// the queue fills, but every gesture the host is told of is closed.
TEST_F(ProcessingTwo, AFullQueueNeverLeavesAGestureOpen) {
  EditorContext& editor = two->editor_context();
  ASSERT_TRUE(editor.begin_set_parameter(two->drive));
  EXPECT_FALSE(editor.begin_set_parameter(two->drive)) << "a gesture is not nested in itself";
  std::size_t values = 0;
  while (editor.set_parameter_normalized(two->drive, static_cast<double>(values % 100) / 100.0)) ++values;
  EXPECT_EQ(values, GestureQueue::capacity - 2) << "one slot left for the open gesture's end";
  // No room for a second gesture's begin and end: both refused, its value too.
  EXPECT_FALSE(editor.begin_set_parameter(two->steps));
  EXPECT_FALSE(editor.set_parameter_normalized(two->steps, 0.5));
  EXPECT_FALSE(editor.end_set_parameter(two->steps)) << "an end whose begin was refused";
  EXPECT_TRUE(editor.end_set_parameter(two->drive));
  EXPECT_FALSE(editor.end_set_parameter(two->drive)) << "ended once";

  RecordingEvents out;
  params->flush(plugin, nullptr, out.list());
  ASSERT_EQ(out.events.size(), GestureQueue::capacity);
  EXPECT_EQ(out.events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(count_of(out.events, CLAP_EVENT_PARAM_GESTURE_BEGIN), 1u);
  EXPECT_EQ(count_of(out.events, CLAP_EVENT_PARAM_GESTURE_END), 1u);
  // Emptied, the queue takes gestures again.
  EXPECT_TRUE(editor.begin_set_parameter(two->steps));
  EXPECT_TRUE(editor.end_set_parameter(two->steps));
}

TEST(GestureQueueOrder, KeptBetweenTwoThreadsAndFullRefusesTheNewest) {
  GestureQueue queue;
  for (std::size_t i = 0; i < GestureQueue::capacity; ++i) {
    ASSERT_TRUE(queue.try_push({GestureKind::Value, 1, static_cast<double>(i), nullptr}));
  }
  EXPECT_FALSE(queue.try_push({GestureKind::Value, 1, -1.0, nullptr}));
  GestureEvent e;
  for (std::size_t i = 0; i < GestureQueue::capacity; ++i) {
    ASSERT_TRUE(queue.try_pop(e));
    ASSERT_EQ(e.host_value, static_cast<double>(i));
  }
  EXPECT_FALSE(queue.try_pop(e));

  constexpr int total = 200000;
  std::thread producer([&] {
    for (int i = 0; i < total;) {
      if (queue.try_push({GestureKind::Value, 1, static_cast<double>(i), nullptr})) ++i;
    }
  });
  int expected = 0;
  while (expected < total) {
    if (queue.try_pop(e)) {
      ASSERT_EQ(e.host_value, static_cast<double>(expected));
      ++expected;
    }
  }
  producer.join();
}

}  // namespace
}  // namespace vorlix::framework
