/*
 * Tests the panel's pure helpers first: the note lines, the shape presets, the knob table and the
 * rounding of the harmonic count. Then the whole panel runs in headless frames. There, pointer
 * moves, clicks, Tab and Space reach the cards at positions that PanelLayout computes from the
 * cursor each frame. The frame tests mostly check state_.help. The body clears it before every
 * frame, so it shows what the hovered or focused control published in that frame.
 */
#include "helvane/ui/panel.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/ui/kit.h"
#include "common/ui/tests/headless.h"
#include "common/ui/theme.h"
#include "framework/editor/imgui_assert.h"
#include "helvane/ui/harmonic_editor.h"
#include "helvane/ui/tests/panel_layout.h"

namespace vorlix {
namespace {

constexpr char dash[] = "\xE2\x80\x94";

// A default view with the given flags and f0. Note 45 appears only in the valid case, where it
// reads as A2.
HelvaneView view_of(bool note_valid, bool unsure, float f0) {
  HelvaneView view = HelvanePanelState::default_view();
  view.note_valid = note_valid;
  view.unsure = unsure;
  view.f0 = f0;
  view.note = 45;
  return view;
}

// The note colour is TEXT when note_valid is set and DIM otherwise. A valid note with an f0 shows
// its name and the f0 to one decimal. A valid note with f0 at 0 shows the placeholder and "no note
// yet", or "?" when also unsure. Without a valid note, unsure gives "?"; otherwise the f0 is shown
// as held, with 98.25 printing as 98.2.
TEST(HelvaneNoteColumn, NoteAndDetailLinesByTheFirstRuleThatHolds) {
  struct Case {
    const char* what;
    HelvaneView view;
    std::string note;
    std::string detail;
    ImU32 colour;
  };
  const std::array cases{
      Case{"valid", view_of(true, false, 110.0f), "A2", "110.0 Hz", ui::TEXT},
      Case{"valid but no f0", view_of(true, false, 0.0f), dash, "no note yet", ui::TEXT},
      Case{"valid, no f0, unsure", view_of(true, true, 0.0f), "?", "unsure: passing through", ui::TEXT},
      Case{"unsure with an f0", view_of(false, true, 110.0f), "?", "unsure: passing through", ui::DIM},
      Case{"holding", view_of(false, false, 98.25f), dash, "holding 98.2 Hz", ui::DIM},
      Case{"empty", HelvanePanelState::default_view(), dash, "no note yet", ui::DIM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HelvaneNoteLines lines = helvane_note_lines(c.view);
    EXPECT_EQ(lines.note, c.note);
    EXPECT_EQ(lines.detail, c.detail);
    EXPECT_EQ(lines.note_colour, c.colour);
  }
}

// Filling with 7 dB first shows that a preset writes every entry, not just its cuts. EVEN ONLY
// leaves harmonic 1 at 0 dB along with the even harmonics. HOLLOW cuts only columns 1 to 3, by 12
// dB.
TEST(HelvaneShapes, EachPresetRewritesAllThirtyTwoGains) {
  struct Case {
    std::string_view name;
    std::vector<int> cut;  // columns set to cut_db, all others 0
    float cut_db;
  };
  std::vector<int> odd_columns;  // harmonics 2, 4, ... 32
  std::vector<int> even_columns;  // harmonics 3, 5, ... 31
  // Column i holds harmonic i + 1, so odd indices are the even harmonics.
  for (int i = 1; i < 32; i += 2) odd_columns.push_back(i);
  for (int i = 2; i < 32; i += 2) even_columns.push_back(i);
  const std::array cases{
      Case{"FLAT", {}, 0.0f},
      Case{"ODD ONLY", odd_columns, -24.0f},
      Case{"EVEN ONLY", even_columns, -24.0f},
      Case{"HOLLOW", {1, 2, 3}, -12.0f},
  };
  ASSERT_EQ(helvane_shapes.size(), cases.size());
  for (std::size_t p = 0; p < cases.size(); ++p) {
    const Case& c = cases[p];
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(helvane_shapes[p].name, c.name);
    std::array<float, helvane_harmonic_count> gains;
    gains.fill(7.0f);
    apply_shape(helvane_shapes[p], gains);
    for (int i = 0; i < 32; ++i) {
      const bool cut = std::find(c.cut.begin(), c.cut.end(), i) != c.cut.end();
      EXPECT_EQ(gains[static_cast<std::size_t>(i)], cut ? c.cut_db : 0.0f) << i;
    }
  }
  EXPECT_EQ(helvane_shapes[3].help, "Cut harmonics 2\xE2\x80\x93" "4: scooped, vocal growl body.");
}

// ADVANCED adds Harmonics, Smooth and Gate between Width and Mix, giving 9 columns against MAIN's
// 6. The Harmonics knob has no field, so its default is compared with the integer count as a
// float.
TEST(HelvaneKnobs, MainAndAdvancedColumnsWithDefaultsOfTheSettings) {
  const auto labels = [](bool advanced) {
    std::vector<std::string> out;
    for (const HelvaneKnob* k : shown_knobs(advanced)) out.emplace_back(k->label);
    return out;
  };
  EXPECT_EQ(labels(false), (std::vector<std::string>{"Tilt", "Odd/Even", "Between", "Width", "Mix", "Output"}));
  EXPECT_EQ(labels(true), (std::vector<std::string>{"Tilt", "Odd/Even", "Between", "Width", "Harmonics", "Smooth",
                                                    "Gate", "Mix", "Output"}));
  // Every knob's double-click target is the default setting and lies in its range.
  const HelvaneSettings defaults;
  for (const HelvaneKnob& knob : helvane_knob_table) {
    SCOPED_TRACE(std::string(knob.label));
    const float expected = knob.field != nullptr ? defaults.*knob.field : static_cast<float>(defaults.harmonics);
    EXPECT_EQ(knob.default_value, expected);
    EXPECT_GE(knob.default_value, knob.range.min);
    EXPECT_LE(knob.default_value, knob.range.max);
    // The first four knobs are 80 points across and the rest 54.
    EXPECT_EQ(knob.size, knob.label == "Tilt" || knob.label == "Odd/Even" || knob.label == "Between" ||
                                 knob.label == "Width"
                             ? 80.0f
                             : 54.0f);
  }
}

// Halves round up, so 23.5 stores 24. Negatives and NaN store 0, and values past the uint32 range
// store its maximum.
TEST(HelvaneKnobs, HarmonicsStoresTheNearestIntegerSaturated) {
  struct Case {
    float value;
    std::uint32_t stored;
  };
  const std::array cases{Case{23.5f, 24}, Case{23.4f, 23}, Case{8.0f, 8}, Case{-3.0f, 0}, Case{5e9f, 4294967295u},
                         Case{NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(harmonics_from_knob(c.value), c.stored) << c.value;
}

// The whole panel in headless frames, at the start of the root window.
class HelvanePanelFrames : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_); }

  // Records the layout at the cursor before the panel draws, so knob_centre and bar_point match
  // where this frame puts the cards.
  std::function<void()> body() {
    return [this] {
      state_.help.clear();
      layout_ = testing::PanelLayout::here();
      helvane_panel(settings_, state_);
    };
  }
  void frame() { ui_.frame(body()); }
  void at(ImVec2 pos) {
    ui_.move_to(pos);
    frame();
  }
  // Each Tab is pressed and released over separate frames, so each one moves focus once.
  void tab(int times) {
    for (int i = 0; i < times; ++i) {
      ui_.key(ImGuiKey_Tab, true);
      frame();
      ui_.key(ImGuiKey_Tab, false);
      frame();
    }
  }
  void space_key() {
    ui_.key(ImGuiKey_Space, true);
    frame();
    ui_.key(ImGuiKey_Space, false);
    frame();
  }

  ImVec2 knob_centre(int column, int columns, float size) const { return layout_.knob_centre(column, columns, size); }
  ImVec2 bar_point(int column, float db) const { return layout_.bar_point(column, db); }

  std::uint64_t asserts_ = framework::imgui_assert_count();
  ui::testing::Headless ui_;
  HelvaneSettings settings_;
  HelvanePanelState state_;
  testing::PanelLayout layout_;
};

// The first frame sets the layout. Each knob centre is then hovered in turn, with smaller knobs
// sitting lower in their cells, and must publish that knob's help.
TEST_F(HelvanePanelFrames, KnobColumnsOfMainAndAdvancedPublishTheirHelp) {
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced ? "ADVANCED" : "MAIN");
    state_.advanced = advanced;
    frame();
    const auto knobs = shown_knobs(advanced);
    const int columns = static_cast<int>(knobs.size());
    for (int i = 0; i < columns; ++i) {
      at(knob_centre(i, columns, knobs[static_cast<std::size_t>(i)]->size));
      EXPECT_EQ(state_.help, knobs[static_cast<std::size_t>(i)]->help) << i;
    }
  }
}

TEST_F(HelvanePanelFrames, NumberFieldsShowHarmonicsAsAWholeCount) {
  // The field reads as the parameter does: "24", not "24.0"; the others keep
  // one decimal.
  struct Case {
    const char* label;
    const char* text;
    int glyphs;
  };
  const std::array cases{Case{"Harmonics", "24", 2}, Case{"Smooth", "10.0 ms", 6}, Case{"Tilt", "0.0 dB/oct", 9}};
  state_.advanced = true;
  frame();
  frame();
  constexpr int knob_card_scope = 1;  // each of the panel's cards is its own first-level ID scope
  // Rebuilds the field's ID by hand: the panel's "helvane" scope inside the root window, the knob
  // card's integer scope 1, the knob's label, then "##value".
  const ImGuiID panel = ImHashStr("helvane", 0, ImGui::FindWindowByName("root")->ID);
  const ImGuiID card = ImHashData(&knob_card_scope, sizeof(int), panel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ImRect field = ui::drawn_rect(ImHashStr("##value", 0, ImHashStr(c.label, 0, card)));
    const float text_w = ui::text_size(c.text, ui::body_text_size).x;
    // The field is exactly as wide as its text plus the frame padding on both sides.
    EXPECT_NEAR(field.GetWidth(), text_w + 2 * ImGui::GetStyle().FramePadding.x, 1e-3f);
    // Each glyph draws a 4-vertex quad and a space draws none, so "10.0 ms" has 6 glyphs from 7
    // characters.
    EXPECT_EQ(ui_.vertices_in(field, ui::TEXT), 4 * c.glyphs);
  }
}

// From no focus, three Tabs reach the third SHAPES button, EVEN ONLY, and Space applies it.
// Harmonics 1 and 2 end at 0 dB and harmonic 3 is cut to -24.
TEST_F(HelvanePanelFrames, ShapeButtonsAndSnapToSemitoneByKeyboard) {
  settings_.gains.fill(5.0f);
  frame();
  tab(3);  // FLAT, ODD ONLY, EVEN ONLY
  EXPECT_EQ(state_.help, helvane_shapes[2].help);
  space_key();
  EXPECT_EQ(settings_.gains[0], 0.0f);
  EXPECT_EQ(settings_.gains[1], 0.0f);
  EXPECT_EQ(settings_.gains[2], -24.0f);

  // MAIN has no SNAP TO SEMITONE: the Tab after HOLLOW reaches the bar editor.
  const bool snap = settings_.snap;
  // Two more Tabs pass HOLLOW and land in the bar editor. There Space leaves snap unchanged, and
  // with nothing hovered no help is published.
  tab(2);
  space_key();
  EXPECT_EQ(settings_.snap, snap);
  EXPECT_EQ(state_.help, "");

  state_.advanced = true;
  frame();
  // Clearing focus makes the five Tabs count from the first SHAPES button again.
  ui::clear_focus();
  tab(5);  // FLAT ... HOLLOW, SNAP TO SEMITONE
  EXPECT_EQ(state_.help, "Round the detected pitch. Turn off for slides and pitch bends.");
  space_key();
  EXPECT_EQ(settings_.snap, !snap);
}

// Harmonics is knob 4 of 9 in ADVANCED, at 54 points. Dragging up 1 point a frame adds 24 / 180 =
// 0.13 each time, which alone would round back to 24. After 8 frames the value is 24 + 8 * 24 /
// 180 = 25.07, stored as 25.
TEST_F(HelvanePanelFrames, SlowHarmonicsDragMovesItAndTheBarsHoverTextThenOutranksItsFocus) {
  state_.advanced = true;
  frame();
  const ImVec2 knob = knob_centre(4, 9, 54.0f);
  at(knob);
  EXPECT_EQ(state_.help, helvane_knob_table[4].help);
  ui_.button(0, true);
  frame();
  for (int i = 1; i <= 8; ++i) at(ImVec2(knob.x, knob.y - static_cast<float>(i)));  // 0.13 a frame
  ui_.button(0, false);
  frame();
  EXPECT_EQ(settings_.harmonics, 25u) << "24 + 8 points x 24 / 180";

  // The knob keeps its focus, but the hovered bars' text wins.
  at(bar_point(5, 0.0f));
  EXPECT_EQ(state_.help.rfind("Harmonic 6:", 0), 0u) << state_.help;
  // Off the panel again, the knob's help returns because the knob still has focus.
  at(ImVec2(1000, 720));
  EXPECT_EQ(state_.help, helvane_knob_table[4].help) << "still focused";
  // A press on the bars drops the knob's focus; only the gains change.
  HelvaneSettings before = settings_;
  // A click on the bars writes column 5's gain. Comparing with only that gain restored shows
  // nothing else changed, including the harmonic count.
  ui_.click(bar_point(5, -6.0f), body());
  EXPECT_NEAR(settings_.gains[5], -6.0f, 1e-4f);
  before.gains[5] = settings_.gains[5];
  EXPECT_EQ(settings_, before);
  at(ImVec2(1000, 720));
  // Off the panel the help is now empty, so the knob no longer has focus.
  EXPECT_EQ(state_.help, "");
}

}  // namespace
}  // namespace vorlix
