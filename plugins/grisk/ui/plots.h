// The Grisk panel's two drawing surfaces: the transfer plot (the static curve
// of the shaper at the current curve, drive and bias) and the harmonics
// display (input beside output level of harmonics 1 to 16, with the Push
// harmonic and the Floor and Bright marks). Both take no input and keep no
// state; each is a paint function of a painter and plain inputs, wrapped by a
// widget that allocates its area in the current layout.
#pragma once

#include <imgui.h>

#include <array>

#include "common/dsp/settings.h"
#include "common/ui/painter.h"
#include "grisk/core/view.h"

namespace vorlix {

inline constexpr int transfer_point_count = 161;
inline constexpr float transfer_plot_size = 236.0f;  // points, the panel's plot
inline constexpr float transfer_span = 1.1f;         // the x and y ranges run over ±1.1
inline constexpr float harmonics_display_height = 290.0f;
inline constexpr float harmonics_floor_db = -72.0f;  // the display's bottom; no bar at or below

// The transfer plot's curve: x runs over ±1.1 in 161 steps, y is the curve at
// drive gain × 0.35 × x plus the bias, less the curve at the bias (so silence
// stays at the centre), clamped to ±1.1. A value of ±1 lies d points from
// centre, y upwards.
std::array<ImVec2, transfer_point_count> transfer_curve(const GriskSettings& settings, ImVec2 centre, float d);

// Paints the plot on the square of side size whose top-left corner is min:
// well, grid, axes, the unity line, the curve, the title and the outline,
// clipped to the square.
void paint_transfer_plot(ui::Painter& painter, ImVec2 min, float size, const GriskSettings& settings);

// Allocates exactly size × size points (hover only) and paints the plot there.
void transfer_plot(const GriskSettings& settings, float size);

// Paints the display on [min, max]: well, a dB scale from 0 to -60, an input
// (PALE) and an output (ACCENT) bar per harmonic, the harmonic numbers (the
// Push harmonic in ACCENT while push is not 0), the FLOOR and BRIGHT marks
// where they fall within the 16 columns, the titles and the outline, clipped
// to the rectangle.
void paint_harmonics_display(ui::Painter& painter, ImVec2 min, ImVec2 max, const GriskView& view,
                             const GriskSettings& settings);

// Allocates width × 290 points (hover only) and paints the display there;
// the panel passes the width still available in its row.
void harmonics_display(const GriskView& view, const GriskSettings& settings, float width);

}  // namespace vorlix
