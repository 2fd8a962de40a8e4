// Helpers shared by the Tessik processor tests: building processors, quiet
// settings, note events and a model of the tracked cycle clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "tessik/core/processor.h"

namespace vorlix::tessik_test {

inline TessikProcessor make_processor(float sample_rate, std::uint32_t channels) {
  Result<TessikProcessor> created = TessikProcessor::create(sample_rate, channels);
  EXPECT_TRUE(created.ok()) << created.error();
  return std::move(created).value();  // throws (and fails the test) without a value
}

// Every step at 0 dB, no jitter, no burst: the texture is transparent.
inline TessikSettings quiet_settings() {
  TessikSettings s = TessikSettings::defaults();
  s.levels.fill(0.0f);
  s.level_jitter = 0.0f;
  s.time_jitter = 0.0f;
  s.grit = -60.0f;
  return s;
}

inline TrackerEvent note_start(float note, bool legato = false) {
  return {TrackerEventKind::NoteStart, legato, note};
}

// The cycle position a tracked note reaches frame by frame, counted from the
// frame in which its start takes effect (one latency after the event).
struct CycleClock {
  double increment = 0.0;  // cycles per frame
  double phase = 0.0;
  std::uint64_t cycle = 0;

  CycleClock(float f0_hz, float sample_rate) : increment(static_cast<double>(f0_hz / sample_rate)) {}

  [[nodiscard]] float w() const { return static_cast<float>(phase - std::trunc(phase)); }
  void advance() {
    phase += increment;
    const double k = std::floor(phase);
    if (k >= 1.0) {
      phase -= k;
      cycle += static_cast<std::uint64_t>(k);
    }
  }
};

}  // namespace vorlix::tessik_test
