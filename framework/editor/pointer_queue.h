// Pointer input as ImGui 1.86 needs it. ImGui samples io.MousePos and
// io.MouseDown once per frame, so whatever happened between two frames would
// be seen only as it stands when the next frame runs: a quick click would be
// lost, or land wherever the pointer has gone since; two clicks on two
// widgets would both land on the second. The window system's presses and
// releases are queued here with the position (and, for presses, the time)
// the window system gave them, and handed over one per frame:
//   - a transition's frame shows the pointer at the transition's position and
//     not moving (a frame at that position comes first where the last frame
//     showed another one), so a press never drags a knob by the way the
//     pointer came, and hovering is judged where the click happened;
//   - before a release, a frame at the position the pointer had reached
//     before it, so a drag sees its way;
//   - the pointer's latest position only once every transition is handed over.
// Double clicks are decided here by the events' own times (ImGui's rule: a
// press within io.MouseDoubleClickTime and io.MouseDoubleClickMaxDist of the
// previous press of the button repeats it), so late or hurried frames neither
// make nor break one. Internal to the editor host.
#pragma once

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include <imgui.h>

namespace vorlix::framework {

// A pointer position in the window's pixels; both components -FLT_MAX while
// the pointer is outside the window (ImGui's convention).
struct PointerPoint {
  float x = -FLT_MAX;
  float y = -FLT_MAX;
  friend bool operator==(PointerPoint, PointerPoint) = default;
};

inline constexpr PointerPoint pointer_outside{};

class PointerQueue {
 public:
  static constexpr int button_count = 5;  // io.MouseDown's size
  // Transitions waiting for their frames: sixteen whole clicks, far beyond
  // what a hand makes in a frame even when frames run seconds late. Room is
  // kept for the release of every button held, so a longer burst loses whole
  // clicks from its end, never a release.
  static constexpr std::size_t capacity = 32;

  // What one frame sees.
  struct Frame {
    PointerPoint at;
    std::array<bool, button_count> down{};
    int pressed = -1;       // the button pressed in this frame, or -1
    bool repeated = false;  // that press repeats the button's previous one (a double click)
  };

  // ImGui's double-click window, in seconds and pixels.
  void set_double_click(float seconds, float distance) noexcept {
    double_click_seconds_ = seconds;
    double_click_distance_ = distance;
  }

  // The pointer moved (or entered the window) to at.
  void move(PointerPoint at) noexcept { latest_ = at; }
  // The pointer left the window.
  void leave() noexcept { latest_ = pointer_outside; }

  // time_ms: the window system's time stamp of the press, in milliseconds
  // (any origin; it may wrap).
  void press(int button, PointerPoint at, std::uint32_t time_ms) noexcept {
    if (button < 0 || button >= button_count) return;
    auto& held = final_down_[static_cast<std::size_t>(button)];
    if (held) return;  // a repeated report changes nothing
    if (count_ + held_count() + 2 > capacity && !drop_newest_click(button)) return;
    push(Entry{.button = button, .down = true, .at = at, .before = latest_, .time_ms = time_ms});
    held = true;
  }

  void release(int button, PointerPoint at) noexcept {
    if (button < 0 || button >= button_count) return;
    auto& held = final_down_[static_cast<std::size_t>(button)];
    if (!held) return;  // a release without a press changes nothing
    push(Entry{.button = button, .down = false, .at = at, .before = latest_});
    held = false;
  }

  // Releases every button held, where the pointer was last seen: the window
  // lost the pointer (another window took it mid-drag), so their releases
  // will go elsewhere.
  void release_all() noexcept {
    for (int b = 0; b < button_count; ++b) release(b, latest_);
  }

  // Hands the next frame its pointer: at most one transition, or a position
  // on the way to one, or the latest position.
  Frame next_frame() noexcept {
    Frame f;
    if (count_ == 0) {
      shown_ = latest_;
    } else if (Entry& e = entries_[0]; !e.down && !e.before_shown && needs_frame_to(e.before)) {
      e.before_shown = true;
      shown_ = e.before;
    } else if (needs_frame_to(e.at)) {
      e.before_shown = true;
      shown_ = e.at;
    } else {
      shown_ = e.at;
      down_[static_cast<std::size_t>(e.button)] = e.down;
      if (e.down) {
        f.pressed = e.button;
        f.repeated = repeats(e);
      }
      erase(0, 1);
    }
    f.at = shown_;
    f.down = down_;
    return f;
  }

  // Whether a frame is owed: a transition or a newer position waits.
  [[nodiscard]] bool pending() const noexcept { return count_ > 0 || !(latest_ == shown_); }

  // Whether the window system reports any button down now (not what the
  // frames have been given so far).
  [[nodiscard]] bool any_down() const noexcept { return held_count() > 0; }

 private:
  struct Entry {
    int button = 0;
    bool down = false;
    PointerPoint at;            // where the transition happened
    PointerPoint before;        // where the pointer was last seen before it
    std::uint32_t time_ms = 0;  // presses only
    bool before_shown = false;
  };
  struct Clicks {
    bool any = false;
    std::uint32_t time_ms = 0;
    PointerPoint at;
  };

  // Whether press repeats the button's previous press (handed over before
  // it), and it becomes the press the next one is measured from.
  bool repeats(const Entry& press) noexcept {
    Clicks& c = clicks_[static_cast<std::size_t>(press.button)];
    const float dx = press.at.x - c.at.x;
    const float dy = press.at.y - c.at.y;
    const bool repeated = c.any && static_cast<float>(press.time_ms - c.time_ms) * 0.001f < double_click_seconds_ &&
                          dx * dx + dy * dy < double_click_distance_ * double_click_distance_;
    c = {.any = true, .time_ms = press.time_ms, .at = press.at};
    return repeated;
  }

  // A frame that moves the pointer is owed before the pointer stands at to:
  // ImGui would otherwise see the transition's frame moving. Coming from
  // outside the window, ImGui sees no movement.
  [[nodiscard]] bool needs_frame_to(PointerPoint to) const noexcept {
    return !(shown_ == to) && !(shown_ == pointer_outside);
  }

  [[nodiscard]] std::size_t held_count() const noexcept {
    std::size_t n = 0;
    for (const bool held : final_down_) n += held ? 1 : 0;
    return n;
  }

  void push(const Entry& e) noexcept {
    entries_[count_++] = e;
    latest_ = e.at;
  }

  void erase(std::size_t at, std::size_t n) noexcept {
    for (std::size_t i = at; i + n < count_; ++i) entries_[i] = entries_[i + n];
    count_ -= n;
  }

  // Makes room for a press of button by dropping the newest click whose
  // press and release both wait (of that button if it has one); false when
  // none waits.
  bool drop_newest_click(int button) noexcept {
    for (const bool same_button : {true, false}) {
      for (std::size_t r = count_; r-- > 1;) {
        const Entry& release = entries_[r];
        if (release.down || (same_button && release.button != button)) continue;
        for (std::size_t p = r; p-- > 0;) {
          if (entries_[p].button != release.button) continue;
          if (!entries_[p].down) break;  // its press has been handed over
          erase(r, 1);
          erase(p, 1);
          return true;
        }
      }
    }
    return false;
  }

  std::array<Entry, capacity> entries_{};
  std::size_t count_ = 0;
  std::array<bool, button_count> final_down_{};  // as the window system reports them
  std::array<bool, button_count> down_{};        // as the frames have been given them
  std::array<Clicks, button_count> clicks_{};
  PointerPoint latest_;  // the pointer's position after every queued transition
  PointerPoint shown_;   // the position the last frame was given
  float double_click_seconds_ = 0.30f;
  float double_click_distance_ = 6.0f;
};

// Gives ImGui's input state the queue's next frame; call once per frame,
// after io.DeltaTime is set for it and just before ImGui::NewFrame.
inline void feed_pointer(PointerQueue& queue, ImGuiIO& io) noexcept {
  queue.set_double_click(io.MouseDoubleClickTime, io.MouseDoubleClickMaxDist);
  const PointerQueue::Frame f = queue.next_frame();
  io.MousePos = ImVec2(f.at.x, f.at.y);
  for (std::size_t b = 0; b < PointerQueue::button_count; ++b) io.MouseDown[b] = f.down[b];
  if (f.pressed >= 0) {
    // ImGui repeats a click when the previous one lies within the window on
    // its own clock (the frame's time, after NewFrame adds io.DeltaTime) and
    // within its distance of it: place the previous click so that it decides
    // as the events' times did.
    const auto b = static_cast<std::size_t>(f.pressed);
    const double now = ImGui::GetTime() + static_cast<double>(io.DeltaTime);
    io.MouseClickedTime[b] = f.repeated ? now : now - (static_cast<double>(io.MouseDoubleClickTime) + 1.0);
    if (f.repeated) io.MouseClickedPos[b] = io.MousePos;
  }
}

}  // namespace vorlix::framework
