// The editor frame: snapshots in, the body laid out, edits out.
#include "vorlix/ui/editor_frame.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "common/ui/cards.h"
#include "common/ui/editor_parts.h"
#include "common/ui/kit.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"
#include "vorlix/params/settings_bridge.h"

namespace vorlix {
namespace {

using ui::Row;

// Pixel spacings and text sizes for the chain row's layout.
constexpr float separator_spacing = 6.0f;
constexpr float chain_row_height = 26.0f;
constexpr float chain_label_gap = 8.0f;
constexpr float swap_text_size = 12.0f;
constexpr float tab_text_size = 14.0f;
constexpr float on_text_size = 11.0f;
constexpr float latency_text_size = 12.0f;

// ID scopes of the "<>" before slots 1 and 2.
constexpr std::array<const char*, 3> swap_scopes{"", "swap-1", "swap-2"};

// Hover and focus texts that draw_chain_row puts into the status line.
constexpr const char* swap_help = "Swap the two modules next to it.";
constexpr const char* on_help =
    "Switch the module on or off. Off, it still delays the audio, so the latency stays.";

// The larger of the new value and the old one lowered by fall_db; a NaN on
// either side gives the other.
float held_meter(float fresh, float old, float fall_db) { return std::fmax(fresh, old - fall_db); }

// Each meter is replaced by its held value. For example, old -10, fresh -20 and fall 3 give -13.
// Old -10 and fresh -5 give -5.
template <std::size_t N>
void hold_meters(std::array<float, N>& fresh, const std::array<float, N>& old, float fall_db) {
  for (std::size_t i = 0; i < N; ++i) fresh[i] = held_meter(fresh[i], old[i], fall_db);
}

// Tessik breaks out of the switch so that every path returns, including a Stage value outside the
// listed ones.
bool module_off(const ChainSettings& s, Stage stage) {
  switch (stage) {
    case Stage::Helvane:
      return s.helvane.off;
    case Stage::Grisk:
      return s.grisk.off;
    case Stage::Tessik:
      break;
  }
  return s.tessik.off;
}

// Uses the same fall-through shape as module_off, so any Tessik or unlisted stage toggles Tessik.
void toggle_module(ChainSettings& s, Stage stage) {
  switch (stage) {
    case Stage::Helvane:
      s.helvane.off = !s.helvane.off;
      return;
    case Stage::Grisk:
      s.grisk.off = !s.grisk.off;
      return;
    case Stage::Tessik:
      break;
  }
  s.tessik.off = !s.tessik.off;
}

}  // namespace

// The names also serve as ImGui ID scopes in the chain row, so they must stay distinct.
std::string_view module_name(Stage stage) {
  switch (stage) {
    case Stage::Helvane:
      return "Helvane";
    case Stage::Grisk:
      return "Grisk";
    case Stage::Tessik:
      break;
  }
  return "Tessik";
}

std::string_view module_description(Stage stage) {
  switch (stage) {
    case Stage::Helvane:
      return "harmonic EQ";
    case Stage::Grisk:
      return "tracked distortion";
    case Stage::Tessik:
      break;
  }
  return "cycle texture";
}

// Held levels are computed from the current views before those views are overwritten.
void apply_snapshot(EditorState& state, const ChainSnapshot& snapshot) {
  HelvaneView helvane = snapshot.helvane;
  hold_meters(helvane.in_levels, state.helvane_state.view.in_levels, meter_fall_db);
  hold_meters(helvane.out_levels, state.helvane_state.view.out_levels, meter_fall_db);
  state.helvane_state.view = helvane;

  GriskView grisk = snapshot.grisk;
  hold_meters(grisk.in_levels, state.grisk_state.view.in_levels, meter_fall_db);
  hold_meters(grisk.out_levels, state.grisk_state.view.out_levels, meter_fall_db);
  // The shaper peak falls by shaper_peak_fall_db instead of meter_fall_db, so it drops more slowly
  // per snapshot.
  grisk.shaper_peak_db = held_meter(grisk.shaper_peak_db, state.grisk_state.view.shaper_peak_db, shaper_peak_fall_db);
  state.grisk_state.view = grisk;

  TessikView& old = state.tessik_state.view;
  const bool keep_scope = !snapshot.tessik.has_scope && old.has_scope;
  // old is a reference into the state, so the held levels are taken before old is overwritten.
  // They are restored after the copy.
  const float in_db = held_meter(snapshot.tessik.in_db, old.in_db, meter_fall_db);
  const float out_db = held_meter(snapshot.tessik.out_db, old.out_db, meter_fall_db);
  if (keep_scope) {
    // The old scope stays on screen: copy everything else over it.
    const TessikScope scope = old.scope;
    old = snapshot.tessik;
    old.scope = scope;
    old.has_scope = true;
  } else {
    old = snapshot.tessik;
  }
  old.in_db = in_db;
  old.out_db = out_db;

  state.latency_samples = snapshot.latency;
  state.sample_rate = snapshot.sample_rate;
}

// For example, 480 samples at 48000 Hz give "10 ms". A rate of 0 or NaN becomes 1, so each sample
// counts as 1000 ms.
std::string latency_text(std::uint32_t latency_samples, float sample_rate) {
  const double rate = std::fmax(static_cast<double>(sample_rate), 1.0);  // NaN gives 1
  const double ms = static_cast<double>(latency_samples) / rate * 1000.0;
  // 64 bytes hold the longest result: 4294967295 samples at rate 1 is a 13-digit number plus the
  // fixed text.
  char text[64];
  std::snprintf(text, sizeof text, "%.0f ms latency, one lookahead", ms);
  return text;
}

// Slot 1 swaps positions 0 and 1, and slot 2 swaps positions 1 and 2. For example, {Helvane,
// Grisk, Tessik} with slot 2 gives {Helvane, Tessik, Grisk}. Any other slot returns the order
// unchanged.
std::array<Stage, 3> swapped(std::array<Stage, 3> order, int slot) {
  if (slot >= 1 && slot <= 2) std::swap(order[static_cast<std::size_t>(slot - 1)], order[static_cast<std::size_t>(slot)]);
  return order;
}

// An empty panel help lets the chain row's text through.
std::string_view resolve_status(std::string_view chain_row_status, std::string_view panel_help) {
  return panel_help.empty() ? chain_row_status : panel_help;
}

void draw_header_controls(Row& row, Source& source, Pitch& pitch, bool& bypass) {
  ui::header_controls(row, source, pitch, bypass);
}

void draw_header(std::string_view title, std::string_view subtitle, Source& source, Pitch& pitch, bool& bypass,
                 bool& advanced) {
  ui::header_row(title, subtitle, &advanced, [&](Row& row) { draw_header_controls(row, source, pitch, bypass); });
}

void draw_latency(Row& row, std::uint8_t selected, std::uint32_t latency_samples, float sample_rate,
                  GriskSettings& grisk) {
  const std::string text = latency_text(latency_samples, sample_rate);
  row.next(ui::text_size(text, latency_text_size));
  ui::label(text, ui::MUTED, latency_text_size);
  row.separator(separator_spacing);
  // selected 1 is the Grisk panel in draw_editor, so AUTO GAIN shows only then.
  if (selected == 1) auto_gain_toggle(row, grisk);
}

void draw_chain_row(ChainSettings& edited, std::uint8_t& selected, std::uint32_t latency_samples, float sample_rate,
                    std::string& status, float right_edge) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Laid out from the cursor rightwards. The latency row below starts at right_edge on the same
  // line.
  Row row(Row::Direction::LeftToRight, origin.x, origin.y, chain_row_height, style.ItemSpacing.x);

  row.next(ui::text_size("CHAIN", 11.0f));
  ui::section_label("CHAIN");
  row.space(chain_label_gap);

  // A copy, so a swap clicked during the loop does not change which modules the remaining
  // iterations draw. The new order shows from the next frame.
  const std::array<Stage, 3> order = edited.order;
  for (int k = 0; k < 3; ++k) {
    const Stage m = order[static_cast<std::size_t>(k)];
    if (k > 0) {
      // Gives the two "<>" buttons distinct IDs despite their equal labels.
      ImGui::PushID(swap_scopes[static_cast<std::size_t>(k)]);
      row.next(ui::selectable_label_size("<>", swap_text_size));
      const ui::Response swap = ui::button("<>", swap_text_size, ImVec2(0, 0), ui::MUTED);
      // k is the position drawn, which matches the slot numbering swapped expects.
      if (swap.clicked) edited.order = swapped(edited.order, k);
      if (swap.hovered || swap.has_focus) status = swap_help;
      ImGui::PopID();
    }

    // The tab and its switch keep their ids (and so the keyboard focus) when
    // their module moves.
    const std::string_view name = module_name(m);
    ImGui::PushID(name.data(), name.data() + name.size());
    const bool off = module_off(edited, m);
    row.next(ui::selectable_label_size(name, tab_text_size));
    // selected holds the Stage's numeric value, which draw_editor's switch reads to pick the
    // panel.
    const ui::Response tab =
        ui::selectable_label(name, static_cast<std::uint8_t>(m) == selected, tab_text_size, off ? ui::DIM : ui::TEXT);
    if (tab.clicked) selected = static_cast<std::uint8_t>(m);
    if (tab.hovered || tab.has_focus) {
      status = "Show ";
      status += name;
      status += " (";
      status += module_description(m);
      status += ").";
    }

    row.next(ui::selectable_label_size("ON", on_text_size));
    const ui::Response on = ui::selectable_label("ON", !off, on_text_size);
    // Only the edited record changes. The parameters follow through the write-back after the
    // frame.
    if (on.clicked) toggle_module(edited, m);
    if (on.hovered || on.has_focus) status = on_help;
    ImGui::PopID();
  }

  // Laid from right_edge leftwards, on the same line as the tabs.
  Row latency(Row::Direction::RightToLeft, right_edge, origin.y, chain_row_height, style.ItemSpacing.x);
  draw_latency(latency, selected, latency_samples, sample_rate, edited.grisk);
  ui::claim_row(origin, right_edge, chain_row_height);
}

void draw_editor(ChainSettings& edited, EditorState& state) {
  ui::panel_background();
  // Reset every frame. A hovered or focused control in the chain row, or a panel's help, replaces
  // it later in the frame.
  state.status = default_help;
  // Read here and passed to the write-back, which uses it to decide which gestures stay open.
  state.pointer_down = ImGui::IsAnyMouseDown();
  share_with_modules(edited);

  ui::space(2.0f);
  // A local copy because draw_header takes a bool reference. The result is then given to every
  // panel state, so switching panels keeps MAIN / ADVANCED.
  bool advanced = state.advanced;
  draw_header(editor_title, editor_subtitle, edited.source, edited.pitch, edited.bypass, advanced);
  state.advanced = advanced;
  state.helvane_state.advanced = advanced;
  state.grisk_state.advanced = advanced;
  state.tessik_state.advanced = advanced;

  ui::space(6.0f);
  // The card's contents fill the width left inside its margins.
  const float row_right = ui::content_right() - ui::card_margin - ui::card_border;
  ui::card([&] {
    draw_chain_row(edited, state.selected, state.latency_samples, state.sample_rate, state.status, row_right);
  });

  // Points at the shown panel's help, which is cleared first so that text left from an earlier
  // frame does not override the status.
  std::string* help = nullptr;
  float shown_gate = edited.gate;
  switch (state.selected) {
    case 0:
      help = &state.helvane_state.help;
      help->clear();
      helvane_panel(edited.helvane, state.helvane_state);
      shown_gate = edited.helvane.threshold;
      break;
    case 1:
      help = &state.grisk_state.help;
      help->clear();
      grisk_panel(edited.grisk, state.grisk_state);
      shown_gate = edited.grisk.threshold;
      break;
    // Takes 2 and any other value, so an out-of-range selected still shows Tessik.
    default:
      help = &state.tessik_state.help;
      help->clear();
      tessik_panel(edited.tessik, state.tessik_state);
      shown_gate = edited.tessik.threshold;
      break;
  }
  // Copied into a new string before assigning, since the view may point into state.status itself.
  state.status = std::string(resolve_status(state.status, *help));
  // A panel edits the gate through its own module's threshold; the key, the
  // note and the source only through the shared fields (the header's).
  edited.gate = shown_gate;
  // Run again now that edited.gate holds the shown panel's threshold.
  share_with_modules(edited);

  ui::status_line(state.status);
}

void update_editor(StripEditor& editor, EditContext& context) {
  EditorState& state = editor.state;
  while (const std::optional<ChainSnapshot> snapshot = editor.snapshots->try_pop()) apply_snapshot(state, *snapshot);
  StripParams& params = *editor.params;
  // Rebuilt from the parameters each frame, so host automation and state loads show up. The
  // write-back compares this record against the edited one.
  const ChainSettings before = settings_from_params(params, read_persisted_arrays(params));
  ChainSettings edited = before;
  draw_editor(edited, state);
  // Receives both records and the pointer state, and updates the open gesture flags in the state.
  write_back_edits(params, context, before, edited, state.pointer_down, state.gesture_open);
}

void end_open_gestures(StripEditor& editor, EditContext& context) {
  // An unchanged record with no button held closes exactly the open gestures.
  const ChainSettings same = ChainSettings::defaults();
  // Any record would do because both sides are equal. Defaults avoid reading the parameters.
  write_back_edits(*editor.params, context, same, same, false, editor.state.gesture_open);
}

}  // namespace vorlix
