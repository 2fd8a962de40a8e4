// One editor frame: fold the waiting display snapshots into the editor state,
// build the settings record the widgets edit from the parameters, lay out the
// header, the chain row, the selected module's panel and the status line, and
// hand the edits to the write-back. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/row.h"
#include "vorlix/core/chain.h"
#include "vorlix/core/chain_snapshot_queue.h"
#include "vorlix/params/strip_params.h"
#include "vorlix/params/write_back.h"
#include "vorlix/ui/editor_state.h"

namespace vorlix {

inline constexpr const char* editor_title = "VORLIX";
inline constexpr const char* editor_subtitle = "TRACKED CHANNEL STRIP";
inline constexpr float meter_fall_db = 3.0f;         // per applied snapshot
inline constexpr float shaper_peak_fall_db = 1.5f;   // per applied snapshot

// The editor object of one instance: the state that outlives its windows, and
// the shared parameters and snapshot queue (consumer side) it reads.
struct StripEditor {
  std::shared_ptr<StripParams> params;
  std::shared_ptr<SnapshotQueue> snapshots;
  EditorState state;
};

// Folds one snapshot into the state: the views are replaced, except that the
// meters fall by at most meter_fall_db (shaper_peak_fall_db for the Grisk
// shaper peak) per snapshot, a NaN on either side giving the other, and a
// Tessik view without a scope keeps the previous one. Latency and sample rate
// are copied.
void apply_snapshot(EditorState& state, const ChainSnapshot& snapshot);

// One frame, drawn into the current window: snapshots, before and edited,
// the body, and the write-back of the edits through context.
void update_editor(StripEditor& editor, EditContext& context);

// Closes every gesture still open (the window closed with a button held, or
// the editor goes away), so the host never keeps one open.
void end_open_gestures(StripEditor& editor, EditContext& context);

// The body: background, header, chain row card, the selected panel and the
// status line. Edits edited and the state.
void draw_editor(ChainSettings& edited, EditorState& state);

// The header row at the cursor, as wide as the window's content: accent bar,
// title and subtitle, MAIN / ADVANCED, then from the right edge BYPASS, a
// separator and the pitch source controls.
void draw_header(std::string_view title, std::string_view subtitle, Source& source, Pitch& pitch, bool& bypass,
                 bool& advanced);
void draw_header_controls(ui::Row& row, Source& source, Pitch& pitch, bool& bypass);

// The chain row at the cursor, right_edge wide: CHAIN, the three modules in
// chain order with "<>" swaps between them and their ON switches, then from
// the right edge the latency and, while Grisk is shown, AUTO GAIN. Hover texts
// go into status.
void draw_chain_row(ChainSettings& edited, std::uint8_t& selected, std::uint32_t latency_samples, float sample_rate,
                    std::string& status, float right_edge);
void draw_latency(ui::Row& row, std::uint8_t selected, std::uint32_t latency_samples, float sample_rate,
                  GriskSettings& grisk);

// "{ms} ms latency, one lookahead", the latency in milliseconds with no
// decimals; a sample rate below 1 or NaN counts as 1.
std::string latency_text(std::uint32_t latency_samples, float sample_rate);

// The order after the "<>" before slot 1 or 2: that slot and the one before
// it swap their modules.
std::array<Stage, 3> swapped(std::array<Stage, 3> order, int slot);

// The status line: a panel's non-empty help beats what the chain row left
// (itself the default help unless a chain-row control was hovered).
std::string_view resolve_status(std::string_view chain_row_status, std::string_view panel_help);

// The module's tab name ("Helvane", "Grisk", "Tessik") and its description.
std::string_view module_name(Stage stage);
std::string_view module_description(Stage stage);

}  // namespace vorlix
