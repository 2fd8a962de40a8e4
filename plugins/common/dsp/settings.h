// The processing settings of the strip: one record per module and the chain
// record that holds them, with their defaults and validation.
//
// Records are plain values. Validation never changes a record; a record that
// fails is refused as a whole by whoever applies it.
#pragma once

#include <array>
#include <cstdint>

#include "common/dsp/result.h"
#include "common/dsp/types.h"

namespace vorlix {

inline constexpr std::size_t helvane_harmonic_count = 32;
inline constexpr std::size_t tessik_step_count = 16;

// "Note out of range" unless 12 <= note <= 72.
[[nodiscard]] Status validate_pitch(const Pitch& pitch) noexcept;

struct HelvaneSettings {
  std::array<float, helvane_harmonic_count> gains{};  // dB, harmonics 1..32, -24..+12
  float tilt = 0.0f;                                  // dB per octave of harmonic number
  float odd_even = 0.0f;                              // dB
  float between = 0.0f;                               // dB, bands midway between harmonics
  float width = 20.0f;                                // percent of the fundamental
  std::uint32_t harmonics = 24;                       // 8..32
  float smooth = 10.0f;                               // ms, glide of the fundamental
  float threshold = -42.0f;                           // dB, copy of the gate threshold
  float mix = 100.0f;                                 // percent wet
  float output = 0.0f;                                // dB
  Source source = Source::Audio;
  Pitch pitch{};
  bool snap = true;
  bool off = false;

  static HelvaneSettings defaults() noexcept { return {}; }
  [[nodiscard]] Status validate() const noexcept;
  friend bool operator==(const HelvaneSettings&, const HelvaneSettings&) = default;
};

struct GriskSettings {
  float drive = 12.0f;          // dB, 0..36
  float bias = 0.0f;            // percent
  float normalize = 100.0f;     // percent of per-note level evening
  float floor = 0.0f;           // multiple of f0 (high-pass); 0 = off, else 0.25..2
  std::uint32_t push_at = 3;    // harmonic number, 1..16
  float push = 0.0f;            // dB at that harmonic
  float bright = 0.0f;          // multiple of f0 (low-pass); 0 = off, else 4..64
  float threshold = -42.0f;     // dB
  float mix = 100.0f;           // percent wet
  float output = 0.0f;          // dB
  Curve curve = Curve::Soft;
  Source source = Source::Audio;
  Pitch pitch{};
  bool auto_gain = true;
  bool off = false;

  static GriskSettings defaults() noexcept { return {}; }
  [[nodiscard]] Status validate() const noexcept;
  friend bool operator==(const GriskSettings&, const GriskSettings&) = default;
};

inline constexpr std::array<float, tessik_step_count> tessik_default_levels{
    0.0f, -14.0f, -5.0f, -14.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    0.0f, 0.0f,   0.0f,  0.0f,   0.0f, 0.0f, 0.0f, 0.0f};

// A Tessik grit level at or below this is off: no burst is made.
inline constexpr float tessik_grit_off_db = -60.0f;

struct TessikSettings {
  std::array<bool, tessik_step_count> grit_flags = make_all_true();
  std::array<float, tessik_step_count> levels = tessik_default_levels;  // dB, -24..0
  std::uint64_t steps = 4;        // 1..16
  float edge = 15.0f;             // percent of the cycle
  float level_jitter = 1.0f;      // dB, 0..6
  float time_jitter = 3.0f;       // percent of the cycle length, 0..10
  float grit = -9.0f;             // dB relative to the input level, -60..0; -60 = off
  float tone = 12.0f;             // multiple of f0, 4..64
  float position = 10.0f;         // percent of the cycle
  float length = 12.0f;           // percent of the cycle, 2..50
  float threshold = -42.0f;       // dB
  float mix = 100.0f;             // percent wet
  float output = 0.0f;            // dB
  Pitch pitch{};
  Seed seed = Seed::SameEveryNote;
  bool snap = true;
  bool off = false;
  Source source = Source::Audio;

  static TessikSettings defaults() noexcept { return {}; }
  [[nodiscard]] Status validate() const noexcept;
  friend bool operator==(const TessikSettings&, const TessikSettings&) = default;

 private:
  static constexpr std::array<bool, tessik_step_count> make_all_true() {
    std::array<bool, tessik_step_count> flags{};
    flags.fill(true);
    return flags;
  }
};

inline constexpr std::array<Stage, 3> default_order{Stage::Helvane, Stage::Grisk, Stage::Tessik};

struct ChainSettings {
  TessikSettings tessik{};
  GriskSettings grisk{};
  HelvaneSettings helvane{};
  float gate = -42.0f;  // dB, -60..-20
  Pitch pitch{};
  bool bypass = false;
  Source source = Source::Audio;
  std::array<Stage, 3> order = default_order;

  static ChainSettings defaults() noexcept { return {}; }
  // The chain's own fields (pitch, gate, order), then the three module records.
  [[nodiscard]] Status validate() const noexcept;
  // The chain's own fields alone.
  [[nodiscard]] Status validate_own() const noexcept;
  friend bool operator==(const ChainSettings&, const ChainSettings&) = default;
};

// Every module record takes the shared gate (as its threshold), pitch and
// source: a module follows only the chain's own.
void share_with_modules(ChainSettings& s) noexcept;

// True when the order holds each of the three stages once.
[[nodiscard]] bool is_permutation(const std::array<Stage, 3>& order) noexcept;

}  // namespace vorlix
