// The AUTO GAIN toggle (so far nothing).
#include "grisk/ui/panel.h"

namespace vorlix {

void auto_gain_toggle(GriskSettings&) {}

}  // namespace vorlix
