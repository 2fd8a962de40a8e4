// What the editor keeps between frames and between windows: one per plug-in
// instance, so the shown module, MAIN / ADVANCED, the meters and the views
// carry over when the window is closed and opened again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "grisk/ui/panel.h"
#include "helvane/ui/panel.h"
#include "tessik/ui/panel.h"
#include "vorlix/params/write_back.h"

namespace vorlix {

// The status line's text whenever nothing hovered or focused provides one.
inline constexpr std::string_view default_help =
    "One tracker for every module. Pick a module to edit it; switch modules on and off and change their order in "
    "the chain.";

struct EditorState {
  HelvanePanelState helvane_state;
  GriskPanelState grisk_state;
  TessikPanelState tessik_state;
  std::string status{default_help};  // the status line under the panel
  std::uint32_t latency_samples = 0;  // from the last snapshot
  float sample_rate = 48000.0f;       // Hz, from the last snapshot
  bool advanced = false;              // MAIN (false) or ADVANCED (true)
  bool pointer_down = false;          // any pointer button held in this frame
  std::uint8_t selected = 0;          // the panel shown: 0 Helvane, 1 Grisk, 2 Tessik
  GestureFlags gesture_open{};        // open host gestures of the continuous parameters
};

}  // namespace vorlix
