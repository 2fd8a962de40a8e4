// A page that shows every widget of the kit, drawn by the kit's screenshot
// test.
#pragma once

#include <string>

namespace vorlix::ui {

struct TestPageState {
  float drive = 12.0f;
  float tilt = 0.0f;
  float level = -6.0f;
  float big = 50.0f;
  float in_db = -12.0f;
  float out_db = -60.0f;
  bool advanced = false;
  bool bends = true;
  int presses = 0;
  std::string help;
  std::string status;
};

inline constexpr char test_page_default_help[] = "Widget kit: knobs, meters, cards and captions.";

// Draws the page into the current window, editing state.
void draw_test_page(TestPageState& state);

}  // namespace vorlix::ui
