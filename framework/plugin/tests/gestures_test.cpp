#include "framework/plugin/gestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/plugin/entry.h"
#include "framework/plugin/instance.h"
#include "framework/plugin/tests/fake_events.h"
#include "framework/plugin/tests/fake_host.h"
#include "framework/plugin/tests/listening_host.h"

namespace vorlix::framework {
namespace {

using namespace testing;

class TwoParams final : public Plugin {
 public:
  static constexpr const char* id = "org.example.two";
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

// A stereo plug-in of type P, found by P::id.
template <class P>
const PluginDefinition& definition_of() {
  static const PluginDefinition d{
      DescriptorSpec{P::id, P::id, "", std::nullopt, std::nullopt, std::nullopt, "1", "", {}},
      {AudioLayout{2}},
      std::nullopt,
      [] { return std::unique_ptr<Plugin>(new P); }};
  return d;
}
constexpr auto two_params = &definition_of<TwoParams>;

TEST(EditorGestures, ReachTheHostAfterTheBlockOrAtFlush) {
  using Glue = EntryGlue<two_params>;
  const auto* factory =
      static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin* plugin = factory->create_plugin(factory, &params_host, TwoParams::id);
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
    using Glue = EntryGlue<two_params>;
    const auto* factory =
        static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, &params_host, TwoParams::id);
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

std::size_t count_of(const std::vector<RecordedEvent>& events, std::uint16_t type) {
  return static_cast<std::size_t>(std::count_if(
      events.begin(), events.end(), [type](const RecordedEvent& e) { return e.type == type; }));
}

// A full queue takes every call all the same: what it cannot hold waits per
// parameter, intermediate values coalesced. Only calls out of turn are refused.
TEST_F(ProcessingTwo, AFullQueueTakesEveryCallAndRefusesOnlyCallsOutOfTurn) {
  EditorContext& editor = two->editor_context();
  ASSERT_TRUE(editor.begin_set_parameter(two->drive));
  EXPECT_FALSE(editor.begin_set_parameter(two->drive)) << "a gesture is not nested in itself";
  constexpr std::size_t values = 3 * GestureQueue::capacity;
  for (std::size_t i = 1; i <= values; ++i) {
    ASSERT_TRUE(editor.set_parameter_normalized(two->drive, static_cast<double>(i) / values));
  }
  EXPECT_TRUE(editor.begin_set_parameter(two->steps));
  EXPECT_TRUE(editor.set_parameter_normalized(two->steps, 0.5));
  EXPECT_TRUE(editor.end_set_parameter(two->steps));
  EXPECT_FALSE(editor.end_set_parameter(two->steps)) << "ended once";
  EXPECT_TRUE(editor.end_set_parameter(two->drive));
  EXPECT_FALSE(editor.end_set_parameter(two->stranger)) << "not a listed parameter";
  // Gestures that begin again while the end of the last one waits: the host
  // hears each parameter's waiting gestures as one.
  for (Param* p : {&two->drive, &two->steps}) {
    EXPECT_TRUE(editor.begin_set_parameter(*p));
    EXPECT_TRUE(editor.set_parameter_normalized(*p, 0.75));
    EXPECT_TRUE(editor.set_parameter_normalized(*p, 1.0));
    EXPECT_TRUE(editor.end_set_parameter(*p));
  }

  RecordingEvents out;
  params->flush(plugin, nullptr, out.list());
  // The queue's events, then drive's newest value and end, and steps' whole
  // gesture.
  EXPECT_EQ(out.events.size(), GestureQueue::capacity + 2 + 3);
  const HostView view = view_of(out.events);
  expect_every_gesture_closed_once(view);
  EXPECT_EQ(count_of(out.events, CLAP_EVENT_PARAM_GESTURE_BEGIN), 2u);
  EXPECT_EQ(count_of(out.events, CLAP_EVENT_PARAM_GESTURE_END), 2u);
  EXPECT_EQ(view.last_value.at(param_id_hash("drive")), 1.0);
  EXPECT_EQ(view.last_value.at(param_id_hash("steps")), 15.0);
}

// The id of ManyParams' parameter i ("p0", "p1", ...).
std::string key_of(std::size_t i) {
  std::string key = "p";
  key += std::to_string(i);
  return key;
}

// Forty-two parameters, as many as the strip has: 25 continuous, then 9
// integers and 8 switches.
class ManyParams final : public Plugin {
 public:
  static constexpr const char* id = "org.example.many";
  static constexpr std::size_t continuous = 25;
  static constexpr std::size_t count = 42;

  ManyParams() {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = key_of(i);
      Param* p = i < continuous ? new Param(Param::make_float(name, -24.0f, 24.0f, 0.0f, " dB"))
                 : i < 34       ? new Param(Param::make_int(name, 1, 16, 4))
                                : new Param(Param::make_bool(name, false));
      params.emplace_back(p);
    }
  }
  ParamList list_params() override {
    ParamList list;
    for (std::size_t i = 0; i < count; ++i) list.push_back({key_of(i), params[i].get(), ""});
    return list;
  }
  bool initialize(const AudioLayout&, const BufferConfig&, InitContext&) override { return true; }
  void reset() noexcept override {}
  ProcessStatus process(const AudioBuffer&, NoteEvents&) noexcept override {
    return ProcessStatus::Normal;
  }

  std::vector<std::unique_ptr<Param>> params;
};

// An instance of ManyParams made for a given host.
class ManyFor {
 public:
  explicit ManyFor(const clap_host* host) {
    using Glue = EntryGlue<&definition_of<ManyParams>>;
    const auto* factory =
        static_cast<const clap_plugin_factory*>(Glue::get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, host, ManyParams::id);
    if (plugin == nullptr || !plugin->init(plugin)) return;
    many = static_cast<ManyParams*>(plugin_from(plugin));
    params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  }
  ManyFor(const ManyFor&) = delete;
  ManyFor& operator=(const ManyFor&) = delete;
  ~ManyFor() {
    if (plugin != nullptr) plugin->destroy(plugin);
  }
  [[nodiscard]] bool ok() const noexcept { return many != nullptr; }

  // The parameters whose current value the host does not hold as its last.
  [[nodiscard]] std::vector<std::string> stale(const HostView& view) const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ManyParams::count; ++i) {
      const Param& p = *many->params[i];
      const auto it = view.last_value.find(param_id_hash(key_of(i)));
      const double host_value = p.to_host(p.unmodulated());
      if (it == view.last_value.end() || it->second != host_value) {
        std::ostringstream text;
        text << key_of(i) << ": host heard ";
        if (it == view.last_value.end()) text << "nothing";
        else text << it->second;
        text << ", plug-in has " << host_value;
        names.push_back(text.str());
      }
    }
    return names;
  }

  const clap_plugin* plugin = nullptr;
  ManyParams* many = nullptr;
  const clap_plugin_params* params = nullptr;
};

// A long burst of editing: drags of every continuous parameter, clicks on
// every discrete one, five rounds, far more events than the queue holds. Ends
// with drags on the first two parameters still under way.
void edit_burst(EditorContext& editor, ManyParams& many) {
  for (int round = 0; round < 5; ++round) {
    for (std::size_t i = 0; i < ManyParams::count; ++i) {
      Param& p = *many.params[i];
      editor.begin_set_parameter(p);
      const int values = i < ManyParams::continuous ? 60 : 1;
      for (int k = 0; k < values; ++k) {
        const double normalized = std::fmod(0.013 * k + 0.37 * static_cast<double>(i + round), 1.0);
        editor.set_parameter_normalized(p, normalized);
      }
      editor.end_set_parameter(p);
    }
  }
  for (std::size_t i = 0; i < 2; ++i) {
    editor.begin_set_parameter(*many.params[i]);
    editor.set_parameter_normalized(*many.params[i], 0.9 - 0.1 * static_cast<double>(i));
  }
}

void end_open_drags(EditorContext& editor, ManyParams& many) {
  for (std::size_t i = 0; i < 2; ++i) {
    editor.set_parameter_normalized(*many.params[i], 0.25);
    editor.end_set_parameter(*many.params[i]);
  }
}

enum class Delivery : std::uint8_t {
  Flushes,           // not processing: the host flushes when asked
  Blocks,            // processing: every block takes what waits
  ProcessingStops,   // edited while processing; processing stops before a block
  // Not processing, and the host's lists take nothing at first: it is not
  // asked again and again, and the first flush after it takes again leads to
  // everything.
  AfterTakingNothing,
};

struct BacklogCase {
  const char* name;
  Delivery delivery;
  std::size_t per_list;  // events the host takes per block or flush
};

// However long the host leaves the queue unread and however few events it
// takes per list, it ends with every parameter's current value and every
// gesture closed once.
TEST(EditorGestureBacklog, TheHostEndsHoldingEveryValueWithEveryGestureClosed) {
  const std::array cases{
      BacklogCase{"one flush takes everything", Delivery::Flushes, ListeningHost::unlimited},
      BacklogCase{"one event per flush", Delivery::Flushes, 1},
      BacklogCase{"7 events per flush", Delivery::Flushes, 7},
      BacklogCase{"64 events per flush", Delivery::Flushes, 64},
      BacklogCase{"7 events per block", Delivery::Blocks, 7},
      BacklogCase{"processing stops, then 64 per flush", Delivery::ProcessingStops, 64},
      BacklogCase{"nothing taken, then 7 per flush", Delivery::AfterTakingNothing, 7},
  };
  for (const BacklogCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListeningHost host(c.delivery == Delivery::AfterTakingNothing ? 0 : c.per_list);
    ManyFor instance(host.host());
    ASSERT_TRUE(instance.ok());
    EditorContext& editor = instance.many->editor_context();
    const bool processing = c.delivery == Delivery::Blocks || c.delivery == Delivery::ProcessingStops;
    if (processing) {
      ASSERT_TRUE(instance.plugin->activate(instance.plugin, 48000.0, 1, 64));
      ASSERT_TRUE(instance.plugin->start_processing(instance.plugin));
    }
    const auto deliver = [&] {
      if (c.delivery == Delivery::Blocks) EXPECT_TRUE(process_until_quiet(host, instance.plugin));
      else EXPECT_TRUE(honour_requests(host, instance.plugin)) << "the plug-in never stops asking";
    };

    // The host reads nothing during the burst.
    edit_burst(editor, *instance.many);
    if (c.delivery == Delivery::ProcessingStops) instance.plugin->stop_processing(instance.plugin);
    if (c.delivery == Delivery::AfterTakingNothing) {
      ASSERT_TRUE(honour_requests(host, instance.plugin)) << "the plug-in never stops asking";
      EXPECT_TRUE(host.heard.empty());
      host.take_per_list(c.per_list);
      FakeEvents none;
      instance.params->flush(instance.plugin, none.list(), host.list());
    }
    deliver();
    end_open_drags(editor, *instance.many);
    deliver();

    const HostView view = view_of(host.heard);
    expect_every_gesture_closed_once(view);
    EXPECT_EQ(instance.stale(view), std::vector<std::string>{});
  }
}

// Values still waiting when a state load succeeds are not sent, also those a
// full queue left in a parameter's slot; the gestures they belong to still
// close.
TEST(EditorGestureBacklog, AStateLoadDropsTheWaitingValuesButClosesTheirGestures) {
  ListeningHost host(64);
  ManyFor instance(host.host());
  ASSERT_TRUE(instance.ok());
  const std::string saved = save_state_bytes(instance.plugin);
  EditorContext& editor = instance.many->editor_context();
  edit_burst(editor, *instance.many);
  ASSERT_TRUE(load_state_bytes(instance.plugin, saved));
  ASSERT_TRUE(honour_requests(host, instance.plugin));
  end_open_drags(editor, *instance.many);
  ASSERT_TRUE(honour_requests(host, instance.plugin));

  const HostView view = view_of(host.heard);
  EXPECT_EQ(view.values, 2) << "only the two values set after the load";
  expect_every_gesture_closed_once(view);
  const std::size_t begins = count_of(host.heard, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_GE(begins, 2u);
  EXPECT_EQ(count_of(host.heard, CLAP_EVENT_PARAM_GESTURE_END), begins);
}

// A host that flushes while a block runs (against the threading rules) makes
// two consumers of the editor's queue: the host still hears one well-formed
// story, the values in the order set and the last one current.
TEST_F(ProcessingTwo, AFlushDuringABlockKeepsTheHostInStep) {
  constexpr int gestures = 2000;  // a begin, a value and an end each
  ListeningHost host;
  std::atomic<bool> editing{true};
  std::thread audio([&] {
    while (editing.load()) {
      clap_process proc{-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, host.list()};
      plugin->process(plugin, &proc);
    }
  });
  FakeEvents none;
  EditorContext& editor = two->editor_context();
  for (int i = 0; i < gestures; ++i) {
    // Each value is new and larger, so one delivered out of order shows.
    editor.begin_set_parameter(two->drive);
    editor.set_parameter_normalized(two->drive, static_cast<double>(i + 1) / gestures);
    editor.end_set_parameter(two->drive);
    params->flush(plugin, none.list(), host.list());
  }
  editing = false;
  audio.join();
  params->flush(plugin, none.list(), host.list());

  const HostView view = view_of(host.heard);
  expect_every_gesture_closed_once(view);
  EXPECT_EQ(view.last_value.at(param_id_hash("drive")), 1.0);
  double previous = -1.0;
  int backwards = 0;
  for (const RecordedEvent& e : host.heard) {
    if (e.type != CLAP_EVENT_PARAM_VALUE) continue;
    backwards += e.value < previous ? 1 : 0;
    previous = e.value;
  }
  EXPECT_EQ(backwards, 0);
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
