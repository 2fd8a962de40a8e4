// Helvane on its own: the harmonic equaliser with a note tracker of its own,
// run as a chain holding only this module would run it.
#pragma once

#include "common/dsp/module_engine.h"
#include "common/dsp/settings.h"
#include "helvane/core/processor.h"
#include "helvane/core/view.h"

namespace vorlix {

// A legato note start is stamped only while the glide time is above 0, so with
// no glide every pitch change retriggers the bands, as in the chain.
struct HelvaneEngineTraits {
  static constexpr bool legato_stamp_at_creation = true;
  // Without a glide a legato start could not glide anyway; stamping it would
  // only keep the bands from being redesigned at once.
  static bool legato_stamp(const HelvaneSettings& s) noexcept { return s.smooth > 0.0f; }
};

using HelvaneEngine = ModuleEngine<HelvaneProcessor, HelvaneSettings, HelvaneEngineTraits>;
extern template class ModuleEngine<HelvaneProcessor, HelvaneSettings, HelvaneEngineTraits>;

}  // namespace vorlix
