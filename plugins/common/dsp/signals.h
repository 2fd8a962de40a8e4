// Synthetic low-register test signals for the note tracker, each with a label
// per sample saying which note a tracker should report there. Everything is
// computed in single precision from the sample rate alone, so one rate always
// gives the same samples. The plug-in does not use this code; the scoring
// tools and tests do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorlix::dsp {

enum class LabelKind : std::uint32_t {
  Sounding = 0,  // a note should sound; the label's value is its MIDI note number
  NoNote = 1,    // no note should sound
  Settling = 2,  // not scored: the first 30 ms of a note, or a glide
};

struct SampleLabel {
  LabelKind kind = LabelKind::NoNote;
  float value = 0.0f;  // read only for Sounding labels
  friend bool operator==(const SampleLabel&, const SampleLabel&) = default;
};

// A note that should sound for start_s <= t < end_s.
struct NoteSegment {
  float start_s = 0.0f;
  float end_s = 0.0f;
  float note = 0.0f;
};

struct TestSignal {
  std::string name;
  std::vector<float> samples;        // mono
  std::vector<SampleLabel> labels;   // one per sample
};

// The eight signals, in a fixed order: "growl", "hard growl", "wobble",
// "reese", "formant", "808 slide", "layered", "noise riser". A rate that is
// zero, negative or NaN gives empty signals.
[[nodiscard]] std::vector<TestSignal> test_signals(float sample_rate);

// Labels of the sample indices [first, last): the first segment in list order
// that covers t = i / sample_rate decides; its first 30 ms are Settling.
// Samples no segment covers are NoNote.
[[nodiscard]] std::vector<SampleLabel> signal_labels(float sample_rate, std::span<const NoteSegment> segments,
                                                     std::size_t first, std::size_t last);
// The same labels, appended to out.
void signal_labels(float sample_rate, std::span<const NoteSegment> segments, std::size_t first, std::size_t last,
                   std::vector<SampleLabel>& out);

// A linear 5 ms ramp in after a and out before b: 0 outside [a, b].
[[nodiscard]] float fade_gate(float t, float a, float b) noexcept;

}  // namespace vorlix::dsp
