#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "common/ui/kit.h"
#include "common/ui/painter.h"
#include "common/ui/tests/headless.h"
#include "common/ui/tests/recording_painter.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"
#include "framework/editor/imgui_assert.h"
#include "grisk/ui/panel.h"

namespace vorlix {
namespace {

using ui::RecordingPainter;
using Kind = RecordingPainter::Kind;

constexpr char dash[] = "\xE2\x80\x94";
constexpr int knob_card_scope = 1;  // each of the panel's cards is its own first-level ID scope

TEST(GriskNoteColumn, NoteAndDetailLinesForValidHoldingAndEmptyViews) {
  struct Case {
    float f0;
    bool valid;
    std::uint8_t note;
    std::string note_line, detail;
    ImU32 colour;
  };
  const std::array cases{
      Case{110.0f, true, 45, "A2", "110.0 Hz", ui::TEXT},
      Case{110.04f, false, 0, dash, "holding 110.0 Hz", ui::DIM},
      Case{0.0f, false, 0, dash, "no note yet", ui::DIM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    GriskView view = GriskPanelState::default_view();
    view.f0 = c.f0;
    view.note_valid = c.valid;
    view.note = c.note;
    const GriskNoteLines lines = grisk_note_lines(view);
    EXPECT_EQ(lines.note, c.note_line);
    EXPECT_EQ(lines.detail, c.detail);
    EXPECT_EQ(lines.colour, c.colour);
  }
}

TEST(GriskShaperBar, FractionAndTextSpanTheKnee) {
  struct Case {
    float peak_db;
    float fraction;
    std::string text;
  };
  const std::array cases{
      Case{-120.0f, 0.0f, dash},  // the default view
      Case{-180.0f, 0.0f, dash},  // nothing entered the curve
      Case{NAN, 0.0f, dash},
      Case{-60.0f, 0.0f, "-60.0 dB over the knee"},
      Case{-12.0f, 0.25f, "-12.0 dB over the knee"},
      Case{6.0f, 0.625f, "+6.0 dB over the knee"},
      Case{30.0f, 1.0f, "+30.0 dB over the knee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak_db);
    EXPECT_FLOAT_EQ(shaper_fraction(c.peak_db), c.fraction);
    EXPECT_EQ(shaper_text(c.peak_db), c.text);
  }
}

TEST(GriskShaperBar, WellFillKneeAndOutline) {
  RecordingPainter painter;
  paint_shaper_bar(painter, ImVec2(20, 40), 6.0f);
  ASSERT_EQ(painter.shapes.size(), 4u);
  const auto& well = painter.shapes[0];
  const auto& fill = painter.shapes[1];
  const auto& knee = painter.shapes[2];
  const auto& outline = painter.shapes[3];
  EXPECT_EQ(well.colour, ui::WELL);
  EXPECT_EQ(well.b.x, 200.0f);
  EXPECT_EQ(well.b.y, 50.0f);
  EXPECT_EQ(fill.colour, ui::ACCENT);
  EXPECT_FLOAT_EQ(fill.b.x, 20.0f + 180.0f * 0.625f);
  EXPECT_EQ(knee.kind, Kind::Line);
  EXPECT_EQ(knee.colour, ui::TEXT);
  EXPECT_EQ(knee.a.x, 110.0f);
  EXPECT_EQ(knee.a.y, 38.0f);
  EXPECT_EQ(knee.b.y, 52.0f);
  EXPECT_EQ(outline.kind, Kind::StrokeRect);
  EXPECT_EQ(outline.colour, ui::EDGE);
  // An empty bar draws no fill.
  RecordingPainter empty;
  paint_shaper_bar(empty, ImVec2(20, 40), -60.0f);
  EXPECT_EQ(empty.of(Kind::FillRect).size(), 1u);
}

TEST(GriskKnobSnapping, StoredValuesAreOffOrAccepted) {
  struct Case {
    float (*rule)(float);
    float in, stored;
  };
  const std::array cases{
      Case{&snap_floor, 0.2f, 0.0f},   Case{&snap_floor, 0.25f, 0.25f}, Case{&snap_floor, 2.0f, 2.0f},
      Case{&snap_bright, 3.9f, 0.0f},  Case{&snap_bright, 4.0f, 4.0f},  Case{&snap_bright, 64.0f, 64.0f},
      Case{&snap_push_at, 4.5f, 5.0f}, Case{&snap_push_at, 4.4f, 4.0f}, Case{&snap_push_at, 0.2f, 1.0f},
      Case{&snap_push_at, 20.0f, 16.0f}, Case{&snap_push_at, NAN, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.rule(c.in), c.stored);
  }
}

// The panel drawn at (8, 10) in headless frames, the settings and the panel
// state kept across frames as the editor keeps them.
class GriskPanelFrames : public ::testing::Test {
 protected:
  const ImVec2 origin{8, 10};  // x at the window padding, where lines start
  const float top_row = origin.y + 6;
  static constexpr float card_inset = 15;

  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_); }

  std::function<void()> body() {
    return [this] {
      state_.help.clear();
      ImGui::SetCursorScreenPos(origin);
      ImGui::Dummy(ImVec2(0, 0));  // the item the panel's leading space follows
      avail_ = ImGui::GetContentRegionAvail().x;
      grisk_panel(settings_, state_);
    };
  }
  void frame() { ui_.frame(body()); }

  // The centre of the knob in a column of the knob card, whose top edge lies
  // under the 320-point top row. The cells centre their contents in the
  // height of the row's 80-point knobs' cells, so a smaller knob sits half the
  // difference lower.
  ImVec2 knob_centre(int column, float size) const {
    const float inner = avail_ - 2 * card_inset;
    const float cell = inner / (state_.advanced ? 10.0f : 5.0f);
    const float top = top_row + 320 + 6 + card_inset;
    return ImVec2(origin.x + card_inset + (static_cast<float>(column) + 0.5f) * cell, top + (80 - size) / 2 + size / 2);
  }

  // The centre of a curve label: the row starts 4 points under the
  // transfer plot, in the second card of the top row (the NOTE card is 240
  // points wide).
  ImVec2 curve_label_centre(Curve curve) const {
    const float padding_x = 12;
    float x = origin.x + 240 + 4 + card_inset;
    for (const CurveChoice& choice : curve_choices) {
      const float w = ui::text_size(choice.label, 12).x + 2 * padding_x;
      if (choice.curve == curve) return ImVec2(x + w / 2, top_row + card_inset + 236 + 4 + 10);
      x += w + 10;
    }
    return {};
  }

  // A slow upward drag of one point per frame from the centre of a knob.
  void slow_drag(ImVec2 from, int points) {
    ui_.move_to(from);
    frame();
    ui_.button(0, true);
    frame();
    for (int i = 1; i <= points; ++i) {
      ui_.move_to(ImVec2(from.x, from.y - static_cast<float>(i)));
      frame();
      EXPECT_TRUE(settings_.floor == 0.0f || settings_.floor >= 0.25f) << settings_.floor;
      EXPECT_TRUE(settings_.bright == 0.0f || settings_.bright >= 4.0f) << settings_.bright;
    }
    ui_.button(0, false);
    frame();
  }

  ui::testing::Headless ui_;
  GriskSettings settings_;
  GriskPanelState state_;
  float avail_ = 0;
  std::uint64_t asserts_ = framework::imgui_assert_count();
};

TEST_F(GriskPanelFrames, KnobColumnsAndTheirHelpOnHoverButNotOnTheLabel) {
  struct Case {
    bool advanced;
    int column;
    float size;
    std::string help;
  };
  const std::array cases{
      Case{false, 0, 80, "Gain into the curve. With Normalize at 100 % every note starts from the same level."},
      Case{false, 3, 80, "Blend with the delayed dry signal."},
      Case{false, 4, 54, "Output trim."},
      Case{true, 4, 54, "Harmonic number that Push boosts or cuts."},
      Case{true, 8, 54, "Input level that counts as a note. Raise it if tails retrigger."},
      Case{true, 9, 54, "Output trim."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.help);
    state_.advanced = c.advanced;
    frame();
    const ImVec2 centre = knob_centre(c.column, c.size);
    ui_.move_to(centre);
    frame();
    EXPECT_EQ(state_.help, c.help);
    ui_.move_to(ImVec2(centre.x, centre.y + c.size / 2 + 8 + 6));  // onto its label
    frame();
    EXPECT_EQ(state_.help, "");
  }
}

TEST_F(GriskPanelFrames, SlowDragsMoveTheSnappingKnobs) {
  state_.advanced = true;
  frame();
  // 30 points: 30 / 180 of the range 0..2, past the 0.25 floor.
  slow_drag(knob_centre(5, 54), 30);
  EXPECT_NEAR(settings_.floor, 30.0f * 2.0f / 180.0f, 1e-4f);
  // 15 points: 15 / 180 of 0..64, past 4.
  slow_drag(knob_centre(6, 54), 15);
  EXPECT_NEAR(settings_.bright, 15.0f * 64.0f / 180.0f, 1e-3f);
  // 15 points: 1.25 harmonics up from 1, stored as the nearest, 2.
  settings_.push_at = 1;
  slow_drag(knob_centre(4, 54), 15);
  EXPECT_EQ(settings_.push_at, 2u);
}

TEST_F(GriskPanelFrames, NumberFieldsShowPushAtAsAWholeCount) {
  // The field reads as the parameter does: "3", not "3.0"; the others keep
  // one decimal.
  struct Case {
    const char* label;
    const char* text;
    int glyphs;
  };
  const std::array cases{Case{"Push at", "3", 1}, Case{"Normalize", "100.0 %", 6}, Case{"Drive", "12.0 dB", 6}};
  state_.advanced = true;
  frame();
  frame();
  const ImGuiID card = ImHashData(&knob_card_scope, sizeof(int), ImGui::FindWindowByName("root")->ID);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ImRect field = ui::drawn_rect(ImHashStr("##value", 0, ImHashStr(c.label, 0, card)));
    const float text_w = ui::text_size(c.text, ui::body_text_size).x;
    EXPECT_NEAR(field.GetWidth(), text_w + 2 * ImGui::GetStyle().FramePadding.x, 1e-3f);
    EXPECT_EQ(ui_.vertices_in(field, ui::TEXT), 4 * c.glyphs);
  }
}

TEST_F(GriskPanelFrames, CurveClickSetsTheCurveAndHoverGivesItsHelp) {
  frame();
  ui_.click(curve_label_centre(Curve::Fold), body());
  EXPECT_EQ(settings_.curve, Curve::Fold);
  ui_.move_to(curve_label_centre(Curve::Tube));
  frame();
  EXPECT_EQ(state_.help, "Tube: the negative half clips earlier. Adds even harmonics.");
  EXPECT_EQ(settings_.curve, Curve::Fold);
}

TEST_F(GriskPanelFrames, EditsOnlyWhatTheUserTouches) {
  // A note with levels, drawn in both modes without input, leaves valid
  // settings as they were (the snapping knobs write back only what they
  // were given).
  settings_.floor = 0.5f;
  settings_.bright = 12.0f;
  settings_.push_at = 7;
  state_.view.f0 = 220.0f;
  state_.view.note_valid = true;
  state_.view.note = 57;
  state_.view.shaper_peak_db = 3.0f;
  state_.view.in_levels.fill(-20.0f);
  state_.view.out_levels.fill(-10.0f);
  const GriskSettings before = settings_;
  for (bool advanced : {false, true, false}) {
    state_.advanced = advanced;
    frame();
    frame();
  }
  EXPECT_EQ(settings_, before);
}

}  // namespace
}  // namespace vorlix
