// Helpers shared by the device implementations; not part of the interface.
#pragma once

#include "sys/gpu/gpu.h"

namespace sys::gpu {

// Formats a line and hands it to the installed log callback, if any.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The OpenGL entry points (GlDevice.cpp).
Driver* CreateGlDriver(bool extended);

} // namespace sys::gpu
