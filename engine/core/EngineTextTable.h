// The engine's own text table "_engine:enginetext.ltb": localised engine messages by string id.
//
// Now: the boot loads it (acquires and holds the handle) and the shutdown releases it. Relocating the
// blob and looking texts up come with the text table's reader.
#pragma once

struct qzResourceHandle;

class EngineTextTable {
public:
    static constexpr const char* kName = "_engine:enginetext.ltb";

    // The held handle, or none.
    static qzResourceHandle* Handle();
};

// Acquires the table and holds its handle, releasing one held before. False, with a log line, when
// there is no resource manager.
bool LoadEngineText();
// Releases the held handle (the launcher's shutdown does it first).
void ReleaseEngineText();
