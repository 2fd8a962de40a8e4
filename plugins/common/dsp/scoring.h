// Measures the note tracker against a labelled signal, such as the synthetic
// test signals: how many notes it starts, how many of them the labels do not
// ask for, and how often the note it reports is wrong or missing.
#pragma once

#include <cstdint>
#include <span>

#include "common/dsp/signals.h"
#include "common/dsp/tracker.h"

namespace vorlix::dsp {

struct TrackerScore {
  float seconds = 0.0f;                  // signal length: samples / sample rate
  float extra_starts_per_second = 0.0f;  // starts beyond those the labels ask for; 0 without labels
  float starts_per_second = 0.0f;        // every start of the tracker
  float wrong_fraction = 0.0f;  // scored samples with a note more than 0.5 semitone off, or one where none should sound
  float missed_fraction = 0.0f;  // scored samples without a note where one should sound
};

// The note starts a label list asks for: each run of one Sounding note counts
// once; Settling labels do not break a run, NoNote labels do.
[[nodiscard]] std::uint64_t expected_starts(std::span<const SampleLabel> labels) noexcept;

// Runs a fresh tracker over the samples and scores label k against the
// tracker's state after input k + lookahead, its verdict on sample k. The
// lookahead is flushed with zeros; labels beyond the samples are never scored
// but still count toward the expected starts. Settling labels are not scored.
// A note sounds when the tracker has one and, for the Audio source, is sure.
// With no samples the rates divide by a length of 0 (NaN or infinity).
// The sample rate must be one a tracker is made for (8000..768000 Hz).
[[nodiscard]] TrackerScore score_tracker(float sample_rate, const TrackerConfig& config,
                                         const TrackerSettings& settings, std::span<const float> samples,
                                         std::span<const SampleLabel> labels);

}  // namespace vorlix::dsp
