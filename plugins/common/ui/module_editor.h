// The standalone editor of one module: the editor background, the module's
// own header (title, subtitle, MAIN / ADVANCED, BYPASS on the module's off
// flag and the pitch source controls), its panel and a status line, all on
// one module settings record and that module's panel state. The three modules
// share this design; each gives only its texts, its panel and its header
// controls (see the traits below). Nothing in the plug-in draws it: the chain
// editor has a header and chain row of its own and calls the panels itself.
#pragma once

#include <imgui.h>

#include <concepts>
#include <string>
#include <string_view>

#include "common/ui/editor_parts.h"
#include "common/ui/kit.h"
#include "common/ui/row.h"
#include "common/ui/theme.h"

namespace vorlix::ui {

// What one module puts into its editor. Settings is its settings record,
// State its panel state (help text, MAIN / ADVANCED flag and a pointer-down
// flag that only this editor writes); description is the panel's default
// help; module_header_controls places the header's controls, from the right
// edge, editing the record's off flag, source and pitch.
template <class T>
concept ModuleEditorTraits =
    requires(typename T::Settings& settings, typename T::State& state, Row& row) {
      { T::title } -> std::convertible_to<std::string_view>;
      { T::subtitle } -> std::convertible_to<std::string_view>;
      { T::description } -> std::convertible_to<std::string_view>;
      T::panel(settings, state);
      T::module_header_controls(row, settings);
      requires std::same_as<decltype(state.help), std::string>;
      requires std::same_as<decltype(state.advanced), bool>;
      requires std::same_as<decltype(state.pointer_down), bool>;
    };

// The traits' common part: the module's records, its panel function, and
// header controls without extras (BYPASS on the off flag, a separator and the
// pitch source controls). A module adds its texts and may put its own
// module_header_controls in place of these.
template <class S, class St, void (*Panel)(S&, St&)>
struct ModuleEditorBase {
  using Settings = S;
  using State = St;
  static void panel(Settings& settings, State& state) { Panel(settings, state); }
  static void module_header_controls(Row& row, Settings& settings) {
    header_controls(row, settings.source, settings.pitch, settings.off);
  }
};

// The module's header row at the cursor: accent bar, title, subtitle,
// MAIN / ADVANCED on advanced (none when it is null), and the module's
// controls at the right edge.
template <ModuleEditorTraits T>
void module_header(typename T::Settings& settings, bool* advanced) {
  header_row(T::title, T::subtitle, advanced, [&](Row& row) { T::module_header_controls(row, settings); });
}

// One frame of the editor in the current window. The state's help starts
// each frame as the module's description, so the status line shows it unless
// a control of the panel, hovered or focused, writes its own.
template <ModuleEditorTraits T>
void module_editor(typename T::Settings& settings, typename T::State& state) {
  panel_background();
  state.help = T::description;
  state.pointer_down = ImGui::IsAnyMouseDown();
  space(2.0f);
  module_header<T>(settings, &state.advanced);
  T::panel(settings, state);
  status_line(state.help);
}

}  // namespace vorlix::ui
