/*
 * Tests validation of the chain settings and its three module records. Each table entry edits a
 * default-constructed record through a lambda, then compares `validate().error()` with an expected
 * message, where an empty string means valid. Cases that break several fields at once fix which
 * check reports first. The chain reports its own note before the gate and stage order, and those
 * before any module, with modules checked as helvane, grisk, tessik. Helvane checks finiteness
 * before its note, while grisk and tessik check the note first.
 */
#include "common/dsp/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace vorlix {
namespace {

// Quiet NaN reaches the finiteness checks; on the chain gate it yields "invalid settings", the
// same message as an out-of-range gate.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Floats are compared exactly, so changing any default value means changing this test with it.
TEST(SettingsDefaults, MatchTheDocumentedValuesAndValidate) {
  const ChainSettings s = ChainSettings::defaults();
  EXPECT_TRUE(s.validate().ok());
  EXPECT_EQ(s.gate, -42.0f);
  EXPECT_EQ(s.pitch.note, 29);
  EXPECT_EQ(s.order, default_order);
  EXPECT_EQ(s.helvane.harmonics, 24u);
  EXPECT_EQ(s.helvane.width, 20.0f);
  EXPECT_TRUE(s.helvane.snap);
  EXPECT_EQ(s.grisk.drive, 12.0f);
  EXPECT_EQ(s.grisk.push_at, 3u);
  EXPECT_TRUE(s.grisk.auto_gain);
  EXPECT_EQ(s.tessik.steps, 4u);
  EXPECT_EQ(s.tessik.levels[1], -14.0f);
  EXPECT_EQ(s.tessik.levels[2], -5.0f);
  EXPECT_EQ(s.tessik.levels[3], -14.0f);
  EXPECT_EQ(s.tessik.levels[4], 0.0f);
  for (bool flag : s.tessik.grit_flags) EXPECT_TRUE(flag);
  EXPECT_TRUE(HelvaneSettings::defaults().validate().ok());
  EXPECT_TRUE(GriskSettings::defaults().validate().ok());
  EXPECT_TRUE(TessikSettings::defaults().validate().ok());
}

struct ChainCase {
  const char* what;
  std::function<void(ChainSettings&)> edit;
  std::string_view expected;  // empty: valid
};

// The gate cases pin a closed range: -20 and -60 pass, while -19.99 and -60.01 fail. The note
// cases pin 12 to 72 inclusive. The later cases combine faults to show which message wins.
TEST(ChainSettingsValidate, ReportsTheFirstFailingCheck) {
  const std::vector<ChainCase> cases = {
      {"gate -20 passes", [](ChainSettings& s) { s.gate = -20.0f; }, ""},
      {"gate -60 passes", [](ChainSettings& s) { s.gate = -60.0f; }, ""},
      {"gate -19.99", [](ChainSettings& s) { s.gate = -19.99f; }, "invalid settings"},
      {"gate -60.01", [](ChainSettings& s) { s.gate = -60.01f; }, "invalid settings"},
      {"gate NaN", [](ChainSettings& s) { s.gate = nan; }, "invalid settings"},
      {"repeated stage",
       [](ChainSettings& s) { s.order = {Stage::Helvane, Stage::Helvane, Stage::Tessik}; },
       "invalid settings"},
      {"stage byte out of range",
       [](ChainSettings& s) { s.order = {Stage::Helvane, Stage::Grisk, static_cast<Stage>(3)}; },
       "invalid settings"},
      {"chain note 11", [](ChainSettings& s) { s.pitch.note = 11; }, "Note out of range"},
      {"chain note 73", [](ChainSettings& s) { s.pitch.note = 73; }, "Note out of range"},
      {"chain note 12 and 72 pass",
       [](ChainSettings& s) {
         s.pitch.note = 12;
         // The helvane record's own note passing at 72 shows that the module note shares the
         // chain's upper bound.
         s.helvane.pitch.note = 72;
       },
       ""},
      {"chain note wins over gate and order",
       [](ChainSettings& s) {
         // All three chain-level checks fail here, and only the note message comes back.
         s.pitch.note = 73;
         s.gate = nan;
         s.order = {Stage::Grisk, Stage::Grisk, Stage::Grisk};
       },
       "Note out of range"},
      {"gate wins over modules",
       [](ChainSettings& s) {
         // A gate of 0 lies above -20, so the gate error hides the NaN in a module field.
         s.gate = 0.0f;
         s.helvane.mix = nan;
       },
       "invalid settings"},
      {"module threshold -70 with a valid gate", [](ChainSettings& s) { s.grisk.threshold = -70.0f; },
       "setting out of range"},
      {"helvane checked before grisk",
       [](ChainSettings& s) {
         // Tilt 13 is out of range in helvane, so its message comes back even though grisk's note
         // of 80 is also bad.
         s.helvane.tilt = 13.0f;
         s.grisk.pitch.note = 80;
       },
       "setting out of range"},
      {"grisk checked before tessik",
       [](ChainSettings& s) {
         // Grisk's NaN drive is reported before tessik's bad note, so modules are checked in order
         // rather than by kind of fault.
         s.grisk.drive = nan;
         s.tessik.pitch.note = 80;
       },
       "non-finite setting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each case keeps one case's edit from leaking into the next. This also
    // means a default-constructed ChainSettings must validate, or every "passes" case would fail.
    ChainSettings s;
    c.edit(s);
    EXPECT_EQ(s.validate().error(), c.expected);
  }
}

// `next_permutation` stops after the last ordering, so the count of 6 only comes out if the array
// starts in ascending enum order. The count guards against the loop covering fewer orders.
TEST(ChainSettingsValidate, AcceptsEverySixPermutations) {
  std::array<Stage, 3> order{Stage::Helvane, Stage::Grisk, Stage::Tessik};
  int permutations = 0;
  do {
    ChainSettings s;
    s.order = order;
    EXPECT_TRUE(s.validate().ok());
    ++permutations;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(permutations, 6);
}

template <class Record>
struct ModuleCase {
  const char* what;
  std::function<void(Record&)> edit;
  std::string_view expected;
};

// Runs the same per-case loop as the chain test for any record type whose `validate()` returns
// something with `error()`.
template <class Record>
void run_cases(const std::vector<ModuleCase<Record>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    c.edit(r);
    EXPECT_EQ(r.validate().error(), c.expected);
  }
}

// Harmonics run from 8 to 32 inclusive, and gain indices up to 31 exist. The last two cases show
// NaN beating a bad note, and a bad note beating an out-of-range tilt.
TEST(HelvaneSettingsValidate, ChecksFinitenessBeforeTheNote) {
  run_cases<HelvaneSettings>({
      {"harmonics 7", [](auto& s) { s.harmonics = 7; }, "setting out of range"},
      {"harmonics 8", [](auto& s) { s.harmonics = 8; }, ""},
      {"harmonics 32", [](auto& s) { s.harmonics = 32; }, ""},
      {"harmonics 33", [](auto& s) { s.harmonics = 33; }, "setting out of range"},
      {"one gain +12.01", [](auto& s) { s.gains[17] = 12.01f; }, "setting out of range"},
      {"one gain -24", [](auto& s) { s.gains[31] = -24.0f; }, ""},
      {"gain NaN", [](auto& s) { s.gains[0] = nan; }, "non-finite setting"},
      {"width 4.9", [](auto& s) { s.width = 4.9f; }, "setting out of range"},
      {"smooth 100.1", [](auto& s) { s.smooth = 100.1f; }, "setting out of range"},
      {"between -24.1", [](auto& s) { s.between = -24.1f; }, "setting out of range"},
      {"output inf", [](auto& s) { s.output = std::numeric_limits<float>::infinity(); }, "non-finite setting"},
      {"NaN and bad note", [](auto& s) {
         s.mix = nan;
         s.pitch.note = 73;
       }, "non-finite setting"},
      {"bad note and out of range", [](auto& s) {
         s.pitch.note = 11;
         s.tilt = 20.0f;
       }, "Note out of range"},
  });
}

// Floor accepts 0 and 0.25 but rejects 0.1, so its allowed values are not one interval starting at
// zero. Mix NaN with note 73 reports the note, the opposite of helvane.
TEST(GriskSettingsValidate, ChecksTheNoteBeforeFiniteness) {
  run_cases<GriskSettings>({
      {"floor 0.1", [](auto& s) { s.floor = 0.1f; }, "setting out of range"},
      {"floor 0", [](auto& s) { s.floor = 0.0f; }, ""},
      {"floor 0.25", [](auto& s) { s.floor = 0.25f; }, ""},
      {"floor 2.01", [](auto& s) { s.floor = 2.01f; }, "setting out of range"},
      {"bright 3.9", [](auto& s) { s.bright = 3.9f; }, "setting out of range"},
      {"bright 64", [](auto& s) { s.bright = 64.0f; }, ""},
      {"push_at 0", [](auto& s) { s.push_at = 0; }, "setting out of range"},
      {"push_at 17", [](auto& s) { s.push_at = 17; }, "setting out of range"},
      {"drive 36.5", [](auto& s) { s.drive = 36.5f; }, "setting out of range"},
      {"bias NaN", [](auto& s) { s.bias = nan; }, "non-finite setting"},
      {"NaN and bad note", [](auto& s) {
         s.mix = nan;
         s.pitch.note = 73;
       }, "Note out of range"},
  });
}

// Steps run from 1 to 16, grit is rejected above 0 (0.1 fails), and any level above 0 fails. As in
// grisk, a bad note is reported over a NaN.
TEST(TessikSettingsValidate, ChecksTheNoteBeforeFiniteness) {
  run_cases<TessikSettings>({
      {"grit -60", [](auto& s) { s.grit = -60.0f; }, ""},
      {"grit 0.1", [](auto& s) { s.grit = 0.1f; }, "setting out of range"},
      {"steps 0", [](auto& s) { s.steps = 0; }, "setting out of range"},
      {"steps 16", [](auto& s) { s.steps = 16; }, ""},
      {"steps 17", [](auto& s) { s.steps = 17; }, "setting out of range"},
      {"level +0.1", [](auto& s) { s.levels[5] = 0.1f; }, "setting out of range"},
      {"level NaN", [](auto& s) { s.levels[5] = nan; }, "non-finite setting"},
      {"tone 3.9", [](auto& s) { s.tone = 3.9f; }, "setting out of range"},
      {"length 1.9", [](auto& s) { s.length = 1.9f; }, "setting out of range"},
      {"time jitter 10.1", [](auto& s) { s.time_jitter = 10.1f; }, "setting out of range"},
      {"NaN and bad note", [](auto& s) {
         s.edge = nan;
         s.pitch.note = 11;
       }, "Note out of range"},
  });
}

}  // namespace
}  // namespace vorlix
