/*
 * Checks the Chain's contract sample by sample: its fixed latency and the record delay of each
 * slot across the six orders, what create refuses, bypass as an exact delay with a one-pole fade,
 * and how set_settings validates, ignores repeats, notices sign-only changes and copies the shared
 * gate, source and pitch into each module. Further tests feed the chain non-finite and huge
 * samples, mono input, MIDI notes and order changes. They check outputs and the chain's own
 * members (settings, record_ring, record_delay, bypass_mix, tracker). The helpers build signals
 * and drive process_sample one frame at a time.
 */
#include "vorlix/core/chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dsp/tests/alloc_count.h"
#include "vorlix/core/chain_order.h"

namespace vorlix {
namespace {

using Order = std::array<Stage, 3>;

// Builds a chain or records a test failure with the refusal text; default stereo, so tests that
// need mono pass 1.
Chain make_chain(float sample_rate, std::uint32_t channels = 2) {
  auto chain = Chain::create(sample_rate, channels);
  EXPECT_TRUE(chain.ok()) << chain.error();
  return std::move(chain).value();
}

// A 110 Hz tone with a few partials, loud enough to open the gate.
std::vector<Frame> tone(std::size_t n, float sample_rate, float gain = 0.5f) {
  // Four partials at 110, 220, 330 and 440 Hz with amplitudes 1/k, summed and scaled by gain; the
  // right channel is 0.8 of the left, so the channels differ but stay in phase.
  std::vector<Frame> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / sample_rate;
    float x = 0.0f;
    for (int k = 1; k <= 4; ++k) x += std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * k * t) / k;
    out[i] = {gain * x, gain * 0.8f * x};
  }
  return out;
}

std::vector<Frame> noise(std::size_t n, std::uint32_t seed) {
  // Seeded so each call with the same seed gives the same frames; left and right draw separately,
  // so the channels are uncorrelated, each in [-0.5, 0.5).
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<Frame> out(n);
  for (auto& f : out) f = {dist(rng), dist(rng)};
  return out;
}

// Feeds every frame through process_sample in order, so the chain's state carries from one frame
// to the next; the result has one output per input.
std::vector<Frame> run(Chain& chain, const std::vector<Frame>& input) {
  std::vector<Frame> out;
  out.reserve(input.size());
  for (const Frame& f : input) out.push_back(chain.process_sample(f));
  return out;
}

TEST(ChainLatency, IsTheLookaheadPlusEveryModuleInAnyOrder) {
  struct Case {
    float sample_rate;
    std::uint32_t latency;
    std::size_t ring;
  };
  // The expected latency and record ring size per rate, checked as given; the inner loop shows the
  // latency does not depend on the order nor on which modules are off.
  for (const Case c : {Case{44100.0f, 3183, 223}, Case{48000.0f, 3462, 239}, Case{96000.0f, 6886, 439}}) {
    SCOPED_TRACE(c.sample_rate);
    Chain chain = make_chain(c.sample_rate);
    EXPECT_EQ(chain.latency(), c.latency);
    EXPECT_EQ(chain.record_ring.size(), c.ring);
    for (const Order& order : chain_order_stages) {
      ChainSettings s;
      s.order = order;
      s.helvane.off = true;
      // Turning Tessik off only when it is first varies which modules run at the head of the
      // chain; the latency must still not move.
      s.tessik.off = order[0] == Stage::Tessik;
      ASSERT_TRUE(chain.set_settings(s).ok());
      EXPECT_EQ(chain.latency(), c.latency);
      EXPECT_EQ(chain.snapshot().latency, c.latency);
    }
  }
}

TEST(ChainLatency, DelaysEachSlotsRecordsByTheModulesBeforeIt) {
  // Each row gives, for an order, the delay of the first, second and third slot: the summed
  // latencies of the modules before that slot, with Helvane 0, Grisk 37 and Tessik 201 at 48 kHz.
  // For row 3 (Grisk, Tessik, Helvane) that is 0, then 37, then 37 + 201 = 238.
  const std::array<std::array<std::uint64_t, 3>, 6> expected = {{
      {0, 0, 37}, {0, 37, 37}, {0, 0, 201}, {0, 37, 238}, {0, 201, 201}, {0, 201, 238}}};
  Chain chain = make_chain(48000.0f);
  EXPECT_EQ(chain.record_delay, expected[0]);  // the default order, before any settings
  for (std::size_t i = 0; i < chain_order_stages.size(); ++i) {
    ChainSettings s;
    s.order = chain_order_stages[i];
    ASSERT_TRUE(chain.set_settings(s).ok());
    EXPECT_EQ(chain.record_delay, expected[i]) << "order " << i;
  }
}

TEST(ChainCreate, RefusesRatesAndChannelCountsTheModulesRefuse) {
  // Checks the exact refusal texts: 7999 Hz is refused as too low and NaN as a rate, while 768000
  // Hz mono is taken; channel counts 0 and 3 are refused.
  EXPECT_EQ(Chain::create(7999.0f, 2).error(), "unsupported sample rate");
  EXPECT_EQ(Chain::create(std::numeric_limits<float>::quiet_NaN(), 2).error(), "unsupported sample rate");
  EXPECT_EQ(Chain::create(48000.0f, 3).error(), "unsupported channel count");
  EXPECT_EQ(Chain::create(8000.0f, 0).error(), "unsupported channel count");
  EXPECT_TRUE(Chain::create(768000.0f, 1).ok());
}

// The output must be the input delayed by exactly the latency, on both channels.
void expect_exact_delay(const std::vector<Frame>& in, const std::vector<Frame>& out, std::size_t latency) {
  // The first latency frames must be exact zeros and each later frame the input exactly latency
  // frames earlier; ASSERT stops at the first mismatch and reports its index.
  for (std::size_t i = 0; i < latency; ++i) ASSERT_EQ(out[i], Frame{}) << i;
  for (std::size_t i = latency; i < in.size(); ++i) ASSERT_EQ(out[i], in[i - latency]) << i;
}

// Bypass set in the very first record must already be fully dry, with no fade from wet at the
// start.
TEST(ChainBypass, FromTheFirstSettingsIsTheInputDelayedByTheLatency) {
  Chain chain = make_chain(48000.0f);
  ChainSettings s;
  s.bypass = true;
  ASSERT_TRUE(chain.set_settings(s).ok());
  const auto in = noise(8000, 7);
  expect_exact_delay(in, run(chain, in), chain.latency());
}

TEST(ChainBypass, AllModulesOffIsTheInputDelayedByTheLatency) {
  for (const Order& order : chain_order_stages) {
    Chain chain = make_chain(48000.0f);
    ChainSettings s;
    s.order = order;
    // With all three modules off, no module may change the signal in any order, so the output is
    // again only the delay.
    s.helvane.off = s.grisk.off = s.tessik.off = true;
    ASSERT_TRUE(chain.set_settings(s).ok());
    const auto in = noise(6000, 11);
    expect_exact_delay(in, run(chain, in), chain.latency());
  }
}

TEST(ChainBypass, FadesWithATenMillisecondOnePole) {
  Chain chain = make_chain(48000.0f);
  ChainSettings s;
  ASSERT_TRUE(chain.set_settings(s).ok());
  EXPECT_EQ(chain.bypass_mix, 0.0f);
  s.bypass = true;
  ASSERT_TRUE(chain.set_settings(s).ok());
  // 480 samples at 48 kHz are 10 ms, one time constant of the fade, so the mix reaches 1 - e^-1,
  // about 0.632. After 2400 samples, five time constants, it is 1 - e^-5, about 0.9933, above
  // 0.99.
  for (int i = 0; i < 480; ++i) (void)chain.process_sample({});
  EXPECT_NEAR(chain.bypass_mix, 1.0f - std::exp(-1.0f), 0.002f);
  for (int i = 480; i < 2400; ++i) (void)chain.process_sample({});
  EXPECT_GT(chain.bypass_mix, 0.99f);
}

TEST(ChainBypass, AfterResetTheNextSettingsJumpStraightToDry) {
  Chain chain = make_chain(48000.0f);
  ChainSettings s;
  ASSERT_TRUE(chain.set_settings(s).ok());
  for (int i = 0; i < 100; ++i) (void)chain.process_sample({0.1f, 0.1f});
  // After reset the next record is treated like a first one, so bypass jumps to 1 at once and the
  // output is the exact delay from then on.
  chain.reset();
  s.bypass = true;
  ASSERT_TRUE(chain.set_settings(s).ok());
  EXPECT_EQ(chain.bypass_mix, 1.0f);
  const auto in = noise(5000, 3);
  expect_exact_delay(in, run(chain, in), chain.latency());
}

TEST(ChainSettingsApply, ARefusedRecordChangesNothing) {
  const auto in = tone(20000, 48000.0f);
  Chain reference = make_chain(48000.0f);
  Chain refused = make_chain(48000.0f);
  ChainSettings s;
  s.order = chain_order_stages[3];
  s.grisk.drive = 24.0f;
  ASSERT_TRUE(reference.set_settings(s).ok());
  ASSERT_TRUE(refused.set_settings(s).ok());

  // Each bad record also changes order, bypass and Tessik's off flag, so a partly applied record
  // would show in the output or in record_delay.
  ChainSettings bad = s;
  bad.gate = std::numeric_limits<float>::quiet_NaN();
  bad.bypass = true;
  bad.order = chain_order_stages[0];
  bad.tessik.off = true;
  ChainSettings bad_module = s;
  bad_module.helvane.mix = 200.0f;
  bad_module.source = Source::Midi;

  std::vector<Frame> a, b;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Both refusals come mid-stream at sample 5000; afterwards the refused chain must still match
    // the reference sample for sample.
    if (i == 5000) {
      EXPECT_EQ(refused.set_settings(bad).error(), "invalid settings");
      EXPECT_EQ(refused.set_settings(bad_module).error(), "setting out of range");
    }
    a.push_back(reference.process_sample(in[i]));
    b.push_back(refused.process_sample(in[i]));
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(refused.record_delay, reference.record_delay);
}

TEST(ChainSettingsApply, ReapplyingTheSameRecordEveryBlockChangesNothing) {
  const auto in = tone(20000, 48000.0f);
  ChainSettings s;
  s.helvane.gains[2] = 9.0f;
  s.tessik.level_jitter = 4.0f;
  Chain once = make_chain(48000.0f);
  Chain every_block = make_chain(48000.0f);
  ASSERT_TRUE(once.set_settings(s).ok());
  std::vector<Frame> a, b;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Reapplying the same record every 64 samples must not restart fades or smoothing: the output
    // equals the chain that got it once.
    if (i % 64 == 0) {
      ASSERT_TRUE(every_block.set_settings(s).ok());
    }
    a.push_back(once.process_sample(in[i]));
    b.push_back(every_block.process_sample(in[i]));
  }
  EXPECT_EQ(a, b);
}

TEST(ChainSettingsApply, AZeroOfTheOtherSignIsAChange) {
  Chain chain = make_chain(48000.0f);
  ChainSettings s;
  ASSERT_TRUE(chain.set_settings(s).ok());
  // The same -0.0 pointer list holds chain, module and array fields; -0.0 == 0.0 under ==, so a
  // chain that compared floats by value would keep +0.0. The checks read the sign bit in the
  // chain's record and in each module's copy.
  for (float* field : {&s.grisk.bias, &s.helvane.gains[31], &s.tessik.levels[0], &s.helvane.output}) {
    *field = -0.0f;
    ASSERT_TRUE(chain.set_settings(s).ok());
  }
  EXPECT_TRUE(std::signbit(chain.settings.grisk.bias));
  EXPECT_TRUE(std::signbit(chain.settings.helvane.gains[31]));
  EXPECT_TRUE(std::signbit(chain.settings.tessik.levels[0]));
  EXPECT_TRUE(std::signbit(chain.settings.helvane.output));
  EXPECT_TRUE(std::signbit(chain.grisk.settings.bias));
  EXPECT_TRUE(std::signbit(chain.helvane.settings.gains[31]));
  EXPECT_TRUE(std::signbit(chain.tessik.settings.levels[0]));
}

// Each record differs from the one before in one field alone: every module
// then holds its part of the chain's record, the shared copies included.
TEST(ChainSettingsApply, EachModuleHoldsItsPartAfterAChangeOfOneField) {
  Chain chain = make_chain(48000.0f);
  ChainSettings s;
  ASSERT_TRUE(chain.set_settings(s).ok());
  // Each edit stacks on the ones before, so the record grows by one field per step; the shared
  // gate, pitch and source edits must reach the modules' copies too.
  const std::array<void (*)(ChainSettings&), 8> edits{
      [](ChainSettings& r) { r.helvane.tilt = 4.0f; },
      [](ChainSettings& r) { r.grisk.drive = 30.0f; },
      [](ChainSettings& r) { r.tessik.edge = 40.0f; },
      [](ChainSettings& r) { r.helvane.gains[7] = -6.0f; },
      [](ChainSettings& r) { r.tessik.grit_flags[3] = false; },
      [](ChainSettings& r) { r.gate = -30.0f; },
      [](ChainSettings& r) { r.pitch.note = 40; },
      [](ChainSettings& r) { r.source = Source::Midi; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    edits[i](s);
    ASSERT_TRUE(chain.set_settings(s).ok());
    EXPECT_EQ(chain.helvane.settings, chain.settings.helvane) << "edit " << i;
    EXPECT_EQ(chain.grisk.settings, chain.settings.grisk) << "edit " << i;
    EXPECT_EQ(chain.tessik.settings, chain.settings.tessik) << "edit " << i;
  }
  EXPECT_EQ(chain.helvane.settings.tilt, 4.0f);
  // The gate edit of -30 shows up as Grisk's threshold, since the chain copies its gate into each
  // module's threshold.
  EXPECT_EQ(chain.grisk.settings.threshold, -30.0f);
  EXPECT_EQ(chain.tessik.settings.source, Source::Midi);
}

TEST(ChainSettingsApply, TheSameRecordAfterAResetIsAppliedAgain) {
  Chain chain = make_chain(48000.0f);
  ChainSettings dry;
  dry.bypass = true;
  ChainSettings wet;
  ASSERT_TRUE(chain.set_settings(wet).ok());
  ASSERT_TRUE(chain.set_settings(dry).ok());
  for (int i = 0; i < 100; ++i) (void)chain.process_sample({});
  ASSERT_LT(chain.bypass_mix, 0.5f);
  chain.reset();
  ASSERT_TRUE(chain.set_settings(dry).ok());
  EXPECT_EQ(chain.bypass_mix, 1.0f);
}

TEST(ChainSettingsApply, OverwritesTheModuleCopiesWithTheSharedFields) {
  Chain chain = make_chain(48000.0f);
  ChainSettings s;
  // Grisk's own threshold of -50 is set to show it is overwritten: afterwards all three module
  // thresholds read the shared gate, -30.
  s.gate = -30.0f;
  s.pitch = {true, Scale::Major, 40};
  s.source = Source::Note;
  s.grisk.threshold = -50.0f;
  ASSERT_TRUE(chain.set_settings(s).ok());
  for (const auto* m : {&chain.settings.helvane.threshold, &chain.settings.grisk.threshold,
                        &chain.settings.tessik.threshold})
    EXPECT_EQ(*m, -30.0f);
  EXPECT_EQ(chain.settings.grisk.pitch, s.pitch);
  EXPECT_EQ(chain.settings.tessik.source, Source::Note);
  // The tracker also takes the shared gate and source; legato_stamp is expected set for this
  // record, with Note as source and bends on.
  EXPECT_EQ(chain.tracker.threshold_db, -30.0f);
  EXPECT_EQ(chain.tracker.source, Source::Note);
  EXPECT_TRUE(chain.tracker.legato_stamp);
}

// One field of a record changed alone, and the text a record with it is
// refused with (empty when it is taken).
struct FieldChange {
  // A label for SCOPED_TRACE, so a failure names the field it came from.
  std::string field;
  std::function<void(ChainSettings&)> edit;
  // Compared with the error of set_settings; empty means the record must be taken.
  std::string_view refusal;
};

// Every field of the chain record and of the three module records, each
// array entry on its own, at a valid value unlike its default. A module's
// copies of the gate, source and pitch are overwritten by the shared ones,
// so a valid copy changes nothing; they are also given an invalid value,
// which must be refused all the same.
std::vector<FieldChange> one_field_changes() {
  std::vector<FieldChange> out;
  const auto add = [&out](std::string field, std::function<void(ChainSettings&)> edit,
                          std::string_view refusal = {}) {
    out.push_back({std::move(field), std::move(edit), refusal});
  };
  // Expands an array into one change per entry, named like "helvane.gains[3]", each capturing its
  // index.
  const auto entries = [&add](const std::string& array, std::size_t n, auto edit) {
    for (std::size_t i = 0; i < n; ++i) {
      add(array + "[" + std::to_string(i) + "]", [edit, i](ChainSettings& s) { edit(s, i); });
    }
  };
  // Takes a pointer to one module's record inside ChainSettings, so the same seven changes apply
  // to Helvane, Grisk and Tessik alike.
  const auto copies = [&add](const std::string& module, auto member) {
    add(module + ".threshold", [member](ChainSettings& s) { (s.*member).threshold = -30.0f; });
    // -70 is refused while -30 is taken, so a module's copy is validated even though the shared
    // gate replaces it.
    add(module + ".threshold out of range", [member](ChainSettings& s) { (s.*member).threshold = -70.0f; },
        "setting out of range");
    add(module + ".source", [member](ChainSettings& s) { (s.*member).source = Source::Midi; });
    add(module + ".pitch.note", [member](ChainSettings& s) { (s.*member).pitch.note = 40; });
    add(module + ".pitch.note out of range", [member](ChainSettings& s) { (s.*member).pitch.note = 80; },
        "Note out of range");
    add(module + ".pitch.scale", [member](ChainSettings& s) { (s.*member).pitch.scale = Scale::Major; });
    add(module + ".pitch.bends", [member](ChainSettings& s) { (s.*member).pitch.bends = true; });
  };

  add("gate", [](ChainSettings& s) { s.gate = -30.0f; });
  add("pitch.note", [](ChainSettings& s) { s.pitch.note = 40; });
  add("pitch.scale", [](ChainSettings& s) { s.pitch.scale = Scale::Major; });
  add("pitch.bends", [](ChainSettings& s) { s.pitch.bends = true; });
  add("bypass", [](ChainSettings& s) { s.bypass = true; });
  add("source", [](ChainSettings& s) { s.source = Source::Midi; });
  // Tessik, Grisk, Helvane is row 5 of the order table, unlike the default record's order.
  add("order", [](ChainSettings& s) { s.order = {Stage::Tessik, Stage::Grisk, Stage::Helvane}; });

  entries("helvane.gains", helvane_harmonic_count, [](ChainSettings& s, std::size_t i) { s.helvane.gains[i] = -3.0f; });
  add("helvane.tilt", [](ChainSettings& s) { s.helvane.tilt = 2.0f; });
  add("helvane.odd_even", [](ChainSettings& s) { s.helvane.odd_even = -4.0f; });
  add("helvane.between", [](ChainSettings& s) { s.helvane.between = 5.0f; });
  add("helvane.width", [](ChainSettings& s) { s.helvane.width = 30.0f; });
  add("helvane.harmonics", [](ChainSettings& s) { s.helvane.harmonics = 16; });
  add("helvane.smooth", [](ChainSettings& s) { s.helvane.smooth = 50.0f; });
  add("helvane.mix", [](ChainSettings& s) { s.helvane.mix = 40.0f; });
  add("helvane.output", [](ChainSettings& s) { s.helvane.output = -2.0f; });
  add("helvane.snap", [](ChainSettings& s) { s.helvane.snap = false; });
  add("helvane.off", [](ChainSettings& s) { s.helvane.off = true; });
  copies("helvane", &ChainSettings::helvane);

  add("grisk.drive", [](ChainSettings& s) { s.grisk.drive = 20.0f; });
  add("grisk.bias", [](ChainSettings& s) { s.grisk.bias = 30.0f; });
  add("grisk.normalize", [](ChainSettings& s) { s.grisk.normalize = 50.0f; });
  add("grisk.floor", [](ChainSettings& s) { s.grisk.floor = 0.5f; });
  add("grisk.push_at", [](ChainSettings& s) { s.grisk.push_at = 5; });
  add("grisk.push", [](ChainSettings& s) { s.grisk.push = 6.0f; });
  add("grisk.bright", [](ChainSettings& s) { s.grisk.bright = 8.0f; });
  add("grisk.mix", [](ChainSettings& s) { s.grisk.mix = 60.0f; });
  add("grisk.output", [](ChainSettings& s) { s.grisk.output = 3.0f; });
  add("grisk.curve", [](ChainSettings& s) { s.grisk.curve = Curve::Fold; });
  add("grisk.auto_gain", [](ChainSettings& s) { s.grisk.auto_gain = false; });
  add("grisk.off", [](ChainSettings& s) { s.grisk.off = true; });
  copies("grisk", &ChainSettings::grisk);

  entries("tessik.grit_flags", tessik_step_count,
          [](ChainSettings& s, std::size_t i) { s.tessik.grit_flags[i] = false; });
  entries("tessik.levels", tessik_step_count, [](ChainSettings& s, std::size_t i) { s.tessik.levels[i] = -7.0f; });
  add("tessik.steps", [](ChainSettings& s) { s.tessik.steps = 9; });
  add("tessik.edge", [](ChainSettings& s) { s.tessik.edge = 25.0f; });
  add("tessik.level_jitter", [](ChainSettings& s) { s.tessik.level_jitter = 3.0f; });
  add("tessik.time_jitter", [](ChainSettings& s) { s.tessik.time_jitter = 6.0f; });
  add("tessik.grit", [](ChainSettings& s) { s.tessik.grit = -20.0f; });
  add("tessik.tone", [](ChainSettings& s) { s.tessik.tone = 30.0f; });
  add("tessik.position", [](ChainSettings& s) { s.tessik.position = 50.0f; });
  add("tessik.length", [](ChainSettings& s) { s.tessik.length = 20.0f; });
  add("tessik.mix", [](ChainSettings& s) { s.tessik.mix = 70.0f; });
  add("tessik.output", [](ChainSettings& s) { s.tessik.output = -4.0f; });
  add("tessik.seed", [](ChainSettings& s) { s.tessik.seed = Seed::Free; });
  add("tessik.snap", [](ChainSettings& s) { s.tessik.snap = false; });
  add("tessik.off", [](ChainSettings& s) { s.tessik.off = true; });
  copies("tessik", &ChainSettings::tessik);
  return out;
}

// The chain holds record as it would had record been its first: the same
// settings in the chain, in each module and in the tracker, and the same
// record delays.
void expect_holds(const Chain& chain, const ChainSettings& record) {
  // A new chain at the same rate and channel count given record as its first settings is the
  // reference state to compare against.
  Chain first = make_chain(chain.sample_rate, static_cast<std::uint32_t>(chain.channels));
  ASSERT_TRUE(first.set_settings(record).ok());
  EXPECT_EQ(chain.settings, first.settings);
  EXPECT_EQ(chain.helvane.settings, first.helvane.settings);
  EXPECT_EQ(chain.grisk.settings, first.grisk.settings);
  EXPECT_EQ(chain.tessik.settings, first.tessik.settings);
  // Record delays follow the order, so an order change that did not take would show here.
  EXPECT_EQ(chain.record_delay, first.record_delay);
  const dsp::Tracker& t = chain.tracker;
  const dsp::Tracker& u = first.tracker;
  EXPECT_EQ(t.threshold_db, u.threshold_db);
  EXPECT_EQ(t.source, u.source);
  // The tracker fields compared are those the shared gate, source and pitch set.
  EXPECT_EQ(t.note, u.note);
  EXPECT_EQ(t.scale, u.scale);
  EXPECT_EQ(t.follow_bends, u.follow_bends);
  EXPECT_EQ(t.legato_stamp, u.legato_stamp);
}

// Once a record has been taken, a next one that differs from it in a single
// field is validated and applied everywhere that field acts, however the
// chain tells records apart.
TEST(ChainSettingsApply, ARecordDifferingInOneFieldAloneIsApplied) {
  // Each case gets its own new chain, so no change leaks into the next one.
  const ChainSettings base;
  for (const FieldChange& c : one_field_changes()) {
    SCOPED_TRACE(c.field);
    ChainSettings changed = base;
    c.edit(changed);
    Chain chain = make_chain(48000.0f);
    ASSERT_TRUE(chain.set_settings(base).ok());
    (void)chain.process_sample({0.25f, -0.25f});
    const Status applied = chain.set_settings(changed);
    EXPECT_EQ(applied.error(), c.refusal);
    // A refused change must leave the chain exactly as the base record left it.
    expect_holds(chain, c.refusal.empty() ? changed : base);
  }
}

TEST(ChainInput, ANonFiniteSampleDoesNotSilenceTheStrip) {
  Chain chain = make_chain(48000.0f);
  ASSERT_TRUE(chain.set_settings(ChainSettings{}).ok());
  auto in = tone(30000, 48000.0f);
  // NaN on the left and infinity on the right at once, at sample 10000; from 25000 on every frame
  // must be finite and the left channel must still carry the tone above 0.05.
  in[10000] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  const auto out = run(chain, in);
  float peak = 0.0f;
  for (std::size_t i = 25000; i < out.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out[i].left) && std::isfinite(out[i].right)) << i;
    peak = std::max(peak, std::fabs(out[i].left));
  }
  EXPECT_GT(peak, 0.05f);
}

// Every gain of the strip at the top of its range.
ChainSettings loudest_settings() {
  ChainSettings s;
  // Used as one setup of the huge-sample test; these are the values it takes as the top of each
  // gain.
  s.helvane.gains.fill(12.0f);
  s.helvane.tilt = 12.0f;
  s.helvane.odd_even = 12.0f;
  s.helvane.between = 12.0f;
  s.helvane.output = 12.0f;
  s.grisk.drive = 36.0f;
  s.grisk.push = 12.0f;
  s.grisk.output = 12.0f;
  s.grisk.curve = Curve::Fold;
  s.tessik.levels.fill(0.0f);
  s.tessik.grit = 0.0f;
  s.tessik.output = 12.0f;
  return s;
}

TEST(ChainInput, AHugeFiniteSampleDoesNotSilenceTheStrip) {
  constexpr float top = std::numeric_limits<float>::max();
  const auto in = tone(24000, 48000.0f);
  ChainSettings grisk_off;
  grisk_off.grisk.off = true;
  ChainSettings tessik_only;
  tessik_only.helvane.off = true;
  tessik_only.grisk.off = true;
  const struct {
    const char* name;
    ChainSettings settings;
  } setups[] = {{"defaults", {}}, {"Grisk off", grisk_off}, {"Tessik only", tessik_only},
                {"every gain at its top", loudest_settings()}};
  for (const auto& setup : setups) {
    for (const Order& order : chain_order_stages) {
      // Three spikes: 1e20 on both channels, float max with opposite signs, and -3e19 on the left
      // alone; with four setups and six orders that is 72 chains.
      for (const Frame spike : {Frame{1e20f, 1e20f}, Frame{top, -top}, Frame{-3e19f, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << setup.name << ", order " << int(order[0]) << int(order[1])
                                          << int(order[2]) << ", spike " << spike.left << " " << spike.right);
        Chain chain = make_chain(48000.0f);
        ChainSettings s = setup.settings;
        s.order = order;
        ASSERT_TRUE(chain.set_settings(s).ok());
        auto spiked = in;
        spiked[6000] = spike;
        const auto out = run(chain, spiked);
        // No output frame anywhere may be non-finite; the message gives the index of the first one
        // found.
        const auto bad = std::find_if(out.begin(), out.end(), [](const Frame& f) {
          return !std::isfinite(f.left) || !std::isfinite(f.right);
        });
        EXPECT_EQ(bad, out.end()) << "first non-finite output at " << (bad - out.begin());
        float late_peak = 0.0f;
        // The last 2000 frames must still carry the tone, so the spike did not leave the strip
        // silent.
        for (std::size_t i = out.size() - 2000; i < out.size(); ++i) {
          late_peak = std::max(late_peak, std::fabs(out[i].left));
        }
        EXPECT_GT(late_peak, 0.01f);
      }
    }
  }
}

TEST(ChainInput, MonoDetectsTheLeftInputAndWritesNoRightOutput) {
  Chain mono = make_chain(48000.0f, 1);
  Chain stereo = make_chain(48000.0f, 2);
  ASSERT_TRUE(mono.set_settings(ChainSettings{}).ok());
  ASSERT_TRUE(stereo.set_settings(ChainSettings{}).ok());
  const auto in = tone(12000, 48000.0f);
  for (const Frame& f : in) {
    // In mono the right output is zero for every frame, whatever the right input holds.
    EXPECT_EQ(mono.process_sample(f).right, 0.0f);
    // The newest ring entry holds what the chain detects from: the left input in mono, and the
    // mean of both channels in stereo, so left 0.5 and right 0.4 give 0.45.
    EXPECT_EQ(mono.record_ring[mono.record_write].mono, f.left);
    (void)stereo.process_sample(f);
    EXPECT_EQ(stereo.record_ring[stereo.record_write].mono, (f.left + f.right) * 0.5f);
  }
}

// The sample index at which each module's view first shows a valid note.
std::array<std::int64_t, 3> first_valid_note(const Order& order) {
  Chain chain = make_chain(48000.0f);
  ChainSettings s;
  s.order = order;
  s.source = Source::Midi;
  EXPECT_TRUE(chain.set_settings(s).ok());
  // The note starts before any audio, so each module's first valid note is set by how long the
  // note takes to reach it and not by when it was played.
  chain.note_on(45);
  std::array<std::int64_t, 3> first{-1, -1, -1};
  const auto in = tone(chain.latency() + 2000, 48000.0f);
  for (std::size_t i = 0; i < in.size(); ++i) {
    (void)chain.process_sample(in[i]);
    const ChainSnapshot snap = chain.snapshot();
    // Indexed Helvane, Grisk, Tessik, the order the alignment test reaches with static_cast of
    // Stage.
    const bool valid[3] = {snap.helvane.note_valid, snap.grisk.note_valid, snap.tessik.note_valid};
    for (int m = 0; m < 3; ++m)
      if (valid[m] && first[m] < 0) first[m] = static_cast<std::int64_t>(i);
  }
  return first;
}

TEST(ChainEventAlignment, EachModuleGetsTheNoteWithTheAudioItBelongsTo) {
  // Latencies at 48 kHz: Helvane 0, Grisk 37, Tessik 201. A module's reaction
  // to the note may lag the event by a fixed amount of its own, so compare the
  // first valid note of each module across orders against the delay its slot adds.
  const std::array<std::int64_t, 3> latency = {0, 37, 201};
  std::array<std::int64_t, 3> base{};
  for (std::size_t o = 0; o < chain_order_stages.size(); ++o) {
    const Order& order = chain_order_stages[o];
    const auto first = first_valid_note(order);
    std::int64_t before = 0;
    for (const Stage stage : order) {
      const auto m = static_cast<std::size_t>(stage);
      ASSERT_GE(first[m], 0) << "module " << m << " never saw the note";
      // Subtracting the latency of the modules before it leaves the module's own reaction time,
      // which must not depend on the order. In order 3 (Grisk, Tessik, Helvane) Helvane's is its
      // first valid index minus 37 + 201 = 238.
      const std::int64_t own = first[m] - before;
      // Order 0 sets the reference every other order is compared against.
      if (o == 0) base[m] = own;
      EXPECT_EQ(own, base[m]) << "order " << o << " module " << m;
      before += latency[m];
    }
  }
  // Helvane reacts at once: in the default order it sees the note the moment the
  // note leaves the lookahead.
  Chain chain = make_chain(48000.0f);
  // Helvane first has no module before it, so its first valid note falls exactly at the tracker's
  // lookahead.
  EXPECT_EQ(base[0], static_cast<std::int64_t>(chain.tracker.lookahead));
}

TEST(ChainRealTime, ProcessingSettingsResetAndSnapshotsDoNotAllocate) {
  Chain chain = make_chain(48000.0f);
  const auto in = tone(6000, 48000.0f);
  ChainSettings s;
  // Allocations are counted from here until the scope ends, covering settings, processing, a note,
  // snapshots and the reset below.
  const test::AllocationScope scope;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i % 64 == 0) {
      // The order cycles through all six rows every 64 samples, so each reorder path runs under
      // the allocation counter.
      s.order = chain_order_stages[(i / 64) % 6];
      (void)chain.set_settings(s);
    }
    if (i == 3000) chain.note_on(50);
    (void)chain.process_sample(in[i]);
    // Snapshots at 0, 1600, 3200 and 4800 fall before and after the note at 3000.
    if (i % 1600 == 0) (void)chain.snapshot();
  }
  chain.reset();
  EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
}  // namespace vorlix
