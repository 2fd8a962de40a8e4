// Grisk's four shaper curves, shared by the processor and the editor's transfer plot.
#pragma once

#include <algorithm>
#include <cmath>

#include "common/dsp/types.h"
#include "maths/elementary.h"

namespace vorlix {

// Every curve passes through the origin and stays within +-1. The processor
// runs them at four times the sample rate on the driven signal.

// "Soft": tanh(u).
inline float soft_curve(float u) noexcept { return maths::tanh(u); }

// "Hard": u / (1 + u^8)^(1/8), a knee much sharper than tanh that tends to +-1.
// The input is clamped to +-8 first so that u^8 (at most 2^24) stays finite.
inline float hard_curve(float u) noexcept {
  constexpr float limit = 8.0f;
  const float v = std::clamp(u, -limit, limit);
  const float v2 = v * v;
  const float v4 = v2 * v2;
  return v / maths::eighth_root(1.0f + v4 * v4);
}

// "Fold": sin(pi/5 * u), folding back past |u| = 2.5. Beyond +-64 the input is
// held, so the output stays at sin(+-64 pi/5).
inline float fold_curve(float u) noexcept {
  constexpr float pi_over_5 = 0.62831855f;
  constexpr float limit = 64.0f;
  return maths::sin(pi_over_5 * std::clamp(u, -limit, limit));
}

// "Tube": tanh for the positive half, a softer 0.6 * tanh(u / 0.6) for the
// negative half, so the negative side saturates at -0.6 and adds even harmonics.
inline float tube_curve(float u) noexcept {
  constexpr float negative_ceiling = 0.6f;
  return u >= 0.0f ? maths::tanh(u) : negative_ceiling * maths::tanh(u / negative_ceiling);
}

// The curve chosen at compile time, for per-sample loops.
template <Curve C>
inline float apply_curve(float u) noexcept {
  if constexpr (C == Curve::Soft) return soft_curve(u);
  else if constexpr (C == Curve::Hard) return hard_curve(u);
  else if constexpr (C == Curve::Fold) return fold_curve(u);
  else return tube_curve(u);
}

// The curve chosen at run time; any value other than the first three is "Tube".
inline float grisk_curve(Curve curve, float u) noexcept {
  switch (curve) {
    case Curve::Soft: return soft_curve(u);
    case Curve::Hard: return hard_curve(u);
    case Curve::Fold: return fold_curve(u);
    case Curve::Tube: break;
  }
  return tube_curve(u);
}

}  // namespace vorlix
