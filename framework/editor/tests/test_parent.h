// A stand-in for the host's window in editor tests: a top-level window that
// the editor embeds its child in, plus a host that records what the editor
// asks of it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/clap/ext/gui.h"
#include "framework/clap/host.h"
#include "framework/editor/host_support.h"

namespace vorlix::framework::testing {

// Whether windows can be made here (an X display on Linux; under wine, an X
// display for wine's driver).
bool have_display();

class TestParent {
 public:
  TestParent(std::uint32_t width, std::uint32_t height);
  ~TestParent();
  TestParent(const TestParent&) = delete;
  TestParent& operator=(const TestParent&) = delete;

  bool ok() const { return handle_ != nullptr || window_ != 0; }
  clap_window window() const;
  // Child windows the parent holds now.
  int child_count() const;
  // Delivers waiting window-system messages (Windows: timers, paints).
  void pump_messages();
  // Resizes the parent window, as a host resizes the window it embeds the
  // editor in (capture then reads the new size).
  void resize(std::uint32_t width, std::uint32_t height);
  // Sends pointer input to the first child window, in its coordinates, as
  // the window system delivers it (false without a child). A button event
  // is stamped time_ms on X11; on Windows it carries the time of the last
  // message the thread took from its queue. send_motion also moves the
  // window system's pointer there (X11); send_motion_event leaves it where
  // it is.
  bool send_button(bool down, int x, int y, std::uint32_t time_ms = 0);
  bool send_motion(int x, int y);
  bool send_motion_event(int x, int y);
  // Another window takes the pointer from the first child, as a window
  // manager's or host's grab does mid-drag (X11: the leave such a grab
  // causes; Windows: the capture goes to the parent and back).
  bool take_pointer();
  // What the screen shows inside the parent (its children included), as RGBA
  // rows from the top (X11); false when it cannot be read, as on Windows,
  // where GDI cannot read an OpenGL child back.
  bool capture(std::vector<std::uint8_t>& rgba);
  // The first child window's pixel as the window system shows it now, as
  // 0xRRGGBB (X11; -1 where not supported or outside the child).
  std::int64_t child_pixel(int x, int y);
  // Events the window system sent the first child since the last call that
  // other windows on a shared display can cause: exposures, pointer
  // crossings, focus and structure changes. Each costs an editor a frame and
  // its settling. Counted from the first call on (X11; 0 elsewhere).
  int child_window_events();

 private:
  void* display_ = nullptr;    // X11 Display*
  unsigned long window_ = 0;   // X11 Window
  unsigned long watched_ = 0;  // X11 Window: the child child_window_events() counts for
  void* handle_ = nullptr;     // HWND
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// A host that answers "clap.gui" (resize requests accepted and recorded) and,
// when asked to, "clap.timer-support" and "clap.posix-fd-support".
class TestHost {
 public:
  explicit TestHost(bool timers = false, bool fds = false);
  const clap_host* host() const { return &host_; }

  std::vector<std::uint32_t> resize_requests;  // width, height pairs
  bool accept_resize = true;
  std::vector<clap_id> timers;  // registered now
  std::vector<std::uint32_t> timer_periods_ms;
  std::vector<int> fds;  // registered now

 private:
  static const void* get_extension(const clap_host* host, const char* id);
  static TestHost& self(const clap_host* host) { return *static_cast<TestHost*>(host->host_data); }

  bool offer_timers_;
  bool offer_fds_;
  clap_id next_timer_ = 7;
  clap_host host_;
  clap_host_gui gui_;
  clap_host_timer_support timer_support_;
  clap_host_posix_fd_support fd_support_;
};

// Open file descriptors of this process (-1 where not countable).
int open_fd_count();
// Bytes allocated and not yet freed (0 where not measurable).
std::size_t heap_in_use();

}  // namespace vorlix::framework::testing
