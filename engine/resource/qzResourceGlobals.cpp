#include "engine/resource/qzResourceGlobals.h"

#include "engine/core/qzCoreGlobals.h"

namespace {

// Runs before the first field: the core's globals are complete first and torn down last.
struct BuiltBelow {
    BuiltBelow() { qzCoreGlobals::Get(); }
};

} // namespace

qzResourceGlobals::qzResourceGlobals() = default;

qzResourceGlobals& qzResourceGlobals::Get() {
    static BuiltBelow below;
    static qzResourceGlobals globals;
    return globals;
}

namespace {

[[maybe_unused]] const qzResourceGlobals& g_builtBeforeMain = qzResourceGlobals::Get();

} // namespace
