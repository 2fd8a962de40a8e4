// Knob, meter, captions and the mode toggle.
#include "common/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/ui/kit_state.h"
#include "maths/elementary.h"

namespace vorlix::ui {
namespace {

constexpr float deg_to_rad = std::numbers::pi_v<float> / 180.0f;
constexpr float knob_line_width = 2.5f;
constexpr float pointer_width = 2.0f;
constexpr float label_size_small = 12.0f;
constexpr float label_size_large = 14.0f;
constexpr float large_knob_size = 100.0f;
constexpr float meter_label_height = 16.0f;
constexpr float meter_bar_height = 10.0f;
constexpr float meter_floor_db = -60.0f;
constexpr float mode_label_size = 12.0f;

constexpr ImU32 knob_shadow = IM_COL32(0, 0, 0, 140);
constexpr ImU32 body_top = IM_COL32(78, 82, 90, 255);
constexpr ImU32 body_bottom = IM_COL32(28, 30, 34, 255);
constexpr ImU32 body_ring = IM_COL32(10, 11, 12, 255);
constexpr ImU32 cap_top = IM_COL32(44, 47, 52, 255);
constexpr ImU32 cap_bottom = IM_COL32(33, 35, 40, 255);
constexpr ImU32 cap_ring = IM_COL32(255, 255, 255, 22);

constexpr char minus_infinity[] = "\xE2\x88\x92\xE2\x88\x9E";  // U+2212 U+221E

// A negative index means the key has no mapping, and it counts as not pressed. Passing repeat as
// true lets a held arrow key keep stepping the value.
bool key_pressed(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, true);
}

std::uint8_t channel(ImU32 packed, int shift) { return static_cast<std::uint8_t>((packed >> shift) & 0xFF); }

// One colour channel of a vertical gradient, to the nearest integer and
// clamped to a byte.
ImU32 blend_channel(ImU32 top, ImU32 bottom, int shift, float t) {
  // Rounds to the nearest step and clamps, so a t outside 0 to 1 still gives a byte. Example: a 0,
  // b 255, t 0.5 gives 127.5, which rounds to 128.
  const float a = channel(top, shift);
  const float b = channel(bottom, shift);
  const float v = std::clamp(std::round(a + (b - a) * t), 0.0f, 255.0f);
  return static_cast<ImU32>(v) << shift;
}

// The alpha of top and bottom is ignored, so the result is always opaque.
ImU32 gradient_at(ImU32 top, ImU32 bottom, float t) {
  return blend_channel(top, bottom, IM_COL32_R_SHIFT, t) | blend_channel(top, bottom, IM_COL32_G_SHIFT, t) |
         blend_channel(top, bottom, IM_COL32_B_SHIFT, t) | IM_COL32_A_MASK;
}

// Centres the next item of width w in a cell of width cell_width that starts
// at left (no centring without a cell width).
void centre_next(float left, float cell_width, float w) {
  // Only x moves and the cursor's y is kept. Example: left 10, cell 100, w 60 places the item at
  // 30. An item wider than the cell is clamped to start at left rather than at a negative offset.
  if (cell_width <= 0.0f) return;
  ImGui::SetCursorScreenPos(ImVec2(left + std::max(0.0f, (cell_width - w) * 0.5f), ImGui::GetCursorScreenPos().y));
}

}  // namespace

// Point i lies at start_deg + i * sweep_deg * t / 64 degrees, on a circle 1.5 inside radius so the
// stroke stays within the knob. Example: sweep_deg 270 and t 0.5 give steps of 2.109375 degrees.
// With t 0 every point lands on the start.
std::array<ImVec2, knob_arc_point_count> knob_arc_points(float start_deg, float sweep_deg, float t, ImVec2 centre,
                                                         float radius) {
  std::array<ImVec2, knob_arc_point_count> points{};
  const float r = radius - 1.5f;
  for (int i = 0; i < knob_arc_point_count; ++i) {
    const float a = (start_deg + static_cast<float>(i) * sweep_deg * t / 64.0f) * deg_to_rad;
    points[static_cast<std::size_t>(i)] = ImVec2(centre.x + r * maths::cos(a), centre.y + r * maths::sin(a));
  }
  return points;
}

// Builds one triangle fan of glow_disc_segments triangles. The vertices are the centre, the rim
// point at angle 0, and then glow_disc_segments more rim points. Each vertex is coloured by its
// height: the top of the disc gets top and the bottom gets bottom. A zero radius takes the
// midpoint colour rather than dividing by zero.
void glow_disc(ImDrawList& list, ImVec2 centre, float radius, ImU32 top, ImU32 bottom) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const float y_top = centre.y - radius;
  const float height = 2.0f * radius;
  const auto colour_at = [&](float y) { return gradient_at(top, bottom, height > 0.0f ? (y - y_top) / height : 0.5f); };
  // The base must be read before any vertex is written, because the indices below are offsets from
  // it.
  const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  list.PrimReserve(glow_disc_segments * 3, glow_disc_segments + 2);
  list.PrimWriteVtx(centre, uv, colour_at(centre.y));
  const ImVec2 first(centre.x + radius, centre.y);
  list.PrimWriteVtx(first, uv, colour_at(first.y));
  // Vertex k sits at angle (k - 1) * 2π / glow_disc_segments. The last one falls at 2π on the
  // first rim point, which closes the fan without wrapping indices.
  for (int k = 2; k <= glow_disc_segments + 1; ++k) {
    const float phi = static_cast<float>(k - 1) * 2.0f * std::numbers::pi_v<float> / glow_disc_segments;
    const ImVec2 p(centre.x + radius * maths::cos(phi), centre.y + radius * maths::sin(phi));
    list.PrimWriteVtx(p, uv, colour_at(p.y));
  }
  // Each triangle joins the centre with rim vertices k - 1 and k.
  for (int k = 2; k <= glow_disc_segments + 1; ++k) {
    list.PrimWriteIdx(base);
    list.PrimWriteIdx(static_cast<ImDrawIdx>(base + k - 1));
    list.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
  }
}

// Example: value 5 in 0 to 10 gives 0.5. An empty range with value equal to min gives 0/0, and the
// NaN check turns that into 0. Infinities are clamped.
float knob_fraction(float value, Range range) {
  const float t = (value - range.min) / (range.max - range.min);
  return std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
}

float knob_pointer_deg(float t) { return knob_start_deg + knob_sweep_deg * t; }

// The ID comes from the current ID stack, so two knobs need distinct scopes around them;
// param_knob_centred supplies one with its label. A drag start takes keyboard focus and records
// this knob as drag owner, along with an unsnapped copy of the value that later frames accumulate
// into.
Response knob(float& value, Range range, float default_value, float size, ImU32 accent, Snap snap) {
  const ImGuiID id = ImGui::GetID("##knob");
  Response r = interact(id, ImVec2(size, size), Sense{.click_drag = true, .any_button = true, .focusable = true});
  detail::KitState& state = detail::kit_state();
  const ImGuiIO& io = ImGui::GetIO();
  const auto apply = [snap](float v) { return snap != nullptr ? snap(v) : v; };
  if (r.drag_started) {
    request_focus(id);
    r.has_focus = true;
    state.drag_owner = id;
    state.drag_value = value;
  }
  // Only the knob that started the drag follows the mouse. Moving up (negative dy) raises the
  // value, so knob_drag_points of upward travel covers the whole range, scaled by knob_fine_scale
  // while Shift is held.
  if (r.dragged && state.drag_owner == id) {
    const float scale = io.KeyShift ? knob_fine_scale : 1.0f;
    const float dy = io.MouseDelta.y;
    if (dy != 0.0f) {
      // Without a rule the bound value itself is the drag's value.
      const float from = snap != nullptr ? state.drag_value : value;
      state.drag_value = std::clamp(from + (range.max - range.min) * dy / -knob_drag_points * scale, range.min,
                                    range.max);
      value = apply(state.drag_value);
    }
  }
  // On release the ownership is dropped, so the next drag starts from the value at that moment.
  if (!r.dragged && state.drag_owner == id) state.drag_owner = 0;
  if (r.double_clicked) value = default_value;
  // Arrow keys act only while focused and while no text edit is open. Steps are 1, or 0.1 with
  // Shift, in the value's own units rather than as a fraction of the range.
  if (r.has_focus && state.editing == 0) {
    const float step = io.KeyShift ? 0.1f : 1.0f;
    if (key_pressed(ImGuiKey_UpArrow) || key_pressed(ImGuiKey_RightArrow)) {
      value = apply(std::min(value + step, range.max));
    }
    if (key_pressed(ImGuiKey_DownArrow) || key_pressed(ImGuiKey_LeftArrow)) {
      value = apply(std::max(value - step, range.min));
    }
  }

  const float t = knob_fraction(value, range);
  const ImVec2 m = r.rect.GetCenter();
  const float big_r = knob_radius(size);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const auto track = knob_arc_points(knob_start_deg, knob_sweep_deg, 1.0f, m, big_r);
  list.AddPolyline(track.data(), knob_arc_point_count, DIM, ImDrawFlags_None, knob_line_width);
  // The value arc is skipped at the minimum, where all of its points would coincide.
  if (t >= 0.001f) {
    const auto arc = knob_arc_points(knob_start_deg, knob_sweep_deg, t, m, big_r);
    list.AddPolyline(arc.data(), knob_arc_point_count, accent, ImDrawFlags_None, knob_line_width);
  }
  const float body_r = big_r - 7.0f;
  // The shadow is shifted 2 down with radius big_r - 6, so it shows one point beyond the body's
  // lower edge.
  list.AddCircleFilled(ImVec2(m.x, m.y + 2.0f), big_r - 6.0f, knob_shadow);
  glow_disc(list, m, body_r, body_top, body_bottom);
  list.AddCircle(m, body_r, body_ring, 0, 1.0f);
  const float cap_r = 0.74f * body_r;
  glow_disc(list, m, cap_r, cap_top, cap_bottom);
  list.AddCircle(m, cap_r, cap_ring, 0, 1.0f);
  const float theta = knob_pointer_deg(t) * deg_to_rad;
  const ImVec2 d(maths::cos(theta), maths::sin(theta));
  // The pointer runs from 35 percent of the cap radius to 2 inside its rim, at the same angle as
  // the end of the value arc.
  list.AddLine(m + d * (0.35f * cap_r), m + d * (cap_r - 2.0f), TEXT, pointer_width);
  if (r.has_focus) list.AddCircle(m, big_r + 2.0f, accent, 0, 1.0f);
  return r;
}

namespace {

// Only sizes strictly above 100 use the larger label; a size of exactly 100 uses 12.
float knob_label_size(float knob_size) { return knob_size > large_knob_size ? label_size_large : label_size_small; }

}  // namespace

void knob_label(std::string_view text, float size) { label(text, MUTED, knob_label_size(size)); }

Response param_knob_centred(std::string_view label_text, float& value, Range range, float default_value,
                            std::string_view unit, float size, ImU32 accent, float cell_width, Snap snap,
                            int decimals) {
  // Scoping by the label keeps the knob's "##knob" and the field's "##value" distinct between
  // knobs. Two knobs with the same label in one scope would share IDs.
  ImGui::PushID(label_text.data(), label_text.data() + label_text.size());
  // Captured once so the knob, label and field are all centred in the same cell.
  const float left = ImGui::GetCursorScreenPos().x;
  centre_next(left, cell_width, size);
  const Response r = knob(value, range, default_value, size, accent, snap);
  const float label_size = knob_label_size(size);
  centre_next(left, cell_width, text_size(label_text, label_size).x);
  label(label_text, MUTED, label_size);
  // Measured from the value after the knob has run this frame, so the field stays centred as its
  // text changes.
  const float field_w = number_field_size(value, range.min, range.max, unit, decimals).x;
  centre_next(left, cell_width, field_w);
  number_field("##value", value, range.min, range.max, number_field_step, unit, snap, decimals);
  ImGui::PopID();
  return r;
}

Response param_knob(std::string_view label_text, float& value, Range range, float default_value,
                    std::string_view unit, float size, ImU32 accent, Snap snap) {
  // A cell width of 0 turns off centring, so the three items start at the cursor.
  return param_knob_centred(label_text, value, range, default_value, unit, size, accent, 0.0f, snap);
}

// Maps -60 dB to 0 and 0 dB to 1. Example: -30 dB gives 30 / 60 = 0.5. Levels above 0 dB clamp to
// 1, and NaN gives 0.
float level_fraction(float level_db) {
  const float f = (level_db - meter_floor_db) / -meter_floor_db;
  return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

int level_text(char* out, int capacity, float level_db) {
  if (capacity <= 0) return 0;
  // The negated comparison is also true for NaN, so NaN and any level at or below -60 dB print as
  // minus infinity.
  const int n = !(level_db > meter_floor_db)
                    ? std::snprintf(out, static_cast<std::size_t>(capacity), "%s", minus_infinity)
                    : std::snprintf(out, static_cast<std::size_t>(capacity), "%.1f dB", static_cast<double>(level_db));
  // snprintf reports the length it would have written, and that length can exceed the buffer.
  // Clamping to capacity - 1 returns the count actually stored, and a negative error becomes 0.
  return std::clamp(n, 0, capacity - 1);
}

float level_value_width() {
  // Monospace, so every value of this many characters is as wide.
  return text_size("-60.0 dB", monospace_text_size, Family::Monospace).x;
}

// Lays out one row: the label centred in label_width, a gap, the bar, another gap, then the value.
// The row height is the tallest of the three, and each is centred vertically in it.
void level_meter(std::string_view label_text, float level_db, ImU32 colour, float width, float label_width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Keeps the bar at least one point wide.
  width = std::max(width, 1.0f);
  std::array<char, 32> text{};
  const std::string_view value(text.data(),
                               static_cast<std::size_t>(level_text(text.data(), static_cast<int>(text.size()), level_db)));
  const ImVec2 value_size = text_size(value, monospace_text_size, Family::Monospace);
  const float row_h = std::max({meter_label_height, meter_bar_height, value_size.y});
  ImDrawList& list = *ImGui::GetWindowDrawList();

  const ImVec2 label_size = text_size(label_text, 11.0f);
  const ImVec2 box(origin.x, origin.y + (row_h - meter_label_height) * 0.5f);
  paint_text(list,
             ImVec2(box.x + (label_width - label_size.x) * 0.5f, box.y + (meter_label_height - label_size.y) * 0.5f),
             label_text, MUTED, 11.0f);

  const ImVec2 bar_min(origin.x + label_width + style.ItemSpacing.x, origin.y + (row_h - meter_bar_height) * 0.5f);
  const ImVec2 bar_max(bar_min.x + width, bar_min.y + meter_bar_height);
  list.AddRectFilled(bar_min, bar_max, WELL, 1.0f);
  const float f = level_fraction(level_db);
  if (f > 0.0f) list.AddRectFilled(bar_min, ImVec2(bar_min.x + width * f, bar_max.y), colour, 1.0f);
  list.AddRect(bar_min, bar_max, EDGE, 1.0f);

  const float value_x = bar_max.x + style.ItemSpacing.x;
  paint_text(list, ImVec2(value_x, origin.y + (row_h - value_size.y) * 0.5f), value, TEXT, monospace_text_size,
             Family::Monospace);
  // Reserves the row from the origin to the end of the value text, so the next item starts below
  // it.
  ImGui::Dummy(ImVec2(value_x + value_size.x - origin.x, row_h));
}

// Wraps the label just drawn as a response. Only rect and hovered are filled in; the other fields
// keep their defaults.
Response section_label(std::string_view text) {
  label(text, MUTED, 11.0f);
  Response r;
  r.rect = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  r.hovered = ImGui::IsItemHovered();
  return r;
}

void value_line(std::string_view caption, std::string_view value, ImU32 colour) {
  label(caption, MUTED, 11.0f);
  label(value, colour, 13.0f, Family::Monospace);
  space(10.0f);
}

ImVec2 selectable_label_size(std::string_view text, float size) {
  return text_size(text, size) + ImGui::GetStyle().FramePadding * 2.0f;
}

Response selectable_label(std::string_view text, bool selected, float size, ImU32 text_colour, ImVec2 cell) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The ID comes from the text, so two labels with the same text in one ID scope act as one.
  const ImGuiID id = ImGui::GetID(text.data(), text.data() + text.size());
  // The cell is used only when both sides are positive; otherwise the text's size plus frame
  // padding is used.
  const bool fixed = cell.x > 0.0f && cell.y > 0.0f;
  Response r = interact(id, fixed ? cell : selectable_label_size(text, size), Sense{.focusable = true, .latch_double_click = false});
  // A click counts only with the primary button, or through focus activation.
  r.clicked = (r.clicked && r.primary) || focus_activated(id);
  const bool active = r.dragged;
  const bool lit = active || r.hovered || r.has_focus;
  const ImU32 border = active ? ACCENT : (r.hovered || r.has_focus ? HOVERED_STROKE : EDGE);
  const float expand = (active || r.hovered) ? 1.0f : 0.0f;
  const ImVec2 min_corner = r.rect.Min - ImVec2(expand, expand);
  const ImVec2 max_corner = r.rect.Max + ImVec2(expand, expand);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // An unselected label that is idle draws only its text. A selected one keeps its selection fill
  // while its border still follows hover and drag.
  if (selected || lit) {
    const ImU32 fill = selected ? SELECTION_FILL : (active ? ACTIVE_FILL : HOVERED_FILL);
    list.AddRectFilled(min_corner, max_corner, fill, widget_radius);
    list.AddRect(min_corner, max_corner, border, widget_radius);
  }
  // In a cell the text is centred; otherwise it sits at the frame padding.
  const ImVec2 text_pos = fixed ? r.rect.GetCenter() - text_size(text, size) * 0.5f : r.rect.Min + style.FramePadding;
  paint_text(list, text_pos, text, text_colour, size);
  return r;
}

namespace {

struct StateLook {
  ImU32 fill;
  ImU32 border;
  float expand;
};

// Fill, border and expansion of an interactive widget in its current state;
// a focused widget looks hovered.
StateLook look_of(const Response& r) {
  // The checks run in order, so a drag outranks hover and hover outranks focus. Focus alone does
  // not expand the frame.
  if (r.dragged) return {ACTIVE_FILL, ACCENT, 1.0f};
  if (r.hovered) return {HOVERED_FILL, HOVERED_STROKE, 1.0f};
  if (r.has_focus) return {HOVERED_FILL, HOVERED_STROKE, 0.0f};
  return {IDLE_FILL, EDGE, 0.0f};
}

void paint_frame(ImDrawList& list, const ImRect& rect, const StateLook& look) {
  const ImVec2 e(look.expand, look.expand);
  list.AddRectFilled(rect.Min - e, rect.Max + e, look.fill, widget_radius);
  list.AddRect(rect.Min - e, rect.Max + e, look.border, widget_radius);
}

}  // namespace

Response button(std::string_view text, float size, ImVec2 min_size, ImU32 text_colour) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = ImGui::GetID(text.data(), text.data() + text.size());
  const ImVec2 inner = text_size(text, size);
  const ImVec2 natural = inner + style.FramePadding * 2.0f;
  // The natural size grows to min_size on each axis, and the text stays centred in the result.
  Response r = interact(id, ImVec2(std::max(natural.x, min_size.x), std::max(natural.y, min_size.y)),
                        Sense{.focusable = true, .latch_double_click = false});
  r.clicked = (r.clicked && r.primary) || focus_activated(id);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  paint_frame(list, r.rect, look_of(r));
  paint_text(list, r.rect.GetCenter() - inner * 0.5f, text, text_colour, size);
  return r;
}

Response check_box(std::string_view caption, bool& checked, float size) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = ImGui::GetID(caption.data(), caption.data() + caption.size());
  const ImVec2 text = text_size(caption, size);
  const float box = size + 2.0f;
  const float gap = style.ItemInnerSpacing.x;
  // The hit rectangle covers both the box and the caption, so a click on the text also toggles.
  Response r = interact(id, ImVec2(box + gap + text.x, std::max(box, text.y)), Sense{.focusable = true, .latch_double_click = false});
  r.clicked = (r.clicked && r.primary) || focus_activated(id);
  // The toggle happens before painting, so the mark shows the new state in the same frame.
  if (r.clicked) checked = !checked;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const ImVec2 box_min(r.rect.Min.x, r.rect.GetCenter().y - box * 0.5f);
  const ImRect box_rect(box_min, box_min + ImVec2(box, box));
  paint_frame(list, box_rect, look_of(r));
  if (checked) {
    // A check mark in the foreground stroke.
    const float u = box / 6.0f;
    // The points are in sixths of the box, so the mark scales with the text size.
    const std::array<ImVec2, 3> mark{box_min + ImVec2(1.3f * u, 3.1f * u), box_min + ImVec2(2.5f * u, 4.3f * u),
                                     box_min + ImVec2(4.8f * u, 1.7f * u)};
    list.AddPolyline(mark.data(), 3, TEXT, ImDrawFlags_None, 2.0f);
  }
  paint_text(list, ImVec2(box_rect.Max.x + gap, r.rect.GetCenter().y - text.y * 0.5f), caption, TEXT, size);
  return r;
}

// Clicking MAIN clears advanced and clicking ADVANCED sets it. The return value is the state after
// this frame's clicks.
bool mode_toggle(bool& advanced) {
  const Response main = selectable_label("MAIN", !advanced, mode_label_size);
  if (main.hovered) tooltip(main_mode_help);
  if (main.clicked) advanced = false;
  ImGui::SameLine();
  const Response all = selectable_label("ADVANCED", advanced, mode_label_size);
  if (all.hovered) tooltip(advanced_mode_help);
  if (all.clicked) advanced = true;
  return advanced;
}

ImVec2 mode_toggle_size() {
  const ImVec2 main = selectable_label_size("MAIN", mode_label_size);
  const ImVec2 all = selectable_label_size("ADVANCED", mode_label_size);
  // Must match mode_toggle's layout: the same label sizes, joined by SameLine's default gap of
  // ItemSpacing.x.
  return ImVec2(main.x + ImGui::GetStyle().ItemSpacing.x + all.x, std::max(main.y, all.y));
}

}  // namespace vorlix::ui
