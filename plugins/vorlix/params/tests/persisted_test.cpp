/*
 * Tests the text form of the three persisted fields (editor size, Helvane gains and Tessik
 * pattern). It covers what fresh fields save, how numbers are written, that every finite float
 * reads back bit for bit, and that a loaded text is either taken whole or leaves its field as it
 * was. It also checks that a save leaves out a field whose lock a throwing update broke. The load
 * tests share a fixture that fills every field with marker values first, so a field that a text
 * must not reach still shows its marker afterwards. Small helpers build array and flag texts whose
 * counts and forms vary from case to case.
 */
#include "vorlix/params/persisted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace vorlix {
namespace {

// Writes the first count values as a JSON array. Indexing with i % N lets count pass N, so asking
// for 33 of 32 gains repeats the first value as the 33rd.
template <std::size_t N>
std::string numbers_text(const std::array<float, N>& values, std::size_t count = N) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += ',';
    out += std::to_string(values[i % N]);
  }
  return out + "]";
}

// With as_numbers the flags are written as 1 and 0 instead of true and false, which the pattern
// reader is expected to refuse.
std::string flags_text(const std::array<bool, tessik_step_count>& flags, bool as_numbers = false) {
  std::string out = "[";
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (i != 0) out += ',';
    out += as_numbers ? (flags[i] ? "1" : "0") : (flags[i] ? "true" : "false");
  }
  return out + "]";
}

std::string repeat(std::string_view unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

TEST(PersistedFieldTexts, FreshFieldsSaveTheDefaultTexts) {
  const PersistedFields fields;
  const FieldMap saved = save_persisted_fields(fields);
  // Builds the 32 zero gains as "[0.0,0.0,…]". The default pattern text below is spelled out in
  // full, so a change to either default shows here.
  std::string zeros = "[";
  for (int i = 0; i < 32; ++i) zeros += i == 0 ? "0.0" : ",0.0";
  zeros += "]";
  const FieldMap expected{
      {"editor", R"({"size":[1040,730]})"},
      {"helvane_gains", zeros},
      {"tessik_pattern",
       R"({"gains":[0.0,-14.0,-5.0,-14.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],)"
       R"("grit":[true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true]})"},
  };
  EXPECT_EQ(saved, expected);
}

// Only the first entry of the saved gains is checked. The substr starts after the opening bracket
// and takes one character past the expected text, so "-2.5" must be followed by its comma and a
// longer form such as "-2.50" fails. NaN and both infinities are written as null.
TEST(PersistedFieldTexts, NumbersAreShortestWithAPointOrExponentAndNonFiniteIsNull) {
  struct Case {
    float value;
    std::string_view first;
  };
  const std::array<Case, 7> cases{{
      {0.0f, "0.0"},
      {-14.0f, "-14.0"},
      {-2.5f, "-2.5"},
      {0.1f, "0.1"},
      {1e-7f, "1e-07"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    HelvaneGains gains{};
    gains[0] = c.value;
    const std::string text = helvane_gains_text(gains);
    EXPECT_EQ(text.substr(1, c.first.size() + 1), std::string(c.first) + ",");
  }
}

TEST(PersistedFieldTexts, EveryFiniteValueReadsBackBitForBit) {
  // A fixed seed, shown in every failure's trace, so a failing round can be run again.
  const std::uint32_t seed = 20261215;
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 200; ++round) {
    HelvaneGains gains{};
    Pattern pattern;
    for (float& g : gains) {
      // Random bit patterns cover denormals, huge values and awkward decimals.
      do {
        // Any 32-bit pattern is tried. The loop throws away NaN, infinity and both zeros, since g
        // == 0.0f also holds for -0.0.
        g = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      } while (!std::isfinite(g) || g == 0.0f);
    }
    // The pattern's levels reuse the first gains, so they get the same awkward values, and each
    // grit flag takes one random bit.
    for (std::size_t i = 0; i < pattern.gains.size(); ++i) {
      pattern.gains[i] = gains[i];
      pattern.grit[i] = (rng() & 1u) != 0;
    }
    const auto gains_back = read_helvane_gains(helvane_gains_text(gains));
    const auto pattern_back = read_pattern(pattern_text(pattern));
    ASSERT_TRUE(gains_back && pattern_back);
    for (std::size_t i = 0; i < gains.size(); ++i) {
      // Bit patterns are compared instead of using ==, so a value that reads back as a different
      // but equal float (such as -0.0 for 0.0) still fails.
      ASSERT_EQ(std::bit_cast<std::uint32_t>((*gains_back)[i]),
                std::bit_cast<std::uint32_t>(gains[i]))
          << helvane_gains_text(gains);
    }
    ASSERT_EQ(*pattern_back, pattern);
  }
}

// One field text loaded into fields that hold marker values, and what it does.
enum class Effect { None, Editor, Gains, Pattern };
// key is the field-map key the text is loaded under. effect names the single field that must end
// up with the loaded values, and with Effect::None all three fields must keep their markers.
struct LoadCase {
  std::string_view name;
  std::string key;
  std::string text;
  Effect effect;
};

class PersistedFieldLoad : public ::testing::Test {
 protected:
  // The loaded values are the ones the case texts spell out, and every marker differs from them:
  // marker gains are 7 where loaded gains are -0.5·i, and marker grit is all false where loaded
  // grit is true on every third step.
  PersistedFieldLoad() {
    for (std::size_t i = 0; i < loaded_gains.size(); ++i) {
      loaded_gains[i] = -0.5f * static_cast<float>(i);
    }
    for (std::size_t i = 0; i < tessik_step_count; ++i) {
      loaded_pattern.gains[i] = -1.25f * static_cast<float>(i);
      loaded_pattern.grit[i] = i % 3 == 0;
    }
    marker_gains.fill(7.0f);
    marker_pattern.gains.fill(-3.0f);
    marker_pattern.grit.fill(false);
  }

  // The markers are stored again before each load, so one case's accepted text cannot make a later
  // case look accepted.
  void expect_effect(const LoadCase& c) {
    fields.editor.store(marker_size);
    fields.helvane_gains.write(marker_gains);
    fields.tessik_pattern.write(marker_pattern);
    // The map holds only the case's one key, so any change to another field would have to come
    // from that text.
    load_persisted_fields(fields, FieldMap{{c.key, c.text}});
    EXPECT_EQ(fields.editor.load(), c.effect == Effect::Editor ? loaded_size : marker_size);
    EXPECT_EQ(fields.helvane_gains.read(),
              c.effect == Effect::Gains ? loaded_gains : marker_gains);
    EXPECT_EQ(fields.tessik_pattern.read(),
              c.effect == Effect::Pattern ? loaded_pattern : marker_pattern);
  }

  PersistedFields fields;
  const EditorSize marker_size{1200, 800};
  // Matches the 961 and 691 written in the editor cases.
  const EditorSize loaded_size{961, 691};
  HelvaneGains marker_gains{};
  HelvaneGains loaded_gains{};
  Pattern marker_pattern;
  Pattern loaded_pattern;
};

TEST_F(PersistedFieldLoad, EachTextIsTakenOrRefusedAsAWhole) {
  const std::string gains = numbers_text(loaded_gains);
  const std::string levels = numbers_text(loaded_pattern.gains);
  const std::string grit = flags_text(loaded_pattern.grit);
  const std::string pattern = R"({"gains":)" + levels + R"(,"grit":)" + grit + "}";
  // 100000 nested brackets, set under an unknown key of a pattern text. The whole text must be
  // refused even though its gains and grit are well formed.
  const std::string deep = repeat("[", 100000) + repeat("]", 100000);
  // An editor size is taken only as exactly two whole, non-negative numbers that fit 32 bits.
  // Gains need exactly 32 numbers with no null and nothing after the closing bracket. A pattern
  // may be an object with gains and grit in either order, or a two-entry array. Unknown keys are
  // skipped, but a repeated or missing key refuses it. Keys are case sensitive, and a known name
  // under another module's prefix reaches no field.
  const std::array<LoadCase, 28> cases{{
      {"editor size", "editor", R"({"size":[961,691]})", Effect::Editor},
      {"editor size with another key", "editor", R"({"dpi":2,"size":[961,691]})", Effect::Editor},
      {"editor size of one number", "editor", R"({"size":[961]})", Effect::None},
      {"negative editor size", "editor", R"({"size":[-1,691]})", Effect::None},
      {"editor size past 32 bits", "editor", R"({"size":[4294967296,691]})", Effect::None},
      {"fractional editor size", "editor", R"({"size":[961.5,691]})", Effect::None},
      {"editor key in another case", "Editor", R"({"size":[961,691]})", Effect::None},
      {"32 gains", "helvane_gains", gains, Effect::Gains},
      {"31 gains", "helvane_gains", numbers_text(loaded_gains, 31), Effect::None},
      {"33 gains", "helvane_gains", numbers_text(loaded_gains, 33), Effect::None},
      {"a null gain", "helvane_gains", "[null" + gains.substr(gains.find(',')), Effect::None},
      {"text after the gains", "helvane_gains", gains + " 1", Effect::None},
      {"a comma after the gains", "helvane_gains", gains + ",", Effect::None},
      {"gains as an object", "helvane_gains", R"({"gains":)" + gains + "}", Effect::None},
      {"pattern object", "tessik_pattern", pattern, Effect::Pattern},
      {"pattern object, grit first", "tessik_pattern",
       R"({"grit":)" + grit + R"(,"gains":)" + levels + "}", Effect::Pattern},
      {"pattern array form", "tessik_pattern", "[" + levels + "," + grit + "]", Effect::Pattern},
      {"pattern with an extra key", "tessik_pattern",
       R"({"steps":[[4]],"gains":)" + levels + R"(,"grit":)" + grit + "}", Effect::Pattern},
      {"grit as 0 and 1", "tessik_pattern",
       R"({"gains":)" + levels + R"(,"grit":)" + flags_text(loaded_pattern.grit, true) + "}",
       Effect::None},
      {"gains given twice", "tessik_pattern",
       R"({"gains":)" + levels + R"(,"grit":)" + grit + R"(,"gains":)" + levels + "}",
       Effect::None},
      {"grit missing", "tessik_pattern", R"({"gains":)" + levels + "}", Effect::None},
      {"array form of three", "tessik_pattern", "[" + levels + "," + grit + ",[]]", Effect::None},
      {"null pattern", "tessik_pattern", "null", Effect::None},
      {"text after the pattern", "tessik_pattern", pattern + "x", Effect::None},
      {"nesting far too deep", "tessik_pattern",
       R"({"x":)" + deep + R"(,"gains":)" + levels + R"(,"grit":)" + grit + "}", Effect::None},
      {"pattern under the Helvane prefix", "helvane_pattern", pattern, Effect::None},
      {"gains under the Tessik prefix", "tessik_gains", gains, Effect::None},
      {"gains under the Grisk prefix", "grisk_gains", gains, Effect::None},
  }};
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_effect(c);
  }
}

// The field keeps a 40 dB gain exactly as read. Bringing gains into the record's range happens
// only when settings are built from the fields (settings_bridge_test).
TEST_F(PersistedFieldLoad, ValuesAreStoredAsReadWithoutClamping) {
  HelvaneGains loud{};
  loud.fill(40.0f);
  load_persisted_fields(fields, FieldMap{{"helvane_gains", numbers_text(loud)}});
  EXPECT_EQ(fields.helvane_gains.read(), loud);
}

// An array of count numbers, the first ones given as texts, the rest 0.
std::string numbers_text_from(std::initializer_list<std::string_view> first, std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += ',';
    // Indexes the initializer list, so numbers_text_from({"1e39"}, 3) gives "[1e39,0,0]".
    out += i < first.size() ? first.begin()[i] : "0";
  }
  return out + "]";
}

// A number past single precision is kept as the largest finite float of its sign, not as infinity.
// -1e-50 becomes -0.0 and 1e-40 stays as a denormal. 3.40282357e38, just above the largest float,
// also reads as the largest.
TEST_F(PersistedFieldLoad, NumbersBeyondSinglePrecisionAreTheNearestFloat) {
  constexpr float top = std::numeric_limits<float>::max();
  const std::string gains = numbers_text_from(
      {"1e39", "-1e39", "1E+999", "-1e999", "3.40282357e38", "-1e-50", "1e-40", "-2.5"},
      helvane_harmonic_count);
  HelvaneGains expected{};
  const float expected_first[] = {top, -top, top, -top, top, -0.0f, 1e-40f, -2.5f};
  std::copy(std::begin(expected_first), std::end(expected_first), expected.begin());
  load_persisted_fields(fields, FieldMap{{"helvane_gains", gains}});
  const auto stored = fields.helvane_gains.read();
  ASSERT_TRUE(stored);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Bit patterns are compared so that the -0.0 expected for -1e-50 is told apart from 0.0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>((*stored)[i]), std::bit_cast<std::uint32_t>(expected[i]))
        << i << ": " << (*stored)[i];
  }

  // The same inside a pattern, and in a skipped key's value.
  const std::string levels = numbers_text_from({"-1e400"}, tessik_step_count);
  // Starting from loaded_pattern makes the expected grit match the flags_text used below, and only
  // the first level is set.
  Pattern expected_pattern = loaded_pattern;
  expected_pattern.gains.fill(0.0f);
  expected_pattern.gains[0] = -top;
  // The skipped "steps" key holds 1e99999. Its overflowing number must not refuse the text, so the
  // pattern is still taken.
  load_persisted_fields(fields, FieldMap{{"tessik_pattern", R"({"steps":1e99999,"gains":)" + levels +
                                                                R"(,"grit":)" + flags_text(loaded_pattern.grit) + "}"}});
  EXPECT_EQ(fields.tessik_pattern.read(), expected_pattern);

  // Only JSON's own number form: a leading zero or a bare point still refuses the array.
  for (const char* bad : {"01e39", "1.e39", ".5e39", "-e39", "1e39.5"}) {
    SCOPED_TRACE(bad);
    expect_effect({"malformed number", "helvane_gains", numbers_text_from({bad}, helvane_harmonic_count),
                   Effect::None});
  }
}

// The saved field map, loaded into fresh fields, must give back the same editor size, gains and
// pattern.
TEST(PersistedFieldSave, SaveThenLoadRestoresEveryField) {
  PersistedFields saved;
  HelvaneGains gains{};
  for (std::size_t i = 0; i < gains.size(); ++i) gains[i] = 0.3f * static_cast<float>(i) - 9.1f;
  Pattern pattern;
  pattern.gains[5] = -23.99f;
  pattern.grit[0] = false;
  saved.editor.store({1500, 990});
  saved.helvane_gains.write(gains);
  saved.tessik_pattern.write(pattern);

  PersistedFields restored;
  load_persisted_fields(restored, save_persisted_fields(saved));
  EXPECT_EQ(restored.editor.load(), (EditorSize{1500, 990}));
  EXPECT_EQ(restored.helvane_gains.read(), gains);
  EXPECT_EQ(restored.tessik_pattern.read(), pattern);
}

TEST(PersistedFieldSave, StripKeyPrefixKeepsOnlyKeysUnderThePrefix) {
  const FieldMap entries{{"helvane_gains", "a"}, {"helvane_", "b"}, {"grisk_gains", "c"},
                         {"Helvane_gains", "d"}};
  // A matching key comes back with the prefix cut off, and a key equal to the prefix gives an
  // empty rest. A key under another prefix, or in another case, gives no result.
  EXPECT_EQ(strip_key_prefix("helvane_", *entries.find("helvane_gains")),
            (std::pair<std::string, std::string>{"gains", "a"}));
  EXPECT_EQ(strip_key_prefix("helvane_", *entries.find("helvane_")),
            (std::pair<std::string, std::string>{"", "b"}));
  EXPECT_FALSE(strip_key_prefix("helvane_", *entries.find("grisk_gains")));
  EXPECT_FALSE(strip_key_prefix("helvane_", *entries.find("Helvane_gains")));
}

TEST(PersistedFieldSave, AFieldBehindABrokenLockIsLeftOut) {
  PersistedFields fields;
  // The update writes to the gains and then throws, which leaves that field's lock broken.
  EXPECT_THROW(fields.helvane_gains.update([](HelvaneGains& g) {
    g[0] = 9.0f;
    throw std::runtime_error("half written");
  }),
               std::runtime_error);

  // A save leaves the broken field out; the others are still saved.
  const FieldMap saved = save_persisted_fields(fields);
  EXPECT_FALSE(saved.contains("helvane_gains"));
  EXPECT_TRUE(saved.contains("tessik_pattern"));
  EXPECT_TRUE(saved.contains("editor"));
}

}  // namespace
}  // namespace vorlix
