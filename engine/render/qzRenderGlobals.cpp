#include "engine/render/qzRenderGlobals.h"

#include "engine/resource/qzResourceGlobals.h"

namespace {

// Runs before the first field: the globals below are complete first and torn down last.
struct BuiltBelow {
    BuiltBelow() { qzResourceGlobals::Get(); }
};

} // namespace

qzRenderGlobals::qzRenderGlobals() = default;

qzRenderGlobals& qzRenderGlobals::Get() {
    static BuiltBelow below;
    static qzRenderGlobals globals;
    return globals;
}

namespace {

[[maybe_unused]] const qzRenderGlobals& g_builtBeforeMain = qzRenderGlobals::Get();

} // namespace
