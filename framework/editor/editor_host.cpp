// The editor host's window lifecycle, frames and "clap.gui" answers.
#include "framework/editor/editor_host.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "framework/editor/gl.h"

namespace vorlix::framework {
namespace {

constexpr float resize_grip_size = 12.0f;
constexpr char glsl_version[] = "#version 150";  // OpenGL 3.2 core

std::int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

template <class T>
const T* host_extension(const clap_host* host, const char* id) {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const T*>(host->get_extension(host, id));
}

// Puts the caller's ImGui context back on every way out.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()), mine_(context) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_ == mine_ ? nullptr : previous_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
  // The scope's context is gone: restore the caller's unless it was that one.
  void forget_mine(ImGuiContext* destroyed) { mine_ = destroyed; }

 private:
  ImGuiContext* previous_;
  ImGuiContext* mine_;
};

}  // namespace

EditorHost::EditorHost(const clap_host* host, EditorHooks hooks, EditorSize min_size)
    : host_(host), hooks_(std::move(hooks)), min_size_(min_size), size_(min_size) {}

EditorHost::~EditorHost() { destroy(); }

EditorSize EditorHost::clamp_size(EditorSize size) const noexcept {
  return {std::clamp(size.width, min_size_.width, editor_size_max),
          std::clamp(size.height, min_size_.height, editor_size_max)};
}

EditorSize EditorHost::stored_size() const noexcept {
  return clamp_size(hooks_.load_size ? hooks_.load_size() : min_size_);
}

bool EditorHost::is_api_supported(const char* api, bool is_floating) const noexcept {
  return api != nullptr && !is_floating && std::strcmp(api, editor_window_api) == 0;
}

bool EditorHost::get_preferred_api(const char** api, bool* is_floating) const noexcept {
  if (api != nullptr) *api = editor_window_api;
  if (is_floating != nullptr) *is_floating = false;
  return true;
}

bool EditorHost::create(const char* api, bool is_floating) noexcept {
  if (created_ || !is_api_supported(api, is_floating)) return false;
  // Host extensions are looked up here: the host answers only once the
  // plug-in's init has begun, which precedes any editor.
  host_gui_ = host_extension<clap_host_gui>(host_, CLAP_EXT_GUI);
  if constexpr (editor_uses_host_loop) {
    host_timer_ = host_extension<clap_host_timer_support>(host_, CLAP_EXT_TIMER_SUPPORT);
    host_fd_ = host_extension<clap_host_posix_fd_support>(host_, CLAP_EXT_POSIX_FD_SUPPORT);
  }
  if (host_timer_ != nullptr && (host_timer_->register_timer == nullptr || host_timer_->unregister_timer == nullptr)) {
    host_timer_ = nullptr;
  }
  if (host_fd_ != nullptr && (host_fd_->register_fd == nullptr || host_fd_->unregister_fd == nullptr)) {
    host_fd_ = nullptr;
  }
  size_ = stored_size();
  created_ = true;
  visible_ = false;
  return true;
}

void EditorHost::destroy() noexcept {
  close_window();
  created_ = false;
  visible_ = false;
}

bool EditorHost::set_scale(double) noexcept {
  // Sizes are taken in the window system's pixels as they are: the host
  // scales nothing for us and we scale nothing ourselves.
  return false;
}

EditorSize EditorHost::current_size() const noexcept { return size_; }

bool EditorHost::get_size(std::uint32_t* width, std::uint32_t* height) noexcept {
  if (width == nullptr || height == nullptr) return false;
  const EditorSize size = created_ ? size_ : stored_size();
  *width = size.width;
  *height = size.height;
  return true;
}

bool EditorHost::can_resize() const noexcept { return true; }

bool EditorHost::get_resize_hints(clap_gui_resize_hints* hints) const noexcept {
  if (hints == nullptr) return false;
  *hints = clap_gui_resize_hints{.can_resize_horizontally = true,
                                 .can_resize_vertically = true,
                                 .preserve_aspect_ratio = false,
                                 .aspect_ratio_width = 0,
                                 .aspect_ratio_height = 0};
  return true;
}

bool EditorHost::adjust_size(std::uint32_t* width, std::uint32_t* height) const noexcept {
  if (width == nullptr || height == nullptr) return false;
  const EditorSize size = clamp_size({*width, *height});
  *width = size.width;
  *height = size.height;
  return true;
}

bool EditorHost::set_size(std::uint32_t width, std::uint32_t height) noexcept {
  if (!created_) return false;
  size_ = clamp_size({width, height});
  if (hooks_.store_size) hooks_.store_size(size_);
  if (window_ != nullptr) window_->set_size(size_);
  return true;
}

bool EditorHost::set_parent(const clap_window* window) noexcept {
  if (!created_ || window == nullptr || window->api == nullptr || std::strcmp(window->api, editor_window_api) != 0) {
    return false;
  }
  close_window();
  return open_window(*window);
}

bool EditorHost::set_transient(const clap_window*) noexcept { return false; }  // embedded only

void EditorHost::suggest_title(const char*) noexcept {}  // embedded windows have no title

bool EditorHost::show() noexcept {
  if (window_ == nullptr) return false;
  visible_ = true;
  shown_since_frame_ = true;
  window_->set_visible(true);
  return true;
}

bool EditorHost::hide() noexcept {
  if (window_ == nullptr) return false;
  visible_ = false;
  window_->set_visible(false);
  return true;
}

void EditorHost::on_timer(clap_id timer_id) noexcept {
  if (timer_registered_ && timer_id == timer_id_) tick();
}

void EditorHost::on_fd(int fd, clap_posix_fd_flags_t) noexcept {
  if (window_ == nullptr || fd != watched_fd_) return;
  ContextScope scope(context_);
  window_->process_events(ImGui::GetIO());
}

bool EditorHost::pump() noexcept {
  if (window_ == nullptr || !visible_) return false;
  if (now_us() - last_tick_us_ < static_cast<std::int64_t>(frame_period_ms) * 1000) return false;
  const bool drawn = tick();
  last_tick_us_ = now_us();  // the period runs from the end of a tick, however long its frame took
  return drawn;
}

bool EditorHost::tick() noexcept {
  if (window_ == nullptr || context_ == nullptr || !visible_) return false;
  std::uint64_t version = 0;
  const FrameCauses causes = gather_causes(version);
  return frame_due(causes) && draw(causes, version, false);
}

void EditorHost::on_window_timer(void* self) noexcept { static_cast<EditorHost*>(self)->tick(); }

FrameCauses EditorHost::gather_causes(std::uint64_t& version) noexcept {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  window_->process_events(io);
  FrameCauses causes{.shown = shown_since_frame_,
                     .input = window_->take_input(),
                     .resized = !(window_->size() == drawn_size_),
                     .stale_size = !(window_->size() == confirmed_size_),
                     // Set by a text entry that was active in the last frame.
                     .text_entry = context_->WantTextInputNextFrame > 0,
                     .content = true,
                     .frames_since_interaction = frames_since_interaction_};
  if (hooks_.content_version) {
    version = hooks_.content_version();
    causes.content = version != drawn_version_;
  }
  return causes;
}

bool EditorHost::open_window(const clap_window& parent) noexcept {
  window_ = NativeWindow::create(parent, size_, hooks_.background, &EditorHost::on_window_timer, this);
  if (window_ == nullptr) return false;
  if (!window_->begin_gl()) {
    window_.reset();
    return false;
  }
  ImGuiContext* const previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the host's working directory
  io.LogFilename = nullptr;
  const bool platform_ok = window_->init_platform_backend();
  const bool renderer_ok = platform_ok && ImGui_ImplOpenGL3_Init(glsl_version);
  if (!renderer_ok) {
    if (platform_ok) window_->shutdown_platform_backend();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    ImGui::SetCurrentContext(previous);
    window_->end_gl();
    window_.reset();
    return false;
  }
  if (hooks_.build) hooks_.build(*context_);
  ImGui::SetCurrentContext(previous);
  window_->end_gl();

  if (host_timer_ != nullptr) {
    timer_registered_ = host_timer_->register_timer(host_, frame_period_ms, &timer_id_);
  }
  if (!timer_registered_) window_->start_own_timer(frame_period_ms);
  if (host_fd_ != nullptr && window_->event_fd() >= 0 &&
      host_fd_->register_fd(host_, window_->event_fd(), CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR)) {
    watched_fd_ = window_->event_fd();
  }
  if (visible_) window_->set_visible(true);
  last_tick_us_ = 0;
  shown_since_frame_ = true;
  drawn_size_ = {};
  swapped_size_ = {};
  confirmed_size_ = {};
  frames_since_interaction_ = settle_frames;
  present_gate_.forget();  // a new window shows nothing of ours yet
  return true;
}

void EditorHost::close_window() noexcept {
  if (window_ == nullptr) return;
  if (timer_registered_) host_timer_->unregister_timer(host_, timer_id_);
  timer_registered_ = false;
  if (watched_fd_ >= 0) host_fd_->unregister_fd(host_, watched_fd_);
  watched_fd_ = -1;
  const bool gl = window_->begin_gl();
  {
    ContextScope scope(context_);
    if (gl) ImGui_ImplOpenGL3_Shutdown();
    window_->shutdown_platform_backend();
    ImGui::DestroyContext(context_);
    scope.forget_mine(context_);
  }
  context_ = nullptr;
  if (gl) window_->end_gl();
  window_.reset();
  if (hooks_.closed) hooks_.closed();
}

void EditorHost::draw_resize_grip() {
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 corner = io.DisplaySize;
  const ImRect grip(corner - ImVec2(resize_grip_size, resize_grip_size), corner);
  // The root window clips its contents half its padding short of its edges;
  // the grip fills the very corner of the window, and reacts there too.
  ImGui::PushClipRect(ImVec2(0.0f, 0.0f), corner, false);
  const ImGuiID id = ImGui::GetID("##resize-grip");
  ImGui::ItemAdd(grip, id);
  bool hovered = false;
  bool held = false;
  ImGui::ButtonBehavior(grip, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
  if (ImGui::IsItemActivated()) {
    grip_start_ = size_;
    grip_requested_ = size_;
  }
  if (held) {
    const ImVec2 delta = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f);
    const auto grow = [](std::uint32_t from, float by) {
      const float to = std::clamp(static_cast<float>(from) + by, 0.0f, static_cast<float>(editor_size_max));
      return static_cast<std::uint32_t>(to);
    };
    const EditorSize wanted = clamp_size({grow(grip_start_.width, delta.x), grow(grip_start_.height, delta.y)});
    if (!(wanted == grip_requested_)) {
      grip_requested_ = wanted;
      request_resize(wanted);
    }
  }
  const ImU32 colour =
      ImGui::GetColorU32(held ? ImGuiCol_ResizeGripActive : hovered ? ImGuiCol_ResizeGripHovered : ImGuiCol_ResizeGrip);
  ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(grip.Max.x, grip.Min.y), grip.Max, ImVec2(grip.Min.x, grip.Max.y),
                                                colour);
  ImGui::PopClipRect();
}

bool EditorHost::request_resize(EditorSize size) noexcept {
  if (!created_ || host_gui_ == nullptr || host_gui_->request_resize == nullptr) return false;
  const EditorSize wanted = clamp_size(size);
  if (!host_gui_->request_resize(host_, wanted.width, wanted.height)) return false;
  // An accepted request resizes the host's window; ours follows, whether or
  // not the host also calls set_size.
  return set_size(wanted.width, wanted.height);
}

bool EditorHost::request_stored_size() noexcept {
  const EditorSize wanted = stored_size();
  if (created_) return request_resize(wanted);
  // Before create the host's "clap.gui" has not been looked up; a state load
  // comes after the plug-in's init, when the host answers.
  const auto* gui = host_extension<clap_host_gui>(host_, CLAP_EXT_GUI);
  return gui != nullptr && gui->request_resize != nullptr && gui->request_resize(host_, wanted.width, wanted.height);
}

void EditorHost::request_repaint(std::uint32_t) noexcept {}

bool EditorHost::draw_frame() noexcept {
  if (window_ == nullptr || context_ == nullptr) return false;
  std::uint64_t version = 0;
  const FrameCauses causes = gather_causes(version);
  return draw(causes, version, true);
}

bool EditorHost::draw(const FrameCauses& causes, std::uint64_t version, bool force_present) noexcept {
  if (!window_->begin_gl()) return false;
  bool present = false;
  {
    ContextScope scope(context_);
    ImGuiIO& io = ImGui::GetIO();
    window_->new_frame(io);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    const ImVec2 display = io.DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(std::max(display.x, static_cast<float>(min_size_.width)),
                                    std::max(display.y, static_cast<float>(min_size_.height))));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##editor", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(2);
    if (hooks_.update) hooks_.update(*context_);
    draw_resize_grip();
    ImGui::End();
    ImGui::Render();

    // The picture on screen is the last presented one (a skipped frame
    // leaves both buffers alone), so a frame that draws the same is not
    // rendered; one that is rendered is drawn whole before its swap.
    present = present_gate_.offer(causes, *ImGui::GetDrawData(), force_present);
    if (present) {
      const EditorSize size = window_->size();
      glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
      const ImVec4 fill = ImGui::ColorConvertU32ToFloat4(hooks_.background);
      glClearColor(fill.x, fill.y, fill.z, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      // The font atlas lives on the GPU from the first frame on; its CPU copy
      // (megabytes for the editor's fonts) is not needed again.
      if (io.Fonts->TexPixelsAlpha8 != nullptr || io.Fonts->TexPixelsRGBA32 != nullptr) io.Fonts->ClearTexData();
      // A size the window system has not reported yet is not the drawable's.
      const bool reported = window_->reported_size() == size;
      if (present_tap_) present_tap_(size);
      window_->swap_buffers();
      // Drawn after a swap at this size, the frame filled buffers of this
      // size; the first frame at a new size may not have.
      confirmed_size_ = reported && size == swapped_size_ ? size : EditorSize{};
      swapped_size_ = reported ? size : EditorSize{};
    }
  }
  window_->end_gl();
  ++frames_built_;
  if (present) {
    ++frames_drawn_;
    drawn_size_ = window_->size();
  }
  last_tick_us_ = now_us();
  shown_since_frame_ = false;
  drawn_version_ = version;
  frames_since_interaction_ =
      is_interaction(causes) ? 0 : std::min(frames_since_interaction_ + 1, settle_frames);
  return present;
}

}  // namespace vorlix::framework
