// The pairing of the 42 parameters with their settings fields, stated here
// once more and on its own: a host value reaches its field and no other, an
// editor edit of a field becomes a gesture of its parameter and no other, and
// each persisted array entry travels only between its field and its place in
// the record.
#include "vorlix/params/param_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "vorlix/params/settings_bridge.h"
#include "vorlix/params/tests/recording_context.h"
#include "vorlix/params/write_back.h"

namespace vorlix {
namespace {

using framework::Param;
using test::Call;
using test::RecordingContext;

using Record = ChainSettings;

// Each value is unlike its parameter's default and unlike the other values,
// so a field written from the wrong parameter shows.
struct Case {
  std::string_view id;
  double plain;                // the parameter's plain value
  void (*edit)(Record&);       // the same value in its field
};

const std::array<Case, strip_param_count> cases{{
    {"source", 2, [](Record& s) { s.source = Source::Note; }},
    {"note", 47, [](Record& s) { s.pitch.note = 47; }},
    {"scale", 3, [](Record& s) { s.pitch.scale = Scale::RootOnly; }},
    {"bends", 1, [](Record& s) { s.pitch.bends = true; }},
    {"gate", -25, [](Record& s) { s.gate = -25.0f; }},
    {"order", 4, [](Record& s) { s.order = {Stage::Tessik, Stage::Helvane, Stage::Grisk}; }},
    {"bypass", 1, [](Record& s) { s.bypass = true; }},
    {"helvane_on", 0, [](Record& s) { s.helvane.off = true; }},
    {"helvane_tilt", -3.5, [](Record& s) { s.helvane.tilt = -3.5f; }},
    {"helvane_odd-even", 2.25, [](Record& s) { s.helvane.odd_even = 2.25f; }},
    {"helvane_between", -7, [](Record& s) { s.helvane.between = -7.0f; }},
    {"helvane_width", 33, [](Record& s) { s.helvane.width = 33.0f; }},
    {"helvane_smooth", 41, [](Record& s) { s.helvane.smooth = 41.0f; }},
    {"helvane_mix", 62, [](Record& s) { s.helvane.mix = 62.0f; }},
    {"helvane_output", -1.5, [](Record& s) { s.helvane.output = -1.5f; }},
    {"helvane_harmonics", 17, [](Record& s) { s.helvane.harmonics = 17; }},
    {"helvane_snap", 0, [](Record& s) { s.helvane.snap = false; }},
    {"grisk_on", 0, [](Record& s) { s.grisk.off = true; }},
    {"grisk_curve", 2, [](Record& s) { s.grisk.curve = Curve::Fold; }},
    {"grisk_drive", 27, [](Record& s) { s.grisk.drive = 27.0f; }},
    {"grisk_bias", 14, [](Record& s) { s.grisk.bias = 14.0f; }},
    {"grisk_normalize", 55, [](Record& s) { s.grisk.normalize = 55.0f; }},
    {"grisk_floor", 1.75, [](Record& s) { s.grisk.floor = 1.75f; }},
    {"grisk_push", 8.5, [](Record& s) { s.grisk.push = 8.5f; }},
    {"grisk_bright", 48, [](Record& s) { s.grisk.bright = 48.0f; }},
    {"grisk_mix", 71, [](Record& s) { s.grisk.mix = 71.0f; }},
    {"grisk_output", -9.5, [](Record& s) { s.grisk.output = -9.5f; }},
    {"grisk_push-at", 11, [](Record& s) { s.grisk.push_at = 11; }},
    {"grisk_auto-gain", 0, [](Record& s) { s.grisk.auto_gain = false; }},
    {"tessik_on", 0, [](Record& s) { s.tessik.off = true; }},
    {"tessik_seed", 1, [](Record& s) { s.tessik.seed = Seed::Free; }},
    {"tessik_steps", 13, [](Record& s) { s.tessik.steps = 13; }},
    {"tessik_edge", 44, [](Record& s) { s.tessik.edge = 44.0f; }},
    {"tessik_level-jitter", 5.5, [](Record& s) { s.tessik.level_jitter = 5.5f; }},
    {"tessik_time-jitter", 9, [](Record& s) { s.tessik.time_jitter = 9.0f; }},
    {"tessik_grit", -31, [](Record& s) { s.tessik.grit = -31.0f; }},
    {"tessik_tone", 37, [](Record& s) { s.tessik.tone = 37.0f; }},
    {"tessik_position", 66, [](Record& s) { s.tessik.position = 66.0f; }},
    {"tessik_length", 29, [](Record& s) { s.tessik.length = 29.0f; }},
    {"tessik_mix", 23, [](Record& s) { s.tessik.mix = 23.0f; }},
    {"tessik_output", 6.5, [](Record& s) { s.tessik.output = 6.5f; }},
    {"tessik_snap", 0, [](Record& s) { s.tessik.snap = false; }},
}};

Param& param_with_id(StripParams& params, std::string_view id) {
  for (const framework::ParamEntry& e : params.list_params()) {
    if (e.id == id) return *e.param;
  }
  ADD_FAILURE() << "no parameter " << id;
  return params.gate;
}

// A record as the bridge makes it: every module carries the shared gate,
// source and pitch.
Record with_shared_copies(Record s) {
  s.helvane.threshold = s.grisk.threshold = s.tessik.threshold = s.gate;
  s.helvane.source = s.grisk.source = s.tessik.source = s.source;
  s.helvane.pitch = s.grisk.pitch = s.tessik.pitch = s.pitch;
  return s;
}

// For a failure's message: the full ids of the table rows whose fields differ.
std::string differing_fields(const Record& a, const Record& b) {
  std::string out;
  for (const ParamField& f : param_fields) {
    if (f.same(a, b)) continue;
    out += ' ';
    out += full_param_id(f);
  }
  return out.empty() ? " none of the parameters' fields" : out;
}

// The editor's frame: before from the parameters, edited changed by edit,
// written back with no pointer button held.
template <class Edit>
void edit_frame(StripParams& params, RecordingContext& context, Edit&& edit) {
  const Record before = settings_from_params(params, read_persisted_arrays(params));
  Record edited = before;
  edit(edited);
  GestureFlags gesture_open{};
  write_back_edits(params, context, before, edited, false, gesture_open);
}

TEST(ParamFields, EachParameterAndItsFieldReachOnlyEachOther) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Record expected = Record::defaults();
    c.edit(expected);
    expected = with_shared_copies(expected);
    ASSERT_NE(expected, Record::defaults());

    // A host value of the parameter changes its field and nothing else.
    StripParams host;
    ASSERT_TRUE(param_with_id(host, c.id).set_value(c.plain));
    const Record bridged = settings_from_params(host, PersistedArrays::defaults());
    EXPECT_TRUE(bridged == expected) << "differing:" << differing_fields(bridged, expected);

    // An edit of the field in the editor's copy is one complete gesture of
    // the parameter, carrying the value, and touches no persisted array.
    StripParams editor;
    RecordingContext context;
    edit_frame(editor, context, c.edit);
    const Param& param = param_with_id(editor, c.id);
    ASSERT_EQ(context.calls.size(), 3u);
    const std::array<Call, 3> gesture{Call::Begin, Call::Value, Call::End};
    for (std::size_t k = 0; k < gesture.size(); ++k) {
      EXPECT_EQ(context.calls[k].call, gesture[k]);
      EXPECT_EQ(context.calls[k].param, &param) << context.calls[k].param->name();
    }
    EXPECT_EQ(context.calls[1].normalized, param.to_normalized(c.plain));
    EXPECT_EQ(read_persisted_arrays(editor), PersistedArrays::defaults());
  }
}

// Entry values in range and unlike every default, so nothing is clamped on the
// way and each entry differs from its neighbours.
float gain_db(std::size_t i) { return -1.0f - 0.5f * static_cast<float>(i); }
float level_db(std::size_t i) { return -1.5f - static_cast<float>(i); }

TEST(ParamFields, EachPersistedArrayEntryReachesOnlyItsOwnField) {
  struct Entry {
    const char* array;
    std::size_t size;
    void (*edit)(Record&, std::size_t);           // the entry in the record
    void (*store)(PersistedArrays&, std::size_t);  // the same entry in the fields
  };
  const std::array<Entry, 3> entries{{
      {"helvane gains", helvane_harmonic_count,
       [](Record& s, std::size_t i) { s.helvane.gains[i] = gain_db(i); },
       [](PersistedArrays& a, std::size_t i) { a.gains[i] = gain_db(i); }},
      {"tessik levels", tessik_step_count,
       [](Record& s, std::size_t i) { s.tessik.levels[i] = level_db(i); },
       [](PersistedArrays& a, std::size_t i) { a.pattern.gains[i] = level_db(i); }},
      {"tessik grit", tessik_step_count,
       [](Record& s, std::size_t i) { s.tessik.grit_flags[i] = false; },
       [](PersistedArrays& a, std::size_t i) { a.pattern.grit[i] = false; }},
  }};
  for (const Entry& e : entries) {
    for (std::size_t i = 0; i < e.size; ++i) {
      SCOPED_TRACE(testing::Message() << e.array << " " << i);
      PersistedArrays stored = PersistedArrays::defaults();
      e.store(stored, i);
      Record expected = Record::defaults();
      e.edit(expected, i);

      // The editor's edit is stored in its own field, with no gesture.
      StripParams editor;
      RecordingContext context;
      edit_frame(editor, context, [&](Record& s) { e.edit(s, i); });
      EXPECT_TRUE(context.calls.empty());
      EXPECT_EQ(read_persisted_arrays(editor), stored);

      // The stored entry reaches its own place in the record.
      StripParams host;
      host.fields.helvane_gains.write(stored.gains);
      host.fields.tessik_pattern.write(stored.pattern);
      EXPECT_TRUE(settings_from_params(host, PersistedArrays::defaults()) == expected);
    }
  }
}

}  // namespace
}  // namespace vorlix
