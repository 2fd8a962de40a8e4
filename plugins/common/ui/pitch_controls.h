// The pitch source controls: where the shared tracker takes its note from
// (AUDIO, MIDI, NOTE) and, in the "pitch-detail" popup under the detail
// button, the key lock, its root, the fixed note and Follow bends. They edit
// a Source and a Pitch in place and talk to nobody; the editor's write-back
// turns the changes into parameter gestures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/dsp/types.h"
#include "common/ui/row.h"

namespace vorlix::ui {

// The popup's name; its id is derived from the ID scope pitch_detail runs in.
inline constexpr const char* pitch_detail_popup = "pitch-detail";

// The detail button's label: "F MIN", "F MAJ", "F ROOT", "BENDS" or "KEY OFF"
// for Audio, the full note name for Note, and empty for MIDI (no button).
std::string pitch_detail_label(Source source, const Pitch& pitch);
// The detail button's tooltip (empty for MIDI).
std::string_view pitch_detail_tooltip(Source source);

// The note after a click on pitch class 0..11 in the note picker: the class
// in the note's own octave, clamped to 12..72.
std::uint8_t picked_note(std::uint8_t note, int pitch_class);
// The note after the octave row's buttons: one octave down while the note is
// above 23, one up while the result stays at most 72; otherwise unchanged.
std::uint8_t octave_down(std::uint8_t note);
std::uint8_t octave_up(std::uint8_t note);

// The detail button's size: as wide as the widest label it can show (every
// Audio label, the names of the notes min_pitch_note..max_pitch_note, and
// pitch's own note name), so it never changes with the source or key lock.
ImVec2 pitch_detail_size(const Pitch& pitch);

// The detail button (with its popup) unless the source is MIDI, the three
// source selectors and "PITCH FROM", placed in that order into a right-to-left
// row. The button keeps pitch_detail_size; under MIDI its place stays empty,
// so the selectors stand still whatever the source. The button's label and
// tooltip follow the source as it was when the call began. While the source is
// MIDI the popup is closed and stays closed.
void pitch_detail(Row& row, Source& source, Pitch& pitch);

// The popup's contents: for the Note source only the note picker with its
// octave row; otherwise KEY LOCK with its selector, ROOT with a note picker
// while the key lock is on, and the Follow bends check box.
void key_lock_popup(bool note_source, Pitch& pitch);

// "off", "minor", "major", "root only" in a row, each choosing its key lock.
void key_lock_selector(Scale& scale);

// Twelve pitch-class cells in two rows of six ("C" to "F", "F#" to "B"), each
// 30 × 22 points, with the note's class selected; with octave, the octave row
// under them.
void note_picker(Pitch& pitch, bool octave);

// OCTAVE, "−", the octave number, "+" and the full note name.
void octave_row(std::uint8_t& note);

}  // namespace vorlix::ui
