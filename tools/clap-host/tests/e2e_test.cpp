// The built Vorlix.clap through our host: descriptor, extensions, ports, the 42 parameters and their texts.
#include "tools/clap-host/host.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorlix::host {
namespace {

// How the framework presents a parameter's range to the host.
enum class Kind : uint8_t { Float, Integer, Boolean, Enumerated };

// One expected parameter as the plugin should report it, in plain units; host_range turns min, max
// and def into the host-unit range that the listing test compares against.
struct ParamRow {
  // The string id; param_id_of maps it to the numeric clap_id that every test uses to address the
  // parameter.
  std::string_view id;
  std::string_view name;
  // The group the host shows the parameter under; it is empty for the top-level rows such as
  // "source", "gate" and "bypass".
  std::string_view module;
  Kind kind;
  double min;  // plain range; for enumerated 0 .. n-1
  double max;
  double def;
  // The text value_to_text must give for the default, e.g. "F1" for the note, whose default 29
  // sits 17 steps above its minimum 12.
  std::string_view default_text;
  bool skewed = false;  // normalized = fraction^0.5
};

// Builds a continuous row; skewed stays false, so its host value is the plain linear fraction of
// the range.
constexpr ParamRow F(std::string_view id, std::string_view name, std::string_view module, double min, double max,
                     double def, std::string_view text) {
  return {id, name, module, Kind::Float, min, max, def, text};
}
// Builds a whole-number row; it is stepped, so its host range runs 0 .. max-min, e.g. 0 .. 24 for
// "helvane_harmonics" at 8 .. 32.
constexpr ParamRow I(std::string_view id, std::string_view name, std::string_view module, double min, double max,
                     double def, std::string_view text) {
  return {id, name, module, Kind::Integer, min, max, def, text};
}
// Builds an on/off row over 0 .. 1 whose default text follows the default: "On" for true and "Off"
// for false.
constexpr ParamRow B(std::string_view id, std::string_view name, std::string_view module, bool def) {
  return {id, name, module, Kind::Boolean, 0, 1, def ? 1.0 : 0.0, def ? "On" : "Off"};
}
// Builds a list-of-choices row from its choice count: 0 .. count-1 with default 0, so "order" with
// 6 choices runs 0 .. 5.
constexpr ParamRow E(std::string_view id, std::string_view name, std::string_view module, double count,
                     std::string_view text) {
  return {id, name, module, Kind::Enumerated, 0, count - 1, 0, text};
}

// The host order, ids, names, groups, ranges, defaults and default texts.
const ParamRow params_table[] = {
    E("source", "Pitch source", "", 3, "Audio"),
    I("note", "Note", "Pitch", 12, 72, 29, "F1"),
    E("scale", "Key lock", "Pitch", 4, "Off"),
    B("bends", "Follow bends", "Pitch", false),
    F("gate", "Gate", "", -60, -20, -42, "-42 dB"),
    E("order", "Order", "", 6, "Helvane, Grisk, Tessik"),
    B("bypass", "Bypass", "", false),
    B("helvane_on", "Helvane on", "Helvane", true),
    F("helvane_tilt", "Helvane tilt", "Helvane", -12, 12, 0, "0 dB/oct"),
    F("helvane_odd-even", "Helvane odd/even", "Helvane", -12, 12, 0, "0 dB"),
    F("helvane_between", "Helvane between", "Helvane", -24, 12, 0, "0 dB"),
    F("helvane_width", "Helvane width", "Helvane", 5, 50, 20, "20 %"),
    F("helvane_smooth", "Helvane smooth", "Helvane", 0, 100, 10, "10 ms"),
    F("helvane_mix", "Helvane mix", "Helvane", 0, 100, 100, "100 %"),
    F("helvane_output", "Helvane output", "Helvane", -12, 12, 0, "0 dB"),
    I("helvane_harmonics", "Helvane harmonics", "Helvane", 8, 32, 24, "24"),
    B("helvane_snap", "Helvane snap to semitone", "Helvane", true),
    B("grisk_on", "Grisk on", "Grisk", true),
    E("grisk_curve", "Grisk curve", "Grisk", 4, "Soft"),
    F("grisk_drive", "Grisk drive", "Grisk", 0, 36, 12, "12 dB"),
    F("grisk_bias", "Grisk bias", "Grisk", 0, 100, 0, "0 %"),
    F("grisk_normalize", "Grisk normalize", "Grisk", 0, 100, 100, "100 %"),
    F("grisk_floor", "Grisk floor", "Grisk", 0, 2, 0, "0 \u00D7f0"),
    F("grisk_push", "Grisk push", "Grisk", -12, 12, 0, "0 dB"),
    F("grisk_bright", "Grisk bright", "Grisk", 0, 64, 0, "0 \u00D7f0"),
    F("grisk_mix", "Grisk mix", "Grisk", 0, 100, 100, "100 %"),
    F("grisk_output", "Grisk output", "Grisk", -12, 12, 0, "0 dB"),
    I("grisk_push-at", "Grisk push at", "Grisk", 1, 16, 3, "3"),
    B("grisk_auto-gain", "Grisk auto gain", "Grisk", true),
    B("tessik_on", "Tessik on", "Tessik", true),
    E("tessik_seed", "Tessik random", "Tessik", 2, "Same every note"),
    I("tessik_steps", "Tessik steps", "Tessik", 1, 16, 4, "4"),
    F("tessik_edge", "Tessik edge", "Tessik", 5, 50, 15, "15 %"),
    F("tessik_level-jitter", "Tessik level jitter", "Tessik", 0, 6, 1, "1 dB"),
    F("tessik_time-jitter", "Tessik time jitter", "Tessik", 0, 10, 3, "3 %"),
    F("tessik_grit", "Tessik grit", "Tessik", -60, 0, -9, "-9.0 dB"),
    {"tessik_tone", "Tessik tone", "Tessik", Kind::Float, 4, 64, 12, "12 \u00D7f0", true},
    F("tessik_position", "Tessik position", "Tessik", 0, 100, 10, "10 %"),
    F("tessik_length", "Tessik length", "Tessik", 2, 50, 12, "12 %"),
    F("tessik_mix", "Tessik mix", "Tessik", 0, 100, 100, "100 %"),
    F("tessik_output", "Tessik output", "Tessik", -12, 12, 0, "0 dB"),
    B("tessik_snap", "Tessik snap to semitone", "Tessik", true),
};

// The host-unit range and default of a row: floats 0..1, stepped 0..steps.
struct HostRange {
  // Largest host value: 1 for floats, the step count for the other kinds.
  double max;
  // Default in host units, taken from the row's plain default.
  double def;
};

// Shifts stepped kinds so they start at 0 and maps floats onto 0 .. 1; e.g. "gate" at -60 .. -20
// with default -42 gives the fraction 18/40 = 0.45.
HostRange host_range(const ParamRow& row) {
  // Stepped kinds keep whole units: "note" at 12 .. 72 with default 29 becomes max 60 and default
  // 17.
  if (row.kind != Kind::Float) return {row.max - row.min, row.def - row.min};
  const double fraction = (row.def - row.min) / (row.max - row.min);
  // Skewed rows take the square root: "tessik_tone" at 4 .. 64 with default 12 gives the fraction
  // 8/60 ≈ 0.133 and a host default of ≈ 0.365.
  return {1.0, row.skewed ? std::sqrt(fraction) : fraction};
}

// Fixture that loads the plugin library once for the whole suite and creates a new plugin instance
// for every test, so no test sees values that another one set.
class VorlixPlugin : public ::testing::Test {
 protected:
  // Runs once before the first test; VORLIX_PLUGIN_PATH names the built plugin file, and the load
  // error text is printed if loading fails.
  static void SetUpTestSuite() {
    std::string error;
    library_ = Library::load(VORLIX_PLUGIN_PATH, error);
    ASSERT_TRUE(library_) << error;
  }
  // Releases the shared library after the last test, by which time each test's fixture and its
  // instance_ have been destroyed.
  static void TearDownTestSuite() { library_.reset(); }

  // Checking the library again makes each test stop at once when the suite-level load failed,
  // instead of using an empty pointer.
  void SetUp() override {
    ASSERT_TRUE(library_);
    std::string error;
    // Instances are created by descriptor id; the entry test shows that only this exact id yields
    // one.
    instance_ = Instance::create(library_, "com.stelmar.vorlix", error);
    ASSERT_TRUE(instance_) << error;
  }

  // Shared by every test and by the extra instances that some tests create next to instance_.
  static inline std::shared_ptr<Library> library_;
  // Owned by the current test and destroyed with its fixture.
  std::unique_ptr<Instance> instance_;
};

// Checks the entry point itself: its CLAP version, an absent preset-discovery factory, a repeated
// init, and a factory that offers exactly one plugin.
TEST_F(VorlixPlugin, EntryAndFactoryOfferOnePlugin) {
  const clap_plugin_entry& entry = library_->entry();
  EXPECT_EQ(entry.clap_version.major, 1u);
  EXPECT_EQ(entry.clap_version.minor, 2u);
  EXPECT_EQ(entry.clap_version.revision, 2u);
  // Asking for a factory the plugin does not provide must give null.
  EXPECT_EQ(entry.get_factory("clap.preset-discovery-factory/2"), nullptr);
  // init may be called again by a host that loads the library twice.
  EXPECT_TRUE(entry.init(VORLIX_PLUGIN_PATH));
  // The extra init is balanced with a deinit before the test goes on.
  entry.deinit();

  const clap_plugin_factory* factory = library_->factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  // Index 1 is past the single plugin, so there is no descriptor.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  std::string error;
  // Ids are matched in full: a different id fails, and so does the right id with a trailing dot.
  EXPECT_FALSE(Instance::create(library_, "com.stelmar.other", error));
  EXPECT_FALSE(Instance::create(library_, "com.stelmar.vorlix.", error));
}

// Compares every descriptor field against its declared text, including which optional fields are
// null and which are empty.
TEST_F(VorlixPlugin, DescriptorReadsAsDeclared) {
  const auto descriptors = library_->descriptors();
  ASSERT_EQ(descriptors.size(), 1u);
  const clap_plugin_descriptor& d = *descriptors[0];
  EXPECT_EQ(d.clap_version.major, 1u);
  EXPECT_EQ(d.clap_version.minor, 2u);
  EXPECT_EQ(d.clap_version.revision, 2u);
  EXPECT_STREQ(d.id, "com.stelmar.vorlix");
  EXPECT_STREQ(d.name, "Vorlix");
  EXPECT_STREQ(d.vendor, "Stelmar");
  // An empty url and an absent one differ for a host, so null is checked before the text.
  ASSERT_NE(d.url, nullptr);  // present but empty
  EXPECT_STREQ(d.url, "");
  EXPECT_EQ(d.manual_url, nullptr);
  EXPECT_EQ(d.support_url, nullptr);
  EXPECT_STREQ(d.version, "0.2.0");
  EXPECT_STREQ(d.description,
               "One tracked channel strip: Helvane, Grisk and Tessik behind one note tracker, in any order");
  std::vector<std::string> features;
  // The feature list ends at a null entry, and a null list is read as empty.
  for (const char* const* f = d.features; f != nullptr && *f != nullptr; ++f) features.emplace_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "distortion", "equalizer", "stereo", "mono"}));
  // The instance carries the same descriptor texts.
  EXPECT_STREQ(instance_->plugin()->desc->id, "com.stelmar.vorlix");
}

// The plugin must answer every expected extension and no other id the host knows, so an extra
// answer fails as much as a missing one.
TEST_F(VorlixPlugin, AnswersExactlyItsExtensions) {
  std::set<std::string> expected = {
      "clap.audio-ports", "clap.audio-ports-config", "clap.note-ports", "clap.params",
      "clap.state",       "clap.latency",            "clap.tail",       "clap.render",
      "clap.remote-controls/2"};
  // The editor extensions are expected only when the build includes the editor.
  if (VORLIX_EDITOR_BUILT) {
    expected.insert("clap.gui");
#if !defined(_WIN32)
    // An embedded X11 editor has no event loop of its own: the host drives its
    // frames through these two.
    expected.insert("clap.timer-support");
    expected.insert("clap.posix-fd-support");
#endif
  }
  std::set<std::string> answered;
  // known_extension_ids supplies every id the host can ask for; only those with a non-null answer
  // are collected.
  for (const char* id : known_extension_ids())
    if (instance_->extension(id) != nullptr) answered.insert(id);
  EXPECT_EQ(answered, expected);

  const auto* remote = instance_->extension_as<clap_plugin_remote_controls>(CLAP_EXT_REMOTE_CONTROLS);
  ASSERT_NE(remote, nullptr);
  // Remote controls are offered but list no pages.
  EXPECT_EQ(remote->count(instance_->plugin()), 0u);

  // Runs only when the gui extension is answered, which the expected set limits to editor builds.
  if (const auto* gui = instance_->extension_as<clap_plugin_gui>(CLAP_EXT_GUI)) {
#ifdef _WIN32
    const char* api = CLAP_WINDOW_API_WIN32;
#else
    const char* api = CLAP_WINDOW_API_X11;
#endif
    // Only the platform's embedded window is supported: floating windows are refused, and so is
    // the Cocoa window type.
    EXPECT_TRUE(gui->is_api_supported(instance_->plugin(), api, false));
    EXPECT_FALSE(gui->is_api_supported(instance_->plugin(), api, true));
    EXPECT_FALSE(gui->is_api_supported(instance_->plugin(), CLAP_WINDOW_API_COCOA, false));
  }
}

// Checks both port layouts the plugin offers, switching between them, and its single note input.
TEST_F(VorlixPlugin, OffersStereoThenMonoAndOneNoteInput) {
  const auto configs = instance_->audio_ports_configs();
  ASSERT_EQ(configs.size(), 2u);
  // Layout 0 is stereo and layout 1 mono; each has one main input and one main output with the
  // same channel count and port type.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint32_t channels = i == 0 ? 2 : 1;
    const std::string_view type = i == 0 ? "stereo" : "mono";
    const clap_audio_ports_config& c = configs[i];
    EXPECT_EQ(c.input_port_count, 1u);
    EXPECT_EQ(c.output_port_count, 1u);
    EXPECT_TRUE(c.has_main_input);
    EXPECT_TRUE(c.has_main_output);
    EXPECT_EQ(c.main_input_channel_count, channels);
    EXPECT_EQ(c.main_output_channel_count, channels);
    ASSERT_NE(c.main_input_port_type, nullptr);
    EXPECT_EQ(std::string_view(c.main_input_port_type), type);
    ASSERT_NE(c.main_output_port_type, nullptr);
    EXPECT_EQ(std::string_view(c.main_output_port_type), type);
  }
  // The ids must differ, since a layout is selected by its id.
  EXPECT_NE(configs[0].id, configs[1].id);

  // Reads the current input and output ports and checks that they match the selected layout.
  auto check_ports = [&](uint32_t channels, std::string_view type) {
    for (const bool is_input : {true, false}) {
      SCOPED_TRACE(is_input ? "input" : "output");
      const auto ports = instance_->audio_ports(is_input);
      ASSERT_EQ(ports.size(), 1u);
      EXPECT_EQ(ports[0].channel_count, channels);
      EXPECT_NE(ports[0].flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
      ASSERT_NE(ports[0].port_type, nullptr);
      EXPECT_EQ(std::string_view(ports[0].port_type), type);
    }
  };
  check_ports(2, "stereo");
  // Switches to mono and back, checking the ports after each switch.
  ASSERT_TRUE(instance_->select_audio_ports_config(configs[1].id));
  check_ports(1, "mono");
  ASSERT_TRUE(instance_->select_audio_ports_config(configs[0].id));
  check_ports(2, "stereo");
  // An id that no layout has is refused.
  EXPECT_FALSE(instance_->select_audio_ports_config(0x7FFF1234u));

  const auto notes = instance_->note_ports(true);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].id, 0u);
  EXPECT_STREQ(notes[0].name, "Note Input");
  // Both CLAP and MIDI notes are accepted, with CLAP preferred; there is no note output.
  EXPECT_EQ(notes[0].supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
  EXPECT_EQ(notes[0].preferred_dialect, CLAP_NOTE_DIALECT_CLAP);
  EXPECT_TRUE(instance_->note_ports(false).empty());
}

// Walks the parameter list in host order against params_table, checking id, name, group, flags,
// host range, current value and default text.
TEST_F(VorlixPlugin, ListsTheFortyTwoParametersInHostOrder) {
  const auto params = instance_->params();
  ASSERT_EQ(params.size(), std::size(params_table));
  std::set<clap_id> ids;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ParamRow& row = params_table[i];
    const clap_param_info& p = params[i];
    SCOPED_TRACE(std::string(row.id));
    // The id must equal what param_id_of gives for the row's string id.
    EXPECT_EQ(p.id, param_id_of(row.id));
    ids.insert(p.id);
    EXPECT_EQ(std::string_view(p.name), row.name);
    EXPECT_EQ(std::string_view(p.module), row.module);

    // Every parameter is automatable and modulatable; the non-float kinds add the stepped flag,
    // and only "bypass" adds the bypass flag.
    uint32_t flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
    if (row.kind != Kind::Float) flags |= CLAP_PARAM_IS_STEPPED;
    if (row.id == "bypass") flags |= CLAP_PARAM_IS_BYPASS;
    EXPECT_EQ(p.flags, flags);

    const HostRange range = host_range(row);
    // Host ranges always start at 0; host_range gives the expected maximum and default.
    EXPECT_EQ(p.min_value, 0.0);
    EXPECT_EQ(p.max_value, range.max);
    // Floats get a tolerance, since their default comes from a division or a square root.
    EXPECT_NEAR(p.default_value, range.def, 1e-6);
    if (row.kind != Kind::Float) {
      EXPECT_EQ(p.default_value, range.def);  // stepped defaults are whole
    }

    // A fresh instance holds each default, and the text for that default is the row's default
    // text.
    EXPECT_EQ(instance_->param_value(p.id), p.default_value);
    EXPECT_EQ(instance_->value_to_text(p.id, p.default_value), std::string(row.default_text));
  }
  // No two parameters share an id.
  EXPECT_EQ(ids.size(), params.size());
  // An id that no parameter has gives no value, no text and no parsed value.
  EXPECT_EQ(instance_->param_value(0x7FFF1234u), std::nullopt);
  EXPECT_EQ(instance_->value_to_text(0x7FFF1234u, 0.0), std::nullopt);
  EXPECT_EQ(instance_->text_to_value(0x7FFF1234u, "0"), std::nullopt);
}

// Each case turns a host value into text; stepped values are given in whole host units, not plain
// values.
TEST_F(VorlixPlugin, ShowsValueTexts) {
  struct Case {
    std::string_view id;
    double host_value;
    std::string_view text;
  };
  // Worked values: gate 0.75 is -60 + 0.75 × 40 = -30 dB, helvane_width 0.5 is 5 + 0.5 × 45 = 27.5
  // %, tessik_tone 0.5 is 4 + 0.5² × 60 = 19, and grisk_push-at 15 is 1 + 15 = 16; tessik_grit
  // shows "Off dB" at host 0, and -59.96 rounds to "-60.0 dB" while -59.94 gives "-59.9 dB".
  const Case cases[] = {
      {"tessik_grit", 0.0, "Off dB"},
      {"tessik_grit", (60.0 - 59.96) / 60.0, "-60.0 dB"},
      {"tessik_grit", 1.0, "0.0 dB"},
      {"tessik_grit", (60.0 - 59.94) / 60.0, "-59.9 dB"},
      {"tessik_tone", 0.5, "19 \u00D7f0"},
      {"tessik_tone", 1.0, "64 \u00D7f0"},
      {"note", 0, "C0"},
      {"note", 60, "C5"},
      {"note", 48, "C4"},
      {"gate", 0.0, "-60 dB"},
      {"gate", 0.75, "-30 dB"},
      {"helvane_width", 0.5, "27.5 %"},
      {"helvane_tilt", 0.25, "-6 dB/oct"},
      {"grisk_bright", 1.0, "64 \u00D7f0"},
      {"grisk_push-at", 15, "16"},
      {"source", 1, "MIDI"},
      {"source", 2, "Note"},
      {"scale", 0, "Off"},
      {"scale", 3, "Root only"},
      {"order", 1, "Grisk, Helvane, Tessik"},
      {"order", 2, "Helvane, Tessik, Grisk"},
      {"order", 5, "Tessik, Grisk, Helvane"},
      {"grisk_curve", 2, "Fold"},
      {"tessik_seed", 1, "Free"},
      {"bends", 1, "On"},
      {"bypass", 0, "Off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.host_value));
    EXPECT_EQ(instance_->value_to_text(param_id_of(c.id), c.host_value), std::string(c.text));
  }
}

// Parses typed texts into host values and checks which texts are refused.
TEST_F(VorlixPlugin, ReadsTypedTextsAndRefusesTheRest) {
  struct Case {
    std::string_view id;
    std::string_view text;
    std::optional<double> host_value;  // none: refused
  };
  // Worked values: helvane_harmonics "16" is 16 - 8 = 8 host steps and "100" clamps to 32, which
  // is 24; note takes names only, "C5" is 60 and "D5" lies past 60 and is refused rather than
  // clamped; gate "-100" and "5" clamp to 0 and 1.
  const Case cases[] = {
      // Units keep their leading blank; blanks around the text are removed.
      {"gate", "-30", 0.75},
      {"gate", "-30 dB", 0.75},
      {"gate", "  -30 dB ", 0.75},
      {"gate", "-30 dB dB", 0.75},
      {"gate", "-30dB", std::nullopt},
      {"gate", "-30  dB", std::nullopt},
      {"gate", "-30 db", std::nullopt},
      {"gate", "-100", 0.0},  // clamped into the range
      {"gate", "5", 1.0},
      {"gate", "loud", std::nullopt},
      {"gate", "", std::nullopt},
      {"tessik_grit", "-60", 0.0},
      {"tessik_grit", "-60 dB", 0.0},
      {"tessik_grit", "-60dB", std::nullopt},
      {"tessik_grit", "-60  dB", std::nullopt},
      {"tessik_grit", "Off dB", std::nullopt},
      {"tessik_tone", "19 \u00D7f0", 0.5},
      {"tessik_tone", "19", 0.5},
      {"helvane_width", "27.5 %", 0.5},
      // Integers: whole decimal numbers with an optional sign, clamped.
      {"helvane_harmonics", "16", 8},
      {"helvane_harmonics", "+16", 8},
      {"helvane_harmonics", " 16 ", 8},
      {"helvane_harmonics", "100", 24},
      {"helvane_harmonics", "16.5", std::nullopt},
      {"helvane_harmonics", "sixteen", std::nullopt},
      // Note names within 12 .. 72.
      {"note", "C5", 60},
      {"note", "F1", 17},
      {"note", " C0 ", 0},
      {"note", "D5", std::nullopt},
      {"note", "A5", std::nullopt},
      {"note", "B-1", std::nullopt},
      {"note", "29", std::nullopt},
      // Enumerations by display name only, case included.
      {"scale", "Minor", 1},
      {"scale", " Root only ", 3},
      {"scale", "minor", std::nullopt},
      {"scale", "free", std::nullopt},
      {"scale", "1", std::nullopt},
      {"order", "Tessik, Helvane, Grisk", 4},
      {"order", "helvane-tessik-grisk", std::nullopt},
      {"grisk_curve", "Tube", 3},
      {"grisk_curve", "tube", std::nullopt},
      {"tessik_seed", "Same every note", 0},
      {"source", "MIDI", 1},
      {"source", "midi", std::nullopt},
      // Booleans: "on" or "true" in any case is on, anything else off.
      {"bends", "on", 1},
      {"bends", "TRUE", 1},
      {"bends", "True", 1},
      {"bends", "On", 1},
      {"bends", "yes", 0},
      {"bends", "1", 0},
      {"bends", "off", 0},
      {"bypass", "true", 1},
  };
  // The values before any parsing, used afterwards to show that parsing stored nothing.
  const auto before = instance_->params();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " \"" + std::string(c.text) + "\"");
    const auto value = instance_->text_to_value(param_id_of(c.id), std::string(c.text));
    // Acceptance must match the case first; on a mismatch the message shows the parsed value, or
    // -1 when none came back.
    ASSERT_EQ(value.has_value(), c.host_value.has_value()) << (value ? *value : -1.0);
    if (c.host_value) {
      EXPECT_NEAR(*value, *c.host_value, 1e-6);
    }
  }
  // Conversions never change a value, accepted or refused.
  for (const auto& p : before) EXPECT_EQ(instance_->param_value(p.id), p.default_value) << p.name;
}

// Sends parameter events through a render and checks what is stored: values in range as given,
// stepped values rounded and clamped, and non-finite or unknown input handled without failing the
// render.
TEST_F(VorlixPlugin, HostEventsStoreClampedValuesAndRefuseNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RenderRequest request;
  // 256 silent stereo frames, interleaved, so every event time from 0 to 60 lies inside the run.
  request.input.assign(2 * 256, 0.0f);
  request.events.param_value(0, param_id_of("gate"), 0.25);
  request.events.param_value(10, param_id_of("helvane_harmonics"), 5.4);  // to the nearest step
  request.events.param_value(20, param_id_of("order"), 7);                 // past the last order
  request.events.param_value(30, param_id_of("tessik_tone"), -1.0);
  request.events.param_value(40, param_id_of("bypass"), nan);
  request.events.param_value(50, param_id_of("grisk_drive"), std::numeric_limits<double>::infinity());
  request.events.param_value(60, 0x7FFF1234u, 0.5);  // no such parameter
  const RenderResult result = render(*instance_, request);
  ASSERT_TRUE(result.ok) << result.error;
  // gate 0.25 is kept, harmonics 5.4 rounds to 5, order 7 clamps to the last choice 5, and tone -1
  // clamps to 0.
  EXPECT_EQ(instance_->param_value(param_id_of("gate")), 0.25);
  EXPECT_EQ(instance_->param_value(param_id_of("helvane_harmonics")), 5.0);
  EXPECT_EQ(instance_->param_value(param_id_of("order")), 5.0);
  EXPECT_EQ(instance_->param_value(param_id_of("tessik_tone")), 0.0);
  // NaN leaves bypass at its default 0, and infinity clamps drive to the top value 1.0.
  EXPECT_EQ(instance_->param_value(param_id_of("bypass")), 0.0);
  EXPECT_EQ(instance_->param_value(param_id_of("grisk_drive")), 1.0);
}

// Once active a host flushes on the audio thread, also between two blocks
// while processing: the values take effect there and then.
TEST_F(VorlixPlugin, AFlushBetweenBlocksAppliesItsValues) {
  // Activates at 48000 Hz with blocks of 1 to 64 frames and starts processing before the first
  // block.
  ASSERT_TRUE(instance_->activate(48000.0, 1, 64));
  ASSERT_TRUE(instance_->start_processing());
  std::vector<float> left(64, 0.1f), right(64, 0.1f);
  const std::array<float*, 2> channels{left.data(), right.data()};
  OutputEvents out;
  // One block runs before the flush so that the flush falls between two processed blocks; left and
  // right serve as both input and output.
  instance_->process(channels, channels, 64, EventList{}, out);
  EventList changes;
  changes.param_value(0, param_id_of("gate"), 0.25);
  changes.param_value(0, param_id_of("order"), 3);
  // Both changes must read back at once, before the next block is processed.
  instance_->flush_params(changes, out);
  EXPECT_EQ(instance_->param_value(param_id_of("gate")), 0.25);
  EXPECT_EQ(instance_->param_value(param_id_of("order")), 3.0);
  EXPECT_EQ(instance_->process(channels, channels, 64, EventList{}, out), CLAP_PROCESS_CONTINUE);
  // The host counts calls made on the wrong thread, and none may occur.
  EXPECT_EQ(instance_->calls().thread_misuse, 0);
}

// Saves the state after changing four parameters, loads it into a second instance, and checks that
// all values match and that a truncated state is refused.
TEST_F(VorlixPlugin, StateRoundTripsThroughShortStreams) {
  EventList changes;
  changes.param_value(0, param_id_of("gate"), 0.25);
  changes.param_value(0, param_id_of("order"), 3);
  changes.param_value(0, param_id_of("bends"), 1);
  changes.param_value(0, param_id_of("tessik_tone"), 0.5);
  OutputEvents out;
  // This instance is never activated here, so the changes reach it through a flush.
  instance_->flush_params(changes, out);
  ASSERT_EQ(instance_->param_value(param_id_of("order")), 3.0);

  const auto saved = instance_->save_state(7);
  ASSERT_TRUE(saved);
  ASSERT_GE(saved->size(), 8u);
  uint64_t length = 0;
  // The first 8 bytes are read as a little-endian count: index 7 is shifted in first, so byte 0
  // ends up lowest; e.g. 16 in byte 0 followed by zeros reads as 16.
  for (int i = 7; i >= 0; --i) length = (length << 8) | (*saved)[static_cast<std::size_t>(i)];
  // The count must equal the number of bytes that follow it.
  EXPECT_EQ(length, saved->size() - 8);

  std::string error;
  auto other = Instance::create(library_, "com.stelmar.vorlix", error);
  ASSERT_TRUE(other) << error;
  ASSERT_TRUE(other->load_state(*saved, 1));
  for (const auto& p : instance_->params())
    EXPECT_EQ(other->param_value(p.id), instance_->param_value(p.id)) << p.name;

  // A damaged state is refused and changes nothing.
  std::vector<std::uint8_t> damaged = *saved;
  // Halving leaves fewer bytes than the length in its header says.
  damaged.resize(damaged.size() / 2);
  EXPECT_FALSE(other->load_state(damaged));
  // "order" still holds the 3 loaded before, so the refused load changed nothing.
  EXPECT_EQ(other->param_value(param_id_of("order")), 3.0);
}

// Renders one second of a 110 Hz sine with a note in stereo and in mono, and requires every output
// sample to be finite and a latency to be reported.
TEST_F(VorlixPlugin, ProcessesStereoAndMonoInPlace) {
  for (const uint32_t channels : {2u, 1u}) {
    SCOPED_TRACE(channels);
    std::string error;
    auto instance = Instance::create(library_, "com.stelmar.vorlix", error);
    ASSERT_TRUE(instance) << error;
    const auto configs = instance->audio_ports_configs();
    ASSERT_EQ(configs.size(), 2u);
    // Layout 0 is stereo and layout 1 mono, as the layout test checks.
    ASSERT_TRUE(instance->select_audio_ports_config(configs[channels == 2 ? 0 : 1].id));
    RenderRequest request;
    request.channels = channels;
    request.input.resize(48000 * channels);
    for (std::size_t i = 0; i < request.input.size(); ++i)
      request.input[i] = 0.25f * std::sin(static_cast<float>(i / channels) * 2.0f * 3.14159265f * 110.0f / 48000.0f);
    // Note 45 goes on at frame 1000 and off at frame 30000, both inside the 48000 frames.
    request.events.note_on(1000, 45, 0.8);
    request.events.note_off(30000, 45);
    const RenderResult result = render(*instance, request);
    ASSERT_TRUE(result.ok) << result.error;
    for (const float s : result.output) ASSERT_TRUE(std::isfinite(s));
    ASSERT_TRUE(instance->latency());
  }
}

// Notes and transport changes land on their samples, so how the host cuts the
// run into blocks must not change a single output sample.
TEST_F(VorlixPlugin, OutputDoesNotDependOnBlockLengths) {
  // A fresh seed each run, printed in the failure trace so that a failing cut into blocks can be
  // reproduced.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<uint32_t> random_blocks(23);
  // 23 block lengths of 1 to 1024 frames, none longer than the 1024 that each instance is
  // activated with.
  for (auto& b : random_blocks) b = std::uniform_int_distribution<uint32_t>(1, 1024)(rng);

  RenderRequest request;
  const std::size_t frames = 48000;
  request.input.resize(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    // One period is 436 frames, and 48000 / 436 ≈ 110.1 Hz.
    const float phase = static_cast<float>(i % 436) / 436.0f;  // a saw near 110 Hz
    // Left and right differ only in level, 0.3 against 0.2.
    request.input[i * 2] = 0.3f * (2.0f * phase - 1.0f);
    request.input[i * 2 + 1] = 0.2f * (2.0f * phase - 1.0f);
  }
  request.events.note_on(700, 45, 0.9);
  // A raw MIDI note off for 45 and, one frame later, a note on for 52; a transport follows at
  // 20000 and a choke of 52 at 30000.
  request.events.midi(9000, {0x80, 45, 0});
  request.events.midi(9001, {0x90, 52, 100});
  clap_event_transport transport{};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
  transport.tempo = 120.0;
  request.events.transport(20000, transport);
  request.events.note_choke(30000, 52);

  std::vector<std::vector<float>> outputs;
  // Three cuts of the same run: fixed 1024-frame blocks, the random lengths, and the lengths 1, 3
  // and 64.
  for (const auto& blocks : {std::vector<uint32_t>{1024}, random_blocks, std::vector<uint32_t>{1, 3, 64}}) {
    std::string error;
    auto instance = Instance::create(library_, "com.stelmar.vorlix", error);
    ASSERT_TRUE(instance) << error;
    EventList midi_source;
    // Each instance first gets "source" set to 1, the choice shown as "MIDI", before it is
    // activated.
    midi_source.param_value(0, param_id_of("source"), 1);
    OutputEvents ignored;
    instance->flush_params(midi_source, ignored);
    ASSERT_TRUE(instance->activate(48000.0, 1, 1024));
    RenderRequest cut = request;
    cut.blocks = blocks;
    const RenderResult result = render(*instance, cut);
    ASSERT_TRUE(result.ok) << result.error;
    outputs.push_back(result.output);
  }
  // Equality is exact: every sample must match the run in 1024-frame blocks.
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);
}

// Events of equal time may come in any order: a note listed before a
// transport of its own time still plays at its sample, and transports on
// every sample change nothing.
TEST_F(VorlixPlugin, TransportEventsDoNotMoveOrDropNotes) {
  // Renders the same saw with and without a note, and with no transports, transports at the note
  // times, or a transport on each frame, and compares the outputs exactly.
  const std::size_t frames = 24000;
  RenderRequest request;
  request.input.resize(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const float phase = static_cast<float>(i % 436) / 436.0f;
    request.input[i * 2] = request.input[i * 2 + 1] = 0.3f * (2.0f * phase - 1.0f);
  }
  clap_event_transport transport{};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
  transport.tempo = 120.0;
  enum class Transports { None, AtTheNotes, EverySample };
  // Each call builds its own events and a fresh instance, so runs share nothing but the input.
  auto run = [&](bool notes, Transports transports) {
    RenderRequest r = request;
    if (notes) {
      r.events.note_on(1000, 45, 0.9);
      r.events.note_off(20000, 45);
    }
    if (transports == Transports::AtTheNotes) {
      // The transports are added after the notes of the same time, so at equal times the note is
      // listed first.
      r.events.transport(1000, transport);
      r.events.transport(20000, transport);
    } else if (transports == Transports::EverySample) {
      // 24000 transports, one on each frame.
      for (std::size_t t = 0; t < frames; ++t) r.events.transport(t, transport);
    }
    std::string error;
    auto instance = Instance::create(library_, "com.stelmar.vorlix", error);
    EXPECT_TRUE(instance) << error;
    // When creation fails the run returns an empty vector, so the comparisons below fail instead
    // of crashing.
    if (!instance) return std::vector<float>{};
    EventList midi_source;
    midi_source.param_value(0, param_id_of("source"), 1);
    OutputEvents ignored;
    instance->flush_params(midi_source, ignored);
    const RenderResult result = render(*instance, r);
    EXPECT_TRUE(result.ok) << result.error;
    return result.output;
  };
  const std::vector<float> plain = run(true, Transports::None);
  // Without this difference the equal outputs below would prove nothing about the notes.
  ASSERT_NE(plain, run(false, Transports::None));  // the notes are heard
  EXPECT_EQ(run(true, Transports::AtTheNotes), plain);
  EXPECT_EQ(run(true, Transports::EverySample), plain);
}

// Checks the latency at three rates and the tail before and after activation.
TEST_F(VorlixPlugin, ReportsTheChainLatencyAtEachRateAndAnEndlessTail) {
  struct Case {
    double rate;
    uint32_t latency;
  };
  for (const Case c : {Case{44100.0, 3183}, Case{48000.0, 3462}, Case{96000.0, 6886}}) {
    SCOPED_TRACE(c.rate);
    std::string error;
    auto instance = Instance::create(library_, "com.stelmar.vorlix", error);
    ASSERT_TRUE(instance) << error;
    // Before activation the tail is 0.
    EXPECT_EQ(instance->tail(), 0u);  // nothing to ring before a chain exists
    ASSERT_TRUE(instance->activate(c.rate, 1, 512));
    EXPECT_EQ(instance->latency(), c.latency);
    // After activation the tail is INT32_MAX, which CLAP reads as an infinite tail.
    EXPECT_EQ(instance->tail(), static_cast<uint32_t>(INT32_MAX));
  }
}

// With "bypass" on from the start, the strip is a pure delay of its latency,
// in stereo and mono, with in-place and separate buffers, whatever the blocks.
TEST_F(VorlixPlugin, BypassIsTheInputDelayedByExactlyTheLatency) {
  // Four runs: stereo and mono, each with in-place buffers and with separate input and output
  // buffers.
  for (const uint32_t channels : {2u, 1u}) {
    for (const bool separate : {false, true}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, separate buffers " << separate);
      std::string error;
      auto instance = Instance::create(library_, "com.stelmar.vorlix", error);
      ASSERT_TRUE(instance) << error;
      const auto configs = instance->audio_ports_configs();
      ASSERT_TRUE(instance->select_audio_ports_config(configs[channels == 2 ? 0 : 1].id));
      EventList bypass;
      bypass.param_value(0, param_id_of("bypass"), 1);
      OutputEvents ignored;
      // Bypass is set before any audio, so the very first output sample is already bypassed.
      instance->flush_params(bypass, ignored);

      RenderRequest request;
      request.channels = channels;
      // Block lengths from 1 to 1024, odd ones included.
      request.blocks = {1, 511, 64, 1024, 3};
      request.separate_buffers = separate;
      const std::size_t frames = 12000;
      // A fixed seed, so every run gets the same noise.
      std::mt19937 rng(7);
      std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
      request.input.resize(frames * channels);
      for (float& x : request.input) x = dist(rng);
      const RenderResult result = render(*instance, request);
      ASSERT_TRUE(result.ok) << result.error;
      const uint32_t latency = instance->latency().value_or(0);
      // 3462 is the latency the latency test expects at 48000 Hz.
      ASSERT_EQ(latency, 3462u);
      for (std::size_t i = 0; i < frames * channels; ++i) {
        // Samples are interleaved, so a delay of latency frames is latency × channels samples: in
        // stereo, output sample 6924 must equal input sample 0, and every sample before it must be
        // 0.
        const float expected = i < latency * channels ? 0.0f : request.input[i - latency * channels];
        ASSERT_EQ(result.output[i], expected) << "sample " << i;
      }
      // Every block must report that processing continues.
      for (const clap_process_status status : result.statuses) EXPECT_EQ(status, CLAP_PROCESS_CONTINUE);
    }
  }
}

// A host may load a state on its main thread while its audio thread goes on
// processing. Every block must still pass through a chain: with "bypass" on,
// each output sample is the input one latency earlier, or silence while a
// chain the load brought fills its delay; never the undelayed input.
TEST_F(VorlixPlugin, StateLoadsDuringPlaybackLeaveNoBlockUnprocessed) {
  // Mono, bypass on, and a state saved with bypass on, so each load keeps bypass on.
  const auto configs = instance_->audio_ports_configs();
  ASSERT_TRUE(instance_->select_audio_ports_config(configs[1].id));  // mono
  EventList bypass;
  bypass.param_value(0, param_id_of("bypass"), 1);
  OutputEvents ignored;
  instance_->flush_params(bypass, ignored);
  const auto state = instance_->save_state();
  ASSERT_TRUE(state);
  constexpr uint32_t block = 64;
  ASSERT_TRUE(instance_->activate(48000.0, 1, block));
  ASSERT_TRUE(instance_->start_processing());
  // The same 3462 that the latency test expects at 48000 Hz.
  const uint32_t latency = instance_->latency().value_or(0);
  ASSERT_EQ(latency, 3462u);

  constexpr std::size_t max_blocks = 6000;
  // The top 24 bits of a multiplicative hash of n, scaled into [0, 1), so every sample lies in 0.1
  // .. 0.5 and a zero in the output can only be a chain's silence.
  auto input_at = [](std::size_t n) {  // a noise that is never 0
    const auto h = static_cast<uint32_t>(n * 2654435761u) >> 8;
    return 0.1f + 0.4f * static_cast<float>(h) / 16777216.0f;
  };
  std::vector<float> output(max_blocks * block);
  constexpr std::size_t wanted_loads = 200;
  constexpr std::size_t blocks_first = 100;
  constexpr std::size_t blocks_per_load = 25;  // the most the audio thread runs ahead
  // 100 + 200 × 25 + 108 + 1 = 5209 blocks at most, below the 6000 that output holds.
  static_assert(blocks_first + wanted_loads * blocks_per_load + 2 * 3462 / block + 1 < max_blocks);
  // Shared between the two threads: loading holds the gate shut until the loads end, loads lets
  // the audio thread run 25 more blocks with each rise, and blocks tells the checks how many
  // blocks were written.
  std::atomic<bool> loading{true};
  std::atomic<std::size_t> loads{0};
  std::atomic<std::size_t> blocks{0};
  std::thread audio([&] {
    std::array<float, block> samples{};
    const std::array<float*, 1> channel{samples.data()};
    OutputEvents out;
    // Never far ahead of the loads, and playing on for two latencies after
    // they end: the last load is taken and its fresh chain's silence shows,
    // whichever thread the scheduler favoured.
    std::size_t after = 0;
    // Stops at max_blocks, or once 2 × 3462 = 6924 samples have played after loading ended, which
    // is about 109 blocks.
    for (std::size_t b = 0; b < max_blocks && after < 2 * latency; ++b) {
      while (loading.load() && b >= blocks_first + loads.load() * blocks_per_load) std::this_thread::yield();
      if (!loading.load()) after += block;
      for (uint32_t i = 0; i < block; ++i) samples[i] = input_at(b * block + i);
      instance_->process(channel, channel, block, EventList{}, out);
      // Processing is in place, so samples now holds the output block.
      std::copy(samples.begin(), samples.end(), output.begin() + static_cast<std::ptrdiff_t>(b * block));
      // The first store also tells the main thread that a block has run.
      blocks = b + 1;
    }
  });
  while (blocks.load() == 0) std::this_thread::yield();
  // Each finished load raises loads, which lets the audio thread run 25 more blocks.
  for (; loads.load() < wanted_loads; ++loads) EXPECT_TRUE(instance_->load_state(*state));
  // Lifting the gate lets the audio thread play on to its end.
  loading = false;
  audio.join();

  std::size_t refilling = 0;  // samples of silence from a fresh chain
  // Each sample must be the input from 3462 samples earlier (0 before that), or 0 while a loaded
  // chain refills; anything else fails, and the message names the undelayed input when that is
  // what came out.
  for (std::size_t t = 0; t < blocks.load() * block; ++t) {
    const float delayed = t < latency ? 0.0f : input_at(t - latency);
    if (output[t] == delayed) continue;
    ASSERT_EQ(output[t], 0.0f) << "sample " << t << (output[t] == input_at(t) ? ", the undelayed input" : "");
    ++refilling;
  }
  // At least one refill must show, proving that some load replaced the chain while blocks were
  // playing.
  EXPECT_GT(refilling, 0u) << "no load met the playback";
  EXPECT_EQ(instance_->calls().thread_misuse, 0);
}

}  // namespace
}  // namespace vorlix::host
