#include "game/core/PanicLog.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/qzLog.h"

void Panicf(const char* format, ...) {
    char buffer[kPanicBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    printf("Panicf %s\n", buffer);
    fflush(stdout);
    // The log hook is what tests and the program's standard-error log see.
    qzPrintf("Panicf %s\n", buffer);
}
