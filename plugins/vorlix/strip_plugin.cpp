// The plug-in object: parameter set and audio pass-through.
#include "vorlix/strip_plugin.h"

#if defined(VORLIX_WITH_EDITOR)
#include "vorlix/editor.h"
#endif

namespace vorlix {

StripPlugin::StripPlugin() : params(std::make_shared<StripParams>()) {}

framework::ParamList StripPlugin::list_params() { return params->list_params(); }

bool StripPlugin::initialize(const framework::AudioLayout& layout,
                             const framework::BufferConfig&, framework::InitContext& context) {
  if (layout.channels < 1 || layout.channels > 2) return false;
  context.set_latency(0);
  return true;
}

void StripPlugin::reset() noexcept {}

framework::ProcessStatus StripPlugin::process(const framework::AudioBuffer&,
                                              framework::NoteEvents&) noexcept {
  // The framework has already placed the input in the output channels.
  return framework::ProcessStatus::Normal;
}

#if defined(VORLIX_WITH_EDITOR)
const void* StripPlugin::extension(std::string_view id) noexcept { return editor_extension(id); }

framework::EditorHost* StripPlugin::editor_host() noexcept {
  if (editor_ == nullptr) editor_ = create_editor_host(host());
  return editor_.get();
}
#endif

}  // namespace vorlix
