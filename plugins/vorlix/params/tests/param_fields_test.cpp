// The pairing of the 42 parameters with their settings fields, stated here
// once more and on its own: a host value reaches its field and no other, an
// editor edit of a field becomes a gesture of its parameter and no other, and
// each persisted array entry travels only between its field and its place in
// the record. Every row is driven at both ends of its range, at a value
// between, at every member of an enumeration and at both states of a switch.
#include "vorlix/params/param_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vorlix/params/settings_bridge.h"
#include "vorlix/params/tests/recording_context.h"
#include "vorlix/params/write_back.h"

namespace vorlix {
namespace {

using framework::Param;
using test::Call;
using test::RecordingContext;

using Record = ChainSettings;

// The members of each enumeration in the index order of its parameter,
// written out here so that a field table which numbers them otherwise shows
// (the six module orders are pinned to their indexes in strip_params_test).
constexpr std::array sources{Source::Audio, Source::Midi, Source::Note};
constexpr std::array scales{Scale::Off, Scale::Minor, Scale::Major, Scale::RootOnly};
constexpr std::array curves{Curve::Soft, Curve::Hard, Curve::Fold, Curve::Tube};
constexpr std::array seeds{Seed::SameEveryNote, Seed::Free};

// A plain value of an integer, enumerated or boolean parameter as an index.
std::size_t at(double plain) { return static_cast<std::size_t>(plain); }
float real(double plain) { return static_cast<float>(plain); }

// Each row with a value inside its range that is unlike its parameter's
// default and unlike the other rows' values, so a field written from the
// wrong parameter shows, and how a plain value of the parameter stands in
// its field.
struct Case {
  std::string_view id;
  double middle;
  void (*put)(Record&, double plain);
};

const std::array<Case, strip_param_count> cases{{
    {"source", 2, [](Record& s, double v) { s.source = sources.at(at(v)); }},
    {"note", 47, [](Record& s, double v) { s.pitch.note = static_cast<std::uint8_t>(v); }},
    {"scale", 3, [](Record& s, double v) { s.pitch.scale = scales.at(at(v)); }},
    {"bends", 1, [](Record& s, double v) { s.pitch.bends = v != 0; }},
    {"gate", -25, [](Record& s, double v) { s.gate = real(v); }},
    {"order", 4, [](Record& s, double v) { s.order = chain_order_stages.at(at(v)); }},
    {"bypass", 1, [](Record& s, double v) { s.bypass = v != 0; }},
    {"helvane_on", 0, [](Record& s, double v) { s.helvane.off = v == 0; }},
    {"helvane_tilt", -3.5, [](Record& s, double v) { s.helvane.tilt = real(v); }},
    {"helvane_odd-even", 2.25, [](Record& s, double v) { s.helvane.odd_even = real(v); }},
    {"helvane_between", -7, [](Record& s, double v) { s.helvane.between = real(v); }},
    {"helvane_width", 33, [](Record& s, double v) { s.helvane.width = real(v); }},
    {"helvane_smooth", 41, [](Record& s, double v) { s.helvane.smooth = real(v); }},
    {"helvane_mix", 62, [](Record& s, double v) { s.helvane.mix = real(v); }},
    {"helvane_output", -1.5, [](Record& s, double v) { s.helvane.output = real(v); }},
    {"helvane_harmonics", 17, [](Record& s, double v) { s.helvane.harmonics = static_cast<std::uint32_t>(v); }},
    {"helvane_snap", 0, [](Record& s, double v) { s.helvane.snap = v != 0; }},
    {"grisk_on", 0, [](Record& s, double v) { s.grisk.off = v == 0; }},
    {"grisk_curve", 2, [](Record& s, double v) { s.grisk.curve = curves.at(at(v)); }},
    {"grisk_drive", 27, [](Record& s, double v) { s.grisk.drive = real(v); }},
    {"grisk_bias", 14, [](Record& s, double v) { s.grisk.bias = real(v); }},
    {"grisk_normalize", 55, [](Record& s, double v) { s.grisk.normalize = real(v); }},
    {"grisk_floor", 1.75, [](Record& s, double v) { s.grisk.floor = real(v); }},
    {"grisk_push", 8.5, [](Record& s, double v) { s.grisk.push = real(v); }},
    {"grisk_bright", 48, [](Record& s, double v) { s.grisk.bright = real(v); }},
    {"grisk_mix", 71, [](Record& s, double v) { s.grisk.mix = real(v); }},
    {"grisk_output", -9.5, [](Record& s, double v) { s.grisk.output = real(v); }},
    {"grisk_push-at", 11, [](Record& s, double v) { s.grisk.push_at = static_cast<std::uint32_t>(v); }},
    {"grisk_auto-gain", 0, [](Record& s, double v) { s.grisk.auto_gain = v != 0; }},
    {"tessik_on", 0, [](Record& s, double v) { s.tessik.off = v == 0; }},
    {"tessik_seed", 1, [](Record& s, double v) { s.tessik.seed = seeds.at(at(v)); }},
    {"tessik_steps", 13, [](Record& s, double v) { s.tessik.steps = at(v); }},
    {"tessik_edge", 44, [](Record& s, double v) { s.tessik.edge = real(v); }},
    {"tessik_level-jitter", 5.5, [](Record& s, double v) { s.tessik.level_jitter = real(v); }},
    {"tessik_time-jitter", 9, [](Record& s, double v) { s.tessik.time_jitter = real(v); }},
    {"tessik_grit", -31, [](Record& s, double v) { s.tessik.grit = real(v); }},
    {"tessik_tone", 37, [](Record& s, double v) { s.tessik.tone = real(v); }},
    {"tessik_position", 66, [](Record& s, double v) { s.tessik.position = real(v); }},
    {"tessik_length", 29, [](Record& s, double v) { s.tessik.length = real(v); }},
    {"tessik_mix", 23, [](Record& s, double v) { s.tessik.mix = real(v); }},
    {"tessik_output", 6.5, [](Record& s, double v) { s.tessik.output = real(v); }},
    {"tessik_snap", 0, [](Record& s, double v) { s.tessik.snap = v != 0; }},
}};

Param& param_with_id(StripParams& params, std::string_view id) {
  for (const framework::ParamEntry& e : params.list_params()) {
    if (e.id == id) return *e.param;
  }
  ADD_FAILURE() << "no parameter " << id;
  return params.gate;
}

// The values a row is driven at: both states of a switch, every member of an
// enumeration, and the minimum, the middle value and the maximum of a range.
std::vector<double> values_of(const Case& c, const Param& p) {
  if (p.kind() == framework::ParamKind::Boolean || p.kind() == framework::ParamKind::Enumerated) {
    std::vector<double> all;
    for (double v = p.min(); v <= p.max(); v += 1) all.push_back(v);
    return all;
  }
  return {p.min(), c.middle, p.max()};
}

// A record as the bridge makes it: every module carries the shared gate,
// source and pitch.
Record with_shared_copies(Record s) {
  s.helvane.threshold = s.grisk.threshold = s.tessik.threshold = s.gate;
  s.helvane.source = s.grisk.source = s.tessik.source = s.source;
  s.helvane.pitch = s.grisk.pitch = s.tessik.pitch = s.pitch;
  return s;
}

// The record the bridge makes when the parameters are at their defaults but
// for one row at plain.
Record expected_with(const Case& c, double plain) {
  Record s = Record::defaults();
  c.put(s, plain);
  return with_shared_copies(s);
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

Record bridged(const StripParams& params) { return settings_from_params(params, PersistedArrays::defaults()); }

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

// Each row at each of its values: a host value of the parameter changes its
// field and nothing else, and passes validation; an edit of the field in the
// editor's copy is one complete gesture of the parameter carrying the value,
// touches no persisted array, and the value the host then holds gives the
// edited record again.
TEST(ParamFields, EachParameterAndItsFieldReachOnlyEachOtherAtEveryValue) {
  for (const Case& c : cases) {
    StripParams shape;
    const std::vector<double> values = values_of(c, param_with_id(shape, c.id));
    for (std::size_t k = 0; k < values.size(); ++k) {
      const double v = values[k];
      SCOPED_TRACE(testing::Message() << c.id << " at " << v);
      const Record expected = expected_with(c, v);
      if (v == c.middle) {
        ASSERT_NE(expected, Record::defaults());
      }

      StripParams host;
      ASSERT_TRUE(param_with_id(host, c.id).set_value(v));
      const Record from_host = bridged(host);
      EXPECT_TRUE(from_host == expected) << "differing:" << differing_fields(from_host, expected);
      EXPECT_TRUE(from_host.validate().ok()) << from_host.validate().error();

      // The editor starts from another of the row's values, so the edit is a
      // change whatever the default.
      StripParams editor;
      Param& param = param_with_id(editor, c.id);
      ASSERT_TRUE(param.set_value(values[(k + 1) % values.size()]));
      RecordingContext context;
      edit_frame(editor, context, [&](Record& s) { c.put(s, v); });
      ASSERT_EQ(context.calls.size(), 3u);
      const std::array<Call, 3> gesture{Call::Begin, Call::Value, Call::End};
      for (std::size_t i = 0; i < gesture.size(); ++i) {
        EXPECT_EQ(context.calls[i].call, gesture[i]);
        EXPECT_EQ(context.calls[i].param, &param) << context.calls[i].param->name();
      }
      EXPECT_EQ(context.calls[1].normalized, param.to_normalized(v));
      EXPECT_EQ(param.value(), real(v));
      const Record written = bridged(editor);
      EXPECT_TRUE(written == expected) << "differing:" << differing_fields(written, expected);
      EXPECT_EQ(read_persisted_arrays(editor), PersistedArrays::defaults());
    }
  }
}

// A host value one step past either end of the range (a whole step of a
// stepped parameter, a hundredth of a float's) is held at that end, and the
// field with it.
TEST(ParamFields, AHostValuePastAnEndGivesTheFieldAtThatEnd) {
  for (const Case& c : cases) {
    StripParams host;
    Param& param = param_with_id(host, c.id);
    const double step = param.is_stepped() ? 1.0 : 0.01;
    const struct {
      double host_value;
      double end;
    } past[] = {{-step, param.min()}, {param.host_max() + step, param.max()}};
    for (const auto& p : past) {
      SCOPED_TRACE(testing::Message() << c.id << " at host value " << p.host_value);
      ASSERT_TRUE(param.set_value(param.from_host(p.host_value)));
      EXPECT_EQ(param.value(), real(p.end));
      const Record from_host = bridged(host);
      const Record expected = expected_with(c, p.end);
      EXPECT_TRUE(from_host == expected) << "differing:" << differing_fields(from_host, expected);
    }
  }
}

// All rows moved at once: no row's reading disturbs another's field.
TEST(ParamFields, EveryParameterMovedAtOnceReachesItsOwnField) {
  StripParams host;
  Record expected = Record::defaults();
  for (const Case& c : cases) {
    ASSERT_TRUE(param_with_id(host, c.id).set_value(c.middle)) << c.id;
    c.put(expected, c.middle);
  }
  expected = with_shared_copies(expected);
  const Record from_host = bridged(host);
  EXPECT_TRUE(from_host == expected) << "differing:" << differing_fields(from_host, expected);
  EXPECT_TRUE(from_host.validate().ok());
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
