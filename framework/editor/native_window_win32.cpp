// The editor's child window on Windows with a WGL 3.2 core context. Pointer
// motion and buttons reach ImGui through the frames, each at its message's
// own position (PointerQueue); keys, characters, the wheel, focus and the
// cursor's shape go through ImGui's Win32 backend.
#include "framework/win32.h"
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_win32.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "framework/editor/native_window.h"
#include "framework/editor/pointer_queue.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
extern "C" IMAGE_DOS_HEADER __ImageBase;  // this module, not the host's executable

namespace vorlix::framework {
namespace {

// WGL_ARB_create_context.
constexpr int wgl_context_major_version = 0x2091;
constexpr int wgl_context_minor_version = 0x2092;
constexpr int wgl_context_flags = 0x2094;
constexpr int wgl_context_profile_mask = 0x9126;
constexpr int wgl_context_core_profile_bit = 0x0001;
constexpr int wgl_context_forward_compatible_bit = 0x0002;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

constexpr UINT_PTR frame_timer_id = 1;

// The ImGui button of a pointer button message (a double click is a press),
// or -1 for any other message.
int pointer_button(UINT msg, WPARAM wparam, bool& down) {
  down = true;
  switch (msg) {
    case WM_LBUTTONUP: down = false; [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ImGuiMouseButton_Left;
    case WM_RBUTTONUP: down = false; [[fallthrough]];
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return ImGuiMouseButton_Right;
    case WM_MBUTTONUP: down = false; [[fallthrough]];
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return ImGuiMouseButton_Middle;
    case WM_XBUTTONUP: down = false; [[fallthrough]];
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: return GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4;
    default: return -1;
  }
}

// A pointer message's position: client coordinates, signed (a drag may go
// beyond the window's left and top edges while it holds the capture).
PointerPoint message_point(LPARAM lparam) {
  const auto x = static_cast<short>(LOWORD(lparam));
  const auto y = static_cast<short>(HIWORD(lparam));
  return {static_cast<float>(x), static_cast<float>(y)};
}

HINSTANCE module_instance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// One window class per loaded module, registered while any editor window
// exists and unregistered with the last one, so no class outlives the code
// of its window procedure when the host unloads the plug-in.
int class_users = 0;
std::array<wchar_t, 64> class_name{};

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Messages after which a frame may look different: input, focus, exposure
// and size.
bool changes_frame(UINT msg) {
  switch (msg) {
    case WM_MOUSEMOVE: case WM_MOUSELEAVE: case WM_MOUSEWHEEL: case WM_MOUSEHWHEEL:
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK:
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR:
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_PAINT: case WM_SIZE:
      return true;
    default:
      return false;
  }
}

bool acquire_class() {
  if (class_users++ > 0) return true;
  std::swprintf(class_name.data(), class_name.size(), L"VorlixEditor%p", static_cast<void*>(module_instance()));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = &window_proc;
  wc.hInstance = module_instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = class_name.data();
  if (RegisterClassExW(&wc) == 0) {
    --class_users;
    return false;
  }
  return true;
}

void release_class() {
  if (--class_users == 0) UnregisterClassW(class_name.data(), module_instance());
}

class Win32Window final : public NativeWindow {
 public:
  Win32Window(TickFn tick, void* user) : tick_(tick), user_(user) {}

  ~Win32Window() override {
    if (hwnd_ != nullptr) KillTimer(hwnd_, frame_timer_id);
    if (context_ != nullptr) {
      if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context_);
    }
    if (hwnd_ != nullptr) {
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      if (dc_ != nullptr) ReleaseDC(hwnd_, dc_);
      DestroyWindow(hwnd_);
    }
    if (has_class_) release_class();
  }

  bool open(const clap_window& parent, EditorSize size) {
    has_class_ = acquire_class();
    if (!has_class_) return false;
    size_ = size;
    hwnd_ = CreateWindowExW(0, class_name.data(), L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                            static_cast<int>(size.width), static_cast<int>(size.height),
                            static_cast<HWND>(parent.win32), nullptr, module_instance(), nullptr);
    if (hwnd_ == nullptr) return false;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    dc_ = GetDC(hwnd_);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc_, &pfd);
    if (format == 0 || !SetPixelFormat(dc_, format, &pfd)) return false;

    const HDC previous_dc = wglGetCurrentDC();
    const HGLRC previous_context = wglGetCurrentContext();
    // The core context is made through an entry point that only a current
    // legacy context can look up.
    const HGLRC legacy = wglCreateContext(dc_);
    if (legacy == nullptr) return false;
    wglMakeCurrent(dc_, legacy);
    const auto create_context =
        reinterpret_cast<CreateContextAttribs>(reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    const std::array<int, 9> attributes{wgl_context_major_version, 3,
                                        wgl_context_minor_version, 2,
                                        wgl_context_profile_mask, wgl_context_core_profile_bit,
                                        wgl_context_flags, wgl_context_forward_compatible_bit,
                                        0};
    context_ = create_context != nullptr ? create_context(dc_, nullptr, attributes.data()) : nullptr;
    wglMakeCurrent(previous_dc, previous_context);
    wglDeleteContext(legacy);
    return context_ != nullptr;
  }

  bool begin_gl() override {
    previous_dc_ = wglGetCurrentDC();
    previous_context_ = wglGetCurrentContext();
    return wglMakeCurrent(dc_, context_) == TRUE;
  }

  void end_gl() override { wglMakeCurrent(previous_dc_, previous_context_); }

  void new_frame(ImGuiIO& io) override {
    // The backend sets the time step, and a pointer position read from the
    // cursor at this moment, which the queue's own replaces.
    ImGui_ImplWin32_NewFrame();
    feed_pointer(pointer_, io);
  }
  void swap_buffers() override { SwapBuffers(dc_); }

  void set_size(EditorSize size) override {
    size_ = size;
    SetWindowPos(hwnd_, nullptr, 0, 0, static_cast<int>(size.width), static_cast<int>(size.height),
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }

  void set_visible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
  EditorSize size() const override { return size_; }
  EditorSize reported_size() const override { return size_; }
  int event_fd() const override { return -1; }
  void process_events(ImGuiIO&) override {}  // the host's message loop delivers them
  bool take_input() override {
    const bool waiting = input_arrived_ || pointer_.pending();
    input_arrived_ = false;
    return waiting;
  }
  bool start_own_timer(std::uint32_t period_ms) override { return SetTimer(hwnd_, frame_timer_id, period_ms, nullptr) != 0; }
  bool init_platform_backend() override {
    imgui_ = ImGui::GetCurrentContext();
    return ImGui_ImplWin32_Init(hwnd_);
  }
  void shutdown_platform_backend() override {
    ImGui_ImplWin32_Shutdown();
    imgui_ = nullptr;
  }

  LRESULT handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Pointer messages reach ImGui through the frames, not through its Win32
    // backend, which would write io.MouseDown at once (losing a click
    // shorter than a frame) and read the pointer's position from the cursor
    // when the frame runs (putting a click wherever the pointer has gone).
    input_arrived_ = input_arrived_ || changes_frame(msg);
    bool down = false;
    if (const int button = pointer_button(msg, wparam, down); button >= 0) {
      if (down) {
        SetFocus(hwnd);  // an embedded window gets keys only once focused
        if (GetCapture() == nullptr) SetCapture(hwnd);  // drags may leave the window
        // The message's time: milliseconds since the system started (wrapping).
        pointer_.press(button, message_point(lparam), static_cast<std::uint32_t>(GetMessageTime()));
      } else {
        pointer_.release(button, message_point(lparam));
        if (!pointer_.any_down() && GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    }
    switch (msg) {
      case WM_MOUSEMOVE:
        if (!leave_tracked_) {
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
          leave_tracked_ = TrackMouseEvent(&track) != FALSE;
        }
        pointer_.move(message_point(lparam));
        return 0;
      case WM_MOUSELEAVE:
        leave_tracked_ = false;
        // While a button is held the window keeps the capture, and a drag
        // goes on beyond its edges.
        if (!pointer_.any_down()) pointer_.leave();
        return 0;
      case WM_CAPTURECHANGED:
        // Another window took the pointer mid-drag (a host dialog, a window
        // switch): the releases go there, so the drag ends here.
        if (reinterpret_cast<HWND>(lparam) != hwnd && pointer_.any_down()) {
          pointer_.release_all();
          input_arrived_ = true;
        }
        return 0;
      case WM_TIMER:
        if (wparam == frame_timer_id) tick_(user_);
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;  // Tab and arrows belong to the editor
      case WM_SIZE:
        size_ = {std::max<std::uint32_t>(LOWORD(lparam), 1), std::max<std::uint32_t>(HIWORD(lparam), 1)};
        break;
      default:
        break;
    }
    if (imgui_ != nullptr) {
      ImGuiContext* const previous = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(imgui_);
      const LRESULT handled = ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam);
      ImGui::SetCurrentContext(previous);
      if (handled != 0) return handled;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
  }

 private:
  TickFn tick_;
  void* user_;
  bool has_class_ = false;
  HWND hwnd_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
  EditorSize size_;
  HDC previous_dc_ = nullptr;
  HGLRC previous_context_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  PointerQueue pointer_;
  bool leave_tracked_ = false;  // a WM_MOUSELEAVE is asked for
  bool input_arrived_ = false;
};

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return window->handle(hwnd, msg, wparam, lparam);
}

}  // namespace

std::unique_ptr<NativeWindow> NativeWindow::create(const clap_window& parent, EditorSize size, std::uint32_t,
                                                   TickFn tick, void* user) {
  auto window = std::make_unique<Win32Window>(tick, user);
  if (!window->open(parent, size)) return nullptr;
  return window;
}

}  // namespace vorlix::framework
