// The built Vorlix.clap's editor, opened through "clap.gui" in a real window.
// On Linux the pixels on screen show the background, the header's accent bar
// and its text, and each module's panel, chosen by a click on its tab, shows
// its plots in their wells; every picture is saved as a PNG in the build
// tree. Under wine, where the screen cannot be read back, a click shows that
// frames are drawn.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include "framework/win32.h"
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
constexpr Rgb well{9, 10, 11};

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

// The built plug-in with its editor open through "clap.gui" in a test parent
// window of the default size.
class VorlixEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!framework::testing::have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
    std::string error;
    library_ = Library::load(VORLIX_PLUGIN_PATH, error);
    ASSERT_TRUE(library_) << error;
    instance_ = Instance::create(library_, "com.stelmar.vorlix", error);
    ASSERT_TRUE(instance_) << error;
    plugin_ = instance_->plugin();
    gui_ = instance_->extension_as<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui_, nullptr);
    ASSERT_TRUE(parent_.ok());
    window_ = parent_.window();
    ASSERT_TRUE(gui_->create(plugin_, window_api, false));
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    ASSERT_TRUE(gui_->get_size(plugin_, &w, &h));
    EXPECT_EQ(w, static_cast<std::uint32_t>(width));
    EXPECT_EQ(h, static_cast<std::uint32_t>(height));
    ASSERT_TRUE(gui_->set_parent(plugin_, &window_));
    ASSERT_TRUE(gui_->show(plugin_));
  }

  void close() {
    gui_->destroy(plugin_);
    EXPECT_EQ(parent_.child_count(), 0);
  }

#if !defined(_WIN32)
  // Fires the editor's one host timer, a frame each time.
  void frames(int n) {
    const std::vector<clap_id> timers = instance_->calls().timers();
    ASSERT_EQ(timers.size(), 1u);
    const auto* timer = instance_->extension_as<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    ASSERT_NE(timer, nullptr);
    for (int i = 0; i < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      timer->on_timer(plugin_, timers[0]);
    }
  }
  // A left click at x, y of the editor's window, a frame for each step.
  void click(int x, int y) {
    ASSERT_TRUE(parent_.send_motion(x, y));
    frames(1);
    parent_.send_button(true, x, y);
    frames(1);
    parent_.send_button(false, x, y);
    frames(2);
  }
  using Checks = std::function<void(const std::vector<std::uint8_t>&)>;
  // What the screen shows, saved as name in the build tree, held to checks.
  // The editor's last frame reaches the screen through its own connection to
  // the X server, which a loaded machine may serve after this one's read: the
  // screen is read again (no frame is added) until checks pass on it, and only
  // a minute without that fails them.
  std::vector<std::uint8_t> capture(const std::string& name, const Checks& checks) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::uint8_t> rgba;
    while (std::chrono::steady_clock::now() < deadline) {
      if (parent_.capture(rgba) && rgba.size() == std::size_t{width} * height * 4 && passes(checks, rgba)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (rgba.size() != std::size_t{width} * height * 4) {
      ADD_FAILURE() << "read back " << rgba.size() << " bytes";
      return {};
    }
    const std::string path = std::string(VORLIX_SCREENSHOT_DIR) + "/" + name;
    EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;
    checks(rgba);
    return rgba;
  }
  // Whether checks would report no failure on rgba (none is reported here).
  static bool passes(const Checks& checks, const std::vector<std::uint8_t>& rgba) {
    ::testing::TestPartResultArray failures;
    {
      const ::testing::ScopedFakeTestPartResultReporter quiet(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      checks(rgba);
    }
    return failures.size() == 0;
  }
#endif

  std::shared_ptr<Library> library_;
  std::unique_ptr<Instance> instance_;
  const clap_plugin* plugin_ = nullptr;
  const clap_plugin_gui* gui_ = nullptr;
  framework::testing::TestParent parent_{width, height};
  clap_window window_{};
};

TEST_F(VorlixEditor, OpensThroughClapGuiAndDrawsTheEditor) {
#if defined(_WIN32)
  // GDI cannot read an OpenGL child back, so the frames show in what they
  // do: a click on BYPASS (the header's rightmost control) reaches the host
  // as its gesture. The editor's own window timer draws the frames.
  const auto frames = [this] {
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      parent_.pump_messages();
    }
  };
  HWND child = GetWindow(static_cast<HWND>(window_.win32), GW_CHILD);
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
  std::vector<double> bypass_values;
  const auto collect = [&] {
    EventList none;
    OutputEvents out;
    instance_->flush_params(none, out);
    for (std::size_t i = 0; i < out.events().size(); ++i) {
      const clap_event_header& e = out.events().at(i);
      if (e.type != CLAP_EVENT_PARAM_VALUE) continue;
      const auto& v = reinterpret_cast<const clap_event_param_value&>(e);
      if (v.param_id == param_id_of("bypass")) bypass_values.push_back(v.value);
    }
  };
  // A loaded machine may draw a frame only every so often; the click counts
  // once it has been seen, however long that takes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (bypass_values.empty() && std::chrono::steady_clock::now() < deadline) {
    frames();
    collect();
  }
  frames();
  collect();
  EXPECT_EQ(bypass_values, std::vector<double>{1.0});
  close();
#else
  frames(4);
  const auto checks = [](const std::vector<std::uint8_t>& rgba) {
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
  };
  ASSERT_FALSE(capture("vorlix_editor.png", checks).empty());
  close();
  EXPECT_TRUE(instance_->calls().timers().empty());
#endif
}

#if !defined(_WIN32)
// Fraction of box's pixels in colour.
double share_near(const std::vector<std::uint8_t>& rgba, Box box, Rgb colour) {
  const int all = (box.x1 - box.x0) * (box.y1 - box.y0);
  return static_cast<double>(count_near(rgba, box, colour, 1)) / all;
}

TEST_F(VorlixEditor, EachPanelTabShowsItsPlotsInTheirWells) {
  // At the default size the panels' cards start under the chain row: their
  // drawing surfaces lie right of the 240-point NOTE card and 4 points of
  // gap, 15 points (margin and border) inside their own card, from x 267 and
  // y 111 on, up to 15 points inside the window's right margin at x 1017.
  struct Case {
    const char* png;
    int tab_x;                // the chain row's tab (y 62), in the default order
    std::vector<Box> wells;   // inside the plots, away from their edges
    std::vector<Box> no_well;  // between two plots of this panel
  };
  const Case cases[] = {
      // The 236-point transfer plot, then the harmonics display (290 points
      // tall) 34 points further right, past the end of the TRANSFER card.
      {"vorlix_grisk.png", 240, {Box{272, 116, 498, 342}, Box{542, 116, 1012, 396}}, {Box{508, 150, 532, 300}}},
      // The 140-point scope over the pattern editor, 4 points between them.
      {"vorlix_tessik.png", 390, {Box{272, 116, 1012, 246}}, {Box{300, 252, 1000, 254}}},
      // The bar editor, 330 points tall in one well: the plot above the
      // level bars (also where Tessik's two plots meet), and the level
      // bars' strip under the divider.
      {"vorlix_helvane.png", 86, {Box{305, 125, 1005, 350}, Box{305, 250, 1005, 256}, Box{305, 375, 1005, 430}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    click(c.tab_x, 62);
    frames(2);
    const auto checks = [&c](const std::vector<std::uint8_t>& rgba) {
      for (const Box& box : c.wells) {
        SCOPED_TRACE(testing::Message() << box.x0 << ", " << box.y0);
        // Grid lines, bars and traces cover some of it; the well shows round them.
        EXPECT_GT(share_near(rgba, box, well), 0.6);
        EXPECT_TRUE(near(pixel(rgba, box.x0, box.y1 - 1), well, 1));
      }
      for (const Box& box : c.no_well) EXPECT_EQ(count_near(rgba, box, well, 1), 0);
    };
    ASSERT_FALSE(capture(c.png, checks).empty());
  }
  close();
}

TEST_F(VorlixEditor, AStateLoadWithAnotherSizeSettlesOnTheRightPicture) {
  frames(4);
  // The saved state with another editor size of the same number of digits,
  // so the stream's length stays right.
  const std::optional<std::vector<std::uint8_t>> saved = instance_->save_state();
  ASSERT_TRUE(saved.has_value());
  std::string document(saved->begin(), saved->end());
  const std::string size = R"(\"size\":[1040,730])";
  const std::size_t at = document.find(size);
  ASSERT_NE(at, std::string::npos);
  document.replace(at, size.size(), R"(\"size\":[1000,700])");
  ASSERT_TRUE(instance_->load_state(std::vector<std::uint8_t>(document.begin(), document.end())));
  EXPECT_EQ(instance_->calls().gui_request_resize, 1);
  frames(12);  // no input: whatever the load and the resize draw, and their settling
  // The smaller child leaves the parent's black fill at its right.
  const auto resized = [](const std::vector<std::uint8_t>& rgba) {
    EXPECT_TRUE(near(pixel(rgba, 1020, 300), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(near(pixel(rgba, 2, 699), panel, 1)) << "the editor's background reaches its bottom row";
  };
  const std::vector<std::uint8_t> settled = capture("vorlix_loaded_size.png", resized);
  ASSERT_FALSE(settled.empty());
  // A pointer move over the left margin, where nothing reacts: a new frame,
  // the same picture.
  ASSERT_TRUE(parent_.send_motion_event(2, 400));
  frames(6);
  const auto same = [&settled](const std::vector<std::uint8_t>& rgba) {
    int differing = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      differing += rgba[i] != settled[i] || rgba[i + 1] != settled[i + 1] || rgba[i + 2] != settled[i + 2];
    }
    EXPECT_EQ(differing, 0);
  };
  ASSERT_FALSE(capture("vorlix_loaded_size_moved.png", same).empty());
  close();
}
#endif

}  // namespace
}  // namespace vorlix::host
