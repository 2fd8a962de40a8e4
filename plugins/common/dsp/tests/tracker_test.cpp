#include "common/dsp/tracker.h"
