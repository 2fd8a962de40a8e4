// The editor's one look: the palette, the embedded font families, the toolkit
// style, and the gradient meshes behind the editor and every card.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace vorlix::ui {

// Opaque sRGB palette colours, as ImGui packs them (unmultiplied alpha).
inline constexpr ImU32 ACCENT = IM_COL32(255, 1, 96, 255);
inline constexpr ImU32 TEXT = IM_COL32(232, 233, 236, 255);
inline constexpr ImU32 MUTED = IM_COL32(140, 146, 156, 255);
inline constexpr ImU32 DIM = IM_COL32(70, 74, 82, 255);
inline constexpr ImU32 EDGE = IM_COL32(44, 47, 53, 255);
inline constexpr ImU32 SURFACE = IM_COL32(25, 27, 31, 255);
inline constexpr ImU32 CARD_TOP = IM_COL32(34, 36, 41, 255);
inline constexpr ImU32 GRID = IM_COL32(24, 26, 30, 255);
inline constexpr ImU32 WELL = IM_COL32(9, 10, 11, 255);
inline constexpr ImU32 PANEL = IM_COL32(14, 15, 17, 255);
inline constexpr ImU32 BACKGROUND_TOP = IM_COL32(20, 21, 24, 255);
inline constexpr ImU32 PALE = IM_COL32(184, 192, 204, 255);
inline constexpr ImU32 BLUE = IM_COL32(126, 167, 216, 255);

// Widget-state colours of the theme.
inline constexpr ImU32 SELECTION_FILL = IM_COL32(110, 6, 46, 255);
inline constexpr ImU32 IDLE_FILL = IM_COL32(35, 38, 43, 255);
inline constexpr ImU32 HOVERED_FILL = IM_COL32(45, 48, 54, 255);
inline constexpr ImU32 HOVERED_STROKE = IM_COL32(78, 82, 90, 255);
inline constexpr ImU32 ACTIVE_FILL = IM_COL32(58, 18, 34, 255);
inline constexpr float widget_radius = 3.0f;

// A palette colour with an opacity of 0 to 255 (unmultiplied).
constexpr ImU32 with_alpha(ImU32 colour, std::uint8_t alpha) {
  return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

// Font families. Each baked font is the family's first face with the
// fallback faces merged behind it for the glyphs the first one lacks.
enum class Family : std::uint8_t {
  Proportional = 0,  // "regular" (Roboto Condensed Regular), then DejaVu Sans
  Medium = 1,        // "medium" (Roboto Condensed Medium), then DejaVu Sans
  Monospace = 2,     // DejaVu Sans Mono, then DejaVu Sans
};

// Text sizes are ImGui pixel sizes (ascender to descender), taken as points.
inline constexpr float body_text_size = 16.0f;
inline constexpr float small_text_size = 9.0f;
inline constexpr float monospace_text_size = 12.0f;
inline constexpr float heading_text_size = 18.0f;

// The baked font of the family nearest to size (exact for every size the
// editor uses). Needs install_theme on the current context; the default font
// otherwise.
ImFont* font(Family family, float size);

// Fonts, style and the widget kit's per-window state, installed into one
// editor window's context before its first frame. Builds the font atlas's
// glyphs; the renderer uploads its texture afterwards.
void install_theme(ImGuiContext& context);

// Paints the editor background over the current window's full rectangle:
// BACKGROUND_TOP at the top to PANEL at the bottom. Call first in a frame.
void panel_background();

// Adds a vertical gradient over [min, max] to the list as one mesh of four
// vertices and two triangles, textured with the atlas's white pixel.
void gradient_rect(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom);

}  // namespace vorlix::ui
