// The chain's block path against the sample-by-sample chain: the same output
// bits and the same snapshots for the same calls, through settings changes, a
// reset, source switches and notes, in every order, both layouts, each curve
// and the common rates.
#include "vorlix/core/chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "common/dsp/tests/alloc_count.h"
#include "vorlix/core/chain_order.h"

namespace vorlix {
namespace {

using Order = std::array<Stage, 3>;

// A 110 Hz saw with a 5.5 Hz vibrato the tracker follows, a stretch of
// silence made of zeros of both signs (so the Audio source releases and
// re-arms), then the saw again.
std::vector<Frame> vibrato_saw_with_gap(std::size_t n, float rate) {
  std::vector<Frame> out(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += 110.0 * std::exp2(0.3 * std::sin(2.0 * std::numbers::pi * 5.5 * t) / 12.0) / rate;
    phase -= std::floor(phase);
    const auto x = static_cast<float>(0.4 * (2.0 * phase - 1.0));
    const bool gap = i > n * 3 / 10 && i < n * 4 / 10;
    out[i] = gap ? Frame{i % 2 == 0 ? -0.0f : 0.0f, -0.0f} : Frame{x, -0.7f * x};
  }
  return out;
}

// Every band and section at work, moved a little from block to block.
ChainSettings settings_for(std::size_t block, const Order& order, Curve curve, Source source) {
  ChainSettings s;
  s.order = order;
  s.source = source;
  s.pitch.bends = block % 7 != 3;
  s.bypass = block % 23 == 11;
  s.helvane.harmonics = 32;
  for (std::size_t k = 0; k < s.helvane.gains.size(); ++k) s.helvane.gains[k] = (k % 3 == 0) ? 4.0f : -2.5f;
  s.helvane.gains[5] = 0.0f;  // a band that rests
  s.helvane.between = -6.0f;
  s.helvane.tilt = static_cast<float>(block % 5) - 2.0f;
  s.helvane.snap = block % 9 == 4;
  s.helvane.smooth = block % 2 == 0 ? 30.0f : 0.0f;
  s.helvane.mix = block % 4 == 1 ? 60.0f : 100.0f;
  s.grisk.curve = curve;
  s.grisk.floor = 0.5f;
  s.grisk.push = 6.0f;
  s.grisk.bright = 16.0f;
  s.grisk.bias = block % 3 == 0 ? 20.0f : 0.0f;
  s.grisk.drive = 6.0f + 6.0f * static_cast<float>(block % 3);
  s.grisk.off = block % 17 == 8;
  s.tessik.level_jitter = 3.0f;
  s.tessik.time_jitter = 5.0f;
  s.tessik.grit = -6.0f;
  s.tessik.snap = block % 5 == 2;
  s.tessik.seed = block % 2 == 0 ? Seed::Free : Seed::SameEveryNote;
  s.tessik.output = block % 6 == 5 ? -3.0f : 0.0f;
  return s;
}

// Every display value of a snapshot, floats as their bits.
std::vector<std::uint32_t> snapshot_bits(const ChainSnapshot& s) {
  std::vector<std::uint32_t> v;
  auto f = [&](float x) { v.push_back(std::bit_cast<std::uint32_t>(x)); };
  auto u = [&](std::uint64_t x) { v.push_back(static_cast<std::uint32_t>(x)); };
  for (const auto& row : s.tessik.scope)
    for (const float x : row) f(x);
  u(s.tessik.step);
  f(s.tessik.f0);
  f(s.tessik.in_db);
  f(s.tessik.out_db);
  u(s.tessik.latency);
  f(s.tessik.sample_rate);
  u(s.tessik.note_valid);
  u(s.tessik.note);
  u(s.tessik.has_scope);
  f(s.grisk.f0);
  for (const float x : s.grisk.in_levels) f(x);
  for (const float x : s.grisk.out_levels) f(x);
  f(s.grisk.shaper_peak_db);
  f(s.grisk.normalize_db);
  f(s.grisk.auto_gain_db);
  u(s.grisk.note_valid);
  u(s.grisk.note);
  for (const float x : s.helvane.in_levels) f(x);
  for (const float x : s.helvane.out_levels) f(x);
  f(s.helvane.f0);
  u(s.helvane.note_valid);
  u(s.helvane.note);
  u(s.helvane.unsure);
  u(s.latency);
  f(s.sample_rate);
  return v;
}

struct Played {
  std::vector<std::uint32_t> left, right;  // output bits
  std::vector<std::vector<std::uint32_t>> snapshots;
  bool all_at_work = false;  // some snapshot found Helvane's bands, Grisk's sections and Tessik's scope running
};

struct Case {
  float rate;
  std::uint32_t channels;
  std::size_t order;
  Curve curve;
};

// One script of host calls: blocks of seeded random lengths, settings before
// each, a snapshot after every third, the Audio source, then a reset, the Note
// source, and the MIDI source with notes inside blocks. The block path takes
// each block as one call, split only where a note is queued.
Played play(const Case& c, bool by_block) {
  auto created = Chain::create(c.rate, c.channels);
  EXPECT_TRUE(created.ok());
  Chain chain = std::move(created).value();
  const std::size_t latency = chain.latency();
  const std::size_t total = 3 * latency + 4000;
  const std::vector<Frame> in = vibrato_saw_with_gap(total, c.rate);
  const std::size_t reset_at = total / 2;
  const std::size_t note_source_at = total * 6 / 10;
  const std::size_t midi_at = total * 8 / 10;
  const std::array<std::size_t, 3> note_times{midi_at + 101, midi_at + 700, midi_at + 1901};

  std::mt19937 rng(1234);
  std::uniform_int_distribution<std::size_t> length(1, 700);
  Played run;
  std::vector<float> l(total), r(total);
  for (std::size_t i = 0; i < total; ++i) {
    l[i] = in[i].left;
    r[i] = in[i].right;
  }
  bool was_reset = false;
  std::size_t block = 0;
  for (std::size_t start = 0; start < total; ++block) {
    const std::size_t end = std::min(total, start + length(rng));
    if (!was_reset && start >= reset_at) {
      chain.reset();
      was_reset = true;
    }
    const Source source = start >= midi_at ? Source::Midi : start >= note_source_at ? Source::Note : Source::Audio;
    EXPECT_TRUE(chain.set_settings(settings_for(block, chain_order_stages[c.order], c.curve, source)).ok());

    std::size_t at = start;
    while (at < end) {
      std::size_t stop = end;
      for (const std::size_t t : note_times) {
        if (t == at && t == note_times[1]) chain.note_off(45);
        if (t == at && t != note_times[1]) chain.note_on(t == note_times[0] ? 45 : 52);
        if (t > at && t < stop) stop = t;
      }
      if (by_block) {
        chain.process_block(&l[at], c.channels == 2 ? &r[at] : nullptr, &l[at], &r[at], stop - at);
      } else {
        for (std::size_t i = at; i < stop; ++i) {
          const Frame out = chain.process_sample({l[i], c.channels == 2 ? r[i] : 0.0f});
          l[i] = out.left;
          r[i] = out.right;
        }
      }
      at = stop;
    }
    if (block % 3 == 2) {
      const ChainSnapshot snap = chain.snapshot();
      run.snapshots.push_back(snapshot_bits(snap));
      const auto bands = std::count(chain.helvane.active.begin(), chain.helvane.active.end(), true);
      run.all_at_work = run.all_at_work ||
                        (bands > 40 && chain.grisk.high_pass != dsp::svf_identity && snap.tessik.has_scope);
    }
    start = end;
  }
  for (std::size_t i = 0; i < total; ++i) {
    run.left.push_back(std::bit_cast<std::uint32_t>(l[i]));
    run.right.push_back(std::bit_cast<std::uint32_t>(r[i]));
  }
  return run;
}

TEST(ChainBlockPath, GivesTheSampleBySampleOutputAndSnapshotsBitForBit) {
  // Each order in both layouts, the curves and rates spread across them.
  constexpr std::array<float, 3> rates{44100.0f, 48000.0f, 96000.0f};
  for (std::size_t i = 0; i < 12; ++i) {
    const Case c{rates[i % 3], static_cast<std::uint32_t>(1 + i / 6), i % 6, static_cast<Curve>(i % 4)};
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, order " << c.order
                                    << ", curve " << static_cast<int>(c.curve));
    const Played reference = play(c, false);
    const Played block = play(c, true);
    EXPECT_TRUE(reference.all_at_work);
    ASSERT_EQ(block.snapshots.size(), reference.snapshots.size());
    for (std::size_t s = 0; s < reference.snapshots.size(); ++s)
      ASSERT_EQ(block.snapshots[s], reference.snapshots[s]) << "snapshot " << s;
    for (std::size_t n = 0; n < reference.left.size(); ++n) {
      ASSERT_EQ(block.left[n], reference.left[n]) << "sample " << n;
      ASSERT_EQ(block.right[n], reference.right[n]) << "sample " << n;
    }
  }
}

TEST(ChainBlockPath, DoesNotAllocate) {
  Chain chain = std::move(Chain::create(48000.0f, 2)).value();
  const std::vector<Frame> in = vibrato_saw_with_gap(8000, 48000.0f);
  std::vector<float> l(in.size()), r(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) l[i] = in[i].left, r[i] = in[i].right;
  const test::AllocationScope scope;
  (void)chain.set_settings(settings_for(1, chain_order_stages[3], Curve::Tube, Source::Audio));
  for (std::size_t at = 0; at < in.size(); at += 500)
    chain.process_block(&l[at], &r[at], &l[at], &r[at], std::min<std::size_t>(500, in.size() - at));
  EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
}  // namespace vorlix
