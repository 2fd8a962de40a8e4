// The gain rule of the harmonic bands.
#include "helvane/core/harmonic_gain.h"

#include <algorithm>
#include <cmath>

#include "maths/elementary.h"

namespace vorlix {

// For n = 4, tilt 3, gains[3] = 2 and odd_even 6: log2(4) × 3 = 6, plus 2, minus 3 for an even
// harmonic, gives 5 dB, which is inside the clamp.
float harmonic_gain(const HelvaneSettings& settings, std::uint64_t n) noexcept {
  if (n == 0 || n > helvane_harmonic_count || n - 1 >= settings.harmonics) return 0.0f;
  const float side = (n % 2 == 1) ? 0.5f : -0.5f;
  const float db =
      maths::log2(static_cast<float>(n)) * settings.tilt + settings.gains[n - 1] + side * settings.odd_even;
  return std::clamp(db, helvane_min_band_db, helvane_max_band_db);
}

}  // namespace vorlix
