// Pointer buttons as ImGui 1.86 needs them. ImGui samples io.MouseDown once
// per frame, so a press and its release that both arrive between two frames
// (a quick click, a touchpad tap, the second click of a fast double click)
// would never be seen. The window system's presses and releases are queued
// here instead and handed over one change per button per frame: a frame sees
// the press, the next one the release. Internal to the editor host.
#pragma once

#include <array>
#include <cstdint>

namespace vorlix::framework {

class ButtonTransitions {
 public:
  static constexpr int button_count = 5;  // io.MouseDown's size
  // Changes kept per button beyond the one applied: two whole clicks. A
  // longer burst loses whole clicks from its end, never a release.
  static constexpr std::uint8_t pending_max = 4;

  void press(int button) noexcept { change(button, true); }
  void release(int button) noexcept { change(button, false); }

  // Releases every button held: the window lost the pointer (another window
  // took the capture mid-drag), so their releases will go elsewhere.
  void release_all() noexcept {
    for (int b = 0; b < button_count; ++b) release(b);
  }

  // Hands each button's oldest waiting change to down (io.MouseDown).
  void apply(bool (&down)[button_count]) noexcept {
    for (std::size_t b = 0; b < button_count; ++b) {
      Button& s = buttons_[b];
      if (s.pending > 0) {
        s.applied = !s.applied;
        --s.pending;
      }
      down[b] = s.applied;
    }
  }

  // Whether a change waits for a later frame.
  [[nodiscard]] bool pending() const noexcept {
    for (const Button& s : buttons_) {
      if (s.pending > 0) return true;
    }
    return false;
  }

  // Whether the window system reports any button down now (not what ImGui
  // has seen so far).
  [[nodiscard]] bool any_down() const noexcept {
    for (const Button& s : buttons_) {
      if (final_state(s)) return true;
    }
    return false;
  }

 private:
  // Changes alternate, so a count of them says everything.
  struct Button {
    bool applied = false;       // what ImGui has been given
    std::uint8_t pending = 0;   // changes still to hand over
  };
  static bool final_state(const Button& s) noexcept { return s.applied != (s.pending % 2 == 1); }

  void change(int button, bool down) noexcept {
    if (button < 0 || button >= button_count) return;
    Button& s = buttons_[static_cast<std::size_t>(button)];
    if (final_state(s) == down) return;  // a repeated report changes nothing
    if (s.pending == pending_max) {
      s.pending -= 2;  // drop the newest whole click: the state stays right
    }
    ++s.pending;
  }

  std::array<Button, button_count> buttons_{};
};

}  // namespace vorlix::framework
