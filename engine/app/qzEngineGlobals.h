// The engine's process-wide objects, gathered from the layers that own them so that their order is
// fixed: the core's (quit bookkeeping, lock registry, allocators, list nodes), then the start-up
// tables' handle slots, then the renderer's. Each layer builds its own on first use on top of those
// below it, all before main, and they are torn down in the reverse order after main returns. Each
// object stays reached through its owner's accessor (qzRenderContext::Get, QuitState, ...).
//
// Plain tables that start as zeros and have nothing to tear down stay with their owners: the
// command-line table, the listener lists (their node pool is built on first use), the state
// manager's fields, the light manager, the service slots, the settings words. They are ready before
// any constructor runs.
#pragma once

#include "engine/core/qzCoreGlobals.h"
#include "engine/render/qzRenderGlobals.h"
#include "engine/resource/qzResourceGlobals.h"

struct qzEngineGlobals {
    // Every layer's globals, built in order.
    static qzEngineGlobals& Get();

    qzEngineGlobals();
    qzEngineGlobals(const qzEngineGlobals&) = delete;
    qzEngineGlobals& operator=(const qzEngineGlobals&) = delete;

    qzCoreGlobals& core;
    qzResourceGlobals& resources;
    qzRenderGlobals& render;

    // The start-up tables' handle slots and the quit bookkeeping, as the application reaches them.
    qzResourceHandleSlot& stateTable;
    qzResourceHandleSlot& engineText;
    qzResourceHandleSlot& entityTypes;
    qzQuitState& quit;
};
