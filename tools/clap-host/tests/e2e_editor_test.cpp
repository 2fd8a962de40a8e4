// The built Vorlix.clap's editor, opened through "clap.gui" in a real window.
// On Linux the pixels on screen show the background, the header's accent bar
// and its text, and are saved as a PNG in the build tree; under wine, where
// the screen cannot be read back, a click shows that frames are drawn.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "framework/clap/ext/gui.h"
#include "framework/editor/host_support.h"
#include "framework/editor/tests/test_parent.h"
#include "tools/clap-host/host.h"

namespace vorlix::host {
namespace {

#if defined(_WIN32)
constexpr const char* window_api = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* window_api = CLAP_WINDOW_API_X11;
#endif

constexpr int width = 1040;  // the default editor size
constexpr int height = 730;

#if !defined(_WIN32)
struct Rgb {
  int r, g, b;
};

// The palette colours these checks look for.
constexpr Rgb accent{255, 1, 96};
constexpr Rgb text{232, 233, 236};
constexpr Rgb background_top{20, 21, 24};
constexpr Rgb panel{14, 15, 17};

Rgb pixel(const std::vector<std::uint8_t>& rgba, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct Box {
  int x0, y0, x1, y1;  // x1, y1 excluded
};

template <class Test>
int count_if(const std::vector<std::uint8_t>& rgba, Box box, Test test) {
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) n += test(pixel(rgba, x, y)) ? 1 : 0;
  }
  return n;
}

int count_near(const std::vector<std::uint8_t>& rgba, Box box, Rgb colour, int tolerance) {
  return count_if(rgba, box, [&](Rgb p) { return near(p, colour, tolerance); });
}

// Rows of box holding at least one pixel of colour.
int rows_with(const std::vector<std::uint8_t>& rgba, Box box, Rgb colour) {
  int rows = 0;
  for (int y = box.y0; y < box.y1; ++y) {
    bool any = false;
    for (int x = box.x0; x < box.x1 && !any; ++x) any = near(pixel(rgba, x, y), colour, 2);
    rows += any ? 1 : 0;
  }
  return rows;
}

#endif

TEST(VorlixEditor, OpensThroughClapGuiAndDrawsTheEditor) {
  if (!framework::testing::have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
  std::string error;
  auto library = Library::load(VORLIX_PLUGIN_PATH, error);
  ASSERT_TRUE(library) << error;
  auto instance = Instance::create(library, "com.stelmar.vorlix", error);
  ASSERT_TRUE(instance) << error;
  const clap_plugin* plugin = instance->plugin();
  const auto* gui = instance->extension_as<clap_plugin_gui>(CLAP_EXT_GUI);
  ASSERT_NE(gui, nullptr);

  framework::testing::TestParent parent(width, height);
  ASSERT_TRUE(parent.ok());
  const clap_window window = parent.window();
  ASSERT_TRUE(gui->create(plugin, window_api, false));
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  ASSERT_TRUE(gui->get_size(plugin, &w, &h));
  EXPECT_EQ(w, static_cast<std::uint32_t>(width));
  EXPECT_EQ(h, static_cast<std::uint32_t>(height));
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  ASSERT_TRUE(gui->show(plugin));

#if defined(_WIN32)
  // GDI cannot read an OpenGL child back, so the frames show in what they
  // do: a click on BYPASS (the header's rightmost control) reaches the host
  // as its gesture. The editor's own window timer draws the frames.
  const auto frames = [&parent] {
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      parent.pump_messages();
    }
  };
  HWND child = GetWindow(static_cast<HWND>(window.win32), GW_CHILD);
  ASSERT_NE(child, nullptr);
  const POINT bypass{width - 36, 15};
  POINT screen = bypass;
  ClientToScreen(child, &screen);
  SetCursorPos(screen.x, screen.y);
  const LPARAM at = MAKELPARAM(bypass.x, bypass.y);
  frames();
  PostMessageW(child, WM_MOUSEMOVE, 0, at);
  frames();
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at);
  frames();
  PostMessageW(child, WM_LBUTTONUP, 0, at);
  frames();
  EventList none;
  OutputEvents out;
  instance->flush_params(none, out);
  std::vector<double> bypass_values;
  for (std::size_t i = 0; i < out.events().size(); ++i) {
    const clap_event_header& e = out.events().at(i);
    if (e.type != CLAP_EVENT_PARAM_VALUE) continue;
    const auto& v = reinterpret_cast<const clap_event_param_value&>(e);
    if (v.param_id == param_id_of("bypass")) bypass_values.push_back(v.value);
  }
  EXPECT_EQ(bypass_values, std::vector<double>{1.0});
  gui->destroy(plugin);
  EXPECT_EQ(parent.child_count(), 0);
#else
  const std::vector<clap_id> timers = instance->calls().timers();
  ASSERT_EQ(timers.size(), 1u);
  const auto* timer = instance->extension_as<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
  ASSERT_NE(timer, nullptr);
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    timer->on_timer(plugin, timers[0]);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(parent.capture(rgba));
  ASSERT_EQ(rgba.size(), std::size_t{width} * height * 4);
  const std::string path = std::string(VORLIX_SCREENSHOT_DIR) + "/vorlix_editor.png";
  EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;

  gui->destroy(plugin);
  EXPECT_EQ(parent.child_count(), 0);
  EXPECT_TRUE(instance->calls().timers().empty());

  // The background runs from BACKGROUND_TOP at the top to PANEL at the
  // bottom; the left margin shows it undisturbed, growing darker downwards.
  EXPECT_TRUE(near(pixel(rgba, 2, 0), background_top, 1));
  EXPECT_TRUE(near(pixel(rgba, 2, height - 1), panel, 1));
  for (int y = 40; y < height; y += 40) {
    SCOPED_TRACE(y);
    EXPECT_LE(pixel(rgba, 2, y).r, pixel(rgba, 2, y - 40).r);
  }

  // The accent bar: a 4 × 26 point bar at the header's left end.
  const Box header_left{0, 0, 40, 60};
  const int bar_pixels = count_near(rgba, header_left, accent, 2);
  EXPECT_GE(bar_pixels, 4 * 24);
  EXPECT_LE(bar_pixels, 4 * 26);
  EXPECT_NEAR(rows_with(rgba, header_left, accent), 26, 1);

  // The title, rasterised: its glyphs cover many pixels in the text colour
  // just right of the bar.
  EXPECT_GT(count_near(rgba, Box{14, 0, 140, 60}, text, 12), 150);
  // At the right end the detail button's label ("KEY OFF" by default) is
  // drawn in the accent colour: bright red pixels, unlike any fill there (the
  // selection fill is a darker red) and unlike the white text over it.
  EXPECT_GT(count_if(rgba, Box{width / 2, 0, width, 60}, [](Rgb p) { return p.r > 150 && p.g < 60; }), 30);
#endif
}

}  // namespace
}  // namespace vorlix::host
