// Real editor windows for screenshot tests: an editor window under the X
// server (or wine) showing a drawing, read back after a few frames.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/editor/native_window.h"

namespace vorlix::ui::testing {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// The pixels of a captured window, rows from the top.
struct Capture {
  framework::EditorSize size{};
  std::vector<std::uint8_t> rgba;

  bool empty() const { return rgba.empty(); }
  Rgb pixel(int x, int y) const;
  // Writes the capture as a PNG; false when the file could not be written.
  bool save_png(const std::string& path) const;
};

// Opens an editor window of size with the theme installed, draws a few frames
// of draw and reads the last one back. Adds a test failure and returns an
// empty capture when no window could be made.
Capture capture_editor(const std::function<void()>& draw, framework::EditorSize size);

// The palette colour's channels.
Rgb rgb_of(ImU32 colour);

// Adds a test failure unless every channel of got lies within tolerance of
// want's.
void expect_near(Rgb got, Rgb want, int tolerance);
void expect_near(Rgb got, ImU32 want, int tolerance);

}  // namespace vorlix::ui::testing
