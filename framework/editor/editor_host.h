// The editor host: a child window in the host's window with an OpenGL 3.2
// core context and one Dear ImGui context, driven by a 15 ms frame timer, and
// the "clap.gui" extension that the host reaches it through ("win32" on
// Windows, "x11" on Linux; embedded windows only).
//
// Frame timing. On Windows the child window runs its own 15 ms WM_TIMER,
// whether or not the host offers timers. On Linux the plug-in owns no event
// loop: when the host offers "clap.timer-support" a 15 ms host timer drives
// the frames and, with
// "clap.posix-fd-support", the X connection is watched so input is read as it
// arrives. A host that offers neither gets no frames until pump() is called;
// pump() is also how tests and a host-less runner advance the editor.
//
// Each tick builds an ImGui frame only when it could differ from the last one
// (frame_rule.h): input, a resize, a newly shown window, an active text
// entry, a few settle frames after those, or a change of the plug-in's
// content_version. A built frame is rendered and swapped only when it draws
// something other than the last presented frame (frame_record.h), except
// after input, a resize or a newly shown window, which always present, and
// so does every frame until one has been drawn after a swap at the window's
// size (the GL driver may take a new size only from a swap on): a
// snapshot that changes nothing on screen costs the frame's build, not its
// rendering. A repaint request has no effect: whatever changes the pixels is
// one of those causes.
//
// Lifetime: the ImGui context, GL context and window exist between set_parent
// and destroy (or the next set_parent); nothing of them outlives destroy. The
// ImGui context is made current at every entry and the caller's put back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/clap/ext/gui.h"
#include "framework/clap/host.h"
#include "framework/editor/frame_record.h"
#include "framework/editor/frame_rule.h"
#include "framework/editor/host_support.h"
#include "framework/editor/native_window.h"

struct ImGuiContext;

namespace vorlix::framework {

inline constexpr std::uint32_t frame_period_ms = 15;
inline constexpr std::uint32_t editor_size_max = 16384;  // beyond any screen; keeps GL sizes valid

#if defined(_WIN32)
inline constexpr const char* editor_window_api = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* editor_window_api = CLAP_WINDOW_API_X11;
#endif

// Whether the host's "clap.timer-support" and "clap.posix-fd-support" drive
// the frames. The plug-in answers those two extensions exactly where this
// holds: a host timer registered by a plug-in that does not answer the
// extension would never call back. On Windows the window's own WM_TIMER runs
// the frames whatever the host offers.
#if defined(_WIN32)
inline constexpr bool editor_uses_host_loop = false;
#else
inline constexpr bool editor_uses_host_loop = true;
#endif

// What the plug-in supplies. Every hook runs on the main thread with the
// window's ImGui context current.
struct EditorHooks {
  std::function<void(ImGuiContext&)> build;   // once per window, before its first frame (theme, fonts)
  std::function<void(ImGuiContext&)> update;  // every frame, drawing into the full-window root
  std::function<EditorSize()> load_size;      // the persisted size record
  std::function<void(EditorSize)> store_size;
  std::function<void()> closed;  // after a window has gone (frames stop until the next one)
  // The window's fill (packed as IM_COL32) wherever no frame has been drawn
  // yet: before the first frame and, on X11, while the window is resized.
  std::uint32_t background = 0xFF000000u;
  // A number that moves on whenever what update draws may have changed (a
  // new snapshot, a value the last frame did not see); polled once per tick.
  // Without it every tick draws.
  std::function<std::uint64_t()> content_version;
};

class EditorHost {
 public:
  EditorHost(const clap_host* host, EditorHooks hooks, EditorSize min_size);
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // "clap.gui".
  bool is_api_supported(const char* api, bool is_floating) const noexcept;
  bool get_preferred_api(const char** api, bool* is_floating) const noexcept;
  bool create(const char* api, bool is_floating) noexcept;
  void destroy() noexcept;
  bool set_scale(double scale) noexcept;
  bool get_size(std::uint32_t* width, std::uint32_t* height) noexcept;
  bool can_resize() const noexcept;
  bool get_resize_hints(clap_gui_resize_hints* hints) const noexcept;
  bool adjust_size(std::uint32_t* width, std::uint32_t* height) const noexcept;
  bool set_size(std::uint32_t width, std::uint32_t height) noexcept;
  bool set_parent(const clap_window* window) noexcept;
  bool set_transient(const clap_window* window) noexcept;
  void suggest_title(const char* title) noexcept;
  bool show() noexcept;
  bool hide() noexcept;

  // "clap.timer-support" and "clap.posix-fd-support", plug-in side.
  void on_timer(clap_id timer_id) noexcept;
  void on_fd(int fd, clap_posix_fd_flags_t flags) noexcept;

  // One tick of the frame clock: builds a frame when one is due by the
  // frame rule and presents it when its picture changed; returns whether one
  // was presented.
  bool tick() noexcept;
  // A tick if 15 ms have passed since the last tick or frame ended.
  bool pump() noexcept;
  // Builds and presents a frame now, whatever it draws. False when no window
  // is open.
  bool draw_frame() noexcept;
  // Runs before every present, with the window's GL context current and the
  // frame rendered into the back buffer (what a test reads back); empty: none.
  using PresentTap = std::function<void(EditorSize)>;
  void set_present_tap(PresentTap tap) { present_tap_ = std::move(tap); }

  // Asks the host for a new window size (kept at least the minimum).
  bool request_resize(EditorSize size) noexcept;
  // After the stored size has changed outside the editor (a state load): asks
  // the host for the size get_size reports for it (the stored size kept
  // within the minimum and editor_size_max), with or without a window; the
  // stored size itself stays as it is. An open window follows an accepted
  // request, as it follows any resize.
  bool request_stored_size() noexcept;
  void request_repaint(std::uint32_t delay_ms) noexcept;

  bool is_created() const noexcept { return created_; }
  bool has_window() const noexcept { return window_ != nullptr; }
  EditorSize min_size() const noexcept { return min_size_; }
  EditorSize current_size() const noexcept;
  // Frames rendered and presented, and frames built (presented or skipped).
  std::uint64_t frames_drawn() const noexcept { return frames_drawn_; }
  std::uint64_t frames_built() const noexcept { return frames_built_; }
  ImGuiContext* context() const noexcept { return context_; }

 private:
  bool open_window(const clap_window& parent) noexcept;
  void close_window() noexcept;
  EditorSize clamp_size(EditorSize size) const noexcept;
  EditorSize stored_size() const noexcept;  // clamped
  void draw_resize_grip();
  static void on_window_timer(void* self) noexcept;
  // What may have changed since the last drawn frame (drains waiting input
  // into ImGui); version: the plug-in's content version now.
  FrameCauses gather_causes(std::uint64_t& version) noexcept;
  // Builds a frame and presents it when forced or due (present_due).
  bool draw(const FrameCauses& causes, std::uint64_t version, bool force_present) noexcept;

  const clap_host* host_ = nullptr;
  const clap_host_gui* host_gui_ = nullptr;
  const clap_host_timer_support* host_timer_ = nullptr;
  const clap_host_posix_fd_support* host_fd_ = nullptr;
  EditorHooks hooks_;
  EditorSize min_size_;
  EditorSize size_;
  bool created_ = false;
  bool visible_ = false;
  std::unique_ptr<NativeWindow> window_;
  ImGuiContext* context_ = nullptr;
  bool timer_registered_ = false;
  clap_id timer_id_ = 0;
  int watched_fd_ = -1;
  std::int64_t last_tick_us_ = 0;
  std::uint64_t frames_drawn_ = 0;
  std::uint64_t frames_built_ = 0;
  PresentTap present_tap_;
  PresentGate present_gate_;  // what the presented frame drew
  // What the last drawn frame saw.
  bool shown_since_frame_ = true;
  EditorSize drawn_size_;
  // The window's size at the last swap (none if the window system had not
  // reported it yet), and the size the presented picture is known to be
  // drawn at (none while it is not known: frame_rule.h).
  EditorSize swapped_size_;
  EditorSize confirmed_size_;
  std::uint64_t drawn_version_ = 0;
  std::uint32_t frames_since_interaction_ = settle_frames;
  // Resize grip drag: the size when the drag began.
  EditorSize grip_start_;
  EditorSize grip_requested_;
};

}  // namespace vorlix::framework
