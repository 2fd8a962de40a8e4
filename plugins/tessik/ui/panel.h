// The Tessik panel: the NOTE card, the cycle scope above the pattern editor and
// the knob card, editing the TessikSettings of the editor's settings copy.
// It changes only the pattern (levels, grit flags, steps), the ten knob
// fields, seed and snap; the frame's write-back takes the changes to the host.
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/dsp/settings.h"
#include "common/ui/cards.h"
#include "tessik/core/processor.h"
#include "tessik/ui/panel_state.h"

namespace vorlix {

inline constexpr float tessik_knob_size = 58.0f;     // every Tessik knob, whatever its spec says
inline constexpr float tessik_note_width = 210.0f;   // inside the NOTE card
inline constexpr float tessik_card_height = 316.0f;  // inside both upper cards: scope, 4 points, pattern editor

// One entry of the PATTERN row: 1 to 8 step levels in dB, step 1 first.
struct PatternPreset {
  std::string_view name;
  std::string_view help;
  std::span<const float> levels;
};

namespace detail {
inline constexpr std::array<float, 1> preset_off{0.0f};
inline constexpr std::array<float, 2> preset_double{0.0f, -9.0f};
inline constexpr std::array<float, 3> preset_triple{0.0f, -12.0f, -12.0f};
inline constexpr std::array<float, 4> preset_fry{0.0f, -14.0f, -5.0f, -14.0f};
inline constexpr std::array<float, 6> preset_gallop{0.0f, -18.0f, 0.0f, -18.0f, -18.0f, -18.0f};
inline constexpr std::array<float, 8> preset_stutter{0.0f, 0.0f, -24.0f, -24.0f, 0.0f, -24.0f, -24.0f, -24.0f};
}  // namespace detail

inline constexpr std::array<PatternPreset, 6> pattern_presets{{
    {"Off", "Every cycle at full level.", detail::preset_off},
    {"Double", "Every second cycle quieter: a sub-octave growl.", detail::preset_double},
    {"Triple", "One loud cycle, two quiet: a growl an octave and a fifth down.", detail::preset_triple},
    {"Fry", "Uneven four-cycle pattern: vocal-fry rattle.", detail::preset_fry},
    {"Gallop", "Loud, quiet, loud, then three quiet: a rolling gallop.", detail::preset_gallop},
    {"Stutter", "Bursts of cycles with gaps: a gated stutter.", detail::preset_stutter},
}};

// A preset is selected while the pattern has its length and its levels in the
// first steps (exact comparison; the levels after the pattern don't count).
[[nodiscard]] bool preset_selected(const TessikSettings& settings, const PatternPreset& preset);

// The STEPS buttons: one step shorter (never below 1) or longer (never above 16).
void lower_steps(TessikSettings& settings);
void raise_steps(TessikSettings& settings);
// The step count right-aligned in two characters: " 4", "16".
[[nodiscard]] std::string steps_text(std::uint64_t steps);

// The NOTE card's three lines for a view.
struct TessikNoteLines {
  std::string note;    // the note name, or "—"
  std::string detail;  // "55.0 Hz", "holding 55.0 Hz" or "no note yet"
  std::string cycle;   // "one cycle = 18.2 ms"; empty without a fundamental
  ImU32 note_colour = 0;
};
[[nodiscard]] TessikNoteLines tessik_note_lines(const TessikView& view);

// One knob of the knob card.
struct TessikKnob {
  std::string_view label;
  float TessikSettings::*field;
  std::string_view unit;
  ui::Range range;
  bool advanced_only = false;  // shown in ADVANCED only
  std::string_view help;
};

inline constexpr std::array<TessikKnob, 10> tessik_knobs_table{{
    {"Level", &TessikSettings::level_jitter, " dB", {0.0f, 6.0f}, false,
     "Random level per cycle: a rough, living surface."},
    {"Time", &TessikSettings::time_jitter, " %", {0.0f, 10.0f}, false,
     "Random timing per cycle, in percent of a period: rattle and scrape."},
    {"Grit", &TessikSettings::grit, " dB", {-60.0f, 0.0f}, false,
     "Level of the noise burst in each cycle, relative to the input. Fully left is off."},
    {"Edge", &TessikSettings::edge, " %", {5.0f, 50.0f}, true,
     "How soft each step change is, as a share of a cycle. Low is sharper and buzzier."},
    {"Tone", &TessikSettings::tone, " \xC3\x97" "f0", {4.0f, 64.0f}, true,
     "Lowest frequency of the grit, in harmonics of the note."},
    {"Position", &TessikSettings::position, " %", {0.0f, 100.0f}, true, "Where in the cycle the grit burst sits."},
    {"Length", &TessikSettings::length, " %", {2.0f, 50.0f}, true, "Length of the grit burst, as a share of a cycle."},
    {"Gate", &TessikSettings::threshold, " dB", {-60.0f, -20.0f}, true,
     "Input level that counts as a note (AUDIO). Raise it if tails retrigger."},
    {"Mix", &TessikSettings::mix, " %", {0.0f, 100.0f}, false, "Blend with the delayed dry signal."},
    {"Output", &TessikSettings::output, " dB", {-12.0f, 12.0f}, false, "Output trim."},
}};

// The knob cell's inputs for one knob on settings; its default is the field's
// value in defaults.
[[nodiscard]] ui::KnobSpec tessik_knob_spec(const TessikKnob& knob, TessikSettings& settings,
                                            const TessikSettings& defaults);

// The panel body, drawn at the cursor.
void tessik_panel(TessikSettings& settings, TessikPanelState& state);

// The parts of the panel, each drawn at the cursor. right_edge is the
// screen x at which a horizontal row wraps onto a further line.
void tessik_note_column(TessikSettings& settings, TessikPanelState& state);
void random_mode_row(Seed& seed, std::string& help, float right_edge);
void pattern_selector(TessikSettings& settings, std::string& help, float right_edge);
// The PATTERN row over knob columns filling width.
void tessik_knobs(TessikSettings& settings, TessikPanelState& state, float width);

}  // namespace vorlix
