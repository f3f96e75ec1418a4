// The entity-type database "autoload:entitytypesdescdef.edb": the descriptor records objects are made
// from.
//
// An entity-type database (".edb") is a relocatable blob, little-endian, offsets from the blob start:
//
//     0   u8 relocated flag (0 in the file), 3 bytes padding
//     4   u32 descriptor count
//     8   entry of the descriptor table: descriptor-count entries, each the entry of a descriptor
//     16  u32 string count, 4 bytes padding
//     24  entry of the string table: string-count entries, each the entry of a string (a 4-byte
//         prefix, then the NUL-terminated text)
//
// A descriptor is 8 bytes that the engine does not read, then a descriptor record of the object
// factory: the record's class id lies at byte 8 of the descriptor and, for the classes whose record
// starts with a name, the name's string index (0xffffffff for none) at byte 16 (record byte 8).
//
// Relocation, once: the two tables become pointer tables and the flag is set; the name of a record
// of the three classes kDescriptorNamedClassIds becomes a narrow reference (qzReadNarrowRef, 4
// bytes, so the record keeps its stored layout) to the string's text; every other record goes to the
// installed fix-up hook (qzSetFixUpDescriptorHook) with the string table. A database with a count,
// offset, string or record that does not fit the blob is refused with a log line and treated as
// absent: then no descriptor is found.
//
// A record the fix-up refuses is withdrawn with a log line: its entry in the relocated descriptor
// table is emptied, so every later reader skips it too, and the rest of the database is served. A
// record of a named class is served only when its name is none or the text of one of the database's
// strings. A withdrawn descriptor keeps its index; it has no record, no bytes and no name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

struct qzResourceHandle;

// Class ids whose descriptor record starts with a name (a string index at record byte 8): game
// objects, entities, worlds and their states, world objects, models and the UI nodes, and the three
// game states of the host game that the database resolves itself.
inline constexpr uint32_t kNamedRecordClassIds[] = {
    0x37e7a238u, // qzGameObject
    0xf9ef6cbfu, // qzEntity
    0x722513efu, // qzEntityVariant
    0x10548d01u, // qzWorld
    0x54eed2b0u, // qzWaitState
    0xd3f40768u, // qzBlankWorld
    0xf7edc84du, // qzProfileActivationState
    0x14042c73u, // qzStdWorld
    0xfa43d3d3u, // qzQuitScreen
    0x0ccc18deu, // qzWorldObject
    0x36dc2290u, // qzRope
    0x5051366cu, // qzDirectionalLight0
    0xe93424aau, // qzDirectionalLight1
    0x5a81a693u, // qzScrollerObject
    0x5f010c47u, // qzLightVolumeObject
    0x845442d5u, // qzNamePairObject
    0xe16bf0afu, // qzAmbientLight
    0x62c11e5fu, // qzMarkerObject
    0x05a5c44eu, // qzPulsingLight
    0x8fb6abf8u, // qzScriptTrigger
    0x935cd616u, // qzNamedLocator
    0xb5d415bau, // qzCombatObject
    0x8c56c490u, // qzPathCombatObject
    0xd3b9ff3du, // qzCameraLayerObject
    0x26da99ddu, // qzPickup
    0x1a9a521au, // qzModel
    0x04eb6e67u, // qzUINode
    0x07789df1u, // qzUIGroup
    0xc75a1225u, // qzUIRadioGroup
    0xb8b0fd08u, // qzUIRadialGroup
    0x7f7a0ed6u, // qzUIButton
    0xc79201f1u, // qzUISlider
    0xd6d1903du, // qzUIRadioButton
    0x1b280de1u, // qzUIDynamicButton
    0x01cb4a41u, // ServerWorld
    0x245ce62fu, // TestWorld
    0x7cb1b244u, // MovieWorld
};

constexpr bool DescriptorHasName(uint32_t classId) {
    for (uint32_t id : kNamedRecordClassIds)
        if (id == classId) return true;
    return false;
}

// The class id a descriptor record starts with.
uint32_t DescriptorClassId(const void* record);

class qzEntityTypeDatabase {
public:
    static constexpr const char* kName = "autoload:entitytypesdescdef.edb";
    static constexpr size_t kHeaderSize = 32;
    // Where a descriptor's record starts, and the bytes every descriptor has: the unread prefix, the
    // record's class id, its unread word and its name field with the 4 bytes after it.
    static constexpr size_t kRecordOffset = 8;
    static constexpr size_t kDescriptorMinSize = 24;
    // The name field within a record.
    static constexpr size_t kRecordNameOffset = 8;

    qzEntityTypeDatabase() = default;

    // Relocates the database in blob once (a database whose flag is set is checked instead) and
    // indexes its descriptors by name; false, leaving the object closed, for a broken database or
    // one without descriptors (a log line names the file). The bytes must outlive the object's use.
    bool Open(void* blob, size_t size, const char* name = kName);
    void Close();
    bool IsOpen() const { return m_blob != nullptr; }

    uint32_t DescriptorCount() const { return uint32_t(m_records.size()); }
    // The record of descriptor index (class id at byte 0), null when out of range or withdrawn.
    uint8_t* Descriptor(uint32_t index) const;
    // Bytes from the record of descriptor index to the end of the database (0 when out of range):
    // what a reader of the record may look at.
    size_t DescriptorBytes(uint32_t index) const;
    // The database's bytes: every served record and name lies inside them.
    std::span<const uint8_t> Bytes() const { return {m_blob, m_size}; }
    // The name the record of descriptor index carried when the database was relocated; empty for
    // none.
    std::string_view DescriptorName(uint32_t index) const;

    // The record of the first descriptor with this name (byte for byte), or null.
    uint8_t* FindDescriptor(std::string_view name) const;
    // The record of the first descriptor of the class, or null.
    uint8_t* FindDescriptorOfClass(uint32_t classId) const;

    // The database LoadEntityTypeDatabase published, or null while there is none (not loaded,
    // missing or broken). Used on the engine thread.
    static const qzEntityTypeDatabase* Get();
    // The handle LoadEntityTypeDatabase holds, or none.
    static qzResourceHandle* Handle();

private:
    bool Relocate(uint8_t* blob, size_t size);
    bool Check(uint8_t* blob, size_t size);
    // Takes the descriptors of the relocated table (count entries) as the served records; texts maps
    // the offset of each string's text to its length.
    void Serve(uint8_t* blob, size_t size, const uint8_t* table, uint32_t count,
               const std::unordered_map<size_t, size_t>& texts);
    void Index();

    uint8_t* m_blob = nullptr;
    size_t m_size = 0;
    const char* m_name = kName; // for the log
    std::vector<uint8_t*> m_records;
    std::vector<std::string_view> m_names;
    std::unordered_map<std::string_view, uint8_t*> m_byName;
};

// Once: acquires "autoload:entitytypesdescdef.edb", holds its handle, relocates the database, marks
// the handle relocated and publishes the database (qzEntityTypeDatabase::Get). Later calls keep what
// the first did. False, with a log line, when there is no resource manager or the database is
// missing or broken.
bool LoadEntityTypeDatabase();
// Releases the held handle and withdraws the published database.
void ReleaseEntityTypeDatabase();
