/*
 * Tests split_block, which walks the host's input events for one block, applies parameter events
 * to the table, turns note and MIDI note events into NoteEvents, and calls back once per piece of
 * the block, cutting only at transport events that fall inside it. The BlockSplitting fixture
 * builds a two-parameter table, feeds events in through FakeEvents, and records each piece's
 * bounds, the gain at its start and the notes drained from it. The tests pin down where pieces
 * begin, which piece an event of equal time joins, that note times are relative to their piece,
 * and which malformed or foreign events are dropped.
 */
#include "framework/plugin/events.h"

#include <gtest/gtest.h>

#include <cmath>

#include <array>
#include <utility>
#include <vector>

#include "framework/plugin/tests/fake_events.h"

namespace vorlix::framework {
namespace {

using namespace testing;

// One callback from split_block: its sample range within the block, the gain as it stood when the
// callback ran, and every note drained from that piece.
struct Piece {
  std::uint32_t start;
  std::uint32_t end;
  float gain_at_start;
  std::vector<NoteEvent> notes;
};

class BlockSplitting : public ::testing::Test {
 protected:
  // The tests expect a gain event of value v to read back as 10*v; for example, 0.2 gives 2.0 and
  // 0.5 gives 5.0.
  Param gain = Param::make_float("Gain", 0.0f, 10.0f, 0.0f, "");
  Param mode = Param::make_int("Mode", 0, 4, 0);
  ParamTable table{ParamList{{"gain", &gain, ""}, {"mode", &mode, ""}}};
  // Host events name parameters by param_id_hash of their text id, the same number that
  // ParamTable::find accepts.
  clap_id gain_id = param_id_hash("gain");
  FakeEvents events;

  std::vector<Piece> run(std::uint32_t frames) {
    std::vector<Piece> pieces;
    split_block(table, events.list(), frames,
                [&](std::uint32_t start, std::uint32_t end, NoteEvents& notes) {
                  // Gain is read when the callback runs, so it shows every parameter change that
                  // split_block applied before this piece started.
                  Piece p{start, end, gain.value(), {}};
                  while (auto n = notes.next()) p.notes.push_back(*n);
                  pieces.push_back(std::move(p));
                });
    return pieces;
  }
};

TEST_F(BlockSplitting, ParamValuesApplyFromTheStartOfTheirPiece) {
  events.add(note(CLAP_EVENT_NOTE_ON, 3, 60, 0.5));
  events.add(param_value(10, gain_id, 0.2));
  events.add(note(CLAP_EVENT_NOTE_OFF, 12, 60));
  const auto pieces = run(32);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].start, 0u);
  EXPECT_EQ(pieces[0].end, 32u);
  // No transport cuts this block, so the value sent at sample 10 is already in place when the
  // single piece starts at 0.
  EXPECT_FLOAT_EQ(pieces[0].gain_at_start, 2.0f);  // applied before sample 0, not at 10
  ASSERT_EQ(pieces[0].notes.size(), 2u);
  EXPECT_EQ(pieces[0].notes[0].kind, NoteKind::On);
  EXPECT_EQ(pieces[0].notes[0].timing, 3u);
  EXPECT_FLOAT_EQ(pieces[0].notes[0].velocity, 0.5f);
  EXPECT_EQ(pieces[0].notes[1].kind, NoteKind::Off);
  EXPECT_EQ(pieces[0].notes[1].timing, 12u);
}

TEST_F(BlockSplitting, SplitsOnlyAtTransportEvents) {
  // A transport at time 0 cuts nothing, and one at 64 lies past the 32-frame block, so only the
  // transports at 8 and 20 make cuts.
  events.add(transport(0));  // at the start: no split
  events.add(param_value(2, gain_id, 0.1));
  events.add(note(CLAP_EVENT_NOTE_ON, 5, 60));
  events.add(transport(8));
  events.add(note(CLAP_EVENT_NOTE_CHOKE, 8, 60));
  events.add(param_value(9, gain_id, 0.5));
  events.add(note(CLAP_EVENT_NOTE_ON, 20, 62));
  events.add(transport(20));
  events.add(transport(64));  // past the block: no split
  const auto pieces = run(32);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].start, 0u);
  EXPECT_EQ(pieces[0].end, 8u);
  // Only the value at sample 2 (0.1, giving 1.0) is applied before piece 0; the one at 9 shows up
  // as 5.0 at the start of piece 1.
  EXPECT_FLOAT_EQ(pieces[0].gain_at_start, 1.0f);
  ASSERT_EQ(pieces[0].notes.size(), 1u);
  EXPECT_EQ(pieces[0].notes[0].timing, 5u);

  EXPECT_EQ(pieces[1].start, 8u);
  EXPECT_EQ(pieces[1].end, 20u);
  EXPECT_FLOAT_EQ(pieces[1].gain_at_start, 5.0f);
  ASSERT_EQ(pieces[1].notes.size(), 1u);
  EXPECT_EQ(pieces[1].notes[0].kind, NoteKind::Choke);
  EXPECT_EQ(pieces[1].notes[0].timing, 0u);  // relative to the piece

  EXPECT_EQ(pieces[2].start, 20u);
  EXPECT_EQ(pieces[2].end, 32u);
  ASSERT_EQ(pieces[2].notes.size(), 1u);  // listed before the transport at its time
  EXPECT_EQ(pieces[2].notes[0].timing, 0u);
}

TEST_F(BlockSplitting, AnEventAtATransportsTimeBelongsToThePieceThatStartsThere) {
  events.add(note(CLAP_EVENT_NOTE_ON, 8, 60));
  events.add(param_value(8, gain_id, 0.5));
  events.add(transport(8));
  events.add(note(CLAP_EVENT_NOTE_OFF, 20, 60));
  events.add(transport(20));
  events.add(note(CLAP_EVENT_NOTE_ON, 20, 62));
  const auto pieces = run(32);
  ASSERT_EQ(pieces.size(), 3u);
  // The note and value at 8 are listed before the transport at 8, yet they belong to the piece
  // starting there, which leaves piece 0 empty with gain 0.
  EXPECT_TRUE(pieces[0].notes.empty());
  EXPECT_FLOAT_EQ(pieces[0].gain_at_start, 0.0f);
  EXPECT_FLOAT_EQ(pieces[1].gain_at_start, 5.0f);
  ASSERT_EQ(pieces[1].notes.size(), 1u);
  EXPECT_EQ(pieces[1].notes[0].kind, NoteKind::On);
  EXPECT_EQ(pieces[1].notes[0].timing, 0u);
  // The off at 20 comes before the transport in the list and the on comes after it; both land in
  // piece 2, in list order.
  ASSERT_EQ(pieces[2].notes.size(), 2u);
  EXPECT_EQ(pieces[2].notes[0].kind, NoteKind::Off);
  EXPECT_EQ(pieces[2].notes[0].timing, 0u);
  EXPECT_EQ(pieces[2].notes[1].key, 62);
}

// Every note reaches the sample it was sent for, wherever transports cut the
// block and in whichever order the host lists events of equal time.
TEST_F(BlockSplitting, TransportsOnEverySampleMoveNoNote) {
  constexpr std::uint32_t frames = 16;
  // Two notes share sample 3, so the check also covers several events at one time.
  const std::array<std::uint32_t, 5> times{0, 3, 3, 7, 15};
  // Maps each note back to its block sample and drops any note whose relative time reaches its
  // piece's end, so a note handed to the wrong piece shows up as missing.
  auto absolute = [](const std::vector<Piece>& pieces) {
    std::vector<std::pair<std::uint32_t, std::int16_t>> out;
    for (const Piece& p : pieces) {
      for (const NoteEvent& n : p.notes) {
        if (p.start + n.timing < p.end) out.emplace_back(p.start + n.timing, n.key);
      }
    }
    return out;
  };
  for (std::int16_t key = 0; key < 5; ++key) events.add(note(CLAP_EVENT_NOTE_ON, times[key], key));
  // Reference run with no transports: one piece holding all five notes at their own samples.
  const auto plain = absolute(run(frames));
  ASSERT_EQ(plain.size(), times.size());
  for (const bool transport_first : {true, false}) {
    SCOPED_TRACE(transport_first ? "transport first" : "transport last");
    events.clear();
    std::size_t next = 0;
    // Puts a transport on every sample, either before or after that sample's notes in the list.
    for (std::uint32_t t = 0; t < frames; ++t) {
      if (transport_first) events.add(transport(t));
      for (; next < times.size() && times[next] == t; ++next) {
        events.add(note(CLAP_EVENT_NOTE_ON, t, static_cast<std::int16_t>(next)));
      }
      if (!transport_first) events.add(transport(t));
    }
    const auto pieces = run(frames);
    // The transport at 0 makes no cut and those at 1 to 15 each make one, giving 16 one-sample
    // pieces.
    EXPECT_EQ(pieces.size(), frames);
    EXPECT_EQ(absolute(pieces), plain);
  }
}

TEST_F(BlockSplitting, AnEmptyBlockStillGivesOnePiece) {
  events.add(param_value(0, gain_id, 1.0));
  // Even a zero-frame block gets one callback, so its parameter events still apply: 1.0 gives gain
  // 10.
  const auto pieces = run(0);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].end, 0u);
  EXPECT_FLOAT_EQ(pieces[0].gain_at_start, 10.0f);
}

TEST_F(BlockSplitting, MalformedAndForeignEventsAreIgnored) {
  // Every event from here to the end of the list must be skipped, so gain stays 0 and the piece
  // gets no notes.
  auto foreign = param_value(0, gain_id, 1.0);
  foreign.header.space_id = 7;
  events.add(foreign);
  auto short_value = param_value(0, gain_id, 1.0);
  // The declared size is shorter than a parameter value event, so it is refused even though the
  // bytes behind it are whole.
  short_value.header.size = sizeof(clap_event_header) + 4;
  events.add(short_value);
  auto short_note = note(CLAP_EVENT_NOTE_ON, 1, 60);
  short_note.header.size = 12;
  events.add(short_note);
  events.add_null();
  events.add(param_value(0, 12345, 1.0));                      // unknown id
  events.add(param_value(0, gain_id, std::nan("")));           // NaN refused
  auto per_note = param_value(0, gain_id, 1.0);
  per_note.key = 60;
  events.add(per_note);                                        // per-key: no voices here
  auto foreign_note = note(CLAP_EVENT_NOTE_ON, 2, 61);
  foreign_note.header.space_id = 3;
  events.add(foreign_note);
  events.add(note(CLAP_EVENT_NOTE_EXPRESSION, 2, 61));
  // MIDI messages other than note on and note off produce no NoteEvent.
  events.add(midi(4, 0xB0, 7, 100));                           // controller
  events.add(midi(4, 0xE0, 0, 64));                            // pitch bend
  auto transport_short = transport(5);
  transport_short.header.size = 4;                             // too small to split at
  events.add(transport_short);
  const auto pieces = run(16);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(gain.value(), 0.0f);
  EXPECT_TRUE(pieces[0].notes.empty());
}

TEST_F(BlockSplitting, MidiNotesBecomeNoteEvents) {
  // Under standard MIDI, 0x9n is a note on and 0x8n a note off on channel n, so 0x93 gives channel
  // 3; velocity 127 is expected to become 1.0.
  events.add(midi(1, 0x93, 64, 127));
  events.add(midi(2, 0x90, 64, 0));
  events.add(midi(3, 0x85, 64, 40));
  const auto pieces = run(8);
  ASSERT_EQ(pieces[0].notes.size(), 3u);
  const NoteEvent on = pieces[0].notes[0];
  EXPECT_EQ(on.kind, NoteKind::On);
  EXPECT_EQ(on.key, 64);
  EXPECT_EQ(on.channel, 3);
  EXPECT_FLOAT_EQ(on.velocity, 1.0f);
  EXPECT_EQ(on.timing, 1u);
  // A MIDI note on of velocity 0 stays a note on; the plug-in reads it as off.
  EXPECT_EQ(pieces[0].notes[1].kind, NoteKind::On);
  EXPECT_EQ(pieces[0].notes[1].velocity, 0.0f);
  EXPECT_EQ(pieces[0].notes[2].kind, NoteKind::Off);
}

TEST_F(BlockSplitting, ModulationAndStepRounding) {
  // The modulation amount 0.3 raises gain's current value to 3 while its unmodulated value stays
  // 0; mode is an integer parameter, and 2.6 is expected to round to 3.
  events.add(param_mod(0, gain_id, 0.3));
  events.add(param_value(0, param_id_hash("mode"), 2.6));
  run(4);
  EXPECT_FLOAT_EQ(gain.value(), 3.0f);
  EXPECT_EQ(gain.unmodulated(), 0.0f);
  EXPECT_EQ(mode.value(), 3.0f);
}

TEST(ParamTableLookup, FindsByNumericIdAndText) {
  Param a = Param::make_bool("A", false);
  Param b = Param::make_bool("B", false);
  // Indices follow list order, not text order: "zeta" is at 0 although "alpha" sorts first.
  ParamTable table{ParamList{{"zeta", &a, ""}, {"alpha", &b, "G"}}};
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.find(param_id_hash("alpha")), 1u);
  EXPECT_EQ(table.param(param_id_hash("zeta")), &a);
  // Id 0 matches no entry, since both ids are hashes of text.
  EXPECT_EQ(table.find(0), std::nullopt);
  EXPECT_EQ(table.find_text("alpha"), 1u);
  EXPECT_EQ(table.find_text("beta"), std::nullopt);
  EXPECT_EQ(table.id(0), param_id_hash("zeta"));
}

}  // namespace
}  // namespace vorlix::framework
