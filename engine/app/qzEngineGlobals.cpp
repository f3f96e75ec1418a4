#include "engine/app/qzEngineGlobals.h"

qzEngineGlobals::qzEngineGlobals()
    : core(qzCoreGlobals::Get()), resources(qzResourceGlobals::Get()), render(qzRenderGlobals::Get()),
      stateTable(resources.stateTable), engineText(resources.engineText), entityTypes(resources.entityTypes),
      quit(core.quit) {}

qzEngineGlobals& qzEngineGlobals::Get() {
    static qzEngineGlobals globals;
    return globals;
}

namespace {

// Every lock, semaphore and list is ready before main, even when nothing has asked for it yet.
[[maybe_unused]] const qzEngineGlobals& g_builtBeforeMain = qzEngineGlobals::Get();

} // namespace
