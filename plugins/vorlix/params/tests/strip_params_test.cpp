/*
 * Checks the parameter set that StripParams gives the host against a 42-row table: each row's id,
 * name, kind, range, default, unit and group path, in list order. Further tests check that every
 * value, modulation and array store moves the changes counter. Others cover the text shown and
 * parsed for enums, notes, grit and tone, the six chain orders and their inverse, and the
 * standalone note and grit formatters with their clamping.
 */
#include "vorlix/params/strip_params.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vorlix {
namespace {

using framework::ParamKind;

// One expected parameter: id and path are compared with the list entry, the rest with the Param
// itself; an empty path means the top level.
struct Row {
  const char* id;
  const char* name;
  ParamKind kind;
  double min, max, def;
  const char* unit;
  const char* path;
};

// One-letter kind aliases keep each table row on a single line.
constexpr ParamKind F = ParamKind::Float, I = ParamKind::Integer, B = ParamKind::Boolean,
                    E = ParamKind::Enumerated;

// Sized by strip_param_count, so a table of the wrong length fails to compile; the row order is
// the order the host sees.
constexpr std::array<Row, strip_param_count> rows{{
    {"source", "Pitch source", E, 0, 2, 0, "", ""},
    {"note", "Note", I, 12, 72, 29, "", "Pitch"},
    {"scale", "Key lock", E, 0, 3, 0, "", "Pitch"},
    {"bends", "Follow bends", B, 0, 1, 0, "", "Pitch"},
    {"gate", "Gate", F, -60, -20, -42, " dB", ""},
    {"order", "Order", E, 0, 5, 0, "", ""},
    {"bypass", "Bypass", B, 0, 1, 0, "", ""},
    {"helvane_on", "Helvane on", B, 0, 1, 1, "", "Helvane"},
    {"helvane_tilt", "Helvane tilt", F, -12, 12, 0, " dB/oct", "Helvane"},
    {"helvane_odd-even", "Helvane odd/even", F, -12, 12, 0, " dB", "Helvane"},
    {"helvane_between", "Helvane between", F, -24, 12, 0, " dB", "Helvane"},
    {"helvane_width", "Helvane width", F, 5, 50, 20, " %", "Helvane"},
    {"helvane_smooth", "Helvane smooth", F, 0, 100, 10, " ms", "Helvane"},
    {"helvane_mix", "Helvane mix", F, 0, 100, 100, " %", "Helvane"},
    {"helvane_output", "Helvane output", F, -12, 12, 0, " dB", "Helvane"},
    {"helvane_harmonics", "Helvane harmonics", I, 8, 32, 24, "", "Helvane"},
    {"helvane_snap", "Helvane snap to semitone", B, 0, 1, 1, "", "Helvane"},
    {"grisk_on", "Grisk on", B, 0, 1, 1, "", "Grisk"},
    {"grisk_curve", "Grisk curve", E, 0, 3, 0, "", "Grisk"},
    {"grisk_drive", "Grisk drive", F, 0, 36, 12, " dB", "Grisk"},
    {"grisk_bias", "Grisk bias", F, 0, 100, 0, " %", "Grisk"},
    {"grisk_normalize", "Grisk normalize", F, 0, 100, 100, " %", "Grisk"},
    {"grisk_floor", "Grisk floor", F, 0, 2, 0, " ×f0", "Grisk"},
    {"grisk_push", "Grisk push", F, -12, 12, 0, " dB", "Grisk"},
    {"grisk_bright", "Grisk bright", F, 0, 64, 0, " ×f0", "Grisk"},
    {"grisk_mix", "Grisk mix", F, 0, 100, 100, " %", "Grisk"},
    {"grisk_output", "Grisk output", F, -12, 12, 0, " dB", "Grisk"},
    {"grisk_push-at", "Grisk push at", I, 1, 16, 3, "", "Grisk"},
    {"grisk_auto-gain", "Grisk auto gain", B, 0, 1, 1, "", "Grisk"},
    {"tessik_on", "Tessik on", B, 0, 1, 1, "", "Tessik"},
    {"tessik_seed", "Tessik random", E, 0, 1, 0, "", "Tessik"},
    {"tessik_steps", "Tessik steps", I, 1, 16, 4, "", "Tessik"},
    {"tessik_edge", "Tessik edge", F, 5, 50, 15, " %", "Tessik"},
    {"tessik_level-jitter", "Tessik level jitter", F, 0, 6, 1, " dB", "Tessik"},
    {"tessik_time-jitter", "Tessik time jitter", F, 0, 10, 3, " %", "Tessik"},
    {"tessik_grit", "Tessik grit", F, -60, 0, -9, " dB", "Tessik"},
    {"tessik_tone", "Tessik tone", F, 4, 64, 12, " ×f0", "Tessik"},
    {"tessik_position", "Tessik position", F, 0, 100, 10, " %", "Tessik"},
    {"tessik_length", "Tessik length", F, 2, 50, 12, " %", "Tessik"},
    {"tessik_mix", "Tessik mix", F, 0, 100, 100, " %", "Tessik"},
    {"tessik_output", "Tessik output", F, -12, 12, 0, " dB", "Tessik"},
    {"tessik_snap", "Tessik snap to semitone", B, 0, 1, 1, "", "Tessik"},
}};

TEST(StripParamsList, HasTheFortyTwoRowsInHostOrder) {
  StripParams params;
  const framework::ParamList list = params.list_params();
  ASSERT_EQ(list.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.id);
    const framework::Param& p = *list[i].param;
    EXPECT_EQ(list[i].id, r.id);
    EXPECT_EQ(list[i].path, r.path);
    EXPECT_EQ(p.name(), r.name);
    EXPECT_EQ(p.kind(), r.kind);
    EXPECT_EQ(p.min(), r.min);
    EXPECT_EQ(p.max(), r.max);
    EXPECT_EQ(p.default_value(), r.def);
    // The current value is held as a float, so it is compared with the float-converted default.
    EXPECT_EQ(p.value(), static_cast<float>(r.def));
    EXPECT_EQ(p.unit(), r.unit);
    // Only the row with id bypass may carry the host bypass flag.
    EXPECT_EQ(p.is_bypass(), std::string_view(r.id) == "bypass");
    // tessik_tone alone has skew 0.5; every other row maps linearly.
    EXPECT_EQ(p.skew(), std::string_view(r.id) == "tessik_tone" ? 0.5 : 1.0);
  }
  // Entries point at the live members, not copies: the first, eighth and last rows are checked.
  EXPECT_EQ(list[0].param, &params.source);
  EXPECT_EQ(list[7].param, &params.helvane.on);
  EXPECT_EQ(list[41].param, &params.tessik.snap);
}

// The audio thread rebuilds its settings only when the count moves, so a
// store the count misses would never reach the chain.
TEST(StripParamsChanges, EveryStoreIntoAParameterOrAnArrayIsCounted) {
  StripParams params;
  std::uint64_t last = params.changes.load();
  // True when the counter rose since the previous call; it also moves last forward, so each check
  // sees only the store just before it.
  const auto moved = [&] {
    const std::uint64_t now = params.changes.load();
    const bool result = now > last;
    last = now;
    return result;
  };
  for (const framework::ParamEntry& e : params.list_params()) {
    SCOPED_TRACE(e.id);
    // The test expects a move even for rows whose default already equals max, such as helvane_mix
    // at 100, so a store counts whether or not the value changes.
    e.param->set_value(e.param->max());
    EXPECT_TRUE(moved());
    e.param->set_modulation(0.25);
    EXPECT_TRUE(moved());
  }
  // The two persisted arrays are stored through their own fields rather than a Param, and those
  // stores must move the same counter.
  EXPECT_TRUE(params.fields.helvane_gains.write(HelvaneGains{}));
  EXPECT_TRUE(moved());
  EXPECT_TRUE(params.fields.tessik_pattern.update([](Pattern& p) noexcept { p.grit[0] = false; }));
  EXPECT_TRUE(moved());
}

TEST(StripParamsEnums, DisplayNamesAndStableIds) {
  StripParams params;
  EXPECT_EQ(params.source.value_text(1), "MIDI");
  EXPECT_EQ(params.pitch.scale.stable_id(0), "free");
  EXPECT_EQ(params.pitch.scale.value_text(3), "Root only");
  EXPECT_EQ(params.grisk.curve.stable_id(3), "tube");
  EXPECT_EQ(params.tessik.seed.value_text(0), "Same every note");
  EXPECT_EQ(params.tessik.seed.stable_id(1), "free");
  EXPECT_EQ(params.order.value_text(2), "Helvane, Tessik, Grisk");
  EXPECT_EQ(params.order.stable_id(2), "helvane-tessik-grisk");
  EXPECT_EQ(params.order.index_of_id("tessik-grisk-helvane"), 5u);
  // Enum parsing matches the display text exactly: Minor gives index 1 while minor is rejected.
  EXPECT_EQ(params.pitch.scale.parse_text("Minor"), 1.0);
  EXPECT_EQ(params.pitch.scale.parse_text("minor"), std::nullopt);
  // A switch reads TRUE as on; any other word, even yes, parses as off rather than failing.
  EXPECT_EQ(params.pitch.bends.parse_text("TRUE"), 1.0);
  EXPECT_EQ(params.pitch.bends.parse_text("yes"), 0.0);
}

// The six rows are all permutations of the three stages, and order_index maps each back to its
// row.
TEST(ChainOrderSlots, SixRowsAndTheirInverse) {
  using S = Stage;
  EXPECT_EQ(order_stages(0), (std::array<S, 3>{S::Helvane, S::Grisk, S::Tessik}));
  EXPECT_EQ(order_stages(1), (std::array<S, 3>{S::Grisk, S::Helvane, S::Tessik}));
  EXPECT_EQ(order_stages(2), (std::array<S, 3>{S::Helvane, S::Tessik, S::Grisk}));
  EXPECT_EQ(order_stages(3), (std::array<S, 3>{S::Grisk, S::Tessik, S::Helvane}));
  EXPECT_EQ(order_stages(4), (std::array<S, 3>{S::Tessik, S::Helvane, S::Grisk}));
  EXPECT_EQ(order_stages(5), (std::array<S, 3>{S::Tessik, S::Grisk, S::Helvane}));
  // Index 6, one past the last row, yields row 0's stages.
  EXPECT_EQ(order_stages(6), order_stages(0));
  for (std::uint32_t i = 0; i < chain_order_count; ++i) EXPECT_EQ(order_index(order_stages(i)), i);
  // A list that is not a permutation maps to index 0.
  EXPECT_EQ(order_index({S::Grisk, S::Grisk, S::Tessik}), 0u);
}

TEST(StripParamsText, NoteGritAndToneTexts) {
  StripParams params;
  const framework::Param& note = params.pitch.note;
  const framework::Param& grit = params.tessik.grit;
  const framework::Param& tone = params.tessik.tone;
  // C0 is 12, so the octave is note / 12 - 1: the default 29 is 2 * 12 + 5, octave 1, and semitone
  // 5 above C is F.
  EXPECT_EQ(note.value_text(note.default_value()), "F1");
  EXPECT_EQ(note.value_text(12), "C0");
  EXPECT_EQ(note.value_text(72), "C5");
  EXPECT_EQ(note.parse_text("C5"), 72.0);
  // Note text is trimmed and case-insensitive: c#3 is 12 * 4 + 1 = 49.
  EXPECT_EQ(note.parse_text("  c#3 "), 49.0);
  // D5 is 74 and A5 81, above the 72 maximum; B-1 is 11, below 12; a bare number is not a note
  // name.
  EXPECT_EQ(note.parse_text("D5"), std::nullopt);
  EXPECT_EQ(note.parse_text("A5"), std::nullopt);
  EXPECT_EQ(note.parse_text("B-1"), std::nullopt);
  EXPECT_EQ(note.parse_text("29"), std::nullopt);

  // At the -60 bottom grit reads Off; -59.96 shows as -60.0 with one decimal but is above the
  // bottom, so it is not Off.
  EXPECT_EQ(grit.value_text(-60), "Off dB");
  EXPECT_EQ(grit.value_text(-59.96f), "-60.0 dB");
  EXPECT_EQ(grit.value_text(-9), "-9.0 dB");
  EXPECT_EQ(grit.value_text(0), "0.0 dB");
  // A bare number parses, or the number followed by exactly the unit text " dB"; no space or two
  // spaces fail, and Off is display only.
  EXPECT_EQ(grit.parse_text("-60"), -60.0);
  EXPECT_EQ(grit.parse_text("-60 dB"), -60.0);
  EXPECT_EQ(grit.parse_text("-60dB"), std::nullopt);
  EXPECT_EQ(grit.parse_text("-60  dB"), std::nullopt);
  EXPECT_EQ(grit.parse_text("Off dB"), std::nullopt);

  // Both checks fit min + range * n^(1/skew): 4 + 60 * 0.5^2 = 19, and back ((12 - 4) / 60)^0.5 =
  // 0.365148 for the default 12.
  EXPECT_DOUBLE_EQ(tone.from_normalized(0.5), 19.0);
  EXPECT_NEAR(tone.to_normalized(tone.default_value()), 0.365148, 1e-6);
  // Tone, gate and harmonics show whole numbers, tone and gate followed by their unit; grit keeps
  // one decimal.
  EXPECT_EQ(tone.value_text(19.0), "19 ×f0");
  EXPECT_EQ(params.gate.value_text(-42), "-42 dB");
  EXPECT_EQ(params.helvane.harmonics.value_text(24), "24");
  // Steps and stepped values reach the host as exact integers.
  EXPECT_EQ(note.to_host(29), 17.0);
  // to_host counts steps from the minimum, 29 - 12 = 17, and from_host inverts it exactly.
  EXPECT_EQ(note.from_host(note.to_host(29)), 29.0);
  // Floor and bright take every value of their ranges here.
  EXPECT_TRUE(params.grisk.floor.set_value(0.1));
  // 0.1 lies below the bridge's 0.25 floor threshold and 3.9 below its 4.0 bright threshold; the
  // parameter still stores them, and only the bridge reads them as off.
  EXPECT_FLOAT_EQ(params.grisk.floor.value(), 0.1f);
  EXPECT_TRUE(params.grisk.bright.set_value(3.9));
  EXPECT_FLOAT_EQ(params.grisk.bright.value(), 3.9f);
}

TEST(StripParamsText, FormatFunctionsClampAndRound) {
  // format_note clamps to 0..127 before naming, with C4 at 60: -5 becomes C-1 and 300 becomes G9.
  EXPECT_EQ(format_note(-5), "C-1");
  EXPECT_EQ(format_note(300), "G9");
  EXPECT_EQ(format_note(60), "C4");
  // parse_note uses the same octave numbering but rejects C#5, which is 73, above the note
  // parameter's top of 72.
  EXPECT_EQ(parse_note("C0"), 12);
  EXPECT_EQ(parse_note("B0"), 23);
  EXPECT_EQ(parse_note("C#5"), std::nullopt);
  // Any value at or below -60 is Off; NaN fails that comparison, so it is not shown as Off.
  EXPECT_EQ(format_grit(-60.0f), "Off");
  EXPECT_EQ(format_grit(-75.0f), "Off");
  EXPECT_EQ(format_grit(-59.94f), "-59.9");
  EXPECT_NE(format_grit(std::nanf("")), "Off");
}

}  // namespace
}  // namespace vorlix
