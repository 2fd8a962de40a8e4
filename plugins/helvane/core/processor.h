// The harmonic equaliser: a cascade of up to 64 bells on the harmonics of the
// tracked note and midway between them, so a gain drawn for harmonic 3 stays on
// harmonic 3 whatever note is played.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/dsp/filters.h"
#include "common/dsp/meter.h"
#include "common/dsp/module.h"
#include "common/dsp/result.h"
#include "common/dsp/settings.h"
#include "common/dsp/types.h"
#include "helvane/core/view.h"

namespace vorlix {

inline constexpr std::size_t helvane_band_count = 64;
// Band 31 + n lies midway between harmonics n and n + 1.
inline constexpr std::size_t helvane_first_between_band = 32;
inline constexpr float helvane_meter_window_ms = 85.0f;
// Band gains, bells and the glide are brought up to date once every 16 samples.
inline constexpr std::uint64_t helvane_update_interval = 16;
inline constexpr float helvane_band_gain_ms = 20.0f;
inline constexpr float helvane_mix_ms = 10.0f;
// Sections at or above this fraction of the sample rate are switched off.
inline constexpr float helvane_max_band_ratio = 0.45f;
// Samples per pass of the block path.
inline constexpr std::size_t helvane_block_frames = 64;

// Multiple of the fundamental band j sits on: harmonic j + 1 for the first 32
// bands, then 1.5, 2.5, ... for the bands between harmonics.
constexpr float helvane_band_multiple(std::size_t j) noexcept {
  return j < helvane_first_between_band ? static_cast<float>(j + 1)
                                        : static_cast<float>(j - helvane_first_between_band) + 1.5f;
}

// Adds no delay. Everything is allocated by create (the two meters' windows);
// the per-sample operations, set_settings, reset and snapshot never allocate.
// A band at exactly 0 dB is not run, so flat settings pass the input bit for bit.
// The fields are the processor's state, public so tests can read it; only the
// processor writes them.
class HelvaneProcessor final {
 public:
  using Settings = HelvaneSettings;
  using View = HelvaneView;
  using BandStates = std::array<std::array<dsp::SvfState, helvane_band_count>, 2>;

  // "unsupported sample rate" unless 8000 <= sample_rate <= 768000 Hz (NaN fails),
  // then "unsupported channel count" unless channels is 1 or 2.
  [[nodiscard]] static Result<HelvaneProcessor> create(float sample_rate, std::uint32_t channels);

  HelvaneProcessor(HelvaneProcessor&&) noexcept = default;
  HelvaneProcessor& operator=(HelvaneProcessor&&) noexcept = default;
  HelvaneProcessor(const HelvaneProcessor&) = delete;
  HelvaneProcessor& operator=(const HelvaneProcessor&) = delete;

  // Validates the whole record first; a refused record changes nothing. The
  // first record accepted after create or reset jumps mix, output, off and the
  // band gains instead of fading to them.
  Status set_settings(const HelvaneSettings& settings) noexcept;
  // set_settings for a record that passed its validation (the chain checks
  // the whole record once).
  void apply_settings(const HelvaneSettings& settings) noexcept;
  // Clears the note, the section states and the meters; keeps the settings,
  // the band gains and coefficients and the smoothed mix, output and off.
  void reset() noexcept;
  [[nodiscard]] HelvaneView snapshot() const noexcept;

  [[nodiscard]] std::uint32_t latency() const noexcept { return 0; }
  // The detector sample is of no use to an equaliser.
  void observe_input(float) noexcept {}
  void on_event(const TrackerEvent& event) noexcept;
  Frame process(Frame frame, bool has_note, bool sure) noexcept;
  // frames[i] with records[i], in place: the same as process_record on each in
  // turn, bit for bit. Between two band updates that change a section the
  // cascade runs over the whole run, four sections at once.
  void process_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept;

  dsp::HarmonicMeter input_meter;
  dsp::HarmonicMeter output_meter;
  std::array<bool, helvane_band_count> active{};
  std::uint64_t channels = 1;
  std::uint64_t update_countdown = 0;
  std::array<dsp::SvfCoefs, helvane_band_count> bands = make_identity_bands();
  std::array<float, helvane_band_count> band_gains{};  // dB
  BandStates band_states{};
  float target_f0 = 0.0f;  // Hz
  float f0 = 0.0f;         // Hz, gliding; the bands sit on it
  bool retrigger = false;
  HelvaneSettings settings = HelvaneSettings::defaults();
  float sample_rate = 0.0f;
  float glide_coef = 1.0f;    // per sample
  float gain_coef = 1.0f;     // per 16-sample update
  float mix_coef = 1.0f;      // per sample
  float mix_smoothed = 1.0f;  // wet fraction
  float output_smoothed = 1.0f;
  float off_smoothed = 0.0f;
  bool sure = false;
  bool unsure = false;
  bool first_settings = true;

 private:
  // What one bell was last designed from; a band whose design inputs are
  // unchanged keeps its coefficients, which a redesign would reproduce exactly.
  // A glide moves the frequency only, so the part of the design that q and
  // the gain give is kept as well.
  struct Design {
    float freq_hz = -1.0f;
    float q = 0.0f;
    float gain_db = 0.0f;
    dsp::SvfBellShape shape{};
  };

  HelvaneProcessor() = default;

  static constexpr std::array<dsp::SvfCoefs, helvane_band_count> make_identity_bands() {
    std::array<dsp::SvfCoefs, helvane_band_count> identity{};
    identity.fill(dsp::svf_identity);
    return identity;
  }

  // What one sample's mix and meters read, kept for the block path.
  struct SampleMix {
    float mix = 1.0f;
    float output = 1.0f;
    float off = 0.0f;
    float meter_f0 = 0.0f;
  };

  // The per-sample control: flags, glide, band update, smoothing.
  // before_change runs once, before an update first changes what the
  // cascade does (a section's coefficients or whether it runs).
  template <class BeforeChange>
  void advance(bool has_note, bool is_sure, BeforeChange&& before_change) noexcept;
  template <class BeforeChange>
  void update_bands(bool jump, BeforeChange&& before_change) noexcept;
  template <bool Stereo>
  Frame run(Frame frame) noexcept;
  template <bool Stereo>
  void run_block(std::span<Frame> frames, std::span<const TrackRecord> records) noexcept;
  // The block path's stretch from frame first on runs one set of sections;
  // each band update that changes only their coefficients starts a segment.
  void begin_stretch() noexcept;
  void begin_segment(std::size_t at) noexcept;
  // The stretch's segments over frames [first, last), into cascade_.
  template <bool Stereo>
  void run_stretch(std::span<const Frame> frames, std::size_t first, std::size_t last) noexcept;

  std::array<float, helvane_band_count> targets_{};  // dB, band targets while the pitch is sure
  std::array<Design, helvane_band_count> designs_{};
  std::array<std::uint8_t, helvane_band_count> active_list_{};  // active bands in ascending order
  std::size_t active_count_ = 0;
  std::array<std::array<float, helvane_block_frames>, 2> cascade_{};  // cascade outputs per channel
  std::array<SampleMix, helvane_block_frames> block_mix_{};
  // The stretch: its sections, and per segment its coefficients and first
  // frame (counted from the stretch's first).
  std::array<std::uint8_t, helvane_band_count> stretch_list_{};
  std::size_t stretch_count_ = 0;
  std::vector<dsp::SvfCascadeCoefs> segment_coefs_ = std::vector<dsp::SvfCascadeCoefs>(helvane_block_frames);
  std::array<std::size_t, helvane_block_frames> segment_starts_{};
  std::size_t segment_count_ = 0;
  float mix_target_ = 1.0f;
  float output_target_ = 1.0f;
  float off_target_ = 0.0f;
};

static_assert(ModuleProcessor<HelvaneProcessor>);

}  // namespace vorlix
