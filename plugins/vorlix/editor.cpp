// The editor host behind the plug-in, showing the widget kit's test page.
#include "vorlix/editor.h"

#include <imgui.h>

#include <string>

#include "common/ui/test_page.h"
#include "common/ui/theme.h"
#include "framework/editor/gui_extension.h"
#include "framework/editor/imgui_assert.h"
#include "framework/plugin/log.h"
#include "vorlix/editor_changes.h"
#include "vorlix/strip_plugin.h"

namespace vorlix {
namespace {

constexpr framework::EditorSize editor_min_size{960, 690};

// Turns a raw plugin handle into its editor host. The dynamic_cast yields null when the handle's
// plugin is not a StripPlugin, and the function then returns null.
framework::EditorHost* editor_of(const clap_plugin* plugin) noexcept {
  auto* strip = dynamic_cast<StripPlugin*>(framework::plugin_from(plugin));
  return strip != nullptr ? strip->editor_host() : nullptr;
}

// Sends each failed ImGui assertion to the error log as "expression (file:line)".
void log_imgui_assert(const char* expression, const char* file, int line) noexcept {
  framework::log(framework::LogLevel::Error, "imgui",
                 std::string(expression) + " (" + file + ":" + std::to_string(line) + ")");
}

// What one editor shows and keeps between windows.
struct EditorModel {
  ui::TestPageState page;
};

}  // namespace

std::unique_ptr<framework::EditorHost> create_editor_host(StripPlugin& plugin) {
  framework::set_imgui_assert_handler(&log_imgui_assert);
  // The update hook holds a copy of this shared_ptr, so the test page's state persists across
  // frames for as long as the host keeps its hooks.
  auto model = std::make_shared<EditorModel>();
  // The size hooks capture this field by reference, so the plugin's params must outlive the editor
  // host.
  EditorSizeField& size = plugin.params->fields.editor;
  return std::make_unique<framework::EditorHost>(
      plugin.host().host,
      framework::EditorHooks{
          .build = [](ImGuiContext& context) { ui::install_theme(context); },
          .update = [model](ImGuiContext&) { ui::draw_test_page(model->page); },
          .load_size =
              [&size] {
                // Converts the persisted size field by field into the framework's size type;
                // store_size does the reverse.
                const EditorSize s = size.load();
                return framework::EditorSize{s.width, s.height};
              },
          .store_size = [&size](framework::EditorSize s) { size.store({s.width, s.height}); },
          .background = ui::PANEL,
          .content_version = [changes = std::make_shared<EditorChanges>(plugin.params, plugin.snapshot_queue)] {
            // The tracker is made once, when the hook is built, and the lambda's shared_ptr keeps
            // it alive for every call.
            return changes->version();
          },
      },
      editor_min_size);
}

const void* editor_extension(std::string_view id) noexcept {
  // The framework's lookup, instantiated with editor_of, so each request reaches this instance's
  // editor through the plugin handle.
  return framework::editor_extension<&editor_of>(id);
}

}  // namespace vorlix
