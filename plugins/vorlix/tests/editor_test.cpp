// The editor as a host reaches it: through the entry, the plug-in's
// extensions and a parent window.
#include <gtest/gtest.h>

#include <string>

#include "framework/editor/editor_host.h"
#include "framework/editor/imgui_assert.h"
#include "framework/editor/tests/test_parent.h"
#include "framework/plugin/entry.h"
#include "framework/plugin/param.h"
#include "framework/plugin/tests/fake_host.h"
#include "vorlix/descriptor.h"
#include "vorlix/strip_plugin.h"
#include "vorlix/ui/editor.h"

#if defined(_WIN32)
#include "framework/win32.h"
#endif

namespace vorlix {
namespace {

using Entry = framework::EntryGlue<&strip_definition>;
using framework::testing::TestHost;
using framework::testing::TestParent;

template <class T>
const T* ext(const clap_plugin* p, const char* id) {
  return static_cast<const T*>(p->get_extension(p, id));
}

TEST(StripEditor, OpensThroughClapGuiShowsFramesAndCloses) {
  if (!framework::testing::have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
  const std::uint64_t asserts = framework::imgui_assert_count();
  TestHost host(true, false);
  const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_TRUE(Entry::init(""));
  const clap_plugin* plugin = factory->create_plugin(factory, host.host(), std::string(plugin_id).c_str());
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  const auto* gui = ext<clap_plugin_gui>(plugin, CLAP_EXT_GUI);
  ASSERT_NE(gui, nullptr);
  TestParent parent(1040, 730);
  ASSERT_TRUE(parent.ok());
  const clap_window window = parent.window();
  for (int round = 0; round < 2; ++round) {  // closed and opened again
    SCOPED_TRACE(round);
    ASSERT_TRUE(gui->is_api_supported(plugin, framework::editor_window_api, false));
    ASSERT_TRUE(gui->create(plugin, framework::editor_window_api, false));
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    ASSERT_TRUE(gui->get_size(plugin, &w, &h));
    EXPECT_EQ(w, 1040u);
    EXPECT_EQ(h, 730u);
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    EXPECT_EQ(parent.child_count(), 1);
#if defined(_WIN32)
    for (int i = 0; i < 20; ++i) {
      Sleep(5);
      parent.pump_messages();
    }
#else
    const auto* timer = ext<clap_plugin_timer_support>(plugin, CLAP_EXT_TIMER_SUPPORT);
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(host.timers.size(), 1u);
    for (int i = 0; i < 3; ++i) timer->on_timer(plugin, host.timers[0]);
#endif
    gui->destroy(plugin);
    EXPECT_EQ(parent.child_count(), 0);
  }
  // An instance destroyed with its editor open takes the window with it.
  ASSERT_TRUE(gui->create(plugin, framework::editor_window_api, false));
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  plugin->destroy(plugin);
  EXPECT_EQ(parent.child_count(), 0);
  EXPECT_TRUE(host.timers.empty());
  EXPECT_EQ(framework::imgui_assert_count(), asserts);
}

// Gestures a closing window leaves open reach the host as ends, at the next
// flush; an instance destroyed with its editor open ends them safely and asks
// the host for nothing.
TEST(StripEditor, GesturesLeftOpenEndWhenTheWindowCloses) {
  if (!framework::testing::have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
  const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_TRUE(Entry::init(""));
  const clap_plugin* plugin =
      factory->create_plugin(factory, &framework::testing::params_host, std::string(plugin_id).c_str());
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  const auto* gui = ext<clap_plugin_gui>(plugin, CLAP_EXT_GUI);
  const auto* params = ext<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
  ASSERT_NE(gui, nullptr);
  TestParent parent(1040, 730);
  ASSERT_TRUE(parent.ok());
  const clap_window window = parent.window();
  auto* strip = dynamic_cast<StripPlugin*>(framework::plugin_from(plugin));
  ASSERT_NE(strip, nullptr);

  ASSERT_TRUE(gui->create(plugin, framework::editor_window_api, false));
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  GestureFlags& open = strip->editor()->editor().state.gesture_open;
  framework::EditorContext& context = strip->editor_context();
  // Two drags under way as the window goes: the gate's and Grisk's drive.
  ASSERT_TRUE(context.begin_set_parameter(strip->params->gate));
  ASSERT_TRUE(context.begin_set_parameter(strip->params->grisk.drive));
  open[0] = true;
  open[8] = true;
  {
    framework::testing::RecordingEvents begun;
    params->flush(plugin, nullptr, begun.list());
    ASSERT_EQ(begun.events.size(), 2u);
  }
  gui->destroy(plugin);
  EXPECT_EQ(open, GestureFlags{});

  const clap_input_events none{nullptr, [](const clap_input_events*) -> std::uint32_t { return 0; },
                               [](const clap_input_events*, std::uint32_t) -> const clap_event_header* {
                                 return nullptr;
                               }};
  framework::testing::RecordingEvents out;
  params->flush(plugin, &none, out.list());
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(out.events[0].type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(out.events[0].id, framework::param_id_hash("gate"));
  EXPECT_EQ(out.events[1].type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(out.events[1].id, framework::param_id_hash("grisk_drive"));

  ASSERT_TRUE(gui->create(plugin, framework::editor_window_api, false));
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  ASSERT_TRUE(strip->editor_context().begin_set_parameter(strip->params->gate));
  open[0] = true;
  // The end queued while the instance goes can never be delivered, and a
  // flush request then would invite the host to call into a freed plug-in.
  const int requests_before = framework::testing::flush_requests;
  plugin->destroy(plugin);
  EXPECT_EQ(parent.child_count(), 0);
  EXPECT_EQ(framework::testing::flush_requests, requests_before);
}

}  // namespace
}  // namespace vorlix
