// The script host: the one script state, its libraries and the host's functions.
//
// Now: no script language is built in yet, so there is no state. Init and
// RegisterEngineScriptFunctions say so (false, with a log line) instead of pretending; Close is
// harmless. The state, the start-up scripts and the engine's script functions ("sleep", "timer",
// "clearTimer", "setDoF", "setBloom", "setDepthFog") come with the script language.
#pragma once

#include "engine/core/ScriptGlobalStore.h"

class qzScript {
public:
    // Creates the script state and runs the start-up scripts. False while there is no script language.
    static bool Init();
    // Closes the script state and clears it; nothing when there is none.
    static void Close();
    static bool HasState();
};

// Registers the engine's global script functions; false when there is no script state.
bool RegisterEngineScriptFunctions();

// The script globals the engine itself sets and reads live in the host-global store below the
// script host, where the input layer reads them too.
