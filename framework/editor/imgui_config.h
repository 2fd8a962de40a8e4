// Compile-time configuration of Dear ImGui for the editor: assertions report
// through a handler instead of aborting, so a toolkit check that fails inside a
// host never ends the host's process.
#pragma once

namespace vorlix::framework {

// Called by every failed ImGui assertion; never returns early by aborting.
void imgui_assert_failed(const char* expression, const char* file, int line) noexcept;

}  // namespace vorlix::framework

#define IM_ASSERT(expression) \
  ((expression) ? (void)0 : ::vorlix::framework::imgui_assert_failed(#expression, __FILE__, __LINE__))

// ImVec2 arithmetic for the editor's layout code.
#ifndef IMGUI_DEFINE_MATH_OPERATORS
#define IMGUI_DEFINE_MATH_OPERATORS
#endif
