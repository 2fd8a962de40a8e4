#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>

#include "common/ui/cards.h"
#include "common/ui/tests/headless.h"
#include "framework/editor/imgui_assert.h"

namespace vorlix::ui {
namespace {

using testing::Headless;

struct Quad {
  int at = -1;
  ImVec2 min;
  ImVec2 max;
};

// The first gradient quad from top to bottom in the list.
Quad find_gradient(const ImDrawList& list, ImU32 top, ImU32 bottom, int from = 0) {
  for (int i = from; i + 3 < list.VtxBuffer.Size; ++i) {
    const ImDrawVert* v = list.VtxBuffer.Data + i;
    if (v[0].col == top && v[1].col == top && v[2].col == bottom && v[3].col == bottom) {
      return {i, v[0].pos, v[2].pos};
    }
  }
  return {};
}

// Where a vertex is first drawn: vertex order is not drawing order once a
// list's channels are merged, index order is.
int drawn_at(const ImDrawList& list, int vertex) {
  for (int i = 0; i < list.IdxBuffer.Size; ++i) {
    if (list.IdxBuffer[i] == vertex) return i;
  }
  return -1;
}

TEST(Card, FillFollowsTheFinalSizeAndLiesUnderTheContents) {
  const std::uint64_t asserts = framework::imgui_assert_count();
  Headless ui;
  const std::array<ImVec2, 2> contents{ImVec2(200, 100), ImVec2(120, 260)};
  ui.frame([&] {
    ImGui::SetCursorScreenPos(ImVec2(20, 30));
    card([&] {
      ImGui::Dummy(contents[0]);
      ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(40, 50), ImVec2(60, 70), BLUE);
    });
    ImGui::SameLine();
    card([&] { ImGui::Dummy(contents[1]); });
  });
  const ImDrawList& list = ui.draw_list();
  const Quad first = find_gradient(list, CARD_TOP, SURFACE);
  ASSERT_GE(first.at, 0);
  EXPECT_EQ(first.min.x, 20.0f);
  EXPECT_EQ(first.min.y, 30.0f);
  EXPECT_EQ(first.max.x, 20.0f + 200.0f + 30.0f);  // margins 14 and borders 1 on both sides
  EXPECT_EQ(first.max.y, 30.0f + 100.0f + 30.0f);
  // The contents' fill comes after (above) the card's gradient.
  int contents_at = -1;
  for (int i = 0; i < list.VtxBuffer.Size && contents_at < 0; ++i) {
    if (list.VtxBuffer[i].col == BLUE) contents_at = i;
  }
  EXPECT_GT(drawn_at(list, contents_at), drawn_at(list, first.at));
  // The second card, taller, starts one item spacing to the right and keeps
  // the same two colours from its top border to its bottom border.
  const Quad second = find_gradient(list, CARD_TOP, SURFACE, first.at + 4);
  ASSERT_GE(second.at, 0);
  EXPECT_EQ(second.min.x, first.max.x + ImGui::GetStyle().ItemSpacing.x);
  EXPECT_EQ(second.max.y - second.min.y, 260.0f + 30.0f);
  // The highlight under the top border, one point short of each side, over
  // the contents.
  bool highlight = false;
  for (int i = 0; i < list.VtxBuffer.Size; ++i) {
    const ImDrawVert& v = list.VtxBuffer[i];
    highlight = highlight || (v.col == card_highlight && v.pos.y > 30.0f && v.pos.y < 33.0f &&
                              drawn_at(list, i) > drawn_at(list, contents_at));
  }
  EXPECT_TRUE(highlight);
  EXPECT_EQ(framework::imgui_assert_count(), asserts);
}

TEST(Card, NestingBeyondTheLimitStaysBalanced) {
  const std::uint64_t asserts = framework::imgui_assert_count();
  Headless ui;
  std::function<void(int)> nest = [&](int depth) {
    card([&] {
      if (depth > 0) {
        nest(depth - 1);
      } else {
        ImGui::Dummy(ImVec2(10, 10));
      }
    });
  };
  ui.frame([&] { nest(12); });
  ui.frame([&] { nest(12); });
  EXPECT_EQ(framework::imgui_assert_count(), asserts);
}

class KnobCellHelp : public ::testing::Test {
 protected:
  std::function<void()> body() {
    return [this] {
      help_.clear();
      if (surface_first_) hovered_help(help_, "Surface help.");
      ImGui::SetCursorScreenPos(ImVec2(50, 50));
      knob_cell(help_, KnobSpec{.label = "Drive", .value = drive_, .range = {0, 36}, .default_value = 12,
                                .unit = " dB", .size = 80, .help = "Drive help."});
      knob_rect_ = ImRect(ImVec2(50, 50), ImVec2(50, 50));
      ImGui::SetCursorScreenPos(ImVec2(300, 50));
      knob_cell(help_, KnobSpec{.label = "Level", .value = level_, .range = {-24, 12}, .default_value = 0,
                                .unit = " dB", .size = 54, .help = "Level help."},
                0.0f, tessik_size_);
      level_rect_ = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
  }
  void frame() { ui_.frame(body()); }

  Headless ui_;
  std::string help_;
  float drive_ = 12.0f;
  float level_ = 0.0f;
  float tessik_size_ = 0.0f;
  bool surface_first_ = false;  // a hovered surface drawn before the knobs
  ImRect knob_rect_;
  ImRect level_rect_;
};

TEST_F(KnobCellHelp, HoverOrFocusOfTheKnobItselfPublishesItsHelp) {
  // The 80-point knob is centred in a cell as wide as its widest item.
  frame();
  const float cell_w = std::max({80.0f, text_size("Drive", 12).x, number_field_size(12, 0, 36, " dB").x});
  const ImVec2 knob_centre(50 + cell_w / 2, 50 + 40);
  ui_.move_to(knob_centre);
  frame();
  EXPECT_EQ(help_, "Drive help.") << "in the same frame as the hover";
  ui_.move_to(ImVec2(knob_centre.x, 50 + 80 + 8 + 6));  // onto the label
  frame();
  EXPECT_EQ(help_, "");
  // Focused by a press, the knob keeps its help with the pointer elsewhere.
  ui_.click(knob_centre, body());
  ui_.move_to(ImVec2(900, 700));
  frame();
  EXPECT_EQ(help_, "Drive help.");
  // Tab walks on to the next knob, whose help then wins.
  ui_.key(ImGuiKey_Tab, true);
  frame();
  ui_.key(ImGuiKey_Tab, false);
  frame();
  EXPECT_EQ(help_, "Level help.");
}

TEST_F(KnobCellHelp, HoveredHelpOutranksAFocusedKnobDrawnLater) {
  frame();
  const ImVec2 level_centre = level_rect_.GetCenter();
  const float cell_w = std::max({80.0f, text_size("Drive", 12).x, number_field_size(12, 0, 36, " dB").x});
  const ImVec2 drive_centre(50 + cell_w / 2, 50 + 40);
  // Level keeps the focus of its press; Drive, drawn before it, is hovered.
  ui_.click(ImVec2(level_centre.x, level_rect_.Min.y + 27), body());
  ui_.move_to(drive_centre);
  frame();
  EXPECT_EQ(help_, "Drive help.");
  // Off the hovered knob, the focused one's help returns.
  ui_.move_to(ImVec2(900, 700));
  frame();
  EXPECT_EQ(help_, "Level help.");
  // A hovered surface writing its own text outranks the focus the same way.
  surface_first_ = true;
  frame();
  EXPECT_EQ(help_, "Surface help.");
}

TEST_F(KnobCellHelp, SizeOverrideReplacesTheSpecSize) {
  tessik_size_ = 58.0f;
  frame();
  frame();
  // The cell is as wide as its widest item and as tall as knob, label and field.
  const float field_h = number_field_size(0, -24, 12, " dB").y;
  EXPECT_EQ(level_rect_.GetHeight(), 58.0f + 8.0f + 12.0f + 8.0f + field_h);
}

TEST(KnobCell, ContentsAreCentredAlongTheColumnInTheRowsHeight) {
  // A row of an 80-point and a 54-point knob, both cells as tall as the
  // taller one's contents: the smaller knob, its label and its field move
  // down by half the difference, so both knobs' centres lie on one line.
  Headless ui;
  float drive = 12.0f;
  float level = 0.0f;
  const float top = 50.0f;
  float row_height = 0.0f;
  std::array<ImRect, 2> cells;
  const auto body = [&] {
    row_height = std::max(knob_cell_height(80), knob_cell_height(54));
    std::string help;
    ImGui::SetCursorScreenPos(ImVec2(50, top));
    knob_cell(help, KnobSpec{.label = "Drive", .value = drive, .range = {0, 36}, .unit = " dB", .size = 80},
              120.0f, 0.0f, row_height);
    cells[0] = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::SetCursorScreenPos(ImVec2(170, top));
    knob_cell(help, KnobSpec{.label = "Level", .value = level, .range = {-24, 12}, .unit = " dB", .size = 54},
              120.0f, 0.0f, row_height);
    cells[1] = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  };
  ui.frame(body);
  ui.frame(body);
  const float field_h = number_field_size(0, 0, 1, "").y;
  EXPECT_EQ(row_height, 80.0f + 8.0f + 12.0f + 8.0f + field_h);
  struct Case {
    const char* label;
    float size;
    float knob_top;    // below the row's top
    float field_top;
  };
  const std::array cases{
      Case{"Drive", 80, 0, 80 + 8 + 12 + 8},
      Case{"Level", 54, 13, 13 + 54 + 8 + 12 + 8},
  };
  const ImGuiID root = ImGui::FindWindowByName("root")->ID;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    const ImGuiID scope = ImHashStr(c.label, 0, root);
    const ImRect knob = drawn_rect(ImHashStr("##knob", 0, scope));
    const ImRect field = drawn_rect(ImHashStr("##value", 0, scope));
    EXPECT_EQ(knob.GetHeight(), c.size);
    EXPECT_EQ(knob.Min.y - top, c.knob_top);
    EXPECT_EQ(field.Min.y - top, c.field_top);
    EXPECT_EQ(knob.GetCenter().y, top + 40.0f);
    // Each cell spans the row's whole height, its contents in the middle.
    EXPECT_EQ(cells[i].Min.y, top);
    EXPECT_EQ(cells[i].GetHeight(), row_height);
    EXPECT_EQ((knob.Min.y + field.Max.y) * 0.5f, top + row_height * 0.5f);
  }
}

}  // namespace
}  // namespace vorlix::ui
