// The plug-in's editor: the editor object of one instance (its state, which
// outlives every window) with the editor host that opens windows on it, and
// the tables the host reaches it through.
#pragma once

#include <memory>
#include <string_view>

#include "framework/editor/editor_host.h"
#include "vorlix/ui/editor_changes.h"
#include "vorlix/ui/editor_frame.h"
#include "vorlix/write_back.h"

namespace vorlix {

class StripPlugin;

// Made on the host's first "clap.gui" request, after init; lives as long as
// the instance. The window's size is kept in the persisted "editor" field, so
// it is saved with the state and survives reopening. Gestures still open when
// a window closes, or when the editor goes away with one open, are ended.
class PluginEditor {
 public:
  explicit PluginEditor(StripPlugin& plugin);
  PluginEditor(const PluginEditor&) = delete;
  PluginEditor& operator=(const PluginEditor&) = delete;

  framework::EditorHost& host() noexcept { return *host_; }
  StripEditor& editor() noexcept { return editor_; }

 private:
  FrameworkEditContext context_;
  StripEditor editor_;
  EditorChanges changes_;  // when a frame could show something new
  // Last, so its window closes while the rest still stands.
  std::unique_ptr<framework::EditorHost> host_;
};

// "clap.gui" (and on Linux "clap.timer-support", "clap.posix-fd-support"),
// or nullptr for any other id.
const void* editor_extension(std::string_view id) noexcept;

}  // namespace vorlix
