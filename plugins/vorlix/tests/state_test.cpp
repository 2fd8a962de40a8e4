// The saved state as a host stores it: the default document byte for byte,
// exact round trips, and the load rules for damaged or foreign documents.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/clap/ext/gui.h"
#include "framework/plugin/entry.h"
#include "vorlix/descriptor.h"
#if defined(VORLIX_WITH_EDITOR)
#include "framework/editor/editor_host.h"
#endif
#include "vorlix/params/settings_bridge.h"
#include "vorlix/strip_plugin.h"
#include "vorlix/tests/clap_access.h"

namespace vorlix {
namespace {

using Entry = framework::EntryGlue<&strip_definition>;

using testing_clap::test_host;

// The document a fresh instance saves. Saved projects hold exactly this form.
const std::string default_document = R"json({"version":"0.2.0","params":{"bends":{"bool":false},
"bypass":{"bool":false},
"gate":{"f32":-42.0},
"grisk_auto-gain":{"bool":true},
"grisk_bias":{"f32":0.0},
"grisk_bright":{"f32":0.0},
"grisk_curve":{"string":"soft"},
"grisk_drive":{"f32":12.0},
"grisk_floor":{"f32":0.0},
"grisk_mix":{"f32":100.0},
"grisk_normalize":{"f32":100.0},
"grisk_on":{"bool":true},
"grisk_output":{"f32":0.0},
"grisk_push":{"f32":0.0},
"grisk_push-at":{"i32":3},
"helvane_between":{"f32":0.0},
"helvane_harmonics":{"i32":24},
"helvane_mix":{"f32":100.0},
"helvane_odd-even":{"f32":0.0},
"helvane_on":{"bool":true},
"helvane_output":{"f32":0.0},
"helvane_smooth":{"f32":10.0},
"helvane_snap":{"bool":true},
"helvane_tilt":{"f32":0.0},
"helvane_width":{"f32":20.0},
"note":{"i32":29},
"order":{"string":"helvane-grisk-tessik"},
"scale":{"string":"free"},
"source":{"string":"audio"},
"tessik_edge":{"f32":15.0},
"tessik_grit":{"f32":-9.0},
"tessik_length":{"f32":12.0},
"tessik_level-jitter":{"f32":1.0},
"tessik_mix":{"f32":100.0},
"tessik_on":{"bool":true},
"tessik_output":{"f32":0.0},
"tessik_position":{"f32":10.0},
"tessik_seed":{"string":"same"},
"tessik_snap":{"bool":true},
"tessik_steps":{"i32":4},
"tessik_time-jitter":{"f32":3.0},
"tessik_tone":{"f32":12.0}},
"fields":{"editor":"{\"size\":[1040,730]}","helvane_gains":"[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]","tessik_pattern":"{\"gains\":[0.0,-14.0,-5.0,-14.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],\"grit\":[true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true]}"}})json";

// Strips the line breaks the literal above carries for readability.
std::string compact(std::string text) {
  // Every newline goes, so the compacted document is one line; none of the document's values holds
  // a newline, so no value changes.
  std::erase(text, '\n');
  return text;
}

// Frames the JSON as the saved stream does: its byte length as eight bytes, least significant
// first, then the JSON itself. A 300-byte document gets 0x2C, 0x01 and six zero bytes in front.
std::string with_length(const std::string& json) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((json.size() >> (8 * i)) & 0xFF);
  return bytes + json;
}

// Creates instances through the CLAP factory as a host would, and destroys each one it made when
// the test ends, so the tests never clean up themselves.
class SavedState : public ::testing::Test {
 protected:
  const clap_plugin_factory* factory =
      static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));

  // ASSERT here stops the test before its body when the entry refuses to start.
  void SetUp() override { ASSERT_TRUE(Entry::init("")); }
  void TearDown() override {
    for (const clap_plugin* p : made_) p->destroy(p);
  }

  // Tests that watch the host's side pass their own host; the rest use test_host.
  const clap_plugin* make(const clap_host* host = &test_host) {
    // plugin_id is copied into a std::string only to hand the factory a null-terminated id.
    const clap_plugin* p = factory->create_plugin(factory, host, std::string(plugin_id).c_str());
    EXPECT_TRUE(p && p->init(p));
    made_.push_back(p);
    return p;
  }
  // Reaches the StripPlugin behind a CLAP handle, so tests can set and read parameters, fields and
  // the chain directly.
  static StripPlugin& strip(const clap_plugin* p) { return *static_cast<StripPlugin*>(framework::plugin_from(p)); }

  static std::string save(const clap_plugin* p) {
    std::string bytes = testing_clap::save(p);
    // No test expects an empty save, so each empty one is reported where it happens.
    EXPECT_FALSE(bytes.empty());
    return bytes;
  }
  // The default of 1 << 20 bytes per read lets every document here arrive in one read unless a
  // test asks for smaller pieces.
  static bool load(const clap_plugin* p, const std::string& bytes, std::size_t chunk = 1 << 20) {
    return testing_clap::load(p, bytes, chunk);
  }

 private:
  std::vector<const clap_plugin*> made_;
};

TEST_F(SavedState, AFreshInstanceSavesTheDefaultDocument) {
  // The fresh instance's save must match the compacted, framed literal byte for byte, length
  // prefix included.
  const std::string json = compact(default_document);
  EXPECT_EQ(save(make()), with_length(json));
}

TEST_F(SavedState, SaveLoadSaveGivesTheSameBytesWithEveryValueChanged) {
  const clap_plugin* a = make();
  StripParams& p = *strip(a).params;
  for (const framework::ParamEntry& e : p.list_params()) {
    // Every parameter away from its default, stepped ones by one step.
    const double def = e.param->default_value();
    // Stepped parameters move one whole step; continuous ones move by 0.37 so the value lands
    // between round numbers.
    const double step = e.param->step_count() > 0 ? 1.0 : 0.37;
    ASSERT_TRUE(e.param->set_value(def + step)) << e.id;
    // When def + step leaves the value at its default, the parameter is moved the other way
    // instead; the assertion below then requires that one of the two moved it.
    if (e.param->unmodulated() == static_cast<float>(def)) {
      ASSERT_TRUE(e.param->set_value(def - step));
    }
    ASSERT_NE(e.param->unmodulated(), static_cast<float>(def)) << e.id;
  }
  HelvaneGains gains{};
  // The gains fall by 0.1 per index (0, -0.1, -0.2, ...), so the stored array carries a different
  // value at each position.
  for (std::size_t k = 0; k < gains.size(); ++k) gains[k] = -0.1f * static_cast<float>(k);
  ASSERT_TRUE(p.fields.helvane_gains.write(gains));
  Pattern pattern;
  pattern.gains[5] = -2.5f;
  pattern.grit[3] = false;
  ASSERT_TRUE(p.fields.tessik_pattern.write(pattern));
  p.fields.editor.store({1200, 800});

  const std::string first = save(a);
  // A save equal to the default document would make the round trip below prove nothing.
  ASSERT_NE(first, with_length(compact(default_document)));
  const clap_plugin* b = make();
  // A chunk of 1 makes the loader put the document back together from single bytes.
  ASSERT_TRUE(load(b, first, 1));  // one byte per read
  EXPECT_EQ(save(b), first);
  // The editor size is held only in the fields, so it is checked on the loaded instance apart from
  // the bytes.
  EXPECT_EQ(strip(b).params->fields.editor.load(), (EditorSize{1200, 800}));
}

// Replaces the first occurrence of `from` in the default document.
std::string edited(const std::string& from, const std::string& to) {
  std::string json = compact(default_document);
  // Only the first match is replaced; every edit below targets text that the document holds once.
  const auto at = json.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // When the text is missing, the failed EXPECT is reported and the document comes back unedited.
  if (at != std::string::npos) json.replace(at, from.size(), to);
  return json;
}

TEST_F(SavedState, LoadRulesForDamagedAndForeignDocuments) {
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    // Runs after each load, whether it was accepted or refused, to check the values the case is
    // about.
    std::function<void(const StripParams&)> check;
  };
  // Gate -30 and drawn gain 5 are set before every load and differ from the defaults of -42 and 0,
  // so a refused load that touched either one shows here.
  const auto unchanged = [](const StripParams& p) {
    EXPECT_EQ(p.gate.value(), -30.0f);
    EXPECT_EQ(p.fields.helvane_gains.read()->at(0), 5.0f);
  };
  // Refused loads must leave the saved bytes unchanged. Accepted ones show what is skipped and
  // kept: an unknown id such as "Minor" (ids match case by case) keeps the value that was set, and
  // a field that fails to parse keeps its own value while the parameters still load.
  const std::vector<Case> cases = {
      {"no params", with_length(R"({"version":"0.2.0","fields":{}})"), false, unchanged},
      {"no fields", with_length(R"({"version":"0.2.0","params":{}})"), false, unchanged},
      {"not JSON", with_length("{\"params\":"), false, unchanged},
      {"a value of a fifth type", with_length(R"({"params":{"gate":{"f64":-20.0}},"fields":{}})"), false,
       unchanged},
      {"a value that is not a one-key object", with_length(R"({"params":{"gate":-20.0},"fields":{}})"), false,
       unchanged},
      {"truncated stream", with_length(compact(default_document)).substr(0, 300), false, unchanged},
      {"length beyond 16 MiB", std::string("\x00\x00\x00\x01\x00\x00\x00\x00", 8) + "{}", false,
       unchanged},
      {"short length prefix", std::string("\x05\x00\x00", 3), false, unchanged},
      {"no version, unknown ids and wrong types skipped",
       with_length(R"({"params":{"gate":{"f32":-25.0},"nothing":{"f32":1.0},"helvane_harmonics":{"f32":30.0},)"
                   R"("bypass":{"bool":1},"scale":{"string":"minor"},"order":{"i32":2},"note":{"i32":40}},)"
                   R"("fields":{}})"),
       true,
       [](const StripParams& p) {
         EXPECT_EQ(p.gate.value(), -25.0f);
         // Harmonics is sent as f32, while the default document stores it as i32, so it is skipped
         // and stays at 24.
         EXPECT_EQ(p.helvane.harmonics.int_value(), 24);
         // The number 1 is not a JSON boolean, so bypass keeps false.
         EXPECT_FALSE(p.bypass.bool_value());
         // Scale was set to index 2 before the load; "minor" moves it to 1.
         EXPECT_EQ(p.pitch.scale.index(), 1u);
         // The default document stores order as a string, yet an i32 is taken as its index.
         EXPECT_EQ(p.order.index(), 2u);
         // A note of 40 replaces the default 29.
         EXPECT_EQ(p.pitch.note.int_value(), 40);
         EXPECT_EQ(p.fields.helvane_gains.read()->at(0), 5.0f);  // no field given: kept
       }},
      {"an enumeration id it does not have",
       with_length(edited(R"("scale":{"string":"free"})", R"("scale":{"string":"Minor"})")), true,
       [](const StripParams& p) { EXPECT_EQ(p.pitch.scale.index(), 2u); }},
      {"fields that do not parse keep their values",
       with_length(edited(R"("helvane_gains":"[0.0)", R"("helvane_gains":"[0.0,0.0)")), true,
       [](const StripParams& p) {
         // The edit puts one more entry in front of the default document's list, and that list
         // does not parse, so the field keeps 5.
         EXPECT_EQ(p.fields.helvane_gains.read()->at(0), 5.0f);
         // The same load still takes the parameters: gate goes from -30 to the document's -42.
         EXPECT_EQ(p.gate.value(), -42.0f);
       }},
      {"drawn gains of 40 dB are stored as read",
       with_length(edited(R"("helvane_gains":"[0.0,)", R"("helvane_gains":"[40.0,)")), true,
       [](const StripParams& p) { EXPECT_EQ(p.fields.helvane_gains.read()->at(0), 40.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh instance, so no case sees what an earlier one loaded.
    const clap_plugin* plugin = make();
    StripParams& p = *strip(plugin).params;
    p.gate.set_value(-30.0);
    // Scale at index 2 is what lets the "Minor" case show a kept value and the "minor" case a
    // changed one.
    p.pitch.scale.set_value(2.0);
    HelvaneGains gains{};
    gains[0] = 5.0f;
    ASSERT_TRUE(p.fields.helvane_gains.write(gains));
    // Saved after the setup, so a refused load must give these exact bytes again.
    const std::string before = save(plugin);
    EXPECT_EQ(load(plugin, c.bytes), c.loads);
    if (!c.loads) {
      EXPECT_EQ(save(plugin), before) << "a refused load changed something";
    }
    c.check(p);
  }
}

TEST_F(SavedState, LoadedDrawnGainsReachTheChainClamped) {
  const clap_plugin* plugin = make();
  // The instance is active before the load, so the load builds a chain, which start_processing
  // then takes.
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
  ASSERT_TRUE(load(plugin, with_length(edited(R"("helvane_gains":"[0.0,)", R"("helvane_gains":"[40.0,)"))));
  ASSERT_TRUE(plugin->start_processing(plugin));  // takes the chain the load built
  // The field stores 40 as read; only the value that reaches the chain is limited, here to 12.
  EXPECT_EQ(strip(plugin).chain->settings.helvane.gains[0], 12.0f);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
}

#if defined(VORLIX_WITH_EDITOR)
// A host that offers "clap.gui", records every size it is asked for and
// accepts each.
struct ResizeRecorder {
  struct Request {
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const Request&, const Request&) = default;
  };
  // Shared by every use of this host, and cleared before each load, so the next check sees only
  // that load's requests.
  static inline std::vector<Request> requests;
  // The clap_host_gui callbacks in the order CLAP declares them; only request_resize, the second,
  // records its arguments, and it accepts each one.
  static inline const clap_host_gui gui{
      [](const clap_host*) {},
      [](const clap_host*, std::uint32_t w, std::uint32_t h) {
        requests.push_back({w, h});
        return true;
      },
      [](const clap_host*) { return true; }, [](const clap_host*) { return true; }, [](const clap_host*, bool) {}};
  static inline const clap_host host{CLAP_VERSION, nullptr, "test", "test", "", "1",
                                     [](const clap_host*, const char* id) -> const void* {
                                       // Every other extension is refused, so the plug-in sees a
                                       // host with a GUI interface and nothing more.
                                       return std::strcmp(id, CLAP_EXT_GUI) == 0 ? &gui : nullptr;
                                     },
                                     [](const clap_host*) {}, [](const clap_host*) {}, [](const clap_host*) {}};
};

TEST_F(SavedState, ALoadAsksTheHostForTheEditorSizeTheEditorReports) {
  struct Case {
    ResizeRecorder::Request stored;
    ResizeRecorder::Request reported;
  };
  // Each dimension is limited on its own to the range 960..16384 by 690..16384: {5000, 0} becomes
  // {5000, 690}, and the largest 32-bit value becomes 16384.
  const Case cases[] = {
      {{0, 0}, {960, 690}},
      {{1, 1}, {960, 690}},
      {{959, 689}, {960, 690}},
      {{960, 690}, {960, 690}},
      {{1200, 800}, {1200, 800}},
      {{100000, 100000}, {16384, 16384}},
      {{4294967295u, 4294967295u}, {16384, 16384}},
      {{5000, 0}, {5000, 690}},
  };
  // The same cases run once without an editor and once with one created before the load.
  for (const bool created : {false, true}) {
    for (const Case& c : cases) {
      const std::string size = std::to_string(c.stored.width) + "," + std::to_string(c.stored.height);
      SCOPED_TRACE(size + (created ? ", editor created" : ""));
      const clap_plugin* plugin = make(&ResizeRecorder::host);
      const auto* gui = testing_clap::ext<clap_plugin_gui>(plugin, CLAP_EXT_GUI);
      ASSERT_NE(gui, nullptr);
      if (created) {
        // The framework's window API, not floating.
        ASSERT_TRUE(gui->create(plugin, framework::editor_window_api, false));
      }
      ResizeRecorder::requests.clear();
      const std::string document =
          with_length(edited(R"("editor":"{\"size\":[1040,730]}")", R"("editor":"{\"size\":[)" + size + R"(]}")"));
      EXPECT_TRUE(load(plugin, document));

      // Exactly one request per load, whether or not an editor exists.
      ASSERT_EQ(ResizeRecorder::requests.size(), 1u);
      EXPECT_EQ(ResizeRecorder::requests[0], c.reported);
      ResizeRecorder::Request reported{};
      // get_size reports the limited size that was requested, not the stored one.
      ASSERT_TRUE(gui->get_size(plugin, &reported.width, &reported.height));
      EXPECT_EQ(reported, c.reported);
      // The stored size round-trips as loaded; an open editor follows the
      // accepted request and stores the size it now has.
      const EditorSize kept = strip(plugin).params->fields.editor.load();
      // Without an editor the stored size stays as loaded, even {0, 0}; an open editor takes on
      // the accepted request and stores that.
      EXPECT_EQ((ResizeRecorder::Request{kept.width, kept.height}), created ? c.reported : c.stored);
      if (!created) {
        // With no editor, saving gives back the loaded document byte for byte, out-of-range size
        // included.
        EXPECT_EQ(save(plugin), document);
      }
    }
  }
}
#endif

}  // namespace
}  // namespace vorlix
