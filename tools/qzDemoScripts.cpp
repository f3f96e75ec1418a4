/*
 * Holds two Lua scripts as string literals, so callers get pointers to static text they must not
 * free. The pulse script calls StartCoroutine, which the library script defines, so the library
 * has to run first, and a context must be current or nothing starts.
 */
#include "tools/qzDemoScripts.h"

// The update rereads #list each pass, so a coroutine started during it is resumed in the same
// update. Removing a dead entry leaves i in place because the next one slides into its slot. An
// error also ends a coroutine as dead, dropped without a report.
const char* DemoCommonScript() {
    return R"(-- Coroutine contexts: one per script thread of the host, by id. Coroutines started while a
-- context is current belong to it; its update resumes each once a frame and drops the finished ones.
local contexts = {}
local current = nil

function CurrentCoroutineContextId()
    return current and current.id
end

function CoroutineContextCount()
    local count = 0
    for _ in pairs(contexts) do count = count + 1 end
    return count
end

function StartCoroutine(body, ...)
    if not current then return nil end
    local routine = coroutine.create(body)
    local list = current.coroutines
    list[#list + 1] = {routine = routine, arguments = {...}}
    return routine
end

SetCreateCurrentCoroutineContextFunctionReference(function(id)
    contexts[id] = {id = id, coroutines = {}}
end)
SetSetCurrentCoroutineContextFunctionReference(function(id)
    current = contexts[id]
end)
SetClearCurrentCoroutineContextFunctionReference(function()
    current = nil
end)
SetCleanupCurrentCoroutineContextFunctionReference(function()
    if current then contexts[current.id] = nil end
    current = nil
end)
SetUpdateCoroutinesFunctionReference(function()
    if not current then return end
    local list = current.coroutines
    local i = 1
    while i <= #list do
        local entry = list[i]
        local arguments = entry.arguments
        entry.arguments = {}
        coroutine.resume(entry.routine, unpack(arguments))
        if coroutine.status(entry.routine) == 'dead' then
            table.remove(list, i)
        else
            i = i + 1
        end
    end
end)
)";
}

// Bloom swings between 0.5 and 1.5, one cycle taking about 126 resumes (2 pi / 0.05). Without the
// yield the loop would never return to the host.
const char* DemoBloomPulseScript() {
    return R"(-- The bloom breathes around its default while the demo state runs.
StartCoroutine(function()
    local phase = 0
    while true do
        phase = phase + 0.05
        setBloom(1 + 0.5 * math.sin(phase))
        coroutine.yield()
    end
end)
)";
}
