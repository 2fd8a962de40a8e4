// The pitch source controls and the "pitch-detail" popup.
#include "common/ui/pitch_controls.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "common/dsp/note_name.h"
#include "common/ui/kit.h"
#include "common/ui/pitch_status.h"
#include "common/ui/theme.h"
#include "common/ui/widgets.h"

namespace vorlix::ui {
namespace {

constexpr float control_text_size = 13.0f;  // the detail button and the source selectors
constexpr float caption_size = 11.0f;
constexpr float key_lock_text_size = 12.0f;
constexpr float popup_min_width = 220.0f;
// Every pitch-class cell in the note picker takes this size, so all twelve cells line up in a
// grid.
const ImVec2 pitch_cell{30.0f, 22.0f};
// With six per row, SameLine is skipped at classes 0 and 6, which gives two rows.
constexpr int pitch_classes_per_row = 6;
// This is the lowest note octave_down still lowers, so its result never falls below 12.
constexpr std::uint8_t lowest_octave_down = 24;  // "−" acts above 23

struct SourceChoice {
  const char* label;
  Source source;
  const char* tooltip;
};

// In placing order: the first sits furthest right.
constexpr std::array source_choices{
    SourceChoice{"NOTE", Source::Note,
                 "You set the note; the audio only starts and stops it. Nothing is detected."},
    SourceChoice{"MIDI", Source::Midi,
                 "Notes from MIDI input. In FL, set the channel's MIDI output port and this effect's input port to "
                 "the same number."},
    SourceChoice{"AUDIO", Source::Audio,
                 "Detect the pitch from the audio. When detection is unsure, tracked processing steps back instead "
                 "of guessing."},
};

struct ScaleChoice {
  const char* label;
  Scale scale;
  const char* tooltip;
};

// key_lock_selector draws these left to right in this order.
constexpr std::array scale_choices{
    ScaleChoice{"off", Scale::Off, "Any pitch, also between notes."},
    ScaleChoice{"minor", Scale::Minor, "Only notes of the natural minor scale."},
    ScaleChoice{"major", Scale::Major, "Only notes of the major scale."},
    ScaleChoice{"root only", Scale::RootOnly, "Only the root: detection picks the octave."},
};

constexpr const char* bends_tooltip =
    "Retune on every bend and switch notes within 10 ms. Fast, but it flickers on growls. Off holds each note "
    "until a new one is clear.";

// Closes the popup of id in the current scope, with any popup opened from it.
void close_popup(ImGuiID id) {
  // ClosePopupToLevel closes the found level and every popup stacked above it, without moving
  // focus back to the window underneath. If id is not open, nothing happens.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
    if (g.OpenPopupStack[level].PopupId == id) {
      ImGui::ClosePopupToLevel(level, false);
      return;
    }
  }
}

}  // namespace

// For Audio, the key lock decides the label first. Follow bends names it only when the key lock is
// off.
std::string pitch_detail_label(Source source, const Pitch& pitch) {
  switch (source) {
    case Source::Midi:
      return {};
    case Source::Note:
      return note_name(pitch.note);
    case Source::Audio:
      break;
  }
  switch (pitch.scale) {
    case Scale::Minor:
      return pitch_class_name(pitch.note) + " MIN";
    case Scale::Major:
      return pitch_class_name(pitch.note) + " MAJ";
    case Scale::RootOnly:
      return pitch_class_name(pitch.note) + " ROOT";
    case Scale::Off:
      break;
  }
  return pitch.bends ? "BENDS" : "KEY OFF";
}

std::string_view pitch_detail_tooltip(Source source) {
  switch (source) {
    case Source::Audio:
      return "Key lock and Follow bends for detection.";
    case Source::Note:
      return "The note this plugin follows. Nothing is detected: set the drop's root.";
    case Source::Midi:
      break;
  }
  return {};
}

std::uint8_t picked_note(std::uint8_t note, int pitch_class) {
  // Integer division keeps the note's octave. For example, with note 41 and class 9, the base is
  // 36 and the result is 45 before the clamp.
  const int base = note / 12 * 12;
  return static_cast<std::uint8_t>(std::clamp(base + pitch_class, int{min_pitch_note}, int{max_pitch_note}));
}

std::uint8_t octave_down(std::uint8_t note) {
  // For example, 30 becomes 18, while 23 and below stay put.
  return note >= lowest_octave_down ? static_cast<std::uint8_t>(note - 12) : note;
}

std::uint8_t octave_up(std::uint8_t note) {
  // note + 12 is computed as an int, so the comparison cannot wrap around in uint8_t.
  return note + 12 <= max_pitch_note ? static_cast<std::uint8_t>(note + 12) : note;
}

ImVec2 pitch_detail_size(const Pitch& pitch) {
  // The measurement starts from pitch's own note name, so a note outside the
  // min_pitch_note..max_pitch_note range loop still fits.
  float widest = selectable_label_size(pitch_detail_label(Source::Note, pitch), control_text_size).x;
  const auto measure = [&](Source source, const Pitch& p) {
    widest = std::max(widest, selectable_label_size(pitch_detail_label(source, p), control_text_size).x);
  };
  for (const bool bends : {false, true}) measure(Source::Audio, Pitch{.bends = bends, .scale = Scale::Off});
  for (const Scale scale : {Scale::Minor, Scale::Major, Scale::RootOnly}) {
    // Twelve consecutive notes cover each pitch class once.
    for (std::uint8_t pc = 0; pc < 12; ++pc) {
      measure(Source::Audio, Pitch{.scale = scale, .note = static_cast<std::uint8_t>(min_pitch_note + pc)});
    }
  }
  for (std::uint8_t note = min_pitch_note; note <= max_pitch_note; ++note) {
    measure(Source::Note, Pitch{.note = note});
  }
  // The height comes from an empty label, so it does not depend on any text.
  return ImVec2(widest, selectable_label_size("", control_text_size).y);
}

void pitch_detail(Row& row, Source& source, Pitch& pitch) {
  // The source is copied before the selectors below can change it. The button, its tooltip and the
  // popup contents all follow this copy, so a new source shows from the next frame.
  const Source shown = source;
  // The id is hashed in the current ID stack. The open, close and BeginPopupEx calls below agree
  // only because they run in this same scope.
  const ImGuiID popup_id = ImGui::GetID(pitch_detail_popup);
  // The button always takes the same place, and under MIDI that place stays
  // empty, so the source selectors never move under the pointer.
  const ImVec2 slot = pitch_detail_size(pitch);
  // The slot is reserved before the source check, so under MIDI it stays empty but still occupies
  // its place.
  row.next(slot);
  if (shown == Source::Midi) {
    // Closing on every MIDI frame means that switching back to another source does not bring back
    // a popup left open.
    close_popup(popup_id);
  } else {
    const std::string text = pitch_detail_label(shown, pitch);
    const Response r = button(text, control_text_size, slot, ACCENT);
    if (r.hovered) tooltip(pitch_detail_tooltip(shown));
    if (r.clicked) {
      // A click toggles the popup: it closes it when open and opens it otherwise.
      if (ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None)) {
        close_popup(popup_id);
      } else {
        ImGui::OpenPopupEx(popup_id, ImGuiPopupFlags_None);
      }
    }
    // Right-aligned under the button, which sits near the window's right edge.
    ImGui::SetNextWindowPos(ImVec2(r.rect.Max.x, r.rect.Max.y), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    // The popup is at least popup_min_width wide, or the button's width if that is larger, with no
    // upper limit.
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::max(popup_min_width, r.rect.GetWidth()), 0.0f),
                                        ImVec2(FLT_MAX, FLT_MAX));
    // BeginPopupEx returns false while the popup is closed, and EndPopup must run only when it
    // returned true.
    if (ImGui::BeginPopupEx(popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings)) {
      key_lock_popup(shown == Source::Note, pitch);
      ImGui::EndPopup();
    }
  }
  // Each selector is measured before it is drawn, so the row can place it before ImGui lays it
  // out.
  for (const SourceChoice& choice : source_choices) {
    row.next(selectable_label_size(choice.label, control_text_size));
    const Response r = selectable_label(choice.label, source == choice.source, control_text_size);
    if (r.hovered) tooltip(choice.tooltip);
    // The change takes effect after the button has already been drawn for shown.
    if (r.clicked) source = choice.source;
  }
  // The caption is placed last, so in a right-to-left row it sits leftmost.
  row.next(text_size("PITCH FROM", caption_size));
  label("PITCH FROM", MUTED, caption_size);
}

void key_lock_popup(bool note_source, Pitch& pitch) {
  // A fixed note needs no key lock or bends, only the picker with its octave row.
  if (note_source) {
    note_picker(pitch, true);
    return;
  }
  label("KEY LOCK", MUTED, caption_size);
  key_lock_selector(pitch.scale);
  // The root matters only while a key lock is on.
  if (pitch.scale != Scale::Off) {
    space(4.0f);
    label("ROOT", MUTED, caption_size);
    note_picker(pitch, false);
  }
  space(6.0f);
  const Response bends = check_box("Follow bends", pitch.bends);
  if (bends.hovered) tooltip(bends_tooltip);
}

void key_lock_selector(Scale& scale) {
  // SameLine goes between items, never before the first one.
  bool first = true;
  for (const ScaleChoice& choice : scale_choices) {
    if (!first) ImGui::SameLine();
    first = false;
    const Response r = selectable_label(choice.label, scale == choice.scale, key_lock_text_size);
    if (r.hovered) tooltip(choice.tooltip);
    if (r.clicked) scale = choice.scale;
  }
}

void note_picker(Pitch& pitch, bool octave) {
  const int pc = pitch.note % 12;
  // The note is frozen before the loop, so a click that changes pitch.note mid-loop leaves the
  // octave and highlight unchanged for the remaining cells this frame.
  const std::uint8_t start = pitch.note;
  for (int i = 0; i < 12; ++i) {
    // Classes 0 and 6 start new lines.
    if (i % pitch_classes_per_row != 0) ImGui::SameLine();
    const std::string name = pitch_class_name(static_cast<std::uint8_t>(i));
    if (selectable_label(name, i == pc, body_text_size, TEXT, pitch_cell).clicked) {
      pitch.note = picked_note(start, i);
    }
  }
  // The octave row comes after the picker, so it shows a note picked in this same frame.
  if (octave) octave_row(pitch.note);
}

void octave_row(std::uint8_t& note) {
  // Every item centred on the buttons' height.
  constexpr const char* minus = "\xE2\x88\x92";  // U+2212 minus sign
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The row is as tall as the taller button label, so the caption and texts centre on the buttons.
  const float height = std::max(selectable_label_size(minus).y, selectable_label_size("+").y);
  Row row(Row::Direction::LeftToRight, origin.x, origin.y, height, ImGui::GetStyle().ItemSpacing.x);
  row.next(text_size("OCTAVE", caption_size));
  label("OCTAVE", MUTED, caption_size);
  row.next(selectable_label_size(minus));
  if (button(minus).clicked) note = octave_down(note);
  // For example, note 60 gives 60 / 12 − 1 = 4.
  const std::string octave = std::to_string(note / 12 - 1);
  row.next(text_size(octave, monospace_text_size, Family::Monospace));
  label(octave, TEXT, monospace_text_size, Family::Monospace);
  row.next(selectable_label_size("+"));
  if (button("+").clicked) note = octave_up(note);
  // The name is read after both buttons, so it reflects an octave change made this frame.
  const std::string name = note_name(note);
  row.next(text_size(name, body_text_size));
  label(name, ACCENT, body_text_size);
  // row.x() is just past the last item. Claiming up to it makes the widgets that follow start
  // under the row.
  claim_row(origin, row.x(), height);
}

}  // namespace vorlix::ui
