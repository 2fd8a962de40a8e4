// <windows.h> as every file here takes it: without its min and max macros,
// which would break std::min and std::max, and without the parts of the API
// that nothing here uses (sockets, cryptography, the common dialogs).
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
