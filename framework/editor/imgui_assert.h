// Where failed Dear ImGui assertions go: a replaceable report handler and a
// count that tests read to prove a run raised none.
#pragma once

#include <cstdint>

namespace vorlix::framework {

using ImguiAssertHandler = void (*)(const char* expression, const char* file, int line) noexcept;

// Replaces the report handler (nullptr restores the default, which writes one
// line to standard error for the first few failures). Main thread only.
void set_imgui_assert_handler(ImguiAssertHandler handler) noexcept;

// Failed assertions since the process started.
std::uint64_t imgui_assert_count() noexcept;

}  // namespace vorlix::framework
