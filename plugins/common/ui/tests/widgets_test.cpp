/*
 * Drives the widget kit through a headless ImGui context by feeding pointer, key and text events
 * frame by frame, then checks the bound values, the returned Response flags and the emitted draw
 * vertices. The fixtures KnobInput and FieldInput submit their widgets through body(). That
 * closure runs once per frame, writes the widgets' results into members and reads the bound values
 * back on the next frame. The remaining tests check the pure helpers (knob geometry, number
 * formatting and parsing, meter scaling) directly, and the snapping tests show how a value rule
 * interacts with a value rebuilt from storage every frame.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/tests/headless.h"
#include "common/ui/widgets.h"
#include "framework/editor/imgui_assert.h"

namespace vorlix::ui {
namespace {

using testing::Headless;

// Knob box at (100, 300), 80 points wide, so its centre is (140, 340). The range spans 36 units
// and the default lies inside it.
const ImVec2 knob_pos{100, 300};
constexpr float knob_size = 80.0f;
constexpr Range knob_range{-24.0f, 12.0f};
constexpr float knob_default = 0.0f;

// Two knobs 200 points apart, bound to value_ and other_. This lets the tests check that input
// reaches only the pressed or focused knob.
class KnobInput : public ::testing::Test {
 protected:
  // Fails the test if any ImGui assert was counted after the fixture was built, including asserts
  // raised during the test's own frames.
  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_before_); }

  std::function<void()> body() {
    // Both knobs are submitted with identical arguments except the bound value. The PushID scopes
    // "a" and "b" keep their IDs apart.
    return [this] {
      ImGui::SetCursorScreenPos(knob_pos);
      ImGui::PushID("a");
      response_ = knob(value_, knob_range, knob_default, knob_size, ACCENT);
      ImGui::PopID();
      ImGui::SetCursorScreenPos(ImVec2(knob_pos.x + 200, knob_pos.y));
      ImGui::PushID("b");
      other_response_ = knob(other_, knob_range, knob_default, knob_size, ACCENT);
      ImGui::PopID();
    };
  }
  ImVec2 centre() const { return ImVec2(knob_pos.x + knob_size / 2, knob_pos.y + knob_size / 2); }
  void frame() { ui_.frame(body()); }
  // Presses at the centre, moves the pointer by dy in steps, releases.
  void drag(float dy, int steps, int button = 0) {
    // The press lands on the first knob's centre, so the drag can only edit value_.
    ui_.move_to(centre());
    ui_.frame(body(), 1.0f);  // long after any earlier click: no double click
    // The press gets a frame of its own before any movement, so the widget is already active when
    // the pointer starts to move.
    ui_.button(button, true);
    frame();
    // Moves to i/steps of dy, so the last step ends exactly at dy. With steps == 0 this is a bare
    // press and release at the centre, which the focus test uses.
    for (int i = 1; i <= steps; ++i) {
      ui_.move_to(ImVec2(centre().x, centre().y + dy * static_cast<float>(i) / static_cast<float>(steps)));
      frame();
    }
    ui_.button(button, false);
    frame();
  }
  void press_key(ImGuiKey key) {
    ui_.key(key, true);
    frame();
    ui_.key(key, false);
    frame();
  }

  // Declared before ui_, so it is initialised first and the count taken also covers anything the
  // Headless constructor asserts.
  std::uint64_t asserts_before_ = framework::imgui_assert_count();
  Headless ui_;
  // Starts at the range minimum. For the focus-ring check this means no value arc is drawn until a
  // test raises the value.
  float value_ = knob_range.min;
  float other_ = 0.0f;
  Response response_;
  Response other_response_;
};

// 36 units over 180 points gives 0.2 per point. Worked cases: -90 points from -24 gives -24 + 18 =
// -6. With Shift, 180 points move 3.6, giving -20.4. From -20, +300 points would give -80, which
// clamps to -24.
TEST_F(KnobInput, VerticalDragSweepsTheRangeIn180Points) {
  struct Case {
    float start;
    float dy;  // downward positive
    int steps;
    bool shift;
    float expected;
  };
  constexpr std::array cases{
      Case{-24.0f, -180.0f, 1, false, 12.0f},   // full sweep, exactly max
      Case{-24.0f, -400.0f, 4, false, 12.0f},   // and stops there
      Case{-24.0f, -90.0f, 3, false, -6.0f},    // half the travel, half the range
      Case{-24.0f, -180.0f, 6, true, -20.4f},   // Shift: a tenth of the range
      Case{0.0f, 90.0f, 2, false, -18.0f},      // downward lowers
      Case{-20.0f, 300.0f, 1, false, -24.0f},   // clamped at min
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    // Each case resets the start value. The drag's opening one-second frame keeps the previous
    // case's release from pairing with this press.
    value_ = c.start;
    // Shift is set before the press and cleared after the release, so it holds for the whole drag
    // and does not leak into the next case.
    ui_.shift(c.shift);
    drag(c.dy, c.steps);
    ui_.shift(false);
    // A single move is computed in one step and must be exact. Several moves add rounding, so
    // those cases use a tolerance.
    if (c.steps == 1) {
      EXPECT_EQ(value_, c.expected);
    } else {
      EXPECT_NEAR(value_, c.expected, 1e-4f);
    }
  }
}

TEST_F(KnobInput, AnyPointerButtonDrags) {
  // Uses the secondary button. -90 points over two steps must give the same -6 as the primary
  // button.
  drag(-90.0f, 2, 1);
  EXPECT_NEAR(value_, -6.0f, 1e-4f);
}

TEST_F(KnobInput, DoubleClickSetsTheDefaultAndItsPressEditsNothingMore) {
  value_ = 7.0f;
  // The 0.05-second frames keep both presses inside the double-click interval.
  ui_.move_to(centre());
  frame();
  ui_.button(0, true);
  ui_.frame(body(), 0.05f);
  ui_.button(0, false);
  ui_.frame(body(), 0.05f);
  EXPECT_EQ(value_, 7.0f) << "the first click of a double click changes nothing";
  ui_.button(0, true);
  ui_.frame(body(), 0.05f);
  // The second press both reports double_clicked and sets the default in the same frame.
  EXPECT_TRUE(response_.double_clicked);
  EXPECT_EQ(value_, knob_default);
  // Still held: moving the pointer does not drag away from the default.
  ui_.move_to(ImVec2(centre().x, centre().y - 50));
  // Without this guard, 50 points upward would add 10 units and the value would leave the default.
  frame();
  EXPECT_EQ(value_, knob_default);
  ui_.button(0, false);
  frame();
  EXPECT_EQ(value_, knob_default);
  // The next press drags again.
  drag(-90.0f, 1);
  EXPECT_EQ(value_, knob_range.max);  // 0 + 18 dB, clamped
}

TEST_F(KnobInput, FocusedKnobStepsWithArrowsInItsOwnUnit) {
  value_ = 0.0f;
  // A press with no movement: it focuses the knob without changing 0.
  drag(0.0f, 0);  // a press focuses it
  ASSERT_TRUE(response_.has_focus);
  struct Case {
    ImGuiKey key;
    bool shift;
    float expected;
  };
  // Up and Right add 1, Down and Left subtract 1. Shift makes the step 0.1. The cases run in order
  // and each starts from the previous result.
  constexpr std::array cases{
      Case{ImGuiKey_UpArrow, false, 1.0f},   Case{ImGuiKey_RightArrow, false, 2.0f},
      Case{ImGuiKey_DownArrow, false, 1.0f}, Case{ImGuiKey_LeftArrow, false, 0.0f},
      Case{ImGuiKey_UpArrow, true, 0.1f},    Case{ImGuiKey_LeftArrow, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ui_.shift(c.shift);
    press_key(c.key);
    ui_.shift(false);
    EXPECT_NEAR(value_, c.expected, 1e-6f);
  }
  // 11.5 + 1 = 12.5 clamps to 12, and -23.5 - 1 = -24.5 clamps to -24. Arrow steps keep the range
  // like drags do.
  value_ = 11.5f;
  press_key(ImGuiKey_UpArrow);
  EXPECT_EQ(value_, knob_range.max);
  value_ = -23.5f;
  press_key(ImGuiKey_DownArrow);
  EXPECT_EQ(value_, knob_range.min);
  EXPECT_EQ(other_, 0.0f) << "only the focused knob reads the arrows";
}

TEST_F(KnobInput, TabWalksTheKnobsAndAPressElsewhereClearsFocus) {
  frame();
  EXPECT_FALSE(response_.has_focus);
  EXPECT_FALSE(other_response_.has_focus);
  // With nothing focused, Tab goes to the first submitted knob, the next Tab to the second, and
  // Shift+Tab back to the first.
  press_key(ImGuiKey_Tab);
  EXPECT_TRUE(response_.has_focus);
  press_key(ImGuiKey_Tab);
  EXPECT_TRUE(other_response_.has_focus);
  EXPECT_FALSE(response_.has_focus);
  ui_.shift(true);
  press_key(ImGuiKey_Tab);
  ui_.shift(false);
  EXPECT_TRUE(response_.has_focus);
  // The focus ring: a circle at R + 2 in the accent colour, beyond the arcs.
  const auto accent_radius = [&] {
    float radius = 0.0f;
    for (const ImDrawVert& v : ui_.draw_list().VtxBuffer) {
      // The horizontal filter keeps the second knob's vertices out, since that knob is 200 points
      // away. The farthest accent vertex from the first knob's centre is taken as the ring radius.
      if (v.col == ACCENT && std::abs(v.pos.x - centre().x) < knob_size) {
        radius = std::max(radius, std::hypot(v.pos.x - centre().x, v.pos.y - centre().y));
      }
    }
    return radius;
  };
  // knob_radius(80) is 36.8, so the ring is expected near 38.8.
  EXPECT_NEAR(accent_radius(), knob_radius(knob_size) + 2.0f, 1.5f);
  // (600, 600) lies outside both knobs, and pressing there must drop the focus.
  ui_.click(ImVec2(600, 600), body());
  EXPECT_FALSE(response_.has_focus);
  // With value 0 the arc is drawn in the accent colour at r - 1.5. The farthest accent vertex must
  // then lie inside the knob radius, which shows the ring itself is gone.
  value_ = 0.0f;  // an arc, but no ring
  frame();
  EXPECT_LT(accent_radius(), knob_radius(knob_size));
}

// Angles are in screen coordinates with y downward, so 90° points down. The pointer angle is 135 +
// 270·t. For -6, t = 18/36 = 0.5, giving 270°. For 40, t clamps to 1, giving 405°.
TEST(KnobGeometry, PointerAndArcFollowTheValue) {
  struct Case {
    float value;
    float pointer_deg;
    float arc_end_deg;
  };
  constexpr std::array cases{
      Case{-24.0f, 135.0f, 135.0f},  // min: lower left, no value arc
      Case{-6.0f, 270.0f, 270.0f},   // middle: straight up
      Case{12.0f, 405.0f, 405.0f},   // max: lower right (45°)
      Case{40.0f, 405.0f, 405.0f},   // beyond max: as max
  };
  const ImVec2 m{50, 50};
  const float r = knob_radius(80.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const float t = knob_fraction(c.value, knob_range);
    EXPECT_FLOAT_EQ(knob_pointer_deg(t), c.pointer_deg);
    // The arc runs on radius r - 1.5 from 135° to 135 + 270·t. The checks below verify its first
    // and last points.
    const auto points = knob_arc_points(135.0f, 270.0f, t, m, r);
    const float a = c.arc_end_deg * std::numbers::pi_v<float> / 180.0f;
    EXPECT_NEAR(points.back().x, m.x + (r - 1.5f) * std::cos(a), 1e-3f);
    EXPECT_NEAR(points.back().y, m.y + (r - 1.5f) * std::sin(a), 1e-3f);
    EXPECT_FLOAT_EQ(points.front().x, m.x + (r - 1.5f) * std::cos(135.0f * std::numbers::pi_v<float> / 180.0f));
  }
  // knob_radius(80) is 36.8.
  EXPECT_FLOAT_EQ(r, 36.8f);
}

TEST(KnobGeometry, ValueArcIsDrawnOnlyAboveTheMinimum) {
  Headless ui;
  const auto accent_vertices = [&](float value) {
    ui.frame([&] { knob(value, knob_range, 0.0f, 80.0f, ACCENT); });
    int n = 0;
    // The bool adds 1 for each vertex in the accent colour.
    for (const ImDrawVert& v : ui.draw_list().VtxBuffer) n += v.col == ACCENT;
    return n;
  };
  // At the minimum the arc sweeps 0°, and no accent geometry is emitted at all. Just above the
  // minimum, accent vertices appear.
  EXPECT_EQ(accent_vertices(-24.0f), 0);
  EXPECT_GT(accent_vertices(-23.9f), 0);
}

TEST(GlowDisc, FanOf48SegmentsWithAVerticalGradient) {
  Headless ui;
  const ImVec2 m{200, 200};
  constexpr float r = 29.8f;  // the body of an 80-point knob
  constexpr ImU32 top = IM_COL32(78, 82, 90, 255);
  constexpr ImU32 bottom = IM_COL32(28, 30, 34, 255);
  ImDrawList* list = nullptr;
  int first = 0;
  int first_idx = 0;
  ui.frame([&] {
    list = ImGui::GetWindowDrawList();
    first = list->VtxBuffer.Size;
    first_idx = list->IdxBuffer.Size;
    glow_disc(*list, m, r, top, bottom);
  });
  // One centre vertex plus 49 rim vertices. The 49th repeats the first rim vertex to close the
  // fan. 48 triangles × 3 = 144 indices.
  ASSERT_EQ(list->VtxBuffer.Size - first, 50);
  ASSERT_EQ(list->IdxBuffer.Size - first_idx, 144);
  const ImDrawVert* v = list->VtxBuffer.Data + first;
  // (78+28)/2 = 53, (82+30)/2 = 56, (90+34)/2 = 62: the centre takes the midpoint of top and
  // bottom.
  EXPECT_EQ(v[0].col, IM_COL32(53, 56, 62, 255));   // centre: halfway, rounded
  EXPECT_EQ(v[1].pos.x, m.x + r);
  EXPECT_NEAR(v[49].pos.x, v[1].pos.x, 1e-3f);      // closes on vertex 1
  EXPECT_NEAR(v[49].pos.y, v[1].pos.y, 1e-3f);
  // Rim vertex k lies at (k-1)·7.5°, so vertex 13 sits at 90° and vertex 37 at 270°.
  EXPECT_EQ(v[13].col, bottom);                      // φ = 90°: the bottom edge
  EXPECT_EQ(v[37].col, top);                         // φ = 270°: the top edge
  EXPECT_EQ(v[37].uv.x, ImGui::GetFontTexUvWhitePixel().x);
  const ImDrawIdx* idx = list->IdxBuffer.Data + first_idx;
  EXPECT_EQ(idx[0], idx[3]);  // every triangle starts at the centre
  // The last triangle ends on rim vertex 49, counted from the centre at index 0.
  EXPECT_EQ(idx[143] - idx[0], 49);
}

TEST(NumberText, FormatsOneDecimalOrAWholeCountWithTheUnit) {
  struct Case {
    float value;
    std::string_view unit;
    std::string_view expected;
    int decimals = 1;
  };
  // decimals defaults to 1. -0.04 rounds to -0.0 and keeps its sign. 1.26 rounds up to 1.3. With
  // decimals 0 the value is printed as a whole count.
  constexpr std::array cases{
      Case{-42.0f, " dB", "-42.0 dB"}, Case{50.0f, " %", "50.0 %"},     Case{0.3f, " ms", "0.3 ms"},
      Case{2.0f, "", "2.0"},           Case{-0.04f, " dB", "-0.0 dB"}, Case{1.26f, " dB/oct", "1.3 dB/oct"},
      Case{24.0f, "", "24", 0},        Case{3.0f, "", "3", 0},          Case{16.0f, " x", "16 x", 0},
  };
  for (const Case& c : cases) {
    std::array<char, 64> out{};
    // The returned count is the text length. Only that many characters are compared.
    const int n = format_number(out.data(), static_cast<int>(out.size()), c.value, c.unit, c.decimals);
    EXPECT_EQ(std::string_view(out.data(), static_cast<std::size_t>(n)), c.expected);
  }
}

TEST(NumberText, ParsesTypedNumbers) {
  struct Case {
    std::string_view text;
    bool ok;
    float value;
  };
  // Leading spaces, a trailing unit, a plus sign and an exponent are accepted. Text that is not a
  // number, empty text, nan and inf are rejected. The value is checked only for accepted cases.
  constexpr std::array cases{
      Case{"12.5", true, 12.5f}, Case{" -3 dB", true, -3.0f}, Case{"+4", true, 4.0f}, Case{"1e2", true, 100.0f},
      Case{"abc", false, 0.0f},  Case{"", false, 0.0f},       Case{"nan", false, 0.0f}, Case{"inf", false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float value = 0.0f;
    EXPECT_EQ(parse_number(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(LevelMeter, TextAndFillFromMinus60To0Db) {
  struct Case {
    float level_db;
    std::string_view text;
    float fraction;
  };
  // At or below -60 dB, and for NaN, the text is a fixed symbol string and the fill is 0. Above
  // that, the fill is linear: -30 gives 0.5, and 3 dB clamps to 1.
  const std::array cases{
      Case{-60.0f, "\xE2\x88\x92\xE2\x88\x9E", 0.0f},
      Case{-120.0f, "\xE2\x88\x92\xE2\x88\x9E", 0.0f},
      Case{std::nanf(""), "\xE2\x88\x92\xE2\x88\x9E", 0.0f},
      Case{-59.96f, "-60.0 dB", 0.04f / 60.0f},
      Case{-30.0f, "-30.0 dB", 0.5f},
      Case{3.0f, "3.0 dB", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level_db);
    std::array<char, 32> out{};
    const int n = level_text(out.data(), static_cast<int>(out.size()), c.level_db);
    EXPECT_EQ(std::string_view(out.data(), static_cast<std::size_t>(n)), c.text);
    EXPECT_NEAR(level_fraction(c.level_db), c.fraction, 1e-5f);
  }
  // -59.96 prints as -60.0 dB after rounding, yet its fill must still be a hair above zero. The
  // floor is tested on the value, not on the rounded text.
  EXPECT_GT(level_fraction(-59.96f), 0.0f);
  EXPECT_LT(level_fraction(-59.96f), 0.001f);
}

TEST(LevelMeter, DrawsWellFillAndEdgeAndTheSymbolsGlyphs) {
  Headless ui;
  ui.frame([] { level_meter("OUT", 3.0f, ACCENT, 110.0f); });
  bool well = false;
  bool fill = false;
  bool edge = false;
  for (const ImDrawVert& v : ui.draw_list().VtxBuffer) {
    well = well || v.col == WELL;
    fill = fill || v.col == ACCENT;
    edge = edge || v.col == EDGE;
  }
  EXPECT_TRUE(well && fill && edge);
  // -80 dB lies below the floor, so no vertex may carry the fill colour.
  ui.frame([] { level_meter("IN", -80.0f, PALE, 110.0f); });
  for (const ImDrawVert& v : ui.draw_list().VtxBuffer) EXPECT_NE(v.col, PALE) << "an empty bar draws no fill";
}

// One number field at (100, 100) with range -24..12 and 0.1 per dragged point. changed_ is OR-ed
// across frames so that a change in any frame stays visible. rect_ is refreshed each frame so that
// clicks can aim at the field.
class FieldInput : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(framework::imgui_assert_count(), asserts_before_); }
  std::function<void()> body() {
    return [this] {
      ImGui::SetCursorScreenPos(ImVec2(100, 100));
      changed_ = number_field("gain", value_, -24.0f, 12.0f, 0.1f, " dB") || changed_;
      rect_ = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
  }
  void frame() { ui_.frame(body()); }
  ImVec2 centre() const { return rect_.GetCenter(); }
  void type_and(const char* text, ImGuiKey key) {
    ui_.click(centre(), body());
    frame();
    ui_.key(ImGuiKey_A, true);  // the selection is replaced by what is typed
    ui_.type(text);
    frame();
    ui_.key(ImGuiKey_A, false);
    if (key != ImGuiKey_COUNT) {
      ui_.key(key, true);
      frame();
      ui_.key(key, false);
    }
    frame();
  }

  std::uint64_t asserts_before_ = framework::imgui_assert_count();
  Headless ui_;
  float value_ = 0.0f;
  bool changed_ = false;
  ImRect rect_;
};

TEST_F(FieldInput, OutOfRangeValueIsPulledToTheNearestEndWhenShown) {
  value_ = 40.0f;
  // 40 is pulled to 12 just by drawing the field, and this counts as a change. NaN goes to the
  // lower end, -24.
  frame();
  EXPECT_EQ(value_, 12.0f);
  EXPECT_TRUE(changed_);
  value_ = std::nanf("");
  frame();
  EXPECT_EQ(value_, -24.0f);
}

TEST_F(FieldInput, DragChangesByATenthPerPoint) {
  frame();
  ui_.move_to(centre());
  frame();
  ui_.button(0, true);
  frame();
  // The value counts from the press point: 60 points × 0.1 = 6.0, including the part before the
  // drag threshold.
  ui_.move_to(ImVec2(centre().x + 40, centre().y));  // past the drag threshold at once
  frame();
  ui_.move_to(ImVec2(centre().x + 60, centre().y));
  frame();
  ui_.button(0, false);
  frame();
  EXPECT_NEAR(value_, 6.0f, 1e-4f);
}

TEST_F(FieldInput, TypedNumberCommitsOnEnterOnly) {
  frame();
  ui_.click(centre(), body());
  frame();
  ui_.type("-7.5");
  // Two frames after typing still leave the value at 0, so the text is not applied with any delay
  // either.
  frame();
  frame();
  EXPECT_EQ(value_, 0.0f) << "keystrokes are not applied while typing";
  ui_.key(ImGuiKey_Enter, true);
  frame();
  ui_.key(ImGuiKey_Enter, false);
  frame();
  EXPECT_EQ(value_, -7.5f);
}

TEST_F(FieldInput, TypedNumberCommitsOnFocusLossAndEscapeCancels) {
  frame();
  struct Case {
    const char* typed;
    bool escape;
    float expected;
  };
  // The cases share value_ and must run in this order. Each expected value after the first depends
  // on the one before: 3.25, then 99 clamped to 12, and then 12 kept twice.
  constexpr std::array cases{
      Case{"3.25", false, 3.25f},  // committed when the pointer presses elsewhere
      Case{"99", false, 12.0f},    // clamped into the range
      Case{"x", false, 12.0f},     // not a number: unchanged
      Case{"-5", true, 12.0f},     // Escape: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui_.click(centre(), body());
    frame();
    ui_.type(c.typed);
    frame();
    if (c.escape) {
      ui_.key(ImGuiKey_Escape, true);
      frame();
      ui_.key(ImGuiKey_Escape, false);
      frame();
    } else {
      // This press lands outside the field and ends the edit, which commits the text.
      ui_.click(ImVec2(700, 600), body());
    }
    frame();
    EXPECT_EQ(value_, c.expected);
  }
}

TEST(FieldEntry, AFieldThatVanishesWhileTypedInReleasesTheKeys) {
  Headless ui;
  float gain = 0.0f;
  float knob_value = 0.0f;
  bool show_field = true;
  Response knob_response;
  ImRect field;
  const auto body = [&] {
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    knob_response = knob(knob_value, Range{0, 10}, 0, 54, ACCENT);
    if (show_field) {
      ImGui::SetCursorScreenPos(ImVec2(100, 300));
      number_field("gain", gain, -24, 12, 0.1f, " dB");
      field = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    }
  };
  // The field is clicked and typed into, then removed from the body while it is still being
  // edited.
  ui.frame(body);
  ui.click(field.GetCenter(), body);
  ui.frame(body);
  ui.type("5");
  ui.frame(body);
  show_field = false;  // the panel changed
  // Two frames with the field gone, before Tab is pressed.
  ui.frame(body);
  ui.frame(body);
  ui.key(ImGuiKey_Tab, true);
  ui.frame(body);
  ui.key(ImGuiKey_Tab, false);
  ui.frame(body);
  // Focus and keyboard input are not held by the vanished field: Tab moves on to the knob.
  EXPECT_TRUE(knob_response.has_focus) << "Tab reaches the knob again";
  EXPECT_EQ(gain, 0.0f) << "the unfinished text is not applied";
}

TEST(ButtonsAndCheckBoxes, ClickWithThePrimaryButtonOrSpaceAndEnterWhenFocused) {
  Headless ui;
  int pressed = 0;
  bool bends = false;
  const auto body = [&] {
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    pressed += button("Detail").clicked;
    ImGui::SetCursorScreenPos(ImVec2(100, 200));
    check_box("Follow bends", bends);
  };
  ui.frame(body);
  // A click at (110, 110) hits the button and one at (105, 210) hits the check box. With button
  // index 1 the same spot must not count a click.
  ui.click(ImVec2(110, 110), body);
  EXPECT_EQ(pressed, 1);
  ui.click(ImVec2(110, 110), body, 1);
  EXPECT_EQ(pressed, 1) << "the secondary button does not click";
  ui.click(ImVec2(105, 210), body);
  EXPECT_TRUE(bends);
  // The pointer is parked far off-screen, so hovering cannot interfere while the keys are pressed.
  ui.move_to(ImVec2(-FLT_MAX, -FLT_MAX));
  const auto press = [&](ImGuiKey key) {
    ui.key(key, true);
    ui.frame(body);
    ui.key(key, false);
    ui.frame(body);
  };
  // From no focus, the first Tab reaches the button and the second reaches the check box, in
  // submission order.
  press(ImGuiKey_Tab);  // the button
  press(ImGuiKey_Enter);
  EXPECT_EQ(pressed, 2);
  press(ImGuiKey_Tab);  // the check box
  press(ImGuiKey_Space);
  EXPECT_FALSE(bends);
  EXPECT_EQ(pressed, 2);
}

TEST(ButtonsAndCheckBoxes, TwoQuickClicksAreTwoClicks) {
  // Only widgets with a double-click edit of their own (the knob) take the
  // second press as a double click instead of a click.
  Headless ui;
  int pressed = 0;
  int selected = 0;
  bool bends = false;
  const auto body = [&] {
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    pressed += button("Detail").clicked;
    ImGui::SetCursorScreenPos(ImVec2(100, 200));
    selected += selectable_label("BYPASS", false).clicked;
    ImGui::SetCursorScreenPos(ImVec2(100, 300));
    check_box("Follow bends", bends);
  };
  ui.frame(body);
  // Each double_click must count as two clicks. The check box therefore toggles twice and ends
  // where it started.
  ui.double_click(ImVec2(110, 110), body);
  ui.double_click(ImVec2(110, 210), body);
  ui.double_click(ImVec2(105, 310), body);
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(selected, 2);
  EXPECT_FALSE(bends);  // on and off again
}

class ModeToggle : public ::testing::Test {
 protected:
  std::function<void()> body() {
    return [this] {
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      mode_toggle(advanced_);
    };
  }
  Headless ui_;
  bool advanced_ = false;
};

TEST_F(ModeToggle, ClicksAndKeysSelectExactlyOne) {
  ui_.frame(body());
  const ImVec2 main_at(30, 30);
  // The point is derived from the width of the MAIN label at 12 points plus fixed offsets, so it
  // lands on the second label.
  const ImVec2 advanced_at(30 + text_size("MAIN", 12.0f).x + 24 + 10 + 10, 30);
  ui_.click(advanced_at, body());
  EXPECT_TRUE(advanced_);
  ui_.click(advanced_at, body());
  EXPECT_TRUE(advanced_) << "clicking the selected label changes nothing";
  ui_.click(main_at, body());
  EXPECT_FALSE(advanced_);
  // A hovered label shows its help as a tooltip.
  ui_.move_to(advanced_at);
  ui_.frame(body());
  ui_.frame(body());
  ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->Active);
  // Keyboard: Tab to ADVANCED, then Space.
  ui_.move_to(ImVec2(-FLT_MAX, -FLT_MAX));
  // Each Tab is pressed and released over two frames. After two of them, focus is on ADVANCED, as
  // the comment above says.
  for (int i = 0; i < 2; ++i) {
    ui_.key(ImGuiKey_Tab, true);
    ui_.frame(body());
    ui_.key(ImGuiKey_Tab, false);
    ui_.frame(body());
  }
  ui_.key(ImGuiKey_Space, true);
  ui_.frame(body());
  ui_.key(ImGuiKey_Space, false);
  ui_.frame(body());
  EXPECT_TRUE(advanced_);
}

}  // namespace
}  // namespace vorlix::ui

namespace vorlix::ui {
namespace {

// A floor rule: values below 0.25 are stored as 0.
float floor_rule(float v) { return v < 0.25f ? 0.0f : v; }

// The body copies stored into a local, lets the knob edit that local, and writes it back, so the
// knob sees only the stored value each frame. Dragging 1 point per frame moves 10/180 ≈ 0.0556 per
// frame. Frames 1 to 4 give results under 0.25, which are stored as 0. A final value of about
// 0.444 shows the drag keeps its own unsnapped position. If it added each frame's movement to the
// stored 0, the value would never get past 0.0556.
TEST(KnobSnapping, SlowDragPassesAFloorRuleAndStoresSnappedValues) {
  Headless ui;
  float stored = 0.0f;
  std::vector<float> seen;
  // As in the editor, the bound value is rebuilt from what was stored.
  const auto body = [&] {
    float value = stored;
    ImGui::SetCursorScreenPos(ImVec2(100, 300));
    knob(value, Range{0.0f, 10.0f}, 0.0f, 80.0f, ACCENT, &floor_rule);
    stored = value;
    seen.push_back(value);
  };
  const ImVec2 centre(140, 340);
  ui.move_to(centre);
  ui.frame(body);
  ui.button(0, true);
  ui.frame(body);
  for (int i = 1; i <= 8; ++i) {  // 1 point a frame: 0.0556 per frame
    ui.move_to(ImVec2(centre.x, centre.y - static_cast<float>(i)));
    ui.frame(body);
  }
  ui.button(0, false);
  ui.frame(body);
  EXPECT_NEAR(stored, 8.0f * 10.0f / 180.0f, 1e-4f);
  // No frame may expose a value inside the floor gap, between 0 and 0.25.
  for (float v : seen) EXPECT_TRUE(v == 0.0f || v >= 0.25f) << v;
}

TEST(KnobSnapping, TypedAndSteppedValuesFollowTheRule) {
  Headless ui;
  float stored = 0.5f;
  const auto body = [&] {
    ImGui::SetCursorScreenPos(ImVec2(100, 300));
    param_knob("Floor", stored, Range{0.0f, 10.0f}, 0.0f, "", 80.0f, ACCENT, &floor_rule);
  };
  ui.frame(body);
  // Clicking at the knob's centre, (140, 340), focuses it for the arrow keys.
  ui.click(ImVec2(140, 340), body);  // focus
  ui.shift(true);
  // With Shift, each Down step is 0.1: 0.5, then 0.4, then 0.3, then 0.2. The last lies under the
  // floor and is stored as 0.
  for (int i = 0; i < 3; ++i) {
    ui.key(ImGuiKey_DownArrow, true);
    ui.frame(body);
    ui.key(ImGuiKey_DownArrow, false);
    ui.frame(body);
  }
  ui.shift(false);
  EXPECT_EQ(stored, 0.0f) << "0.5 - 0.3 = 0.2 lies under the floor";
}

}  // namespace
}  // namespace vorlix::ui
