// Compile-time configuration of Dear ImGui for the editor: assertions report
// through a handler instead of aborting, so a toolkit check that fails inside a
// host never ends the host's process; and sorting keeps equal elements in
// their order, so the font atlas is laid out alike on every target.
#pragma once

#include <cstddef>

namespace vorlix::framework {

// Called by every failed ImGui assertion; never returns early by aborting.
void imgui_assert_failed(const char* expression, const char* file, int line) noexcept;

// ImGui's sort, with qsort's arguments, stable. ImGui packs the font atlas's
// glyph rectangles in order of size; with qsort, rectangles of equal size
// land in whatever order the C library's qsort leaves them, so the atlas, and
// every texture coordinate the editor draws, would differ between the Linux
// and the Windows build. Elements of at most 64 bytes (ImGui sorts rectangles,
// pairs and pointers); a larger size is an assertion failure and sorts nothing.
void imgui_stable_sort(void* base, std::size_t count, std::size_t size_of_element,
                       int (*compare)(const void*, const void*)) noexcept;

}  // namespace vorlix::framework

#define ImQsort(base, count, size_of_element, compare) \
  ::vorlix::framework::imgui_stable_sort((base), (count), (size_of_element), (compare))

#define IM_ASSERT(expression) \
  ((expression) ? (void)0 : ::vorlix::framework::imgui_assert_failed(#expression, __FILE__, __LINE__))

// ImVec2 arithmetic for the editor's layout code.
#ifndef IMGUI_DEFINE_MATH_OPERATORS
#define IMGUI_DEFINE_MATH_OPERATORS
#endif

// ImGui's own trigonometry, powers and logarithms (arcs, circle tessellation,
// the font rasteriser, sliders) come from the shared maths library, so the
// editor draws the same vertices on every target. The rest is as ImGui has it.
#define IMGUI_DISABLE_DEFAULT_MATH_FUNCTIONS
#include <math.h>
#include <stdlib.h>

#include "maths/elementary.h"

#define ImFabs(X) fabsf(X)
#define ImSqrt(X) sqrtf(X)
#define ImFmod(X, Y) fmodf((X), (Y))
#define ImCos(X) ::vorlix::maths::cos(X)
#define ImSin(X) ::vorlix::maths::sin(X)
#define ImAcos(X) ::vorlix::maths::acos(X)
#define ImAtan2(Y, X) ::vorlix::maths::atan2((Y), (X))
#define ImAtof(STR) atof(STR)
#define ImCeil(X) ceilf(X)
static inline float ImPow(float x, float y) { return ::vorlix::maths::pow(x, y); }
static inline double ImPow(double x, double y) { return ::vorlix::maths::pow(x, y); }
static inline float ImLog(float x) { return ::vorlix::maths::log(x); }
static inline double ImLog(double x) { return ::vorlix::maths::log(x); }
static inline int ImAbs(int x) { return x < 0 ? -x : x; }
static inline float ImAbs(float x) { return fabsf(x); }
static inline double ImAbs(double x) { return fabs(x); }
static inline float ImSign(float x) { return (x < 0.0f) ? -1.0f : (x > 0.0f) ? 1.0f : 0.0f; }
static inline double ImSign(double x) { return (x < 0.0) ? -1.0 : (x > 0.0) ? 1.0 : 0.0; }
#if (defined __SSE__ || defined __x86_64__ || defined _M_X64) && !defined(IMGUI_DISABLE_SSE)
#include <immintrin.h>
static inline float ImRsqrt(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }
#else
static inline float ImRsqrt(float x) { return 1.0f / sqrtf(x); }
#endif
static inline double ImRsqrt(double x) { return 1.0 / sqrt(x); }
