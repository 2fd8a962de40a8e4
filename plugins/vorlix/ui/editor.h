// The plug-in's editor: the editor object of one instance (its state, which
// outlives every window) with the editor host that opens windows on it.
#pragma once

#include <memory>

#include "framework/clap/host.h"
#include "framework/editor/editor_host.h"
#include "framework/plugin/gestures.h"
#include "vorlix/core/chain_snapshot_queue.h"
#include "vorlix/params/strip_params.h"
#include "vorlix/params/write_back.h"
#include "vorlix/ui/editor_changes.h"
#include "vorlix/ui/editor_frame.h"

namespace vorlix {

// Made on the host's first "clap.gui" request, after init; lives as long as
// the instance. It reads the shared parameters and the consumer end of the
// snapshot queue, and sends its edits through the framework's editor
// context. The window's size is kept in the persisted "editor" field, so it
// is saved with the state and survives reopening. Gestures still open when
// a window closes, or when the editor goes away with one open, are ended.
class PluginEditor {
 public:
  PluginEditor(std::shared_ptr<StripParams> params, std::shared_ptr<SnapshotQueue> snapshots,
               framework::EditorContext& context, const clap_host* host);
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

}  // namespace vorlix
