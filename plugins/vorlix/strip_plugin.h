// The plug-in object the framework drives. Until the chain is wired in it
// passes the audio through untouched and reports normal processing.
#pragma once

#include <memory>

#include "framework/plugin/plugin.h"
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
};

}  // namespace vorlix
