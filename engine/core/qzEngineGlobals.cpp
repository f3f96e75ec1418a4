#include "engine/core/qzEngineGlobals.h"

qzEngineGlobals& qzEngineGlobals::Get() {
    // Built by whoever asks first, so that a use from another file's static initialisation never
    // finds them half-built; torn down once, field by field in reverse, after main returns.
    static qzEngineGlobals globals;
    return globals;
}

namespace {

// Every lock, semaphore and list is ready before main, even when nothing has asked for it yet.
[[maybe_unused]] const qzEngineGlobals& g_builtBeforeMain = qzEngineGlobals::Get();

} // namespace
