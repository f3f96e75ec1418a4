// The engine's own text table "_engine:enginetext.ltb": localised engine messages by string id.
//
// A text table (".ltb") is a relocatable blob, little-endian, offsets from the blob start:
//
//     0   u8 relocated flag (0 in the file), 3 bytes padding
//     4   u32 strings per region
//     8   u32 text count (all regions), 4 bytes padding
//     16  entry of the text table: text-count entries, each the entry of a NUL-terminated text
//     24  u32 string-id bucket count, 4 bytes padding
//     32  entry of the string-id bucket table (one entry per bucket)
//     40  u32 region bucket count, 4 bytes padding
//     48  entry of the region bucket table
//
// A bucket holds {u32 entry count, 4 bytes padding, entry of its entry table} with offsets relative
// to the bucket (the entry table's and each of its entries'); an entry holds {u32 value, 4 bytes
// padding, entry of its NUL-terminated name} with the name's offset relative to the entry. A name
// lies in bucket HashString(name) mod the bucket count. The text of string index s in region r is
// text s + r x strings per region.
//
// Relocation turns every entry into a pointer once and sets the flag; a table whose flag is already
// set is checked instead. Either way a table with a count, offset or text that does not fit the blob
// is refused with a log line and treated as absent.
#pragma once

#include <cstddef>
#include <cstdint>

struct qzResourceHandle;

class EngineTextTable {
public:
    static constexpr const char* kName = "_engine:enginetext.ltb";
    // The region engine texts are read in.
    static constexpr const char* kRegion = "English";

    static constexpr const char* kNotAvailable = "System Loc Not Available!";
    static constexpr const char* kStringNotFound = "<String ID not found>";
    static constexpr const char* kRegionNotFound = "<Region ID not found>";
    static constexpr const char* kTextNotFound = "<Localized Text not found>";

    static constexpr size_t kHeaderSize = 56;

    // Relocates a table of size bytes in place (unless its flag is set) and checks it. False, with a
    // log line naming the file and the bytes as they were, for a broken table or one without texts,
    // string ids or regions (nothing could ever be looked up in it).
    static bool Relocate(void* blob, size_t size, const char* name = kName);

    EngineTextTable() = default;

    // Relocates and checks the table in blob (see Relocate) and reads from it; false, leaving the
    // object closed, for a broken table. The bytes must outlive the object's use.
    bool Open(void* blob, size_t size, const char* name = kName);
    void Close() { *this = EngineTextTable(); }
    bool IsOpen() const { return m_blob != nullptr; }

    // The text of id in the region "English", or one of the placeholder texts. Never null.
    const char* Lookup(const char* id) const;
    // The string index of id, or -1.
    int32_t FindString(const char* id) const;
    // The region index of region ("English" unless given), or -1.
    int32_t FindRegion(const char* region = kRegion) const;

    uint32_t StringsPerRegion() const { return m_stringsPerRegion; }
    uint32_t TextCount() const { return m_textCount; }
    // Text index, or null when out of range or stored as none.
    const char* Text(uint32_t index) const;

    // The handle LoadEngineText holds, or none.
    static qzResourceHandle* Handle();

private:
    struct Buckets {
        const uint8_t* table = nullptr;
        uint32_t count = 0;
    };
    static int32_t Find(const Buckets& buckets, const char* name);

    const uint8_t* m_blob = nullptr;
    uint32_t m_stringsPerRegion = 0;
    uint32_t m_textCount = 0;
    const uint8_t* m_texts = nullptr;
    Buckets m_strings;
    Buckets m_regions;
};

// Acquires "_engine:enginetext.ltb", holds its handle (releasing one held before) and relocates the
// table once. False, with a log line, when there is no resource manager or the table is missing or
// broken; engine texts then read "System Loc Not Available!".
bool LoadEngineText();
// Releases the held handle (the launcher's shutdown does it first).
void ReleaseEngineText();

// The engine text of id: "System Loc Not Available!" while no readable table is held, else
// EngineTextTable::Lookup. Safe from any thread; the text stays valid while the table is held.
const char* GetEngineText(const char* id);
