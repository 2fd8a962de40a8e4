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

}  // namespace
}  // namespace vorlix::ui
