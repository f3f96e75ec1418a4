#include "engine/core/qzLog.h"

#include <atomic>
#include <cstdio>
#include <string>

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
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(buffer, sizeof buffer, format, args);
    if (length >= int(sizeof buffer)) {
        // A long message (a frame's probe lines) is passed whole: cut, it would lose its line ends and
        // run into the next message.
        std::string whole(size_t(length) + 1, '\0');
        vsnprintf(whole.data(), whole.size(), format, again);
        va_end(again);
        hook(whole.c_str());
        return;
    }
    va_end(again);
    hook(buffer);
}

void qzPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    qzVPrintf(format, args);
    va_end(args);
}
