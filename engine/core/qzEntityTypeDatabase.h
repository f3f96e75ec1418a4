// The entity-type database "autoload:entitytypesdescdef.edb": the descriptor records objects are made
// from.
//
// Now: the boot loads it once (acquires and holds the handle) and the engine's shutdown releases it.
// Relocating the database and publishing its descriptors come with the object factory.
#pragma once

struct qzResourceHandle;

class qzEntityTypeDatabase {
public:
    static constexpr const char* kName = "autoload:entitytypesdescdef.edb";

    // The held handle, or none.
    static qzResourceHandle* Handle();
};

// Once: acquires the database and holds its handle; later calls keep the one held. False, with a log
// line, when there is no resource manager.
bool LoadEntityTypeDatabase();
void ReleaseEntityTypeDatabase();
