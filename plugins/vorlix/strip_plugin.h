// The plug-in object the framework drives. Until the chain is wired in it
// passes the audio through untouched and reports normal processing.
#pragma once

#include <memory>

#include "framework/plugin/plugin.h"
#if defined(VORLIX_WITH_EDITOR)
#include "framework/editor/editor_host.h"
#endif
#include "vorlix/strip_params.h"

namespace vorlix {

class StripPlugin final : public framework::Plugin {
 public:
  StripPlugin();

  framework::ParamList list_params() override;
  bool initialize(const framework::AudioLayout& layout, const framework::BufferConfig& config,
                  framework::InitContext& context) override;
  void reset() noexcept override;
  framework::ProcessStatus process(const framework::AudioBuffer& buffer,
                                   framework::NoteEvents& notes) noexcept override;

  // Shared with the framework's table and, later, the editor.
  std::shared_ptr<StripParams> params;

#if defined(VORLIX_WITH_EDITOR)
  const void* extension(std::string_view id) noexcept override;
  // The editor host, made on the host's first "clap.gui" call (main thread,
  // after init; get_extension itself may come from any thread).
  framework::EditorHost* editor_host() noexcept;

 private:
  std::unique_ptr<framework::EditorHost> editor_;
#endif
};

}  // namespace vorlix
