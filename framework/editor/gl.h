// The few OpenGL 1.1 entry points called directly (the editor host's viewport
// and clear, the tests' read-back); everything else goes through ImGui's
// OpenGL 3 backend.
#pragma once

#if defined(_WIN32)
#include "framework/win32.h"
#endif
#include <GL/gl.h>
