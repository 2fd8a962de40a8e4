// The few OpenGL 1.1 entry points called directly (the editor host's viewport
// and clear, the tests' read-back); everything else goes through ImGui's
// OpenGL 3 backend.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <GL/gl.h>
