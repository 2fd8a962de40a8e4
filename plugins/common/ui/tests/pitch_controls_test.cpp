#include "common/ui/pitch_controls.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vorlix::ui {
namespace {

TEST(PitchDetail, LabelAndTooltipFollowTheSourceAndKeyLock) {
  struct Case {
    Source source;
    Scale scale;
    bool bends;
    std::uint8_t note;
    const char* label;
    const char* tooltip;
  };
  constexpr const char* audio_tip = "Key lock and Follow bends for detection.";
  constexpr const char* note_tip = "The note this plugin follows. Nothing is detected: set the drop's root.";
  const std::array cases{
      Case{Source::Audio, Scale::Minor, false, 29, "F MIN", audio_tip},
      Case{Source::Audio, Scale::Major, true, 42, "F# MAJ", audio_tip},
      Case{Source::Audio, Scale::RootOnly, false, 72, "C ROOT", audio_tip},
      Case{Source::Audio, Scale::Off, true, 29, "BENDS", audio_tip},
      Case{Source::Audio, Scale::Off, false, 29, "KEY OFF", audio_tip},
      Case{Source::Note, Scale::Minor, true, 29, "F1", note_tip},
      Case{Source::Note, Scale::Off, false, 71, "B4", note_tip},
      Case{Source::Midi, Scale::Minor, true, 29, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Pitch pitch{.bends = c.bends, .scale = c.scale, .note = c.note};
    EXPECT_EQ(pitch_detail_label(c.source, pitch), c.label);
    EXPECT_EQ(pitch_detail_tooltip(c.source), c.tooltip);
  }
}

TEST(NotePicker, PicksTheClassInTheNotesOctaveWithinTheRange) {
  struct Case {
    std::uint8_t note;
    int pitch_class;
    std::uint8_t expected;
  };
  const std::array cases{
      Case{71, 0, 60},   // B4, "C": C4
      Case{72, 11, 72},  // C5, "B": 83 clamped
      Case{29, 9, 33},   // F1, "A": A1
      Case{12, 0, 12},
      Case{13, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.note) * 100 + c.pitch_class);
    EXPECT_EQ(picked_note(c.note, c.pitch_class), c.expected);
  }
}

TEST(OctaveRow, StepsAnOctaveOnlyWithinTheRange) {
  struct Case {
    std::uint8_t note;
    std::uint8_t down;
    std::uint8_t up;
  };
  const std::array cases{
      Case{23, 23, 35},
      Case{24, 12, 36},
      Case{60, 48, 72},
      Case{61, 49, 61},  // 73 would pass 72
      Case{72, 60, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.note));
    EXPECT_EQ(octave_down(c.note), c.down);
    EXPECT_EQ(octave_up(c.note), c.up);
  }
}

}  // namespace
}  // namespace vorlix::ui
