// Four single-precision lanes, as GCC's vector extension spells them: SSE2 on
// both targets. Every operation acts on each lane exactly as the scalar
// operation would (IEEE single precision, no contraction into fused
// multiply-adds), so a kernel whose lanes each run the scalar steps in the
// scalar order gives the scalar results bit for bit.
#pragma once

#include <cstring>

namespace vorlix::dsp {

typedef float Float4 __attribute__((vector_size(16)));

// Any alignment.
inline Float4 load4(const float* p) noexcept {
  Float4 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

inline void store4(float* p, Float4 v) noexcept { std::memcpy(p, &v, sizeof(v)); }

inline Float4 splat4(float x) noexcept { return Float4{x, x, x, x}; }

}  // namespace vorlix::dsp
