// Installs a print hook for the lifetime of a test and keeps every line it receives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"

// Gathers hooked log text in a static store behind a static mutex, since the hook is a static
// function with no object to reach; captures therefore share their lines, and only one should live
// at a time.
class LogCapture {
public:
    LogCapture() { qzSetPrintHook(&LogCapture::Hook); Clear(); }
    ~LogCapture() { qzSetPrintHook(nullptr); }

    // Copies under the lock, so Contains can search without holding up Hook.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return Store();
    }
    bool Contains(const std::string& text) const {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        Store().clear();
    }

private:
    static std::mutex& Mutex() { static std::mutex m; return m; }
    static std::vector<std::string>& Store() { static std::vector<std::string> s; return s; }
    static void Hook(const char* text) {
        std::lock_guard<std::mutex> lock(Mutex());
        Store().emplace_back(text);
    }
};
