// Fonts, style and background of the editor.
#include "common/ui/theme.h"

#include <array>
#include <cmath>

#include "common/ui/fonts.h"
#include "common/ui/kit_state.h"

namespace vorlix::ui {
namespace {

// Every text size the editor draws, per family.
constexpr std::array proportional_sizes{9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 18.0f};
constexpr std::array medium_sizes{12.0f, 14.0f, 16.0f, 18.0f, 26.0f, 54.0f};
constexpr std::array monospace_sizes{11.0f, 12.0f, 13.0f, 14.0f, 16.0f};

// Glyphs taken from the first face: Latin-1, dashes, quotes, bullet, ellipsis,
// arrows, minus and infinity (a code point the face lacks is left to the
// fallback).
constexpr ImWchar primary_ranges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201E, 0x2022, 0x2022, 0x2026,
                                      0x2026, 0x2190, 0x2193, 0x2212, 0x2212, 0x221E, 0x221E, 0};
// Glyphs the fallback face fills in: Latin Extended-A, punctuation, arrows,
// mathematical operators, geometric shapes and miscellaneous symbols.
constexpr ImWchar fallback_ranges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF,
                                       0x25A0, 0x25FF, 0x2600, 0x26FF, 0};
// The other sizes (captions, headings, note names) take only the symbols the
// editor's own texts use; a full fallback at every size would make the atlas
// several times larger.
constexpr ImWchar symbol_ranges[] = {0x2013, 0x2014, 0x2022, 0x2022, 0x2190, 0x2193, 0x2212, 0x2212, 0x221E, 0x221E, 0};

// The sizes of body text, buttons, tooltips and value texts, where any
// character a host or a user may bring should draw.
bool full_fallback(Family family, float size) {
  switch (family) {
    case Family::Proportional: return size >= 11.0f && size <= body_text_size;
    case Family::Medium: return size == body_text_size;
    case Family::Monospace: return size == 12.0f || size == 13.0f;
  }
  return false;
}

// Registers the static font file data at size without copying it. ImGui
// copies data it does not own (one copy per size: megabytes per window) and
// frees data it owns when its input is cleared; so the atlas is handed the
// file as its own, which it takes without a copy, and the entry is marked
// foreign at once, so nothing ever frees it.
ImFont* add_face(ImFontAtlas& atlas, std::span<const unsigned char> data, float size, const ImWchar* ranges,
                 bool merge) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = true;
  config.FontNo = 0;
  config.MergeMode = merge;
  config.GlyphRanges = ranges;
  // Bytes are only read; ImGui's signature is not const.
  void* bytes = const_cast<unsigned char*>(data.data());
  ImFont* font = atlas.AddFontFromMemoryTTF(bytes, static_cast<int>(data.size()), size, &config, ranges);
  if (!atlas.ConfigData.empty() && atlas.ConfigData.back().FontData == bytes) {
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
  }
  return font;
}

void add_family(detail::KitState& state, ImFontAtlas& atlas, Family family, std::span<const unsigned char> face,
                std::span<const float> sizes) {
  for (float size : sizes) {
    if (state.font_count >= detail::baked_fonts_max) return;
    ImFont* font = add_face(atlas, face, size, primary_ranges, false);
    add_face(atlas, font_symbols(), size, full_fallback(family, size) ? fallback_ranges : symbol_ranges, true);
    state.fonts[static_cast<std::size_t>(state.font_count++)] = {family, size, font};
  }
}

ImVec4 colour(ImU32 packed) { return ImGui::ColorConvertU32ToFloat4(packed); }

void apply_style(ImGuiStyle& style) {
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = colour(TEXT);
  c[ImGuiCol_TextDisabled] = colour(MUTED);
  c[ImGuiCol_WindowBg] = colour(PANEL);
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = colour(SURFACE);
  c[ImGuiCol_Border] = colour(EDGE);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = colour(IDLE_FILL);
  c[ImGuiCol_FrameBgHovered] = colour(HOVERED_FILL);
  c[ImGuiCol_FrameBgActive] = colour(ACTIVE_FILL);
  c[ImGuiCol_Button] = colour(IDLE_FILL);
  c[ImGuiCol_ButtonHovered] = colour(HOVERED_FILL);
  c[ImGuiCol_ButtonActive] = colour(ACTIVE_FILL);
  c[ImGuiCol_Header] = colour(SELECTION_FILL);
  c[ImGuiCol_HeaderHovered] = colour(HOVERED_FILL);
  c[ImGuiCol_HeaderActive] = colour(ACTIVE_FILL);
  c[ImGuiCol_CheckMark] = colour(TEXT);
  c[ImGuiCol_SliderGrab] = colour(TEXT);
  c[ImGuiCol_SliderGrabActive] = colour(ACCENT);
  c[ImGuiCol_Separator] = colour(EDGE);
  c[ImGuiCol_SeparatorHovered] = colour(HOVERED_STROKE);
  c[ImGuiCol_SeparatorActive] = colour(ACCENT);
  c[ImGuiCol_ResizeGrip] = colour(EDGE);
  c[ImGuiCol_ResizeGripHovered] = colour(HOVERED_STROKE);
  c[ImGuiCol_ResizeGripActive] = colour(ACCENT);
  c[ImGuiCol_TextSelectedBg] = colour(SELECTION_FILL);
  c[ImGuiCol_TitleBg] = colour(SURFACE);
  c[ImGuiCol_TitleBgActive] = colour(SURFACE);
  c[ImGuiCol_TitleBgCollapsed] = colour(SURFACE);
  c[ImGuiCol_ScrollbarBg] = colour(WELL);
  c[ImGuiCol_NavHighlight] = colour(ACCENT);
  style.ItemSpacing = ImVec2(10.0f, 8.0f);
  style.FramePadding = ImVec2(12.0f, 6.0f);
  style.FrameRounding = widget_radius;
  style.GrabRounding = widget_radius;
  style.WindowRounding = 6.0f;
  style.PopupRounding = 6.0f;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.ChildBorderSize = 1.0f;
}

}  // namespace

ImFont* font(Family family, float size) {
  const detail::KitState& state = detail::kit_state();
  ImFont* best = nullptr;
  float best_distance = 0.0f;
  for (int i = 0; i < state.font_count; ++i) {
    const detail::BakedFont& baked = state.fonts[static_cast<std::size_t>(i)];
    if (baked.family != family) continue;
    const float distance = std::fabs(baked.size - size);
    if (best == nullptr || distance < best_distance) {
      best = baked.font;
      best_distance = distance;
    }
  }
  return best != nullptr ? best : ImGui::GetFont();
}

void install_theme(ImGuiContext& context) {
  ImGuiContext* const previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(&context);
  detail::KitState& state = detail::kit_state();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;

  ImFontAtlas& atlas = *io.Fonts;
  atlas.Clear();
  state.font_count = 0;
  // Body and button text: 16 points, proportional; it is the atlas's default
  // font, so every text without a size of its own uses it.
  add_family(state, atlas, Family::Proportional, font_regular(), std::array{body_text_size});
  std::array<float, proportional_sizes.size() - 1> other_sizes{};
  std::size_t n = 0;
  for (float size : proportional_sizes) {
    if (size != body_text_size) other_sizes[n++] = size;
  }
  add_family(state, atlas, Family::Proportional, font_regular(), other_sizes);
  add_family(state, atlas, Family::Medium, font_medium(), medium_sizes);
  add_family(state, atlas, Family::Monospace, font_monospace(), monospace_sizes);
  atlas.Build();
  io.FontDefault = state.fonts[0].font;

  ImGuiStyle style = ImGui::GetStyle();
  apply_style(style);
  ImGui::GetStyle() = style;
  ImGui::SetCurrentContext(previous);
}

void gradient_rect(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  list.PrimReserve(6, 4);
  list.PrimWriteVtx(ImVec2(min.x, min.y), uv, top);
  list.PrimWriteVtx(ImVec2(max.x, min.y), uv, top);
  list.PrimWriteVtx(ImVec2(max.x, max.y), uv, bottom);
  list.PrimWriteVtx(ImVec2(min.x, max.y), uv, bottom);
  for (int i : {0, 1, 2, 0, 2, 3}) list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void panel_background() {
  ImGuiWindow& window = *ImGui::GetCurrentWindow();
  // The window's own clip keeps half its padding free at the sides; the
  // background covers the whole window.
  window.DrawList->PushClipRect(window.Pos, window.Pos + window.Size, false);
  gradient_rect(*window.DrawList, window.Pos, window.Pos + window.Size, BACKGROUND_TOP, PANEL);
  window.DrawList->PopClipRect();
}

}  // namespace vorlix::ui
