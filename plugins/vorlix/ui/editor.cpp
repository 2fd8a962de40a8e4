// The editor host behind the plug-in, showing the editor frame.
#include "vorlix/ui/editor.h"

#include <imgui.h>

#include <string>

#include "common/ui/theme.h"
#include "framework/editor/gui_extension.h"
#include "framework/editor/imgui_assert.h"
#include "framework/plugin/log.h"
#include "vorlix/strip_plugin.h"

namespace vorlix {
namespace {

constexpr framework::EditorSize editor_min_size{960, 690};

framework::EditorHost* editor_of(const clap_plugin* plugin) noexcept {
  auto* strip = dynamic_cast<StripPlugin*>(framework::plugin_from(plugin));
  return strip != nullptr ? strip->editor_host() : nullptr;
}

void log_imgui_assert(const char* expression, const char* file, int line) noexcept {
  framework::log(framework::LogLevel::Error, "imgui",
                 std::string(expression) + " (" + file + ":" + std::to_string(line) + ")");
}

}  // namespace

PluginEditor::PluginEditor(StripPlugin& plugin)
    : context_(plugin.editor_context()),
      editor_{plugin.params, plugin.snapshot_queue, EditorState{}},
      changes_(plugin.params, plugin.snapshot_queue) {
  framework::set_imgui_assert_handler(&log_imgui_assert);
  EditorSizeField& size = plugin.params->fields.editor;
  host_ = std::make_unique<framework::EditorHost>(
      plugin.host().host,
      framework::EditorHooks{
          .build = [](ImGuiContext& context) { ui::install_theme(context); },
          .update = [this](ImGuiContext&) { update_editor(editor_, context_); },
          .load_size =
              [&size] {
                const EditorSize s = size.load();
                return framework::EditorSize{s.width, s.height};
              },
          .store_size = [&size](framework::EditorSize s) { size.store({s.width, s.height}); },
          .closed = [this] { end_open_gestures(editor_, context_); },
          .background = ui::PANEL,
          .content_version = [this] { return changes_.version(); },
      },
      editor_min_size);
}

const void* editor_extension(std::string_view id) noexcept {
  return framework::editor_extension<&editor_of>(id);
}

}  // namespace vorlix
