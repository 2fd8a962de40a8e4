// The cycle scope: the last completed cycles of the tracked note as Tessik put
// them out, overlaid on one period, so the per-cycle pattern can be seen at
// work. Reads only a copy of the view; keeps nothing between frames.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstddef>

#include "common/ui/painter.h"
#include "tessik/core/processor.h"

namespace vorlix {

inline constexpr float cycle_scope_height = 140.0f;
inline constexpr float scope_peak_floor = 0.000001f;  // the peak of an all-silent scope
inline constexpr float scope_trace_span = 0.48f;      // the peak reaches this share of the plot's height from its centre
// Rows 0..6, oldest first; row 7, the cycle still running, counts for the
// peak but is not drawn.
inline constexpr std::size_t scope_trace_count = tessik_scope_rows - 1;

// The largest absolute sample of all eight rows, at least scope_peak_floor.
// A non-finite sample counts as 0, so one bad value cannot flatten the traces.
[[nodiscard]] float scope_peak(const TessikScope& scope);

// The plot inside the scope's rectangle (10 points in, 20 under the title,
// 8 at the bottom).
[[nodiscard]] ImRect scope_plot(const ImRect& rect);

// The points of one row across the plot: point j at x = left + w × j / 63,
// positive samples upwards from the centre line, the peak at 0.48 × the
// plot's height; non-finite samples lie on the centre line.
[[nodiscard]] std::array<ImVec2, tessik_scope_points> scope_trace(const std::array<float, tessik_scope_points>& row,
                                                                 const ImRect& plot, float peak);

struct TraceStroke {
  ImU32 colour = 0;  // unmultiplied, as the painter takes it
  float width = 1.0f;
};

// Row i's stroke: a pale grey of rising opacity for the older rows, the accent
// (2 points) for the newest completed cycle.
[[nodiscard]] TraceStroke scope_trace_stroke(std::size_t row);

// Paints the scope into rect: the well, title, grid and centre line, then
// either "play a note" (no scope yet) or the seven traces.
void draw_cycle_scope(ui::Painter& painter, const ImRect& rect, const TessikView& view);

// Allocates width × height at the cursor (width 0: the whole width still
// available), sensing hovering only, and paints the scope there.
void cycle_scope(const TessikView& view, float height, float width = 0.0f);

}  // namespace vorlix
