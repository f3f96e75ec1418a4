#include "engine/script/qzScript.h"

#include "engine/core/qzLog.h"

namespace {

// The script state; none until the script language is part of the engine.
void* g_state = nullptr;

} // namespace

bool qzScript::Init() {
    qzPrintf("qzScript::Init : no script language in this build, scripts do not run\n");
    return false;
}

void qzScript::Close() {
    g_state = nullptr;
    ClearScriptGlobals();
}

bool qzScript::HasState() {
    return g_state != nullptr;
}

bool RegisterEngineScriptFunctions() {
    return qzScript::HasState();
}
