// Writer of entity-type databases (".edb"): descriptor records and their string table as a
// relocatable blob (the layout is described in engine/resource/qzEntityTypeDatabase.h). Records are
// built with MakeDescriptorRecord and SetRecordU32 (tools/qzDescriptorSetWriter.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qzEntityTypeDatabaseSource {
    // Descriptor records as the object factory reads them (class id at byte 0, a name's string index
    // at byte 8); each is written after the 8 bytes a descriptor starts with, padded to 16 bytes.
    std::vector<std::vector<uint8_t>> descriptors;
    // The string table: each a u32 prefix (the text's length), then the text.
    std::vector<std::string> strings;
};

// A zeroed record of size bytes of the class, with the string index name (0xffffffff for none) at
// byte 8.
std::vector<uint8_t> MakeNamedDescriptorRecord(uint32_t classId, uint32_t name, size_t size = 16);

// The database's bytes; empty when the source cannot be written.
std::vector<uint8_t> WriteEntityTypeDatabase(const qzEntityTypeDatabaseSource& source);
