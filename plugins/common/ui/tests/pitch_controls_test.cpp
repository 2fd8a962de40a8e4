/*
 * Tests the pitch controls at two levels. Pure functions are checked against case tables: the
 * detail button's label and tooltip, the note picked for a pitch class, and octave steps. Two more
 * tests draw with Headless, each body twice, and then read laid-out rectangles and vertices. The
 * octave row's caption and note name must sit on the buttons' centre line. The header's source
 * selectors must not move whatever the detail button shows.
 */
#include "common/ui/pitch_controls.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>

#include "common/ui/editor_parts.h"
#include "common/ui/kit.h"
#include "common/ui/tests/headless.h"
#include "common/ui/theme.h"

namespace vorlix::ui {
namespace {

// Under Audio a set scale wins over bends: Major with bends gives "F# MAJ". Under Note the label
// is the note name with its octave. Midi gives empty strings.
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

// Each note's octave starts at a multiple of 12. Note 29 starts at 24, and class 9 gives 33. Note
// 72 with class 11 would give 83, which is clamped to 72. Note 13 with class 0 gives 12.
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
    // The trace key is note times 100 plus class, so note 71 with class 0 shows as 7100. It stays
    // distinct per case because the class is below 100.
    SCOPED_TRACE(static_cast<int>(c.note) * 100 + c.pitch_class);
    EXPECT_EQ(picked_note(c.note, c.pitch_class), c.expected);
  }
}

// The cases keep notes within 12..72: a step that would leave that range returns the note
// unchanged, as with 23 down and 61 up.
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

TEST(OctaveRow, CaptionNumberAndNoteNameAreCentredOnTheButtons) {
  testing::Headless ui;
  std::uint8_t note = 29;
  int first_vertex = 0;
  const auto body = [&] {
    // Only vertices added after this index belong to the row, so the scan below starts here.
    first_vertex = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    octave_row(note);
  };
  ui.frame(body);
  ui.frame(body);
  const ImGuiID root = ImGui::FindWindowByName("root")->ID;
  // Widget ids are labels hashed with the root window's id as seed, the id a label gets directly
  // in that window.
  const ImRect minus = drawn_rect(ImHashStr("\xE2\x88\x92", 0, root));
  const ImRect plus = drawn_rect(ImHashStr("+", 0, root));
  ASSERT_GT(minus.GetWidth(), 0.0f);
  // Exact equality: the two buttons share one vertical centre.
  EXPECT_EQ(plus.GetCenter().y, minus.GetCenter().y);
  // The glyphs of "OCTAVE" (MUTED) and "F1" (ACCENT): capitals and digits,
  // whose ink centre lies within a point of their line's centre.
  for (const ImU32 colour : {MUTED, ACCENT}) {
    SCOPED_TRACE(colour);
    // The extent of every vertex in this colour gives the top and bottom of that text's glyph
    // quads.
    float top = FLT_MAX;
    float bottom = -FLT_MAX;
    const ImDrawList& list = ui.draw_list();
    for (int i = first_vertex; i < list.VtxBuffer.Size; ++i) {
      if (list.VtxBuffer[i].col != colour) continue;
      top = std::min(top, list.VtxBuffer[i].pos.y);
      bottom = std::max(bottom, list.VtxBuffer[i].pos.y);
    }
    // Fails here if nothing was drawn in this colour, before the centre is compared.
    ASSERT_LT(top, bottom);
    EXPECT_NEAR((top + bottom) * 0.5f, minus.GetCenter().y, 1.0f);
  }
}

// The header the chain editor and the module editors share, drawn for one
// source and pitch: where AUDIO, MIDI and NOTE stand, and how many vertices
// lie between NOTE and the separator (the detail button's place).
struct HeaderLayout {
  // The rectangles, taken from the second frame, in which the three source selectors were laid
  // out.
  std::array<ImRect, 3> sources;  // AUDIO, MIDI, NOTE
  // Counts every vertex in the slot, whatever drew it.
  int detail_vertices = 0;
};

// Draws only the header, twice, for one source and pitch. The bypass and advanced flags start
// false on each call, so every case begins alike.
HeaderLayout header_layout(testing::Headless& ui, Source source, Pitch pitch) {
  bool bypass = false;
  bool advanced = false;
  const auto body = [&] {
    header_row("TITLE", "SUBTITLE", &advanced, [&](Row& row) { header_controls(row, source, pitch, bypass); });
  };
  ui.frame(body);
  ui.frame(body);
  HeaderLayout layout;
  const ImGuiID root = ImGui::FindWindowByName("root")->ID;
  const std::array<const char*, 3> names{"AUDIO", "MIDI", "NOTE"};
  for (std::size_t i = 0; i < names.size(); ++i) layout.sources[i] = drawn_rect(ImHashStr(names[i], 0, root));
  const ImRect bypass_rect = drawn_rect(ImHashStr("BYPASS", 0, root));
  // Right of NOTE up to the separator before BYPASS (one item spacing and 6
  // points), over the row's height.
  const float separator_left = bypass_rect.Min.x - ImGui::GetStyle().ItemSpacing.x - 6.0f;
  // The slot starts one point right of NOTE. It reaches 10 points above and below BYPASS, so that
  // a detail button taller than the row is still counted.
  const ImRect slot(ImVec2(layout.sources[2].Max.x + 1.0f, bypass_rect.Min.y - 10.0f),
                    ImVec2(separator_left, bypass_rect.Max.y + 10.0f));
  for (const ImDrawVert& v : ui.draw_list().VtxBuffer) layout.detail_vertices += slot.Contains(v.pos) ? 1 : 0;
  return layout;
}

TEST(PitchDetail, SourceSelectorsStandStillWhateverTheDetailButtonShows) {
  struct Case {
    const char* name;
    Source source;
    Pitch pitch;
  };
  const std::array cases{
      Case{"KEY OFF", Source::Audio, Pitch{.bends = false, .scale = Scale::Off, .note = 29}},
      Case{"BENDS", Source::Audio, Pitch{.bends = true, .scale = Scale::Off, .note = 29}},
      Case{"C# ROOT", Source::Audio, Pitch{.bends = false, .scale = Scale::RootOnly, .note = 61}},
      Case{"F MIN", Source::Audio, Pitch{.bends = false, .scale = Scale::Minor, .note = 29}},
      Case{"F1", Source::Note, Pitch{.bends = false, .scale = Scale::Off, .note = 29}},
      Case{"C#4", Source::Note, Pitch{.bends = false, .scale = Scale::Off, .note = 61}},
      Case{"MIDI", Source::Midi, Pitch{.bends = false, .scale = Scale::Minor, .note = 61}},
  };
  testing::Headless ui;
  // One Headless serves every case. The first case gives the reference, and it is measured again
  // in the loop.
  const HeaderLayout reference = header_layout(ui, cases[0].source, cases[0].pitch);
  for (const ImRect& r : reference.sources) ASSERT_GT(r.GetWidth(), 0.0f);
  EXPECT_GT(reference.detail_vertices, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeaderLayout layout = header_layout(ui, c.source, c.pitch);
    for (std::size_t i = 0; i < layout.sources.size(); ++i) {
      // Exact float equality: the left edge, the right edge and the top must not move at all. The
      // bottom is not compared.
      EXPECT_EQ(layout.sources[i].Min.x, reference.sources[i].Min.x);
      EXPECT_EQ(layout.sources[i].Max.x, reference.sources[i].Max.x);
      EXPECT_EQ(layout.sources[i].Min.y, reference.sources[i].Min.y);
    }
    // Under MIDI the place stays empty: nothing is drawn there.
    if (c.source == Source::Midi) {
      EXPECT_EQ(layout.detail_vertices, 0);
    } else {
      EXPECT_GT(layout.detail_vertices, 0);
    }
  }
}

}  // namespace
}  // namespace vorlix::ui
