// The tracker scoring run.
#include "common/dsp/scoring.h"

#include <cmath>
#include <cstddef>

namespace vorlix::dsp {
namespace {

// Detections within half a semitone of the label count as the right note.
constexpr float right_note_semitones = 0.5f;

}  // namespace

// A start is counted when a Sounding label arrives outside a run, or with a note value different
// from the run's (compared exactly). Example: Sounding 29, Settling, Sounding 29, NoNote, Sounding
// 29, Sounding 32 gives 3. The Settling keeps the run, the NoNote ends it, and the change to 32
// starts another.
std::uint64_t expected_starts(std::span<const SampleLabel> labels) noexcept {
  std::uint64_t starts = 0;
  bool in_note = false;
  float note = 0.0f;
  for (const SampleLabel& label : labels) {
    switch (label.kind) {
      case LabelKind::Sounding:
        if (!(in_note && label.value == note)) {
          ++starts;
          note = label.value;
        }
        in_note = true;
        break;
      case LabelKind::NoNote: in_note = false; break;
      case LabelKind::Settling: break;
    }
  }
  return starts;
}

TrackerScore score_tracker(float sample_rate, const TrackerConfig& config, const TrackerSettings& settings,
                           std::span<const float> samples, std::span<const SampleLabel> labels) {
  Tracker tracker = Tracker::create(sample_rate, config);
  tracker.configure(settings);

  const std::uint64_t n = samples.size();
  const std::uint64_t lookahead = tracker.lookahead;
  float note_slot = 0.0f;
  std::uint64_t starts = 0;
  std::uint64_t scored = 0;
  std::uint64_t wrong = 0;
  std::uint64_t missed = 0;

  // The last lookahead steps feed zeros so that the verdict on the final samples is still reached.
  // The first lookahead steps give no verdict on any sample. Example: with lookahead 100, j = 100
  // scores label 0.
  for (std::uint64_t j = 0; j < n + lookahead; ++j) {
    tracker.step(j < n ? samples[j] : 0.0f, note_slot, starts);
    if (j < lookahead) continue;
    const std::uint64_t k = j - lookahead;
    // Labels past the samples are never reached, since k stays below n. Samples past the labels
    // are run but not scored.
    if (k >= labels.size()) continue;

    const SampleLabel& label = labels[k];
    const bool sounding = tracker.has_note && (tracker.source != Source::Audio || tracker.sure);
    switch (label.kind) {
      case LabelKind::Settling: break;
      case LabelKind::NoNote:
        ++scored;
        if (sounding) ++wrong;
        break;
      case LabelKind::Sounding:
        ++scored;
        if (!sounding) {
          ++missed;
        } else if (std::fabs(note_slot - label.value) > right_note_semitones) {
          ++wrong;
        }
        break;
    }
  }

  TrackerScore score;
  score.seconds = static_cast<float>(n) / sample_rate;
  if (!labels.empty()) {
    const std::uint64_t expected = expected_starts(labels);
    // Clamped at 0, so fewer starts than expected cannot wrap the unsigned difference.
    const std::uint64_t extra = starts > expected ? starts - expected : 0;
    score.extra_starts_per_second = static_cast<float>(extra) / score.seconds;
  }
  score.starts_per_second = static_cast<float>(starts) / score.seconds;
  if (scored > 0) {
    score.wrong_fraction = static_cast<float>(wrong) / static_cast<float>(scored);
    score.missed_fraction = static_cast<float>(missed) / static_cast<float>(scored);
  }
  return score;
}

}  // namespace vorlix::dsp
