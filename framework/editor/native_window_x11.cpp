// The editor's child window on X11 with a GLX 3.2 core context, and the
// translation of X input into ImGui's input state.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <vector>

#include "framework/editor/native_window.h"
#include "framework/editor/pointer_queue.h"

namespace vorlix::framework {
namespace {

// GLX_ARB_create_context.
constexpr int glx_context_major_version = 0x2091;
constexpr int glx_context_minor_version = 0x2092;
constexpr int glx_context_flags = 0x2094;
constexpr int glx_context_profile_mask = 0x9126;
constexpr int glx_context_core_profile_bit = 0x0001;
constexpr int glx_context_forward_compatible_bit = 0x0002;
using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

constexpr long event_mask = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                            KeyReleaseMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask |
                            FocusChangeMask;

// Xlib reports errors through one handler for the whole process. While the
// editor talks to its own connection, errors on that connection (a parent
// window the host destroyed first, a context the server refuses) are counted
// instead of ending the host; errors on other connections go on to the
// handler that was installed before. Main thread only; traps may nest.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    if (depth++ == 0) {
      XSync(display_, False);
      trapped_display = display_;
      previous_handler = XSetErrorHandler(&handle);
    }
    errors_at_start_ = trapped_errors;
  }
  ~ErrorTrap() {
    if (--depth == 0) {
      XSync(display_, False);
      XSetErrorHandler(previous_handler);
      trapped_display = nullptr;
    }
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  int errors() {
    XSync(display_, False);
    return trapped_errors - errors_at_start_;
  }

 private:
  static int handle(Display* display, XErrorEvent* event) {
    if (display == trapped_display) {
      ++trapped_errors;
      return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, event) : 0;
  }

  static inline int depth = 0;
  static inline Display* trapped_display = nullptr;
  static inline int trapped_errors = 0;
  static inline XErrorHandler previous_handler = nullptr;
  Display* display_;
  int errors_at_start_ = 0;
};

int imgui_button(unsigned int x_button) {
  switch (x_button) {
    case Button1: return ImGuiMouseButton_Left;
    case Button2: return ImGuiMouseButton_Middle;
    case Button3: return ImGuiMouseButton_Right;
    default: return -1;
  }
}

int imgui_key(KeySym sym) {
  switch (sym) {
    case XK_Tab:
    case XK_ISO_Left_Tab: return ImGuiKey_Tab;
    case XK_Left: return ImGuiKey_LeftArrow;
    case XK_Right: return ImGuiKey_RightArrow;
    case XK_Up: return ImGuiKey_UpArrow;
    case XK_Down: return ImGuiKey_DownArrow;
    case XK_Page_Up: return ImGuiKey_PageUp;
    case XK_Page_Down: return ImGuiKey_PageDown;
    case XK_Home: return ImGuiKey_Home;
    case XK_End: return ImGuiKey_End;
    case XK_Insert: return ImGuiKey_Insert;
    case XK_Delete: return ImGuiKey_Delete;
    case XK_BackSpace: return ImGuiKey_Backspace;
    case XK_space: return ImGuiKey_Space;
    case XK_Return: return ImGuiKey_Enter;
    case XK_Escape: return ImGuiKey_Escape;
    case XK_KP_Enter: return ImGuiKey_KeyPadEnter;
    case XK_a: case XK_A: return ImGuiKey_A;
    case XK_c: case XK_C: return ImGuiKey_C;
    case XK_v: case XK_V: return ImGuiKey_V;
    case XK_x: case XK_X: return ImGuiKey_X;
    case XK_y: case XK_Y: return ImGuiKey_Y;
    case XK_z: case XK_Z: return ImGuiKey_Z;
    default: return -1;
  }
}

// The pixel value of an IM_COL32 colour in a true-colour visual.
unsigned long pixel_of(const XVisualInfo& visual, std::uint32_t colour) {
  const auto channel = [](unsigned long mask, std::uint32_t value) {
    if (mask == 0) return 0ul;
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (scaled << std::countr_zero(mask)) & mask;
  };
  return channel(visual.red_mask, colour & 0xFFu) | channel(visual.green_mask, (colour >> 8) & 0xFFu) |
         channel(visual.blue_mask, (colour >> 16) & 0xFFu);
}

class X11Window;

// One X connection for every editor window of the process, opened with the
// first window and closed when the library is unloaded. Opening a connection
// per window would load and unload the GL driver with each editor, and every
// reload leaves a little memory behind inside the driver and the C library.
// Events of the shared connection are sorted into the inbox of the window
// they belong to; those of windows already gone are dropped.
class SharedDisplay {
 public:
  ~SharedDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Display* acquire(X11Window* window) {
    if (display_ == nullptr) display_ = XOpenDisplay(nullptr);
    if (display_ != nullptr) windows_.push_back(window);
    return display_;
  }
  void release(X11Window* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  }
  // Reads every waiting event into its window's inbox.
  void sort_events();

 private:
  Display* display_ = nullptr;
  std::vector<X11Window*> windows_;
};

SharedDisplay shared_display;

class X11Window final : public NativeWindow {
 public:
  ~X11Window() override {
    if (display_ == nullptr) return;
    {
      ErrorTrap trap(display_);
      if (glXGetCurrentContext() == context_) glXMakeCurrent(display_, None, nullptr);
      if (context_ != nullptr) glXDestroyContext(display_, context_);
      if (window_ != 0) XDestroyWindow(display_, window_);
      if (colormap_ != 0) XFreeColormap(display_, colormap_);
    }
    shared_display.release(this);
    shared_display.sort_events();  // drops what was left for this window
  }

  Window id() const { return window_; }
  void deliver(const XEvent& event) { inbox_.push_back(event); }

  bool open(const clap_window& parent, EditorSize size, std::uint32_t background) {
    display_ = shared_display.acquire(this);
    if (display_ == nullptr) return false;
    ErrorTrap trap(display_);
    const std::array<int, 23> attributes{GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                         GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                                         GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24,
                                         GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes.data(), &count);
    if (configs == nullptr || count <= 0) {
      if (configs != nullptr) XFree(configs);
      return false;
    }
    const GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config);
    if (visual == nullptr) return false;
    const auto parent_window = static_cast<Window>(parent.x11);
    colormap_ = XCreateColormap(display_, RootWindow(display_, visual->screen), visual->visual, AllocNone);
    XSetWindowAttributes set{};
    set.colormap = colormap_;
    set.event_mask = event_mask;
    set.border_pixel = 0;
    // The server paints the background over the whole window at every
    // resize (the default bit gravity forgets the contents) until the next
    // frame is drawn: it must be the editor's own fill, never black.
    set.background_pixel = pixel_of(*visual, background);
    size_ = {std::max(size.width, 1u), std::max(size.height, 1u)};
    reported_size_ = size_;
    window_ = XCreateWindow(display_, parent_window, 0, 0, std::max(size.width, 1u), std::max(size.height, 1u), 0,
                            visual->depth, InputOutput, visual->visual,
                            CWColormap | CWEventMask | CWBorderPixel | CWBackPixel, &set);
    XFree(visual);
    if (trap.errors() != 0 || window_ == 0) return false;

    const auto create_context = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (create_context == nullptr) return false;
    const std::array<int, 9> context_attributes{glx_context_major_version, 3,
                                                glx_context_minor_version, 2,
                                                glx_context_profile_mask, glx_context_core_profile_bit,
                                                glx_context_flags, glx_context_forward_compatible_bit,
                                                None};
    context_ = create_context(display_, config, nullptr, True, context_attributes.data());
    if (trap.errors() != 0 || context_ == nullptr) return false;
    last_frame_ = std::chrono::steady_clock::now();
    return true;
  }

  bool begin_gl() override {
    previous_display_ = glXGetCurrentDisplay();
    previous_drawable_ = glXGetCurrentDrawable();
    previous_read_ = glXGetCurrentReadDrawable();
    previous_context_ = glXGetCurrentContext();
    ErrorTrap trap(display_);
    const bool ok = glXMakeCurrent(display_, window_, context_) == True;
    return trap.errors() == 0 && ok;
  }

  void end_gl() override {
    ErrorTrap trap(display_);
    if (previous_context_ != nullptr && previous_display_ != nullptr) {
      glXMakeContextCurrent(previous_display_, previous_drawable_, previous_read_, previous_context_);
    } else {
      glXMakeCurrent(display_, None, nullptr);
    }
  }

  void new_frame(ImGuiIO& io) override {
    // Key releases held back by the last frame: it has seen their presses.
    for (int k : key_release_next_frame_) io.KeysDown[k] = false;
    key_release_next_frame_.clear();
    process_events(io);
    io.DisplaySize = ImVec2(static_cast<float>(size_.width), static_cast<float>(size_.height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(now - last_frame_).count();
    io.DeltaTime = std::max(dt, 1e-4f);  // ImGui requires a positive step
    last_frame_ = now;
    feed_pointer(pointer_, io);
    // ImGui's input state sees a key only as it is at the frame: a press
    // released before the frame would be lost, so this frame sees it down and
    // the next one up (the pointer: see PointerQueue).
    key_release_next_frame_.swap(deferred_key_release_);
    deferred_key_release_.clear();
    key_pressed_since_frame_.fill(false);
  }

  void process_events(ImGuiIO& io) override {
    {
      ErrorTrap trap(display_);
      shared_display.sort_events();
    }
    // The window selects only input, exposure, focus and structure events:
    // any of them may change what a frame shows.
    input_arrived_ = input_arrived_ || !inbox_.empty();
    for (XEvent& event : inbox_) handle(event, io);
    inbox_.clear();
  }

  bool take_input() override {
    const bool waiting = input_arrived_ || pointer_.pending() || !key_release_next_frame_.empty();
    input_arrived_ = false;
    return waiting;
  }

  void swap_buffers() override {
    ErrorTrap trap(display_);
    glXSwapBuffers(display_, window_);
  }

  void set_size(EditorSize size) override {
    size_ = size;
    ErrorTrap trap(display_);
    XResizeWindow(display_, window_, std::max(size.width, 1u), std::max(size.height, 1u));
    XFlush(display_);
  }

  void set_visible(bool visible) override {
    ErrorTrap trap(display_);
    if (visible) {
      XMapRaised(display_, window_);
    } else {
      XUnmapWindow(display_, window_);
    }
    XFlush(display_);
  }

  EditorSize size() const override { return size_; }
  EditorSize reported_size() const override { return reported_size_; }
  int event_fd() const override { return ConnectionNumber(display_); }
  bool start_own_timer(std::uint32_t) override { return false; }  // see the editor host: pump()
  bool init_platform_backend() override {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "vorlix_x11";
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    return true;
  }
  void shutdown_platform_backend() override { ImGui::GetIO().BackendPlatformName = nullptr; }

 private:
  void handle(XEvent& event, ImGuiIO& io) {
    switch (event.type) {
      // Pointer input reaches ImGui through the frames, each change at the
      // event's own position (PointerQueue).
      case MotionNotify:
        pointer_.move(point(event.xmotion.x, event.xmotion.y));
        break;
      case LeaveNotify:
        if (event.xcrossing.mode == NotifyGrab) {
          // Another client took the pointer: the releases of the buttons
          // held go there, so a drag ends here.
          pointer_.release_all();
          pointer_.leave();
        } else if (!pointer_.any_down()) {
          // (While a button is held the window keeps the pointer, and a drag
          // goes on beyond its edges.)
          pointer_.leave();
        }
        break;
      case EnterNotify:
        pointer_.move(point(event.xcrossing.x, event.xcrossing.y));
        break;
      case ButtonPress:
      case ButtonRelease: {
        const bool down = event.type == ButtonPress;
        const PointerPoint at = point(event.xbutton.x, event.xbutton.y);
        set_modifiers(io, event.xbutton.state);
        if (down && (event.xbutton.button == Button4 || event.xbutton.button == Button5)) {
          pointer_.move(at);
          io.MouseWheel += event.xbutton.button == Button4 ? 1.0f : -1.0f;
          break;
        }
        const int b = imgui_button(event.xbutton.button);
        if (b < 0) break;
        if (down) {
          // An embedded window gets keys only once it holds the input focus.
          XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
          // The server's time, in milliseconds (32 bits, wrapping).
          pointer_.press(b, at, static_cast<std::uint32_t>(event.xbutton.time));
        } else {
          pointer_.release(b, at);
        }
        break;
      }
      case KeyPress:
      case KeyRelease: {
        const bool down = event.type == KeyPress;
        set_modifiers(io, event.xkey.state);
        std::array<char, 32> text{};
        KeySym sym = 0;
        const int n = XLookupString(&event.xkey, text.data(), static_cast<int>(text.size()) - 1, &sym, nullptr);
        const int key = imgui_key(sym);
        if (key >= 0) {
          if (down) {
            io.KeysDown[key] = true;
            key_pressed_since_frame_[static_cast<std::size_t>(key)] = true;
          } else if (key_pressed_since_frame_[static_cast<std::size_t>(key)]) {
            deferred_key_release_.push_back(key);
          } else {
            io.KeysDown[key] = false;
          }
        }
        if (down && n > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
          text[static_cast<std::size_t>(n)] = '\0';
          io.AddInputCharactersUTF8(text.data());
        }
        break;
      }
      case FocusOut:
        for (bool& k : io.KeysDown) k = false;
        io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
        break;
      case ConfigureNotify:
        if (event.xconfigure.window == window_) {
          size_ = {static_cast<std::uint32_t>(std::max(event.xconfigure.width, 1)),
                   static_cast<std::uint32_t>(std::max(event.xconfigure.height, 1))};
          reported_size_ = size_;
        }
        break;
      default:
        break;
    }
  }

  static PointerPoint point(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }

  static void set_modifiers(ImGuiIO& io, unsigned int state) {
    io.KeyShift = (state & ShiftMask) != 0;
    io.KeyCtrl = (state & ControlMask) != 0;
    io.KeyAlt = (state & Mod1Mask) != 0;
    io.KeySuper = (state & Mod4Mask) != 0;
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  Colormap colormap_ = 0;
  GLXContext context_ = nullptr;
  EditorSize size_;
  EditorSize reported_size_;
  std::chrono::steady_clock::time_point last_frame_;
  PointerQueue pointer_;
  bool input_arrived_ = false;
  std::array<bool, ImGuiKey_COUNT> key_pressed_since_frame_{};
  ImVector<int> deferred_key_release_;
  ImVector<int> key_release_next_frame_;
  std::vector<XEvent> inbox_;

  Display* previous_display_ = nullptr;
  GLXDrawable previous_drawable_ = 0;
  GLXDrawable previous_read_ = 0;
  GLXContext previous_context_ = nullptr;
};

void SharedDisplay::sort_events() {
  if (display_ == nullptr) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    for (X11Window* window : windows_) {
      if (window->id() == event.xany.window) {
        window->deliver(event);
        break;
      }
    }
  }
}

}  // namespace

std::unique_ptr<NativeWindow> NativeWindow::create(const clap_window& parent, EditorSize size, std::uint32_t background,
                                                   TickFn, void*) {
  auto window = std::make_unique<X11Window>();
  if (!window->open(parent, size, background)) return nullptr;
  return window;
}

}  // namespace vorlix::framework
