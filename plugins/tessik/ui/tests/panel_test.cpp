// The Tessik panel: NOTE texts, presets, STEPS, and the whole panel in
// headless frames (layout, keyboard and pointer edits, help texts).
#include "tessik/ui/panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ui/kit.h"
#include "common/ui/tests/headless.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"
#include "tessik/ui/pattern_editor.h"

namespace vorlix {
namespace {

constexpr const char* dash = "\xE2\x80\x94";

TEST(TessikNoteLines, TrackedHoldingAndEmptyViews) {
  struct Case {
    const char* name;
    float f0;
    bool valid;
    std::uint8_t note;
    const char* note_text;
    const char* detail;
    const char* cycle;
    ImU32 colour;
  };
  const Case cases[] = {
      {"tracked", 55.0f, true, 33, "A1", "55.0 Hz", "one cycle = 18.2 ms", ui::TEXT},
      {"holding", 55.0f, false, 0, dash, "holding 55.0 Hz", "one cycle = 18.2 ms", ui::DIM},
      {"empty", 0.0f, false, 0, dash, "no note yet", "", ui::DIM},
      {"no fundamental but valid", 0.0f, true, 33, dash, "no note yet", "", ui::TEXT},
      {"high note", 1000.0f, true, 83, "B5", "1000.0 Hz", "one cycle = 1.0 ms", ui::TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TessikView view;
    view.f0 = c.f0;
    view.note_valid = c.valid;
    view.note = c.note;
    const TessikNoteLines lines = tessik_note_lines(view);
    EXPECT_EQ(lines.note, c.note_text);
    EXPECT_EQ(lines.detail, c.detail);
    EXPECT_EQ(lines.cycle, c.cycle);
    EXPECT_EQ(lines.note_colour, c.colour);
  }
}

std::vector<std::string> selected_presets(const TessikSettings& s) {
  std::vector<std::string> names;
  for (const PatternPreset& preset : pattern_presets) {
    if (preset_selected(s, preset)) names.emplace_back(preset.name);
  }
  return names;
}

TEST(TessikPresets, SelectedByLengthAndTheLevelsInsideThePattern) {
  using Names = std::vector<std::string>;
  TessikSettings s = TessikSettings::defaults();
  EXPECT_EQ(selected_presets(s), Names{"Fry"});
  s.levels[1] = -13.0f;
  EXPECT_EQ(selected_presets(s), Names{});

  s.steps = 2;
  s.levels = {0.0f, -9.0f, -3.0f, -24.0f, -1.0f, -2.0f};  // steps 3 to 16 don't count
  EXPECT_EQ(selected_presets(s), Names{"Double"});
  s.levels[1] = -9.000001f;  // exact comparison
  EXPECT_EQ(selected_presets(s), Names{});
  s.levels[1] = -9.0f;
  s.steps = 3;
  EXPECT_EQ(selected_presets(s), Names{});
}

TEST(TessikPresets, EachPresetWritesItsPatternAndKeepsTheGritFlags) {
  struct Case {
    const char* name;
    std::uint64_t steps;
  };
  const Case cases[] = {{"Off", 1}, {"Double", 2}, {"Triple", 3}, {"Fry", 4}, {"Gallop", 6}, {"Stutter", 8}};
  ASSERT_EQ(std::size(cases), pattern_presets.size());
  for (std::size_t i = 0; i < pattern_presets.size(); ++i) {
    const PatternPreset& preset = pattern_presets[i];
    SCOPED_TRACE(preset.name);
    EXPECT_EQ(preset.name, cases[i].name);
    TessikSettings s = TessikSettings::defaults();
    s.levels.fill(-20.0f);
    s.steps = 16;
    s.grit_flags[0] = false;
    s.grit_flags[9] = false;
    TessikSettings expected = s;
    pattern_from_levels(s, preset.levels);
    EXPECT_EQ(s.steps, cases[i].steps);
    EXPECT_EQ(selected_presets(s), std::vector<std::string>{std::string(preset.name)});
    for (std::size_t step = s.steps; step < tessik_step_count; ++step) EXPECT_EQ(s.levels[step], 0.0f) << step;
    expected.levels = s.levels;
    expected.steps = s.steps;
    EXPECT_EQ(s, expected);  // the flags and every other field as they were
  }
  // The default pattern is "Fry".
  TessikSettings fry = TessikSettings::defaults();
  pattern_from_levels(fry, pattern_presets[3].levels);
  EXPECT_EQ(fry, TessikSettings::defaults());
}

TEST(TessikSteps, ButtonsStopAtOneAndSixteenAndTheValueIsRightAligned) {
  struct Case {
    std::uint64_t steps;
    std::uint64_t lowered;
    std::uint64_t raised;
    const char* text;
  };
  const Case cases[] = {{1, 1, 2, " 1"}, {2, 1, 3, " 2"}, {9, 8, 10, " 9"},
                        {10, 9, 11, "10"}, {15, 14, 16, "15"}, {16, 15, 16, "16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    TessikSettings s = TessikSettings::defaults();
    s.steps = c.steps;
    lower_steps(s);
    EXPECT_EQ(s.steps, c.lowered);
    s.steps = c.steps;
    raise_steps(s);
    EXPECT_EQ(s.steps, c.raised);
    EXPECT_EQ(steps_text(c.steps), c.text);
  }
}

TEST(TessikRows, PatternRowWrapsInsideItsWidth) {
  ui::testing::Headless ui;
  TessikSettings settings = TessikSettings::defaults();
  std::string help;
  struct Case {
    float width;
    bool wraps;
  };
  for (const Case c : {Case{1000.0f, false}, Case{300.0f, true}, Case{120.0f, true}}) {
    SCOPED_TRACE(c.width);
    ImVec2 size;
    ui.frame([&] {
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      ImGui::BeginGroup();
      pattern_selector(settings, help, 20.0f + c.width);
      ImGui::EndGroup();
      size = ImGui::GetItemRectSize();
    });
    EXPECT_LE(size.x, c.width);
    // One line is as tall as a 14-point button with its padding.
    if (c.wraps) {
      EXPECT_GT(size.y, 26.0f * 2.0f);
    } else {
      EXPECT_EQ(size.y, 26.0f);
    }
  }
}

TEST(TessikNoteColumn, MetersFitTheColumnWithTheWidestValue) {
  // "-60.0 dB" is the longest value a meter shows; nothing the column draws
  // may pass its 210 points, or the scope card covers it.
  ui::testing::Headless ui;
  TessikSettings settings = TessikSettings::defaults();
  TessikPanelState state;
  state.view.f0 = 55.0f;
  state.view.note_valid = true;
  state.view.note = 33;
  for (const float level : {-59.96f, -11.6f, 0.0f, -120.0f}) {
    SCOPED_TRACE(level);
    state.view.in_db = level;
    state.view.out_db = level;
    ImVec2 size;
    int first_vertex = 0;
    ui.frame([&] {
      first_vertex = ImGui::GetWindowDrawList()->VtxBuffer.Size;  // after the window's background
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      ImGui::BeginGroup();
      tessik_note_column(settings, state);
      ImGui::EndGroup();
      size = ImGui::GetItemRectSize();
    });
    EXPECT_LE(size.x, tessik_note_width);
    float right = 0.0f;
    // The values stand last in their rows, where the widest one begins.
    const float value_left = 20.0f + tessik_note_width - ui::level_value_width() - 0.5f;
    int value_glyphs = 0;
    const ImDrawList& list = ui.draw_list();
    for (int i = first_vertex; i < list.VtxBuffer.Size; ++i) {
      const ImDrawVert& v = list.VtxBuffer[i];
      right = std::max(right, v.pos.x);
      value_glyphs += v.col == ui::TEXT && v.pos.x >= value_left ? 1 : 0;
    }
    EXPECT_LE(right, 20.0f + tessik_note_width);
    EXPECT_GT(value_glyphs, 0);
  }
}

// The whole panel in headless frames, drawn under a one-point item at the
// window's padding (8, 8), so it starts at (8, 17) as under the chain row.
// Its cards: NOTE at (8, 15) and 240 × 346 outside (210 × 316 inside), the
// scope card from x = 252 to the content edge at 1032, the knob card 6 points
// under both.
class TessikPanelFrames : public ::testing::Test {
 protected:
  static inline const ImVec2 scope_min{267.0f, 30.0f};
  static inline const ImVec2 editor_min{267.0f, 174.0f};
  static inline const ImVec2 editor_max{1017.0f, 346.0f};
  static constexpr float knob_inner_left = 23.0f;
  static constexpr float knob_inner_width = 994.0f;
  static constexpr float knob_inner_top = 382.0f;

  std::function<void()> body() {
    return [&] {
      ImGui::Dummy(ImVec2(1, 1));
      state.help.clear();  // the frame empties the help before every panel run
      tessik_panel(settings, state);
    };
  }
  void draw() { ui.frame(body()); }
  void press(ImGuiKey key) {
    ui.key(key, true);
    draw();
    ui.key(key, false);
    draw();
  }
  // Moves the keyboard focus to the n-th focusable widget of the panel.
  void focus(int n) {
    ui::clear_focus();
    draw();
    for (int i = 0; i < n; ++i) press(ImGuiKey_Tab);
  }
  std::string help_at(ImVec2 pos) {
    ui.move_to(pos);
    draw();
    return state.help;
  }

  ui::testing::Headless ui;
  TessikSettings settings = TessikSettings::defaults();
  TessikPanelState state;
};

// The panel's Tab order: the RANDOM pair, the check box, the six presets,
// the STEPS buttons, then the knobs.
enum TabStop { SameEveryNote = 1, Free, Snap, Off, Double, Triple, Fry, Gallop, Stutter, Minus, Plus, FirstKnob };

struct Quad {
  ImVec2 min, max;
};

// The cards' gradient fills, in drawing order.
std::vector<Quad> card_fills(const ImDrawList& list) {
  std::vector<Quad> quads;
  for (int i = 0; i + 3 < list.VtxBuffer.Size; ++i) {
    const ImDrawVert* v = list.VtxBuffer.Data + i;
    if (v[0].col == ui::CARD_TOP && v[1].col == ui::CARD_TOP && v[2].col == ui::SURFACE && v[3].col == ui::SURFACE) {
      quads.push_back({v[0].pos, v[2].pos});
    }
  }
  return quads;
}

TEST_F(TessikPanelFrames, CardsHaveTheirSizesAndTheEditorLiesUnderTheScope) {
  draw();
  const auto cards = card_fills(ui.draw_list());
  ASSERT_EQ(cards.size(), 3u);
  // NOTE: exactly 210 inside, at least 316 tall; the scope card as tall.
  EXPECT_EQ(cards[0].min.x, 8.0f);
  EXPECT_EQ(cards[0].min.y, 15.0f);
  EXPECT_EQ(cards[0].max.x, 8.0f + 210.0f + 30.0f);
  EXPECT_EQ(cards[0].max.y, 15.0f + 316.0f + 30.0f);
  EXPECT_EQ(cards[1].min.x, cards[0].max.x + 4.0f);
  EXPECT_EQ(cards[1].min.y, 15.0f);
  EXPECT_EQ(cards[1].max.x, 1032.0f);
  EXPECT_EQ(cards[1].max.y, cards[0].max.y);
  EXPECT_EQ(cards[2].min.x, 8.0f);
  EXPECT_EQ(cards[2].min.y, cards[0].max.y + 6.0f);
  EXPECT_EQ(cards[2].max.x, 1032.0f);

  // The editor's corners take its help; the 4 points between it and the scope don't.
  const std::string help(pattern_editor_help);
  EXPECT_EQ(help_at(editor_min + ImVec2(1, 1)), help);
  EXPECT_EQ(help_at(editor_max - ImVec2(1, 1)), help);
  EXPECT_EQ(help_at(ImVec2(editor_min.x + 100, editor_min.y - 2)), "");
  EXPECT_EQ(help_at(ImVec2(scope_min.x + 100, scope_min.y + 2)), "");
}

TEST_F(TessikPanelFrames, KnobColumnsOfMainAndAdvanced) {
  struct Case {
    bool advanced;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {false, {"Level", "Time", "Grit", "Mix", "Output"}},
      {true, {"Level", "Time", "Grit", "Edge", "Tone", "Position", "Length", "Gate", "Mix", "Output"}},
  };
  // Under the PATTERN row (26 points: a 14-point button with its padding) and 4 points.
  const float centre_y = knob_inner_top + 26.0f + 4.0f + 29.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advanced);
    state.advanced = c.advanced;
    const float cell = knob_inner_width / static_cast<float>(c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      SCOPED_TRACE(c.labels[i]);
      const TessikKnob* knob = nullptr;
      for (const TessikKnob& k : tessik_knobs_table) {
        if (k.label == c.labels[i]) knob = &k;
      }
      ASSERT_NE(knob, nullptr);
      const float centre_x = knob_inner_left + cell * (static_cast<float>(i) + 0.5f);
      EXPECT_EQ(help_at(ImVec2(centre_x, centre_y)), knob->help);
      // Every knob is 58 points square.
      EXPECT_EQ(help_at(ImVec2(centre_x + 28.0f, centre_y - 28.0f)), knob->help);
      EXPECT_EQ(help_at(ImVec2(centre_x + 30.0f, centre_y)), "");
    }
  }
}

TEST_F(TessikPanelFrames, KnobsEditTheirFieldsWithDefaultsOfTheDefaultRecord) {
  state.advanced = true;
  settings.threshold = -30.0f;
  settings.tone = 40.0f;
  const float cell = knob_inner_width / 10.0f;
  const float centre_y = knob_inner_top + 26.0f + 4.0f + 29.0f;
  // A double click on Gate and on Tone sets the defaults, -42 dB and 12 ×f0.
  for (int column : {7, 4}) {
    ui.double_click(ImVec2(knob_inner_left + cell * (static_cast<float>(column) + 0.5f), centre_y), body());
  }
  TessikSettings expected = TessikSettings::defaults();
  EXPECT_EQ(settings, expected);
}

TEST_F(TessikPanelFrames, PresetClickWritesThePatternAndOnlyThePattern) {
  settings.grit_flags[1] = false;
  settings.mix = 50.0f;
  focus(Off);
  EXPECT_EQ(state.help, "Every cycle at full level.");
  press(ImGuiKey_Space);
  TessikSettings expected = settings;
  expected.steps = 1;
  expected.levels.fill(0.0f);
  EXPECT_EQ(settings, expected);

  focus(Stutter);
  press(ImGuiKey_Space);
  EXPECT_EQ(settings.steps, 8u);
  EXPECT_EQ(settings.levels[2], -24.0f);
  EXPECT_EQ(settings.levels[8], 0.0f);
  EXPECT_FALSE(settings.grit_flags[1]);
}

TEST_F(TessikPanelFrames, StepsButtonsChangeOnlyTheLengthWithinItsLimits) {
  const TessikSettings before = settings;
  focus(Minus);
  EXPECT_EQ(state.help, "Pattern length in cycles. 2 makes a sub-octave, 3 an octave and a fifth down.");
  for (int i = 0; i < 5; ++i) press(ImGuiKey_Space);
  EXPECT_EQ(settings.steps, 1u);
  TessikSettings expected = before;
  expected.steps = 1;
  EXPECT_EQ(settings, expected);  // the levels stay as they were

  focus(Plus);
  EXPECT_FALSE(state.help.empty());
  for (int i = 0; i < 17; ++i) press(ImGuiKey_Space);
  EXPECT_EQ(settings.steps, 16u);
}

TEST_F(TessikPanelFrames, RandomChoicesSetTheSeedAndSnapToggles) {
  focus(Free);
  EXPECT_EQ(state.help, "The random sequences keep running, so every note differs.");
  press(ImGuiKey_Space);
  EXPECT_EQ(settings.seed, Seed::Free);
  focus(SameEveryNote);
  EXPECT_EQ(state.help, "Every note gets the same random sequence: identical notes sound identical.");
  press(ImGuiKey_Space);
  EXPECT_EQ(settings.seed, Seed::SameEveryNote);

  focus(Snap);
  EXPECT_EQ(state.help, "Round the detected pitch. Turn it off for slides.");
  press(ImGuiKey_Space);
  EXPECT_FALSE(settings.snap);
  TessikSettings expected = TessikSettings::defaults();
  expected.snap = false;
  EXPECT_EQ(settings, expected);
}

TEST_F(TessikPanelFrames, DrawingABarWritesOnlyThePattern) {
  // Step 11 of the editor, half way down: -12 dB, and the pattern grows to 11.
  const float column = (editor_max.x - 10.0f - (editor_min.x + 34.0f)) / 16.0f;
  const float x = editor_min.x + 34.0f + column * 10.5f;
  const float y = editor_min.y + 22.0f + (172.0f - 48.0f) / 2.0f;
  ui.click(ImVec2(x, y), body());
  TessikSettings expected = TessikSettings::defaults();
  expected.levels[10] = -12.0f;
  expected.steps = 11;
  EXPECT_EQ(settings, expected);
  EXPECT_EQ(state.help, pattern_editor_help);
}

}  // namespace
}  // namespace vorlix
