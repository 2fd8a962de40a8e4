// Grisk on its own: the tracked distortion with a note tracker of its own,
// run as a chain holding only this module would run it.
#pragma once

#include "common/dsp/module_engine.h"
#include "common/dsp/settings.h"
#include "grisk/core/processor.h"
#include "grisk/core/view.h"

namespace vorlix {

// The module follows the level of the undelayed input. Pitch changes of a held
// note are always stamped legato, as in the chain, so they glide instead of
// re-measuring the level. The snapshot restarts the shaper peak measurement.
struct GriskEngineTraits {
  static constexpr bool legato_stamp_at_creation = true;
  static bool legato_stamp(const GriskSettings&) noexcept { return true; }
};

using GriskEngine = ModuleEngine<GriskProcessor, GriskSettings, GriskEngineTraits>;
extern template class ModuleEngine<GriskProcessor, GriskSettings, GriskEngineTraits>;

}  // namespace vorlix
