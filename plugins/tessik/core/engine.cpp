// The standalone Tessik engine, built once here for every user.
#include "tessik/core/engine.h"

namespace vorlix {

template class ModuleEngine<TessikProcessor, TessikSettings, TessikEngineTraits>;

}  // namespace vorlix
