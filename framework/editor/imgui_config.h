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
