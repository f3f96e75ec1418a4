#include "engine/core/qzLog.h"

#include <atomic>
#include <cstdio>

static std::atomic<qzPrintHook> g_printHook{nullptr};

void qzSetPrintHook(qzPrintHook hook) {
    g_printHook.store(hook);
}

qzPrintHook qzGetPrintHook() {
    return g_printHook.load();
}

void qzVPrintf(const char* format, va_list args) {
    qzPrintHook hook = g_printHook.load();
    if (!hook) return;
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, format, args);
    hook(buffer);
}

void qzPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    qzVPrintf(format, args);
    va_end(args);
}
