// The plug-in instance: activation, the block loop with its note events and
// snapshots, reset, and the audio thread's real-time rules.
#include "vorlix/strip_plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "common/dsp/tests/alloc_count.h"
#include "vorlix/params/tests/lock_holder.h"

namespace vorlix {
namespace {

// A host event list of note events, in time order.
class NoteList {
 public:
  void add(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity = 1.0) {
    // Value-initialised, so the port and channel stay 0.
    clap_event_note e{};
    e.header = {sizeof(clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    // A note id of -1 leaves the event matched by key alone.
    e.note_id = -1;
    e.key = key;
    e.velocity = velocity;
    events_.push_back(e);
  }
  framework::NoteEvents notes() {
    // Rebuilt on every call, so ctx points at this NoteList and the callbacks read the events as
    // they stand now; the NoteList must outlive the returned NoteEvents, and events must not be
    // added while it is in use.
    list_ = {this, [](const clap_input_events* l) {
               return static_cast<std::uint32_t>(static_cast<NoteList*>(l->ctx)->events_.size());
             },
             [](const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
               return &static_cast<NoteList*>(l->ctx)->events_[i].header;
             }};
    // Covers every event added so far, from index 0.
    return framework::NoteEvents(&list_, 0, static_cast<std::uint32_t>(events_.size()), 0);
  }

 private:
  // Kept in the order of the add calls; the tests add them in time order.
  std::vector<clap_event_note> events_;
  clap_input_events list_{};
};

struct Block {
  std::vector<float> left, right;
  std::array<float*, 2> channels{};
  // count chooses how many of the two channels the plug-in sees, and the frame count comes from
  // left. Refreshing the pointers at each call keeps them on the vectors even after the Block has
  // been copied or moved, as tone_block returns it.
  framework::AudioBuffer buffer(std::size_t count) {
    channels = {left.data(), right.data()};
    return {std::span<float* const>(channels.data(), count), static_cast<std::uint32_t>(left.size())};
  }
};

class StripPluginTest : public ::testing::Test {
 protected:
  // Built directly, with no CLAP wrapper, so tests reach initialize, process and reset themselves.
  StripPlugin plugin;

  bool activate(float rate, std::uint32_t channels = 2) {
    framework::InitContext context;
    // Up to 4096 frames per block; the context reports the latency the chain announces.
    const bool ok = plugin.initialize({channels}, {rate, 1, 4096}, context);
    latency = context.latency();
    return ok;
  }

  // Runs one block and returns its status.
  framework::ProcessStatus run(Block& block, NoteList& notes, std::size_t channels = 2) {
    framework::NoteEvents events = notes.notes();
    return plugin.process(block.buffer(channels), events);
  }

  std::uint32_t latency = 0;
};

// Samples are computed from the absolute index first + i, so consecutive blocks continue one 110
// Hz wave without a seam; the right channel is the left scaled by -0.5.
Block tone_block(std::size_t first, std::size_t n, float rate = 48000.0f) {
  Block b;
  for (std::size_t i = first; i < first + n; ++i) {
    const float x = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * static_cast<float>(i) / rate);
    b.left.push_back(x);
    b.right.push_back(-0.5f * x);
  }
  return b;
}

TEST_F(StripPluginTest, ActivationReportsTheChainLatencyAndTheSnapshotInterval) {
  struct Case {
    float rate;
    std::uint32_t latency;
    std::uint64_t interval;
  };
  // The interval is a thirtieth of a second: 44100 / 30 = 1470, 48000 / 30 = 1600, 96000 / 30 =
  // 3200.
  for (const Case c : {Case{44100.0f, 3183, 1470}, Case{48000.0f, 3462, 1600}, Case{96000.0f, 6886, 3200}}) {
    SCOPED_TRACE(c.rate);
    ASSERT_TRUE(activate(c.rate));
    EXPECT_EQ(latency, c.latency);
    EXPECT_EQ(plugin.snapshot_interval, c.interval);
    // The tail is the largest int32, which the check requires at every rate.
    EXPECT_EQ(plugin.tail_samples(), static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()));
  }
}

TEST_F(StripPluginTest, ARefusedActivationChangesNothing) {
  // With no chain yet, the tail is 0.
  EXPECT_EQ(plugin.tail_samples(), 0u);  // no chain yet
  ASSERT_TRUE(activate(48000.0f));
  // Fields written since the last read stay unread by a refused activation.
  HelvaneGains gains{};
  gains[0] = 6.0f;
  ASSERT_TRUE(plugin.params->fields.helvane_gains.write(gains));
  Pattern pattern = Pattern::defaults();
  pattern.gains[1] = -20.0f;
  ASSERT_TRUE(plugin.params->fields.tessik_pattern.write(pattern));
  // A copy taken before the refused activations, for comparison afterwards.
  const PersistedArrays before = plugin.last_read;
  // 4000 Hz is refused, and so are three channels below.
  EXPECT_FALSE(activate(4000.0f));
  EXPECT_FALSE(activate(48000.0f, 3));
  EXPECT_EQ(plugin.last_read.gains, before.gains);
  EXPECT_EQ(plugin.last_read.pattern.gains, before.pattern.gains);
  // The 48 kHz chain and its interval survive both refusals.
  ASSERT_TRUE(plugin.chain.has_value());
  EXPECT_EQ(plugin.chain->sample_rate, 48000.0f);
  EXPECT_EQ(plugin.snapshot_interval, 1600u);
  ASSERT_TRUE(activate(44100.0f));
  // The next accepted activation reads the fields that were written before the refusals.
  EXPECT_EQ(plugin.last_read.gains[0], 6.0f);
  EXPECT_EQ(plugin.last_read.pattern.gains[1], -20.0f);
}

// The copy of the saved arrays an activation keeps is what the blocks after
// it use while a field's lock is held: every array (drawn gains, step levels,
// grit flags) reaches the chain from that copy, whether the chain came from
// an activation or from a state load's re-activation.
TEST_F(StripPluginTest, EverySavedArraySurvivesAnActivationAndAFailedReadAfterIt) {
  HelvaneGains gains{};
  Pattern pattern = Pattern::defaults();
  // Every entry differs from its neighbours and from the defaults, so a single stale value fails
  // the comparison.
  for (std::size_t i = 0; i < gains.size(); ++i) gains[i] = -0.5f * static_cast<float>(i + 1);
  for (std::size_t i = 0; i < pattern.gains.size(); ++i) {
    pattern.gains[i] = -1.0f - static_cast<float>(i);
    // Grit flags change in a pattern of one in three, not all of them.
    pattern.grit[i] = i % 3 == 0;
  }
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "re-activation" : "activation");
    // A fresh instance for each pass, so the second pass cannot reuse the first one's copy.
    StripPlugin strip;
    framework::InitContext context;
    // A re-activation's chain must bring the arrays itself: the earlier
    // activation read only the defaults.
    if (reload) {
      ASSERT_TRUE(strip.initialize({2}, {48000.0f, 1, 4096}, context));
    }
    ASSERT_TRUE(strip.params->fields.helvane_gains.write(gains));
    ASSERT_TRUE(strip.params->fields.tessik_pattern.write(pattern));
    if (reload) {
      // Prepared as a state load prepares it and committed as a block would take it, from 48 kHz
      // to 44.1 kHz.
      std::unique_ptr<framework::Reactivation> prepared = strip.prepare_reactivation({2}, {44100.0f, 1, 4096}, context);
      ASSERT_NE(prepared, nullptr);
      strip.commit_reactivation(*prepared);
    } else {
      ASSERT_TRUE(strip.initialize({2}, {44100.0f, 1, 4096}, context));
    }

    // Both fields are write-locked while the block runs, so their values can reach the chain only
    // from the copy the activation kept.
    const test::LockHolder gains_writer(strip.params->fields.helvane_gains.lock(), test::LockHolder::Mode::Write);
    const test::LockHolder pattern_writer(strip.params->fields.tessik_pattern.lock(), test::LockHolder::Mode::Write);
    Block b = tone_block(0, 64, 44100.0f);
    NoteList none;
    framework::NoteEvents events = none.notes();
    ASSERT_EQ(strip.process(b.buffer(2), events), framework::ProcessStatus::KeepAlive);
    EXPECT_FALSE(gains_writer.timed_out());
    EXPECT_FALSE(pattern_writer.timed_out());
    // The rate shows that the block runs on the chain from the last activation or re-activation.
    ASSERT_EQ(strip.chain->sample_rate, 44100.0f);
    EXPECT_EQ(strip.chain->settings.helvane.gains, gains);
    EXPECT_EQ(strip.chain->settings.tessik.levels, pattern.gains);
    EXPECT_EQ(strip.chain->settings.tessik.grit_flags, pattern.grit);
  }
}

TEST_F(StripPluginTest, BypassGivesTheInputDelayedByTheLatencyAcrossBlocks) {
  // Set before activation, so the first chain already passes the input through.
  plugin.params->bypass.set_value(1.0);
  ASSERT_TRUE(activate(48000.0f));
  // Starts the delay line from silence, so the first latency samples are exact zeros.
  plugin.reset();
  std::vector<float> in_l, in_r, out_l, out_r;
  std::size_t done = 0;
  // Uneven block sizes, 6452 samples in all, more than the 48 kHz latency, so delayed input is
  // compared across every block boundary.
  for (std::size_t n : {1u, 64u, 511u, 1000u, 3u, 4096u, 777u}) {
    Block b = tone_block(done, n);
    in_l.insert(in_l.end(), b.left.begin(), b.left.end());
    in_r.insert(in_r.end(), b.right.begin(), b.right.end());
    NoteList none;
    EXPECT_EQ(run(b, none), framework::ProcessStatus::KeepAlive);
    out_l.insert(out_l.end(), b.left.begin(), b.left.end());
    out_r.insert(out_r.end(), b.right.begin(), b.right.end());
    done += n;
  }
  for (std::size_t i = 0; i < latency; ++i) ASSERT_EQ(out_l[i], 0.0f) << i;
  for (std::size_t i = latency; i < done; ++i) {
    // Output i is input i - latency exactly, with no gain or rounding.
    ASSERT_EQ(out_l[i], in_l[i - latency]) << i;
    ASSERT_EQ(out_r[i], in_r[i - latency]) << i;
  }
}

TEST_F(StripPluginTest, AParameterChangeActsFromTheBlockThatCarriesIt) {
  ASSERT_TRUE(activate(48000.0f));
  Block b = tone_block(0, 256);
  NoteList none;
  // A first block, so the later checks compare a change against a chain that has already run.
  run(b, none);
  EXPECT_FALSE(plugin.chain->settings.bypass);
  plugin.params->grisk.drive.set_value(30.0);
  // Order index 4 is Tessik, Helvane, Grisk.
  plugin.params->order.set_value(4.0);
  run(b, none);
  EXPECT_EQ(plugin.chain->settings.grisk.drive, 30.0f);
  EXPECT_EQ(plugin.chain->settings.order, (std::array<Stage, 3>{Stage::Tessik, Stage::Helvane, Stage::Grisk}));
}

// The tracker queue entries the block's notes produced, as (kind, note, sample).
std::vector<std::array<std::uint64_t, 3>> queued(const Chain& chain) {
  std::vector<std::array<std::uint64_t, 3>> out;
  const auto& t = chain.tracker;
  for (std::uint64_t i = 0; i < t.queue_count; ++i) {
    const auto& e = t.queue[(t.queue_read + i) % t.queue.size()];
    out.push_back({static_cast<std::uint64_t>(e.kind), e.note, e.queued_at});
  }
  return out;
}

TEST_F(StripPluginTest, NotesArriveAtTheirSampleAndOnlyInsideTheBlock) {
  plugin.params->source.set_value(1.0);  // MIDI
  ASSERT_TRUE(activate(48000.0f));
  plugin.reset();
  // The tracker's numeric kinds for note on and note off.
  constexpr std::uint64_t note_on = 2, note_off = 3;
  Block b = tone_block(0, 64);
  NoteList notes;
  notes.add(CLAP_EVENT_NOTE_ON, 0, 40);
  notes.add(CLAP_EVENT_NOTE_ON, 5, 43, 0.0);  // velocity 0 is a note off
  notes.add(CLAP_EVENT_NOTE_ON, 5, 47, 0.8);
  notes.add(CLAP_EVENT_NOTE_OFF, 9, 200);    // not a note: ignored
  notes.add(CLAP_EVENT_NOTE_CHOKE, 12, 47);
  notes.add(CLAP_EVENT_NOTE_OFF, 64, 40);    // at the block's length: dropped
  // Taken before the block, so each expected entry is this offset plus the event's time.
  const std::uint64_t start = plugin.chain->tracker.sample_counter;
  run(b, notes);
  // Key 40 at offset 0; 43 and 47 at 5, with velocity 0 giving an off; the choke turns into an off
  // for 47 at 12; key 200 and the event at time 64 leave nothing.
  const std::vector<std::array<std::uint64_t, 3>> expected = {
      {note_on, 40, start}, {note_off, 43, start + 5}, {note_on, 47, start + 5}, {note_off, 47, start + 12}};
  EXPECT_EQ(queued(*plugin.chain), expected);
}

TEST_F(StripPluginTest, AnAnyKeyNoteOffReleasesEveryHeldKey) {
  plugin.params->source.set_value(1.0);
  ASSERT_TRUE(activate(48000.0f));
  plugin.reset();
  Block b = tone_block(0, 32);
  NoteList notes;
  notes.add(CLAP_EVENT_NOTE_ON, 0, 40);
  notes.add(CLAP_EVENT_NOTE_ON, 1, 43);
  notes.add(CLAP_EVENT_NOTE_OFF, 2, 43);
  notes.add(CLAP_EVENT_NOTE_ON, 3, 50);
  // Key -1 releases every held key: 40 and 50, as 43 was released at 2.
  notes.add(CLAP_EVENT_NOTE_OFF, 4, -1);
  notes.add(CLAP_EVENT_NOTE_OFF, 5, -1);  // nothing left to release
  const std::uint64_t start = plugin.chain->tracker.sample_counter;
  run(b, notes);
  // Both releases of the any-key note off carry the same sample, start + 4, with 40 queued before
  // 50.
  const std::vector<std::array<std::uint64_t, 3>> expected = {
      {2, 40, start}, {2, 43, start + 1}, {3, 43, start + 2}, {2, 50, start + 3}, {3, 40, start + 4},
      {3, 50, start + 4}};
  EXPECT_EQ(queued(*plugin.chain), expected);
}

TEST_F(StripPluginTest, MonoSeesNoRightInputAndWritesOnlyChannelZero) {
  plugin.params->bypass.set_value(1.0);
  // One channel, with bypass, so the output is the delayed input alone.
  ASSERT_TRUE(activate(48000.0f, 1));
  Block b = tone_block(0, 8000);
  NoteList none;
  // The plug-in is given only channel 0; the right vector is never handed over.
  run(b, none, 1);
  EXPECT_EQ(plugin.chain->channels, 1u);
  EXPECT_EQ(b.right, tone_block(0, 8000).right);  // untouched
  // After bypass, the first input sample appears at index latency.
  EXPECT_EQ(b.left[latency], tone_block(0, 1).left[0]);
}

TEST_F(StripPluginTest, SnapshotsArriveEveryIntervalAcrossBlocksAndAtMostTwoWait) {
  ASSERT_TRUE(activate(48000.0f));
  plugin.reset();
  NoteList none;
  Block b = tone_block(0, 1000);
  run(b, none);
  // 1000 samples are less than the 1600-sample interval, so nothing yet.
  EXPECT_EQ(plugin.snapshot_queue->size(), 0u);
  run(b, none);  // 2000 samples: one snapshot after sample 1600
  EXPECT_EQ(plugin.snapshot_queue->size(), 1u);
  // 2000 samples minus the 1600 of the first snapshot leaves 400 counted toward the next.
  EXPECT_EQ(plugin.snapshot_counter, 400u);
  const auto snap = plugin.snapshot_queue->try_pop();
  ASSERT_TRUE(snap.has_value());
  // The snapshot carries the 48 kHz chain's latency and rate.
  EXPECT_EQ(snap->latency, 3462u);
  EXPECT_EQ(snap->sample_rate, 48000.0f);

  plugin.reset();  // a host reset restarts the count
  EXPECT_EQ(plugin.snapshot_counter, 0u);
  run(b, none);
  ASSERT_TRUE(activate(48000.0f));  // a re-activation does not
  // The count keeps the 1000 samples from the block after the reset.
  EXPECT_EQ(plugin.snapshot_counter, 1000u);

  Block big = tone_block(0, 4096);
  for (int i = 0; i < 4; ++i) run(big, none);
  // The 1000 already counted plus 16384 samples make 17384, ten intervals, but with nothing
  // popping the queue only two wait.
  EXPECT_EQ(plugin.snapshot_queue->size(), 2u);
}

TEST_F(StripPluginTest, ProcessingResetAndTakingALoadedChainDoNotAllocate) {
  plugin.params->source.set_value(1.0);
  ASSERT_TRUE(activate(48000.0f));
  Block b = tone_block(0, 512);
  NoteList notes;
  notes.add(CLAP_EVENT_NOTE_ON, 3, 45);
  notes.add(CLAP_EVENT_NOTE_OFF, 300, -1);
  // A state load's chain, built on the main thread, swapped in on the audio
  // thread: the swap neither allocates nor frees.
  framework::InitContext context;
  // Prepared before the allocation scope opens: building a chain allocates, and only the swap must
  // not.
  std::unique_ptr<framework::Reactivation> prepared = plugin.prepare_reactivation({2}, {44100.0f, 1, 4096}, context);
  ASSERT_NE(prepared, nullptr);
  // Counts every allocation and free from here on, across reset, blocks with notes, the swap and
  // more blocks.
  const test::AllocationScope scope;
  plugin.reset();
  for (int i = 0; i < 20; ++i) run(b, notes);
  // Called as a block would take a loaded chain, between blocks on the same thread.
  plugin.commit_reactivation(*prepared);
  plugin.reset();
  for (int i = 0; i < 20; ++i) run(b, notes);
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_EQ(scope.deallocations(), 0u);
  // 44100 shows the prepared chain is the one running.
  EXPECT_EQ(plugin.chain->sample_rate, 44100.0f);
}

TEST_F(StripPluginTest, ProcessingDoesNotWaitForAHeldFieldLock) {
  ASSERT_TRUE(activate(48000.0f));
  HelvaneGains six{};
  six.fill(6.0f);
  ASSERT_TRUE(plugin.params->fields.helvane_gains.write(six));
  Block b = tone_block(0, 64);
  NoteList none;
  // This block reads the field into last_read.
  run(b, none);
  EXPECT_EQ(plugin.last_read.gains[0], 6.0f);

  // Another thread holds the gains' write lock while a block runs: the block
  // finishes with the copy it read last.
  std::atomic<bool> held{false}, release{false};
  std::thread writer([&] {
    // update holds the write lock until the lambda returns, so held stays true for as long as the
    // lock is held.
    plugin.params->fields.helvane_gains.update([&](HelvaneGains& g) {
      held = true;
      while (!release) std::this_thread::yield();
      g.fill(-3.0f);
    });
  });
  while (!held) std::this_thread::yield();
  // Runs while the lock is held; the block must finish without waiting for it.
  run(b, none);
  // The block used the last copy it read, 6, not the -3 still waiting in the writer.
  EXPECT_EQ(plugin.chain->settings.helvane.gains[0], 6.0f);
  release = true;
  writer.join();
  // With the lock released, the next block reads the new gains.
  run(b, none);
  EXPECT_EQ(plugin.chain->settings.helvane.gains[0], -3.0f);
}

}  // namespace
}  // namespace vorlix
