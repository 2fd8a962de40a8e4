// A build without the editor has no draw data to compare.
#include "tools/cross-target/cases.h"

namespace vorlix::cross {

std::vector<Case> draw_cases() { return {}; }

}  // namespace vorlix::cross
