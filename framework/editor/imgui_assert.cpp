// Failed Dear ImGui assertions are counted and reported, never fatal.
#include "framework/editor/imgui_assert.h"

#include "framework/editor/imgui_config.h"

#include <atomic>
#include <cstdio>

namespace vorlix::framework {
namespace {

// A failing check inside a frame fails again every frame; a few lines are
// enough to find it without flooding the host's log.
inline constexpr std::uint64_t reported_failures_max = 16;

std::atomic<std::uint64_t> failures{0};
std::atomic<ImguiAssertHandler> custom_handler{nullptr};

void report_to_stderr(const char* expression, const char* file, int line) noexcept {
  std::fprintf(stderr, "imgui assertion failed: %s (%s:%d)\n", expression, file, line);
}

}  // namespace

void imgui_assert_failed(const char* expression, const char* file, int line) noexcept {
  const std::uint64_t n = failures.fetch_add(1, std::memory_order_relaxed);
  if (n >= reported_failures_max) return;
  const ImguiAssertHandler handler = custom_handler.load(std::memory_order_acquire);
  (handler != nullptr ? handler : report_to_stderr)(expression, file, line);
}

void set_imgui_assert_handler(ImguiAssertHandler handler) noexcept {
  custom_handler.store(handler, std::memory_order_release);
}

std::uint64_t imgui_assert_count() noexcept { return failures.load(std::memory_order_relaxed); }

}  // namespace vorlix::framework
