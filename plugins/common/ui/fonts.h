// The embedded font files: Roboto Condensed Regular ("regular") and Medium
// ("medium"), DejaVu Sans (fallback for symbols such as U+2212 and U+221E)
// and DejaVu Sans Mono (the monospace family). Static, never copied.
#pragma once

#include <cstddef>
#include <span>

namespace vorlix::ui {

std::span<const unsigned char> font_regular();
std::span<const unsigned char> font_medium();
std::span<const unsigned char> font_symbols();
std::span<const unsigned char> font_monospace();

}  // namespace vorlix::ui
