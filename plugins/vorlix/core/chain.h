// The processing engine of the strip: one note tracker and the three modules
// in series, in the order the settings give, each handed the tracker's findings
// delayed to match the age of the audio that reaches it.
//
// The latency is fixed at creation: the tracker's lookahead plus the sum of the
// module latencies, whatever the order and whichever modules are on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/dsp/module.h"
#include "common/dsp/result.h"
#include "common/dsp/settings.h"
#include "common/dsp/tracker.h"
#include "common/dsp/types.h"
#include "grisk/core/processor.h"
#include "helvane/core/processor.h"
#include "tessik/core/processor.h"

namespace vorlix {

// Everything the editor displays, filled about thirty times a second.
struct ChainSnapshot {
  TessikView tessik{};
  std::uint32_t latency = 0;  // the chain's total latency, samples
  float sample_rate = 0.0f;   // Hz
  GriskView grisk{};
  HelvaneView helvane{};
};

inline constexpr float bypass_fade_ms = 10.0f;
// Samples per pass of process_block.
inline constexpr std::size_t chain_block_frames = 64;

class Chain final {
 public:
  // Fails with the first module's text for a sample rate outside
  // 8000..768000 Hz or a channel count other than 1 or 2.
  [[nodiscard]] static Result<Chain> create(float sample_rate, std::uint32_t channels);

  Chain(Chain&&) noexcept = default;
  Chain& operator=(Chain&&) noexcept = default;
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  // Validates the whole record first; a refused record changes nothing. A
  // record bit for bit the same as the last one accepted is not applied again
  // (applying it would change nothing), except as the first after a reset;
  // of a changed one, each module takes its part only when that changed.
  [[nodiscard]] Status set_settings(const ChainSettings& settings) noexcept;
  void reset() noexcept;
  void note_on(std::uint8_t note) noexcept { tracker.queue_note_on(note); }
  void note_off(std::uint8_t note) noexcept { tracker.queue_note_off(note); }
  [[nodiscard]] Frame process_sample(Frame input) noexcept;
  // A run of frames, bit for bit as process_sample on each in turn: the
  // tracker over a stretch, then each module over it in the chosen order.
  // in_right null reads as 0 (a mono layout); out_right null is not written;
  // the output may be the input. Notes queued before the call belong to the
  // first frame, as they would before its process_sample.
  void process_block(const float* in_left, const float* in_right, float* out_left, float* out_right,
                     std::size_t frames) noexcept;
  [[nodiscard]] ChainSnapshot snapshot() noexcept;

  // Samples between an input frame and the output frame it becomes.
  [[nodiscard]] std::uint32_t latency() const noexcept;

  dsp::Tracker tracker;
  std::vector<Frame> audio_ring;  // lookahead + 1 frames
  HelvaneProcessor helvane;
  GriskProcessor grisk;
  TessikProcessor tessik;
  std::vector<TrackRecord> record_ring;  // L records
  std::vector<Frame> dry_ring;           // L frames
  ChainSettings settings{};
  std::uint64_t channels = 2;
  std::uint64_t audio_pos = 0;
  std::uint64_t record_write = 0;
  std::array<std::uint64_t, 3> record_delay{};
  std::uint64_t dry_pos = 0;
  float sample_rate = 0.0f;
  float bypass_coef = 0.0f;
  float bypass_mix = 0.0f;
  bool first_settings = true;

 private:
  Chain(dsp::Tracker tracker, HelvaneProcessor helvane, GriskProcessor grisk, TessikProcessor tessik);

  [[nodiscard]] std::uint32_t stage_latency(Stage stage) const noexcept;
  // A host frame as the chain takes it in.
  [[nodiscard]] Frame take_input(Frame input) const noexcept;
  // What one input frame gives before the modules: the audio one lookahead
  // old, and the dry path one total latency old.
  struct Entered {
    Frame delayed;
    Frame dry;
  };
  // The tracker step with its record, the lookahead delay and the dry path.
  Entered enter(Frame input) noexcept;
  // The bypass crossfade of one frame.
  Frame leave(Frame dry, Frame wet) noexcept;
  [[nodiscard]] Frame run_stage(Stage stage, const TrackRecord& record, Frame frame) noexcept;
  void run_stage_block(Stage stage, std::span<Frame> frames, std::span<const TrackRecord> records) noexcept;
  void process_stretch(const float* in_left, const float* in_right, float* out_left, float* out_right,
                       std::size_t frames) noexcept;

  ChainSettings accepted_{};  // the last accepted record as it was handed in; the defaults before any
  // Block path: the tracker's records of a stretch, then each slot's records
  // (4 x chain_block_frames), the delayed audio and the dry path.
  std::vector<TrackRecord> block_records_;
  std::vector<Frame> block_audio_;
  std::vector<Frame> block_dry_;
};

}  // namespace vorlix
