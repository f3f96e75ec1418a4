// The start-up tables' handle slots: the state table's, the engine text table's and the entity-type
// database's. Each releases its handle through its manager at exit, while that manager still lives.
// Built on first use (after the core's globals) and before main in any case.
#pragma once

#include "engine/resource/qzResourceHandleSlot.h"

struct qzResourceGlobals {
    static qzResourceGlobals& Get();

    qzResourceGlobals();
    qzResourceGlobals(const qzResourceGlobals&) = delete;
    qzResourceGlobals& operator=(const qzResourceGlobals&) = delete;

    qzResourceHandleSlot stateTable;
    qzResourceHandleSlot engineText;
    qzResourceHandleSlot entityTypes;
};
