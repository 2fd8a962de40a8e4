// The editor host behind the plug-in, showing the editor frame.
#include "vorlix/ui/editor.h"

#include <imgui.h>

#include <string>

#include "common/ui/theme.h"
#include "framework/editor/imgui_assert.h"
#include "framework/plugin/log.h"

namespace vorlix {
namespace {

// Handed to the editor host as the smallest size the window may take.
constexpr framework::EditorSize editor_min_size{960, 690};

// Sends an ImGui assertion failure to the plug-in log at error level as one line, for example
// "count > 0 (imgui.cpp:123)".
void log_imgui_assert(const char* expression, const char* file, int line) noexcept {
  framework::log(framework::LogLevel::Error, "imgui",
                 std::string(expression) + " (" + file + ":" + std::to_string(line) + ")");
}

}  // namespace

PluginEditor::PluginEditor(std::shared_ptr<StripParams> params, std::shared_ptr<SnapshotQueue> snapshots,
                           framework::EditorContext& context, const clap_host* host)
    : context_(context), editor_{params, snapshots, EditorState{}}, changes_(params, snapshots) {
  // Set before the editor host is made, so assertions raised from then on reach the log.
  framework::set_imgui_assert_handler(&log_imgui_assert);
  // The size hooks capture this field by reference. It stays valid because editor_ and changes_
  // hold the parameters, and host_, the last member, is destroyed first.
  EditorSizeField& size = params->fields.editor;
  // update draws one frame and closed ends any gestures still open. content_version gives the host
  // the change count, so frames whose content has not moved can be skipped.
  host_ = std::make_unique<framework::EditorHost>(
      host,
      framework::EditorHooks{
          .build = [](ImGuiContext& context) { ui::install_theme(context); },
          .update = [this](ImGuiContext&) { update_editor(editor_, context_); },
          .load_size =
              [&size] {
                // Copied field by field between the persisted size type and the framework's.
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

}  // namespace vorlix
