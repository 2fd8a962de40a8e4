// The pixels of an editor's frame as it is presented, for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/editor/editor_host.h"

namespace vorlix::framework::testing {

// Builds and presents a frame and reads it back as RGBA rows from the top;
// false when no frame was drawn (no window open).
bool draw_and_read(EditorHost& editor, std::vector<std::uint8_t>& rgba);

// The back buffer of the current GL context, size pixels, as RGBA rows from
// the top.
void read_back_buffer(EditorSize size, std::vector<std::uint8_t>& rgba);

}  // namespace vorlix::framework::testing
