/*
 * Checks parameter hashing, the mapping between plain, normalized and host units for every kind,
 * clamping and modulation of stored values, and value text in both directions. It also covers enum
 * stable ids and grouping. Each test builds its own Param objects through the make_ factories, so
 * no state passes between tests. The shared colours give the enum cases three entries.
 */
#include "framework/plugin/param.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace vorlix::framework {
namespace {

constexpr std::array<std::string_view, 3> colour_names{"Red", "Green", "Blue"};
constexpr std::array<std::string_view, 3> colour_ids{"red", "green", "blue"};
// Display names and stable ids differ only in case, so the parse and id tests can show which of
// the two each lookup uses.
constexpr EnumChoices colours{colour_names, colour_ids};

// Replaces the number at the bottom of the range with a word; the text test checks that the unit
// is still appended, and the parse test checks that the word is not read back.
std::string grit_like(double v) { return v <= -60.0 ? "Off" : std::to_string(v); }

TEST(ParamIdHash, FollowsTheRecurrenceAndClearsTheTopBit) {
  EXPECT_EQ(param_id_hash(""), 0u);
  EXPECT_EQ(param_id_hash("a"), 97u);
  // Each step multiplies by 31 and adds the byte: "ab" gives 97 times 31 plus 98, which is 3105.
  EXPECT_EQ(param_id_hash("ab"), 97u * 31u + 98u);
  // A long text wraps at 32 bits; the result never has its top bit set.
  std::uint32_t h = 0;
  const std::string_view id = "tessik_level-jitter";
  // The reference wraps in unsigned 32-bit arithmetic and is then masked to 31 bits, the way the
  // result is compared.
  for (char c : id) h = h * 31u + static_cast<std::uint8_t>(c);
  EXPECT_EQ(param_id_hash(id), h & 0x7fffffffu);
  EXPECT_EQ(param_id_hash("source"), 1250977819u);  // 3398461467 before the top bit goes
  EXPECT_EQ(param_id_hash("helvane_odd-even"), 2107404870u);
  // Bytes above 127 count as unsigned.
  EXPECT_EQ(param_id_hash("\xc3"), 0xc3u);
}

TEST(ParamNormalization, EveryKindBothWays) {
  auto linear = Param::make_float("Gate", -60.0f, -20.0f, -42.0f, " dB");
  auto skewed = Param::make_skewed("Tone", 4.0f, 64.0f, 0.5f, 12.0f, " x");
  auto integer = Param::make_int("Note", 12, 72, 29);
  auto boolean = Param::make_bool("On", true);
  auto choice = Param::make_enum("Colour", colours, 1);

  // On the range -60 to -20, (-40 + 60) / 40 is 0.5, and 0.25 maps back to -60 + 0.25 times 40,
  // which is -50.
  EXPECT_DOUBLE_EQ(linear.to_normalized(-40.0), 0.5);
  EXPECT_DOUBLE_EQ(linear.from_normalized(0.25), -50.0);
  // With skew 0.5 the normalized value is squared, so 4 + 60 times 0.5 squared is 19, and 12 reads
  // back as sqrt((12 - 4) / 60).
  EXPECT_DOUBLE_EQ(skewed.from_normalized(0.5), 19.0);
  EXPECT_NEAR(skewed.to_normalized(12.0), std::sqrt(8.0 / 60.0), 1e-12);
  EXPECT_NEAR(skewed.to_normalized(skewed.default_value()), 0.365148, 1e-6);
  // The range 12 to 72 spans 60 steps: 42 sits at 30/60, and 0.509 gives 12 + 30.54, rounded to
  // 43.
  EXPECT_DOUBLE_EQ(integer.to_normalized(42.0), 0.5);
  EXPECT_DOUBLE_EQ(integer.from_normalized(0.5), 42.0);
  EXPECT_DOUBLE_EQ(integer.from_normalized(0.509), 43.0);  // nearest step
  EXPECT_DOUBLE_EQ(boolean.to_normalized(1.0), 1.0);
  // Three choices give steps of 0.5, so index 1 is 0.5, and 0.8 lands on 1.6, which rounds to
  // index 2.
  EXPECT_DOUBLE_EQ(choice.to_normalized(1.0), 0.5);
  EXPECT_DOUBLE_EQ(choice.from_normalized(0.8), 2.0);

  // Host units: stepped kinds as exact step counts from the minimum.
  EXPECT_EQ(integer.host_max(), 60.0);
  // 29 is 17 steps above the minimum 12; from_host rounds 16.6 to 17 and adds the minimum back.
  EXPECT_EQ(integer.to_host(29.0), 17.0);
  EXPECT_EQ(integer.from_host(16.6), 29.0);
  EXPECT_EQ(choice.host_max(), 2.0);
  EXPECT_EQ(boolean.host_max(), 1.0);
  EXPECT_EQ(linear.host_max(), 1.0);
  // Continuous kinds keep host units equal to normalized ones, so 19 on the skewed range is 0.5
  // and no steps are reported.
  EXPECT_DOUBLE_EQ(skewed.to_host(19.0), 0.5);
  EXPECT_EQ(skewed.step_count(), 0u);
  EXPECT_EQ(integer.step_count(), 60u);
}

TEST(ParamStorage, ClampsRefusesNaNAndRoundsSteps) {
  auto gate = Param::make_float("Gate", -60.0f, -20.0f, -42.0f, " dB");
  // Values past either end, infinities included, are clamped and accepted; NaN is refused and
  // leaves the stored value unchanged.
  EXPECT_TRUE(gate.set_value(-10.0));
  EXPECT_EQ(gate.value(), -20.0f);
  EXPECT_TRUE(gate.set_value(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(gate.value(), -60.0f);
  EXPECT_FALSE(gate.set_value(std::nan("")));
  EXPECT_EQ(gate.value(), -60.0f);
  // Whatever from_host makes of a NaN, set_value still refuses it.
  EXPECT_FALSE(gate.set_value(gate.from_host(std::nan(""))));
  EXPECT_EQ(gate.value(), -60.0f);

  auto note = Param::make_int("Note", 12, 72, 29);
  // Integers store the nearest step: 40.5 becomes 41, and 1e12 becomes the maximum 72.
  EXPECT_TRUE(note.set_value(40.5));
  EXPECT_EQ(note.int_value(), 41);
  EXPECT_TRUE(note.set_value(1e12));
  EXPECT_EQ(note.int_value(), 72);

  auto choice = Param::make_enum("Colour", colours, 0);
  // Enum indices clamp to the first and last choice.
  EXPECT_TRUE(choice.set_value(-3.0));
  EXPECT_EQ(choice.index(), 0u);
  EXPECT_TRUE(choice.set_value(7.0));
  EXPECT_EQ(choice.index(), 2u);

  // A default outside the range is held clamped.
  auto wide = Param::make_float("Wide", 0.0f, 1.0f, 5.0f, "");
  EXPECT_EQ(wide.value(), 1.0f);
}

TEST(ParamStorage, ModulationMovesTheValueButNotTheUnmodulatedOne) {
  auto mix = Param::make_float("Mix", 0.0f, 100.0f, 50.0f, " %");
  // Modulation is in normalized units added to the unmodulated value: 0.25 of the 0 to 100 range
  // lifts 50 to 75.
  EXPECT_TRUE(mix.set_modulation(0.25));
  EXPECT_FLOAT_EQ(mix.value(), 75.0f);
  EXPECT_EQ(mix.unmodulated(), 50.0f);
  EXPECT_TRUE(mix.set_modulation(10.0));  // clamps at the top of the range
  EXPECT_EQ(mix.value(), 100.0f);
  // The new value becomes the unmodulated one, while the modulation of 10 still pins the result at
  // 100; clearing the modulation shows 20.
  EXPECT_TRUE(mix.set_value(20.0));
  EXPECT_EQ(mix.value(), 100.0f);
  EXPECT_TRUE(mix.set_modulation(0.0));
  EXPECT_EQ(mix.value(), 20.0f);
  // A NaN modulation is refused, so the earlier modulation of 0 stays.
  EXPECT_FALSE(mix.set_modulation(std::nan("")));
  EXPECT_EQ(mix.value(), 20.0f);
}

// One row of the text table: a trace label, the value passed to value_text and the exact text
// expected.
struct TextCase {
  const char* label;
  double value;
  const char* text;
};

TEST(ParamText, ValueTextsPerKind) {
  auto gate = Param::make_float("Gate", -60.0f, -20.0f, -42.0f, " dB");
  auto tone = Param::make_skewed("Tone", 4.0f, 64.0f, 0.5f, 12.0f, " \xc3\x97" "f0");
  auto floor = Param::make_float("Floor", 0.0f, 2.0f, 0.0f, " \xc3\x97" "f0");
  auto grit = Param::make_float("Grit", -60.0f, 0.0f, -9.0f, " dB", grit_like);
  auto count = Param::make_int("Count", 8, 32, 24);
  auto onoff = Param::make_bool("On", false);
  auto choice = Param::make_enum("Colour", colours, 0);
  // Float rows expect the shortest text that reads back, so 0.1f shows as 0.1 and -0.0 loses its
  // sign.
  const std::array<std::pair<const Param*, TextCase>, 11> cases{{
      {&gate, {"float default", -42.0, "-42 dB"}},
      {&gate, {"float fraction", -42.5, "-42.5 dB"}},
      {&tone, {"skewed", 19.0, "19 \xc3\x97" "f0"}},
      {&floor, {"small fraction", 0.1f, "0.1 \xc3\x97" "f0"}},
      {&floor, {"zero", -0.0, "0 \xc3\x97" "f0"}},
      {&grit, {"declared conversion keeps the unit", -60.0, "Off dB"}},
      {&count, {"integer", 24.0, "24"}},
      {&onoff, {"bool on", 1.0, "On"}},
      {&onoff, {"bool off", 0.0, "Off"}},
      {&choice, {"enum", 2.0, "Blue"}},
      {&gate, {"clamped before shown", 0.0, "-20 dB"}},
  }};
  // SCOPED_TRACE tags each failure with its row's label, since every row shares one EXPECT.
  for (const auto& [param, c] : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(param->value_text(c.value), c.text);
  }
}

struct ParseCase {
  const char* text;
  std::optional<double> value;
};

TEST(ParamText, TypedTextsPerKind) {
  auto grit = Param::make_float("Grit", -60.0f, 0.0f, -9.0f, " dB", grit_like);
  auto count = Param::make_int("Count", 8, 32, 24);
  auto onoff = Param::make_bool("On", false);
  auto choice = Param::make_enum("Colour", colours, 0);

  // Floats take a number with no leading plus, then optionally the unit after exactly one space.
  // The unit may come off more than once, the result is clamped, and any other text gives no
  // value.
  const std::array<ParseCase, 12> float_cases{{
      {"-60", -60.0},
      {"-60 dB", -60.0},
      {"  -12.5 dB  ", -12.5},
      {"-3 dB dB", -3.0},  // the unit comes off repeatedly
      {"-70", -60.0},      // clamped
      {"-60dB", std::nullopt},
      {"-60  dB", std::nullopt},
      {"Off dB", std::nullopt},
      {"", std::nullopt},
      {"nan", std::nullopt},
      {"1,5", std::nullopt},
      {"+5", std::nullopt},
  }};
  for (const auto& c : float_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(grit.parse_text(c.text), c.value);
  }
  // Integers accept a leading plus and surrounding spaces, clamp numbers out of range even when
  // they are too long for any integer type, and refuse fractions.
  const std::array<ParseCase, 7> int_cases{{
      {"12", 12.0}, {" 20 ", 20.0}, {"+16", 16.0}, {"-5", 8.0}, {"99999999999999999999", 32.0},
      {"12.5", std::nullopt}, {"x", std::nullopt},
  }};
  for (const auto& c : int_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(count.parse_text(c.text), c.value);
  }
  // Only true and on, in any case, read as on; other text still parses, as off, rather than
  // failing.
  const std::array<ParseCase, 5> bool_cases{{
      {"TRUE", 1.0}, {"on", 1.0}, {"On", 1.0}, {"yes", 0.0}, {"1", 0.0},
  }};
  for (const auto& c : bool_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(onoff.parse_text(c.text), c.value);
  }
  // Enums match the display name exactly after trimming; the lower-case stable ids are not
  // accepted as typed text.
  const std::array<ParseCase, 4> enum_cases{{
      {"Green", 1.0}, {" Blue ", 2.0}, {"green", std::nullopt}, {"blue", std::nullopt},
  }};
  for (const auto& c : enum_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(choice.parse_text(c.text), c.value);
  }
}

// A number beyond the float range is clamped to the parameter range rather than refused, and one
// below the smallest float becomes 0.
TEST(ParamText, TypedNumbersBeyondSinglePrecisionAreTheNearestFloatClamped) {
  auto tilt = Param::make_float("Tilt", -12.0f, 12.0f, 0.0f, " dB");
  // The long mantissa rows work out to 1e39 and 1e-47, so the exponent alone does not decide the
  // result.
  const std::array<ParseCase, 12> cases{{
      {"1e39", 12.0},
      {"-1e39 dB", -12.0},
      {"1e999", 12.0},
      {"-1e999", -12.0},
      {"3.40282357e38", 12.0},  // just past the largest float's rounding interval
      {"1e99999999999999999999", 12.0},
      {"0.0000000000000000000000000000000000000000000000001e88", 12.0},
      {"-1e-50", 0.0},
      {"1e-99999999999999999999", 0.0},
      {"1000000000000000000000000000000000000000000000000e-95", 0.0},
      {"1e-40", static_cast<double>(1e-40f)},  // a subnormal float is kept
      {"1e39x", std::nullopt},
  }};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tilt.parse_text(c.text), c.value);
  }
}

TEST(ParamText, ShortestFloatTextReadsBack) {
  // Each text must read back through stof to exactly the same float.
  for (float v : {0.1f, -42.0f, 1.0f / 3.0f, 19.0f, 1e-7f, -59.94f, 36.0f}) {
    const std::string text = shortest_float_text(v);
    EXPECT_EQ(std::stof(text), v) << text;
  }
  EXPECT_EQ(shortest_float_text(0.1f), "0.1");
}

TEST(ParamEnum, StableIdsBothWays) {
  auto choice = Param::make_enum("Colour", colours, 0);
  EXPECT_EQ(choice.stable_id(1), "green");
  EXPECT_EQ(choice.stable_id(3), "");
  EXPECT_EQ(choice.index_of_id("blue"), 2u);
  // index_of_id matches only stable ids, and case counts, so the display name Blue is not found.
  EXPECT_EQ(choice.index_of_id("Blue"), std::nullopt);
}

TEST(ParamGroups, PrefixesIdsAndNestsPaths) {
  auto a = Param::make_bool("A", false);
  auto b = Param::make_bool("B", false);
  // The second entry already carries a sub-path, and the group path must be joined in front of it.
  ParamList inner{{"on", &a, ""}, {"deep", &b, "Sub"}};
  ParamList out;
  // A prefix and a path are prepended to each id and joined to each path with a slash. Empty ones
  // leave the entries unchanged, and the parameter pointers pass through untouched.
  append_group(out, inner, "mod_", "Mod");
  append_group(out, inner, "", "");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].id, "mod_on");
  EXPECT_EQ(out[0].path, "Mod");
  EXPECT_EQ(out[1].id, "mod_deep");
  EXPECT_EQ(out[1].path, "Mod/Sub");
  EXPECT_EQ(out[2].id, "on");
  EXPECT_EQ(out[2].path, "");
  EXPECT_EQ(out[3].path, "Sub");
  EXPECT_EQ(out[1].param, &b);
}

}  // namespace
}  // namespace vorlix::framework
