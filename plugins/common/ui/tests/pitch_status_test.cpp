/*
 * Checks the pitch status line and the lookahead text against case tables. The status names the
 * source. Under Audio a set scale is spelt out in full. Midi and Note ignore the scale.
 */
#include <gtest/gtest.h>

#include <array>

#include "common/ui/pitch_status.h"

namespace vorlix::ui {
namespace {

TEST(PitchStatus, NamesTheSourceAndKeyLock) {
  struct Case {
    Source source;
    Scale scale;
    std::uint8_t note;
    const char* text;
  };
  const std::array cases{
      Case{Source::Audio, Scale::Off, 29, "detecting pitch"},
      Case{Source::Audio, Scale::Minor, 29, "detecting pitch, key F minor"},
      Case{Source::Audio, Scale::Major, 42, "detecting pitch, key F# major"},
      Case{Source::Audio, Scale::RootOnly, 72, "detecting pitch, key C root only"},
      Case{Source::Midi, Scale::Minor, 29, "following MIDI"},
      Case{Source::Note, Scale::Off, 29, "fixed on F1"},
      Case{Source::Note, Scale::Major, 71, "fixed on B4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pitch_status(c.source, Pitch{.bends = false, .scale = c.scale, .note = c.note}), c.text);
  }
}

// The NOTE columns' lookahead line: the chain's latency in whole milliseconds
// at the view's rate, none before a rate is known.
TEST(LookaheadText, LatencyInMillisecondsBeforeThePitchStatus) {
  // Milliseconds are rounded to the nearest: 3462 at 48000 is 72.1 ms, 3183 at 44100 is 72.2 ms,
  // and 6886 at 96000 is 71.7 ms, each shown as 72. A zero rate gives 0 ms.
  struct Case {
    std::uint32_t latency;
    float sample_rate;
    Source source;
    const char* text;
  };
  const std::array cases{
      Case{3462, 48000.0f, Source::Audio, "72 ms lookahead \xC2\xB7 detecting pitch"},
      Case{3183, 44100.0f, Source::Note, "72 ms lookahead \xC2\xB7 fixed on F1"},
      Case{6886, 96000.0f, Source::Midi, "72 ms lookahead \xC2\xB7 following MIDI"},
      Case{3462, 0.0f, Source::Midi, "0 ms lookahead \xC2\xB7 following MIDI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A default Pitch is passed, so only the source shapes the status part.
    EXPECT_EQ(lookahead_text(c.latency, c.sample_rate, c.source, Pitch{}), c.text);
  }
}

}  // namespace
}  // namespace vorlix::ui
