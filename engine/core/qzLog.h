// The engine's one print function. Messages go to the installed hook; with no hook they are dropped.
#pragma once

#include <cstdarg>

using qzPrintHook = void (*)(const char* text);

void qzSetPrintHook(qzPrintHook hook);
qzPrintHook qzGetPrintHook();
void qzPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void qzVPrintf(const char* format, va_list args);
