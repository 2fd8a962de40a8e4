// Tessik on its own: the per-cycle texture with a note tracker of its own, run
// as a chain holding only this module would run it.
#pragma once

#include "common/dsp/module_engine.h"
#include "common/dsp/settings.h"
#include "tessik/core/processor.h"

namespace vorlix {

// Every note start restarts the pattern, legato or not, so the tracker stamps
// none of them legato. The snapshot restarts the module's level measurements.
struct TessikEngineTraits {
  static constexpr bool legato_stamp_at_creation = false;
  static bool legato_stamp(const TessikSettings&) noexcept { return false; }
};

using TessikEngine = ModuleEngine<TessikProcessor, TessikSettings, TessikEngineTraits>;
extern template class ModuleEngine<TessikProcessor, TessikSettings, TessikEngineTraits>;

}  // namespace vorlix
