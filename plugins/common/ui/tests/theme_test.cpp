#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "common/ui/tests/headless.h"
#include "common/ui/theme.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/imgui_assert.h"
#include "framework/editor/tests/editor_window_test.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::ui {
namespace {

using testing::Headless;

TEST(ThemeFonts, FamiliesHaveTheirFacesAndTheSymbolFallback) {
  Headless ui;
  ImFont* regular = font(Family::Proportional, 16.0f);
  ImFont* medium = font(Family::Medium, 16.0f);
  ImFont* mono = font(Family::Monospace, 12.0f);
  ASSERT_NE(regular, medium);
  EXPECT_EQ(ImGui::GetIO().FontDefault, regular);
  EXPECT_FLOAT_EQ(regular->FontSize, body_text_size);
  EXPECT_FLOAT_EQ(font(Family::Medium, 54.0f)->FontSize, 54.0f);
  EXPECT_FLOAT_EQ(font(Family::Monospace, 13.0f)->FontSize, 13.0f);
  // The Medium face is heavier and wider than the Regular one at one size.
  EXPECT_GT(medium->CalcTextSizeA(16.0f, FLT_MAX, 0.0f, "Drive Level").x,
            regular->CalcTextSizeA(16.0f, FLT_MAX, 0.0f, "Drive Level").x);
  // Monospace: every glyph has one advance.
  EXPECT_FLOAT_EQ(mono->FindGlyph('i')->AdvanceX, mono->FindGlyph('W')->AdvanceX);
  // Minus, infinity, a star and a smiley draw in every family (the last two
  // only from the fallback face), never as the substitute glyph.
  for (ImFont* f : {regular, medium, mono, font(Family::Proportional, 11.0f)}) {
    for (ImWchar c : {ImWchar{0x2212}, ImWchar{0x221E}, ImWchar{0x2605}, ImWchar{0x263A}}) {
      SCOPED_TRACE(c);
      EXPECT_NE(f->FindGlyphNoFallback(c), nullptr);
    }
  }
  // Large display text keeps the symbols it shows.
  EXPECT_NE(font(Family::Medium, 54.0f)->FindGlyphNoFallback(0x2212), nullptr);
}

TEST(ThemeFonts, NearestBakedSizeIsChosen) {
  Headless ui;
  EXPECT_FLOAT_EQ(font(Family::Proportional, 16.4f)->FontSize, 16.0f);
  EXPECT_FLOAT_EQ(font(Family::Medium, 40.0f)->FontSize, 26.0f);
  EXPECT_FLOAT_EQ(font(Family::Medium, 41.0f)->FontSize, 54.0f);
}

// ImGui's heap, counted: every block carries its size in front of it.
struct CountingAllocator {
  static constexpr std::size_t header = alignof(std::max_align_t);
  static void* allocate(std::size_t size, void* user) {
    auto* base = static_cast<unsigned char*>(std::malloc(size + header));
    if (base == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(base) = size;
    static_cast<CountingAllocator*>(user)->live += size;
    return base + header;
  }
  static void release(void* block, void* user) {
    if (block == nullptr) return;
    unsigned char* base = static_cast<unsigned char*>(block) - header;
    static_cast<CountingAllocator*>(user)->live -= *reinterpret_cast<std::size_t*>(base);
    std::free(base);
  }
  std::size_t live = 0;
};

using ThemeWindow = framework::testing::EditorWindowTest;

TEST_F(ThemeWindow, AnOpenEditorHoldsNoCopyOfItsFonts) {
  // The font files are referenced where they lie; the atlas's pixels live on
  // the GPU once the first frame is drawn. What stays with an open editor is
  // the context, its draw lists and the glyph tables of its 21 sizes (the
  // bulk: lookups by code point up to U+26FF, about 80 kB a size), some
  // 2.2 MB; a copy of the font files per size was 21 MB more.
  constexpr std::size_t open_editor_bytes_max = 4u << 20;
  CountingAllocator counter;
  ImGuiMemAllocFunc previous_allocate = nullptr;
  ImGuiMemFreeFunc previous_release = nullptr;
  void* previous_user = nullptr;
  ImGui::GetAllocatorFunctions(&previous_allocate, &previous_release, &previous_user);
  ImGui::SetAllocatorFunctions(&CountingAllocator::allocate, &CountingAllocator::release, &counter);
  {
    framework::testing::TestHost host(/*timers=*/true);
    framework::testing::TestParent parent(1040, 730);
    framework::EditorHost editor(host.host(),
                                 framework::EditorHooks{.build = [](ImGuiContext& c) { install_theme(c); },
                                                        .update = [](ImGuiContext&) {
                                                          panel_background();
                                                          ImGui::TextUnformatted("-60.0 dB");
                                                        }},
                                 framework::EditorSize{960, 690});
    ASSERT_TRUE(framework::testing::open_editor(editor, parent));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(editor.draw_frame());
    EXPECT_LT(counter.live, open_editor_bytes_max) << counter.live << " bytes held by ImGui";
    const ImFontAtlas& atlas = *editor.context()->IO.Fonts;
    int copies = 0;
    for (const ImFontConfig& config : atlas.ConfigData) copies += config.FontDataOwnedByAtlas ? 1 : 0;
    EXPECT_GT(atlas.ConfigData.Size, 0);
    EXPECT_EQ(copies, 0) << "font files copied into the atlas";
    editor.destroy();
  }
  EXPECT_EQ(counter.live, 0u) << "everything allocated here is freed here";
  ImGui::SetAllocatorFunctions(previous_allocate, previous_release, previous_user);
}

TEST(ThemeStyle, SpacingAndTextColourOverrideTheDarkPreset) {
  Headless ui;
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.ItemSpacing.x, 10.0f);
  EXPECT_EQ(style.ItemSpacing.y, 8.0f);
  EXPECT_EQ(style.FramePadding.x, 12.0f);
  EXPECT_EQ(style.FramePadding.y, 6.0f);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Text]), TEXT);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Border]), EDGE);
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
}

struct GradientCase {
  ImVec2 min;
  ImVec2 max;
  ImU32 top;
  ImU32 bottom;
};

TEST(GradientRect, FourVerticesTwoTrianglesOnTheWhitePixel) {
  Headless ui;
  const std::array cases{
      GradientCase{{10, 20}, {110, 70}, CARD_TOP, SURFACE},
      GradientCase{{0, 0}, {50, 50}, ACCENT, ACCENT},    // equal colours: a flat fill
      GradientCase{{5, 30}, {200, 30}, TEXT, PANEL},     // zero height: covers no area
  };
  for (const GradientCase& c : cases) {
    SCOPED_TRACE(c.max.y - c.min.y);
    ImDrawList* list = nullptr;
    int first_vtx = 0;
    int first_idx = 0;
    ui.frame([&] {
      list = ImGui::GetWindowDrawList();
      first_vtx = list->VtxBuffer.Size;
      first_idx = list->IdxBuffer.Size;
      gradient_rect(*list, c.min, c.max, c.top, c.bottom);
    });
    ASSERT_EQ(list->VtxBuffer.Size - first_vtx, 4);
    ASSERT_EQ(list->IdxBuffer.Size - first_idx, 6);
    const ImDrawVert* v = list->VtxBuffer.Data + first_vtx;
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const std::array<ImVec2, 4> corners{c.min, ImVec2(c.max.x, c.min.y), c.max, ImVec2(c.min.x, c.max.y)};
    const std::array<ImU32, 4> colours{c.top, c.top, c.bottom, c.bottom};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(v[i].pos.x, corners[i].x);
      EXPECT_EQ(v[i].pos.y, corners[i].y);
      EXPECT_EQ(v[i].col, colours[i]);
      EXPECT_EQ(v[i].uv.x, white.x);
      EXPECT_EQ(v[i].uv.y, white.y);
    }
    const ImDrawIdx* idx = list->IdxBuffer.Data + first_idx;
    const ImDrawIdx base = idx[0];
    const std::array<int, 6> expected{0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i] - base, expected[i]);
    // The triangles' area is the rectangle's (none for a zero height).
    const float area = (c.max.x - c.min.x) * (c.max.y - c.min.y);
    float covered = 0.0f;
    for (int t = 0; t < 2; ++t) {
      const ImVec2 a = list->VtxBuffer[idx[3 * t]].pos;
      const ImVec2 b = list->VtxBuffer[idx[3 * t + 1]].pos;
      const ImVec2 d = list->VtxBuffer[idx[3 * t + 2]].pos;
      covered += 0.5f * std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y));
    }
    EXPECT_FLOAT_EQ(covered, area);
  }
  EXPECT_EQ(framework::imgui_assert_count(), 0u);
}

TEST(PanelBackground, CoversTheWholeWindowUnderEverything) {
  Headless ui;
  ui.frame([] {
    panel_background();
    ImGui::TextUnformatted("small");
  });
  const ImDrawList& list = ui.draw_list();
  int at = -1;
  for (int i = 0; i + 3 < list.VtxBuffer.Size; ++i) {
    if (list.VtxBuffer[i].col == BACKGROUND_TOP && list.VtxBuffer[i + 3].col == PANEL) {
      at = i;
      break;
    }
  }
  ASSERT_GE(at, 0);
  EXPECT_EQ(list.VtxBuffer[at].pos.x, 0.0f);
  EXPECT_EQ(list.VtxBuffer[at].pos.y, 0.0f);
  EXPECT_EQ(list.VtxBuffer[at + 2].pos.x, 1040.0f);
  EXPECT_EQ(list.VtxBuffer[at + 2].pos.y, 730.0f);
  int text_at = -1;
  for (int i = 0; i < list.VtxBuffer.Size && text_at < 0; ++i) {
    if (list.VtxBuffer[i].col == TEXT) text_at = i;
  }
  EXPECT_LT(at, text_at);  // under the text drawn after it
}

}  // namespace
}  // namespace vorlix::ui
