// The plug-in's editor: the editor host with its hooks and the tables the host
// reaches it through. Until the editor frame exists the window shows the
// widget kit's test page.
#pragma once

#include <memory>
#include <string_view>

#include "framework/editor/editor_host.h"
#include "framework/plugin/plugin.h"
#include "vorlix/persisted.h"

namespace vorlix {

class StripPlugin;

// The editor host of one instance; made on the host's first "clap.gui"
// request, after init.
// The window's size is kept in the persisted "editor" field, so it is saved
// with the state and survives reopening.
std::unique_ptr<framework::EditorHost> create_editor_host(StripPlugin& plugin);

// "clap.gui" (and on Linux "clap.timer-support", "clap.posix-fd-support"),
// or nullptr for any other id.
const void* editor_extension(std::string_view id) noexcept;

}  // namespace vorlix
