// Test parent windows and a recording host.
#include "framework/editor/tests/test_parent.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include "framework/win32.h"
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>

#include <chrono>
#include <thread>
#include <malloc.h>
#endif

namespace vorlix::framework::testing {

#if defined(_WIN32)

namespace {
// Leaves every message to default handling; the parent only has to exist and hold the editor's
// child window.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}
constexpr wchar_t parent_class[] = L"VorlixTestParent";
}  // namespace

// A display counts as present when a 1x1 static window can be created; the probe is destroyed at
// once.
bool have_display() {
  // wine's display driver needs an X display; native Windows always has one.
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

// When window creation fails, handle_ is null and the destructor skips destroying it; the other
// methods then act on a null window.
TestParent::TestParent(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &parent_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = parent_class;
  RegisterClassExW(&wc);  // a second registration fails harmlessly
  HWND hwnd = CreateWindowExW(0, parent_class, L"parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                              static_cast<int>(width), static_cast<int>(height), nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (hwnd != nullptr) ShowWindow(hwnd, SW_SHOW);
  handle_ = hwnd;
}

TestParent::~TestParent() {
  if (handle_ != nullptr) DestroyWindow(static_cast<HWND>(handle_));
}

clap_window TestParent::window() const {
  clap_window w{};
  w.api = CLAP_WINDOW_API_WIN32;
  w.win32 = handle_;
  return w;
}

// EnumChildWindows visits every descendant, not only direct children; the callback counts through
// the int whose address is passed as the LPARAM.
int TestParent::child_count() const {
  int n = 0;
  EnumChildWindows(
      static_cast<HWND>(handle_), [](HWND, LPARAM count) -> BOOL {
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

void TestParent::pump_messages() {
  // A timer message is made whenever the queue runs dry and a tick is due, so
  // once a frame takes longer than the timer's period, emptying the queue
  // would never end. Each call delivers what waits and at most one tick.
  constexpr int most_messages = 256;
  MSG msg;
  for (int i = 0; i < most_messages && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (msg.message == WM_TIMER) break;
  }
}

void TestParent::resize(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  SetWindowPos(static_cast<HWND>(handle_), nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// The time stamp is ignored here because Windows stamps messages itself; SendMessageW runs the
// child's handler before returning, and false means no editor child exists yet.
bool TestParent::send_button(bool down, int x, int y, std::uint32_t) {
  HWND child = GetWindow(static_cast<HWND>(handle_), GW_CHILD);
  if (child == nullptr) return false;
  // wParam carries the button state after the event, so MK_LBUTTON is set for a press and cleared
  // for a release; MAKELPARAM packs x and y as client coordinates.
  SendMessageW(child, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, MAKELPARAM(x, y));
  return true;
}
// Windows has no pointer warp here, so plain motion and a motion event are the same message.
bool TestParent::send_motion(int x, int y) { return send_motion_event(x, y); }
bool TestParent::send_motion_event(int x, int y) {
  HWND child = GetWindow(static_cast<HWND>(handle_), GW_CHILD);
  if (child == nullptr) return false;
  // wParam 0 reports no button held during the motion, unlike the X11 version.
  SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  return true;
}
// If the child holds the mouse capture, SetCapture moves it to the parent and Windows tells the
// child with WM_CAPTURECHANGED; releasing at once leaves no window capturing.
bool TestParent::take_pointer() {
  HWND child = GetWindow(static_cast<HWND>(handle_), GW_CHILD);
  if (child == nullptr) return false;
  SetCapture(static_cast<HWND>(handle_));
  ReleaseCapture();
  return true;
}
// -1 means no pixel can be read on this platform, and 0 means no child events are watched.
std::int64_t TestParent::child_pixel(int, int) { return -1; }
int TestParent::child_window_events() { return 0; }

bool TestParent::capture(std::vector<std::uint8_t>&) { return false; }  // GDI cannot read an OpenGL child

// -1 and 0 mean the count and the heap size are not measured on Windows.
int open_fd_count() { return -1; }
std::size_t heap_in_use() { return 0; }

#else

namespace {

// A virtual X server shared by many test processes at once may refuse a
// connection while its queue of new clients is full, for as long as a loaded
// machine keeps it from accepting them; try again for up to a minute.
Display* open_display() {
  // At least one connection is tried before the deadline is checked; at 25 ms between tries, a
  // minute allows about 2400 attempts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace

// An unset or empty DISPLAY returns false at once, on every call, without trying to connect.
bool have_display() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  // Asked once a process: a display that stayed out of reach for a minute is
  // not waited for again by every test.
  static const bool reachable = [] {
    Display* display = open_display();
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
  }();
  return reachable;
}

// Without a connection the constructor returns before creating a window, and the destructor,
// pump_messages and resize test display_ before using it.
TestParent::TestParent(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
  Display* display = open_display();
  if (display == nullptr) return;
  display_ = display;
  window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, window_);
  // XSync waits until the server has handled the create and map requests, so the window id is
  // valid before the editor is parented to it.
  XSync(display, False);
}

TestParent::~TestParent() {
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  XDestroyWindow(display, window_);
  XCloseDisplay(display);
}

clap_window TestParent::window() const {
  clap_window w{};
  w.api = CLAP_WINDOW_API_X11;
  w.x11 = window_;
  return w;
}

// XSync first makes the server finish this connection's requests; XQueryTree lists only direct
// children, and -1 means the query failed.
int TestParent::child_count() const {
  auto* display = static_cast<Display*>(display_);
  XSync(display, False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, window_, &root, &parent, &children, &n) == 0) return -1;
  if (children != nullptr) XFree(children);
  return static_cast<int>(n);
}

// X11 needs no dispatch loop here; the round trip only makes the server finish this connection's
// requests.
void TestParent::pump_messages() {
  if (display_ != nullptr) XSync(static_cast<Display*>(display_), False);
}

// The size is stored even without a display, because send_motion clamps its warp to width_ and
// height_.
void TestParent::resize(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  XResizeWindow(display, window_, width, height);
  XSync(display, False);
}

namespace {

// XQueryTree lists children bottom to top in stacking order, so this is the lowest child; 0 means
// none or a failed query.
Window first_child(Display* display, Window parent) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &n) == 0 || n == 0) return 0;
  const Window child = children[0];
  XFree(children);
  return child;
}

}  // namespace

// The event's time field is set from time_ms, so a receiver that reads event times sees the
// caller's clock; x and y are relative to the child.
bool TestParent::send_button(bool down, int x, int y, std::uint32_t time_ms) {
  auto* display = static_cast<Display*>(display_);
  const Window child = first_child(display, window_);
  if (child == 0) return false;
  XEvent event{};
  event.xbutton.type = down ? ButtonPress : ButtonRelease;
  event.xbutton.window = child;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.time = time_ms;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.button = Button1;
  // By X convention state holds the buttons just before the event: none held before a press,
  // Button1 held before a release.
  event.xbutton.state = down ? 0 : Button1Mask;
  event.xbutton.same_screen = True;
  // Propagation is on, and the mask must match one the receiver selects; XSync makes the server
  // handle the send before this returns.
  XSendEvent(display, child, True, down ? ButtonPressMask : ButtonReleaseMask, &event);
  XSync(display, False);
  return true;
}

// The clamp only bounds x and y from above, using the parent's stored size; negative coordinates
// pass through to the warp unchanged.
bool TestParent::send_motion(int x, int y) {
  auto* display = static_cast<Display*>(display_);
  const Window child = first_child(display, window_);
  if (child == 0) return false;
  // The server's own pointer goes to the nearest point inside the window, so
  // the crossing events it reports agree with the synthetic motion, which
  // may go beyond the window as a held button's motion does.
  XWarpPointer(display, None, child, 0, 0, 0, 0, std::min(x, static_cast<int>(width_) - 1),
               std::min(y, static_cast<int>(height_) - 1));
  return send_motion_event(x, y);
}

bool TestParent::send_motion_event(int x, int y) {
  auto* display = static_cast<Display*>(display_);
  const Window child = first_child(display, window_);
  if (child == 0) return false;
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.window = child;
  event.xmotion.root = DefaultRootWindow(display);
  event.xmotion.x = x;
  event.xmotion.y = y;
  // Button1Mask is set on every motion, so it always reads as a left-button drag, held or not; the
  // time stays 0.
  event.xmotion.state = Button1Mask;
  event.xmotion.same_screen = True;
  XSendEvent(display, child, True, PointerMotionMask, &event);
  XSync(display, False);
  return true;
}

// A LeaveNotify in NotifyGrab mode is what the server reports when another client grabs the
// pointer, which is how a lost drag reaches the editor.
bool TestParent::take_pointer() {
  auto* display = static_cast<Display*>(display_);
  const Window child = first_child(display, window_);
  if (child == 0) return false;
  XEvent event{};
  event.xcrossing.type = LeaveNotify;
  event.xcrossing.window = child;
  event.xcrossing.root = DefaultRootWindow(display);
  event.xcrossing.mode = NotifyGrab;
  event.xcrossing.detail = NotifyAncestor;
  event.xcrossing.same_screen = True;
  XSendEvent(display, child, True, LeaveWindowMask, &event);
  XSync(display, False);
  return true;
}

bool TestParent::capture(std::vector<std::uint8_t>& rgba) {
  auto* display = static_cast<Display*>(display_);
  if (display == nullptr) return false;
  XSync(display, False);
  XImage* image = XGetImage(display, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  // The buffer starts filled with 255, so alpha stays opaque and only the three colour bytes of
  // each pixel are overwritten.
  rgba.assign(static_cast<std::size_t>(width_) * height_ * 4, 255);
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return std::uint8_t{0};
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    // The channel is shifted down without scaling, so with a 0xff0000 red mask the pixel 0x336699
    // gives red 0x33; narrower masks give their raw bits.
    return static_cast<std::uint8_t>((pixel & mask) >> shift);
  };
  for (std::uint32_t y = 0; y < height_; ++y) {
    for (std::uint32_t x = 0; x < width_; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width_ + x) * 4];
      out[0] = channel(pixel, image->red_mask);
      out[1] = channel(pixel, image->green_mask);
      out[2] = channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

// Reads one pixel of the child and packs it as 0xRRGGBB; -1 means no child, a failed attribute
// query, a point outside the child, or a failed read.
std::int64_t TestParent::child_pixel(int x, int y) {
  auto* display = static_cast<Display*>(display_);
  const Window child = first_child(display, window_);
  if (child == 0) return -1;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, child, &attributes) == 0 || x < 0 || y < 0 || x >= attributes.width ||
      y >= attributes.height) {
    return -1;
  }
  XImage* image = XGetImage(display, child, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  const auto channel = [&](unsigned long mask) -> std::int64_t {
    if (mask == 0) return 0;
    // Each channel is scaled to 0..255 by its mask's width: a 5-bit mask 0xf800 with all bits set
    // gives 31*255/31 = 255, and mask 0x00ff00 with pixel 0x336699 gives 0x66.
    return static_cast<std::int64_t>(((pixel & mask) >> std::countr_zero(mask)) * 255 / (mask >> std::countr_zero(mask)));
  };
  const std::int64_t rgb =
      (channel(attributes.visual->red_mask) << 16) | (channel(attributes.visual->green_mask) << 8) |
      channel(attributes.visual->blue_mask);
  XDestroyImage(image);
  return rgb;
}

// Input is selected the first time a child is seen and again when the first child changes; events
// the server sent before that selection are not counted.
int TestParent::child_window_events() {
  auto* display = static_cast<Display*>(display_);
  if (display == nullptr) return 0;
  constexpr long mask = ExposureMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
  const Window child = first_child(display, window_);
  if (child != watched_) {
    // Each client selects its own events on a window, so watching them here
    // leaves the editor's untouched.
    if (child != 0) XSelectInput(display, child, mask);
    watched_ = child;
  }
  if (watched_ == 0) return 0;
  // After the round trip every such event the server sent before now waits here.
  XSync(display, False);
  int n = 0;
  XEvent event;
  while (XCheckWindowEvent(display, watched_, mask, &event)) ++n;
  return n;
}

// The count includes the "." and ".." entries and the descriptor opendir holds, so it is
// meaningful only when compared with another call.
int open_fd_count() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int n = 0;
  while (readdir(dir) != nullptr) ++n;
  closedir(dir);
  return n;
}

// uordblks is the number of bytes glibc reports as allocated and not yet freed.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

#endif

// host_data points at this object and each captureless lambda recovers it through self, so the
// TestHost must stay at one address while a plugin holds the host.
TestHost::TestHost(bool timers, bool fds) : offer_timers_(timers), offer_fds_(fds) {
  host_ = clap_host{};
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "editor test host";
  host_.vendor = "";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = &get_extension;
  host_.request_restart = [](const clap_host*) {};
  host_.request_process = [](const clap_host*) {};
  host_.request_callback = [](const clap_host*) {};
  gui_ = clap_host_gui{};
  gui_.resize_hints_changed = [](const clap_host*) {};
  // Each request appends two entries, width then height: asking for 800 by 600 appends 800 and
  // 600; the answer is whatever accept_resize holds.
  gui_.request_resize = [](const clap_host* h, uint32_t w, uint32_t hh) {
    TestHost& t = self(h);
    t.resize_requests.push_back(w);
    t.resize_requests.push_back(hh);
    return t.accept_resize;
  };
  gui_.request_show = [](const clap_host*) { return false; };
  gui_.request_hide = [](const clap_host*) { return false; };
  gui_.closed = [](const clap_host*, bool) {};
  timer_support_.register_timer = [](const clap_host* h, uint32_t period_ms, clap_id* id) {
    TestHost& t = self(h);
    *id = t.next_timer_++;
    t.timers.push_back(*id);
    t.timer_periods_ms.push_back(period_ms);
    return true;
  };
  timer_support_.unregister_timer = [](const clap_host* h, clap_id id) {
    TestHost& t = self(h);
    const auto at = std::find(t.timers.begin(), t.timers.end(), id);
    if (at == t.timers.end()) return false;
    t.timers.erase(at);
    return true;
  };
  // Registration always succeeds and the flags are not recorded; modify_fd likewise always reports
  // success.
  fd_support_.register_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
    self(h).fds.push_back(fd);
    return true;
  };
  fd_support_.modify_fd = [](const clap_host*, int, clap_posix_fd_flags_t) { return true; };
  // Only the first matching entry is removed, so an fd registered twice needs two unregisters; an
  // unknown fd returns false.
  fd_support_.unregister_fd = [](const clap_host* h, int fd) {
    TestHost& t = self(h);
    const auto at = std::find(t.fds.begin(), t.fds.end(), fd);
    if (at == t.fds.end()) return false;
    t.fds.erase(at);
    return true;
  };
}

// The GUI extension is always offered, the timer and fd extensions only when the constructor
// enabled them, and any other id gets nullptr.
const void* TestHost::get_extension(const clap_host* host, const char* id) {
  TestHost& t = self(host);
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &t.gui_;
  if (t.offer_timers_ && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &t.timer_support_;
  if (t.offer_fds_ && std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &t.fd_support_;
  return nullptr;
}

}  // namespace vorlix::framework::testing
