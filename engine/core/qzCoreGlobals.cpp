#include "engine/core/qzCoreGlobals.h"

qzCoreGlobals& qzCoreGlobals::Get() {
    // Built by whoever asks first, so that a use from another file's static initialisation never
    // finds them half-built.
    static qzCoreGlobals globals;
    return globals;
}

qzQuitState& QuitState() {
    return qzCoreGlobals::Get().quit;
}

namespace {

[[maybe_unused]] const qzCoreGlobals& g_builtBeforeMain = qzCoreGlobals::Get();

} // namespace
