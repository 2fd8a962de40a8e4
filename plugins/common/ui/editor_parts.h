// The parts every editor body shares, the chain editor's and each standalone
// module editor's: the title row with its right-aligned controls, and the
// status line under the panel. The header's controls explain themselves in
// tooltips; only the panels write the status line.
#pragma once

#include <functional>
#include <string_view>

#include "common/dsp/types.h"
#include "common/ui/row.h"

namespace vorlix::ui {

inline constexpr float header_height = 26.0f;  // points; every header item is centred on it
inline constexpr std::string_view bypass_tooltip = "Crossfade to the delayed dry signal.";

// Places items into a right-to-left row (the first item at the right edge).
using RowItems = std::function<void(Row&)>;

// The header row at the cursor, as wide as the window's content: a 4 × 26
// ACCENT bar, the title ("medium", 26 points, TEXT) and the subtitle (12
// points, MUTED); with advanced, 14 points of space and MAIN / ADVANCED on it
// (none without); then controls, placed from the right edge. What follows
// goes under the row.
void header_row(std::string_view title, std::string_view subtitle, bool* advanced, const RowItems& controls);

// Placed from the right edge: BYPASS (13 points, selected while bypass is
// set; a click toggles it), then what beside_bypass places, a separator and
// the pitch source controls on source and pitch.
void header_controls(Row& row, Source& source, Pitch& pitch, bool& bypass, const RowItems& beside_bypass = {});

// A separator (6 points of spacing, EDGE), then text in MUTED at the body size.
void status_line(std::string_view text);

}  // namespace vorlix::ui
