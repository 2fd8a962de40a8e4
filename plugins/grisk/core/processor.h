// Grisk, the tracked distortion: per channel a high-pass and a bell at multiples
// of the tracked fundamental, per-note level evening, one of four curves at four
// times the sample rate, a tracked low-pass, a DC blocker, an optional gain
// match to the input, and a mix with the input delayed by the module's latency.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "common/dsp/filters.h"
#include "common/dsp/meter.h"
#include "common/dsp/module.h"
#include "common/dsp/oversample.h"
#include "common/dsp/result.h"
#include "common/dsp/settings.h"
#include "common/dsp/types.h"
#include "grisk/core/view.h"

namespace vorlix {

inline constexpr std::uint32_t grisk_latency = dsp::oversampler_latency;
inline constexpr std::size_t grisk_dry_ring_length = 64;

// One-pole smoother stepped once per sample. It lands exactly on its target:
// within 1e-6, or once a step no longer changes the value (in single precision
// a 10 ms step toward 1 stalls about 1.4e-5 short of it).
struct Smoother {
  float value = 0.0f;
  float coef = 0.0f;

  void step(float target) noexcept {
    constexpr float snap_distance = 1e-6f;
    if (std::fabs(target - value) < snap_distance) {
      value = target;
      return;
    }
    const float next = value + (target - value) * coef;
    value = next == value ? target : next;
  }
  void jump(float target) noexcept { value = target; }
};

// The per-channel state.
struct GriskChannel {
  dsp::Oversampler oversampler;
  dsp::SvfState high_pass_state;
  dsp::SvfState bell_state;
  dsp::SvfState low_pass_state;
  std::array<float, grisk_dry_ring_length> dry_ring{};  // the input of the last 64 samples
  float dc_in = 0.0f;                                   // DC blocker: previous input
  float dc_out = 0.0f;                                  // DC blocker: previous output
};

// The fields are the processor's state, public so that tests can read it; only
// the operations below change it. Created on the main thread, then driven by
// one thread at a time; nothing allocates or waits after create. Movable, not
// copyable (each channel owns its oversampler histories, each meter its window).
struct GriskProcessor final {
  std::array<GriskChannel, 2> channel_state;
  dsp::HarmonicMeter input_meter;   // the dry input delayed by the latency
  dsp::HarmonicMeter output_meter;  // the output
  GriskSettings settings = GriskSettings::defaults();
  std::uint64_t channels = 1;
  std::uint64_t dry_write = 0;         // write position of both dry rings
  std::uint64_t update_countdown = 0;  // samples until the next filter update
  dsp::SvfCoefs high_pass = dsp::svf_identity;
  dsp::SvfCoefs bell = dsp::svf_identity;
  dsp::SvfCoefs low_pass = dsp::svf_identity;
  float detector_ms = 0.0f;    // mean square of the detector signal
  float detector_hold = 0.0f;  // peak-held detector_ms
  Smoother normalize_db;
  Smoother drive_gain;
  Smoother bias_amount;
  Smoother mix_amount;
  Smoother output_gain;
  Smoother off_amount;
  Smoother auto_gain_db;
  float target_f0 = 0.0f;  // Hz, fundamental of the last note event
  float f0 = 0.0f;         // Hz, the gliding fundamental the filters follow
  bool retrigger = false;  // the next process jumps f0 and updates the filters
  float sample_rate = 0.0f;
  float glide_coef = 0.0f;
  float detector_coef = 0.0f;
  float hold_decay = 0.0f;
  float level_in_ms = 0.0f;   // mean square of the mono dry signal
  float level_out_ms = 0.0f;  // mean square of the mono wet signal
  float level_coef = 0.0f;
  float dc_coef = 0.0f;       // DC blocker pole, a 10 Hz corner
  float shaper_peak = 0.0f;   // largest magnitude into the curve since the last snapshot
  bool sure = false;
  bool first_settings = true;  // the next accepted settings jump the user smoothers

  // "unsupported sample rate" unless 8000 <= sample_rate <= 768000, then
  // "unsupported channel count" unless channels is 1 or 2.
  [[nodiscard]] static Result<GriskProcessor> create(float sample_rate, std::uint32_t channels);

  GriskProcessor(GriskProcessor&&) noexcept = default;
  GriskProcessor& operator=(GriskProcessor&&) noexcept = default;
  GriskProcessor(const GriskProcessor&) = delete;
  GriskProcessor& operator=(const GriskProcessor&) = delete;

  // Validates the whole record first; a refused record changes nothing.
  [[nodiscard]] Status set_settings(const GriskSettings& next) noexcept;
  // set_settings for a record that passed its validation (the chain checks
  // the whole record once).
  void apply_settings(const GriskSettings& next) noexcept;
  // Clears the processing state; keeps the settings, the fundamental, the
  // filter coefficients and every smoothed value.
  void reset() noexcept;
  // The view for the editor; restarts the shaper peak measurement.
  [[nodiscard]] GriskView snapshot() noexcept;
  [[nodiscard]] std::uint32_t latency() const noexcept { return grisk_latency; }

  // The mono detector sample of this sample's record, before its events.
  void observe_input(float x) noexcept;
  void on_event(const TrackerEvent& event) noexcept;
  // has_note is not read. With one channel the right input is ignored and the
  // right output is 0.
  [[nodiscard]] Frame process(Frame in, bool has_note, bool sure) noexcept;
  // frames[i] with records[i], in place: the same as process_record on each
  // in turn, bit for bit, with the oversampler run over the whole stretch.
  void process_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept;

 private:
  // Smoother targets derived from the settings when they are accepted.
  struct Targets {
    float drive_gain = 1.0f;
    float bias_amount = 0.0f;
    float mix_amount = 1.0f;
    float output_gain = 1.0f;
    float off_amount = 0.0f;
  };

  // What one sample's shaping and output read, kept for the block path.
  struct SampleControl {
    float bias = 0.0f;
    float offset = 0.0f;
    float mix = 1.0f;
    float output = 1.0f;
    float off = 0.0f;
    float meter_f0 = 0.0f;
    dsp::SvfCoefs low_pass = dsp::svf_identity;
  };
  static constexpr std::size_t block_frames = dsp::oversampler_max_span;

  GriskProcessor(float rate, std::uint64_t channel_count);
  void update_filters() noexcept;
  template <Curve C>
  Frame process_with(Frame in) noexcept;
  // One sample up to the curve: the fundamental and filters, the smoothers,
  // the dry ring, the sections before the curve and the drive. Fills the dry
  // and driven samples and the curve's offset; returns the bias.
  template <Curve C>
  float drive_sample(const std::array<float, 2>& input, std::array<float, 2>& dry, std::array<float, 2>& driven,
                     float& offset) noexcept;
  // One sample after the curve: the low-pass, the DC blocker, the auto gain,
  // the mix and the meters.
  Frame finish_sample(const std::array<float, 2>& dry, const std::array<float, 2>& shaped,
                      const SampleControl& control) noexcept;
  template <Curve C>
  void run_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept;

  // The curve's value at the last bias it was asked for.
  struct OffsetCache {
    Curve curve = Curve::Soft;
    std::uint32_t bias_bits = 0;  // +0
    float offset = 0.0f;          // every curve gives +0 at +0
  };

  Targets targets_;
  OffsetCache offset_cache_;
  std::array<SampleControl, block_frames> block_control_{};
  std::array<std::array<float, block_frames>, 2> block_dry_{};
  std::array<std::array<float, block_frames>, 2> block_driven_{};  // then the shaped and decimated samples
  std::array<std::array<float, 4 * block_frames>, 2> block_high_{};
};

static_assert(ModuleProcessor<GriskProcessor>);

}  // namespace vorlix
