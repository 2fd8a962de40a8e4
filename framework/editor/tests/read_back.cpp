// Read-back of presented editor frames, for tests.
#include "framework/editor/tests/read_back.h"

#include <algorithm>
#include <cstddef>

#include "framework/editor/gl.h"

namespace vorlix::framework::testing {

// The buffer is resized to width times 4 bytes per row, and pack alignment 1 keeps GL from padding
// rows, so each row in rgba starts exactly at a multiple of that stride.
void read_back_buffer(EditorSize size, std::vector<std::uint8_t>& rgba) {
  const std::size_t row = static_cast<std::size_t>(size.width) * 4;
  rgba.assign(row * size.height, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  // GL's rows run from the bottom.
  for (std::size_t y = 0; y < size.height / 2; ++y) {
    // Swaps row y with its mirror row; for a height of 5 rows 0 and 4 swap, rows 1 and 3 swap, and
    // row 2 stays, since the loop stops at height/2.
    std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                     rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                     rgba.begin() + static_cast<std::ptrdiff_t>((size.height - 1 - y) * row));
  }
}

bool draw_and_read(EditorHost& editor, std::vector<std::uint8_t>& rgba) {
  // The tap holds a reference to rgba, so it is cleared right after this one draw and later frames
  // never write into the vector.
  editor.set_present_tap([&rgba](EditorSize size) { read_back_buffer(size, rgba); });
  const bool drawn = editor.draw_frame();
  editor.set_present_tap({});
  return drawn;
}

}  // namespace vorlix::framework::testing
