// One platform child window with an OpenGL 3.2 core context: X11 + GLX on
// Linux, Win32 + WGL on Windows. Internal to the editor host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/clap/ext/gui.h"

struct ImGuiIO;

namespace vorlix::framework {

struct EditorSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(EditorSize, EditorSize) = default;
};

class NativeWindow {
 public:
  // Called by the window's own timer (Windows) once per tick.
  using TickFn = void (*)(void* user) noexcept;

  // Makes the child window of parent (whose api must be this platform's) and
  // its context; nullptr when either cannot be made. background (IM_COL32
  // packing) is what the window system fills the window with where nothing
  // has been drawn.
  static std::unique_ptr<NativeWindow> create(const clap_window& parent, EditorSize size, std::uint32_t background,
                                              TickFn tick, void* user);
  virtual ~NativeWindow() = default;

  // Makes the context current, remembering the caller's; end_gl puts that back.
  virtual bool begin_gl() = 0;
  virtual void end_gl() = 0;
  // The platform part of an ImGui frame: pending input, display size, time.
  // The window's ImGui context must be current.
  virtual void new_frame(ImGuiIO& io) = 0;
  virtual void swap_buffers() = 0;
  virtual void set_size(EditorSize size) = 0;
  virtual void set_visible(bool visible) = 0;
  // The size frames are laid out at: the last one asked for or reported.
  virtual EditorSize size() const = 0;
  // The size the window system last reported the window to have, which
  // lags a set_size until the window system has carried it out (X11: the
  // last ConfigureNotify; Windows: WM_SIZE, sent within the resize).
  virtual EditorSize reported_size() const = 0;
  // The connection's file descriptor to watch for input (-1: none).
  virtual int event_fd() const = 0;
  // Drains waiting window-system events into io without drawing.
  virtual void process_events(ImGuiIO& io) = 0;
  // Whether input or an exposure arrived since the last call, or input waits
  // to be handed to a later frame; forgets the arrivals.
  virtual bool take_input() = 0;
  // Starts the window's own frame timer when the host offers none.
  virtual bool start_own_timer(std::uint32_t period_ms) = 0;
  // Platform renderer initialisation for the current ImGui context and its
  // undoing (the Win32 backend on Windows; nothing on X11).
  virtual bool init_platform_backend() = 0;
  virtual void shutdown_platform_backend() = 0;
};

}  // namespace vorlix::framework
