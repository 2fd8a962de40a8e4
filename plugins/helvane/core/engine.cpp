// The standalone Helvane engine, built once here for every user.
#include "helvane/core/engine.h"

namespace vorlix {

template class ModuleEngine<HelvaneProcessor, HelvaneSettings, HelvaneEngineTraits>;

}  // namespace vorlix
