// The standalone Grisk engine, built once here for every user.
#include "grisk/core/engine.h"

namespace vorlix {

template class ModuleEngine<GriskProcessor, GriskSettings, GriskEngineTraits>;

}  // namespace vorlix
