/*
 * Named numbers go to an installed backend or, without one, to a table in this process. One mutex
 * guards the table and the backend pointer, and it stays held during backend calls, so a backend
 * must not call back into these functions. Values are not carried over when the backend changes:
 * the table keeps its own and shows them again once the backend is null.
 */
#include "engine/core/ScriptGlobalStore.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct HostGlobals {
    std::mutex mutex;
    std::map<std::string, double> numbers;
    const ScriptGlobalBackend* backend = nullptr;
};

HostGlobals& Globals() {
    // Built on first use, so callers need not wait for this file's static initialisation.
    static HostGlobals globals;
    return globals;
}

constexpr const char* kSensitivity = "sensitivity";

} // namespace

void ClearScriptGlobals() {
    HostGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.mutex);
    // Empties the table only; an installed backend is not told.
    globals.numbers.clear();
}

void SetScriptGlobalBackend(const ScriptGlobalBackend* backend) {
    HostGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.mutex);
    globals.backend = backend;
}

void SetScriptGlobalNumber(const char* name, double value) {
    HostGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.mutex);
    if (globals.backend) return globals.backend->set(name, &value);
    globals.numbers[name] = value;
}

void ClearScriptGlobal(const char* name) {
    HostGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.mutex);
    if (globals.backend) return globals.backend->set(name, nullptr);
    globals.numbers.erase(name);
}

bool GetScriptGlobalNumber(const char* name, double* value) {
    HostGlobals& globals = Globals();
    std::lock_guard<std::mutex> lock(globals.mutex);
    if (globals.backend) return globals.backend->get(name, value);
    // A lookup with find does not create a missing entry, as operator[] would.
    auto found = globals.numbers.find(name);
    if (found == globals.numbers.end()) return false;
    *value = found->second;
    return true;
}

float GetScriptSensitivity() {
    double value = 0.0;
    return GetScriptGlobalNumber(kSensitivity, &value) ? static_cast<float>(value) : 0.0f;
}

void SetScriptSensitivity(double value) {
    SetScriptGlobalNumber(kSensitivity, value);
}
