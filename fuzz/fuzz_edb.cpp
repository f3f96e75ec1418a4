// Arbitrary bytes as an entity-type database. Opening either refuses it and leaves it byte for byte as
// it was, or every descriptor and name lies inside it and every name is found again; a second open
// finds it relocated, changes nothing and runs no fix-up.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/resource/qzEntityTypeDatabase.h"
#include "engine/resource/qzRelocation.h"
#include "fuzz/FuzzBuffer.h"

namespace {

size_t g_fixUps = 0;

// Reads every string it is handed and resolves a name the way the database does for its own classes,
// so that a bad context shows under the sanitizers.
bool TouchingFixUp(const qzFixUpContext& context, void* descriptor) {
    ++g_fixUps;
    Require(context.Contains(descriptor,
                             qzEntityTypeDatabase::kDescriptorMinSize - qzEntityTypeDatabase::kRecordOffset));
    size_t total = 0;
    for (uint32_t i = 0; i < context.strings.count; ++i) total += strlen(context.String(i));
    uint8_t* field = static_cast<uint8_t*>(descriptor) + qzEntityTypeDatabase::kRecordNameOffset;
    uint32_t index;
    memcpy(&index, field, 4);
    if (DescriptorHasName(DescriptorClassId(descriptor))) qzWriteNarrowRef(field, context.String(index));
    return total != SIZE_MAX;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzSetFixUpDescriptorHook(&TouchingFixUp);
    Buffer blob(data, size);
    qzEntityTypeDatabase database;
    if (!database.Open(blob.data(), blob.size)) {
        Require(size == 0 || memcmp(blob.data(), data, size) == 0);
        return 0;
    }
    for (uint32_t i = 0; i < database.DescriptorCount(); ++i) {
        const uint8_t* record = database.Descriptor(i);
        // A withdrawn descriptor has nothing to read.
        if (!record) {
            Require(database.DescriptorBytes(i) == 0 && database.DescriptorName(i).empty());
            continue;
        }
        Require(Inside(blob, record, database.DescriptorBytes(i)));
        Require(database.DescriptorBytes(i) >=
                qzEntityTypeDatabase::kDescriptorMinSize - qzEntityTypeDatabase::kRecordOffset);
        const std::string_view name = database.DescriptorName(i);
        if (name.empty()) continue;
        Require(Inside(blob, name.data(), name.size()));
        // The first descriptor of a name wins.
        const uint8_t* found = database.FindDescriptor(name);
        Require(found != nullptr);
        uint32_t first = 0;
        while (database.DescriptorName(first) != name) ++first;
        Require(found == database.Descriptor(first));
        database.FindDescriptorOfClass(DescriptorClassId(record));
    }

    std::vector<uint8_t> relocated(blob.data(), blob.data() + blob.size);
    g_fixUps = 0;
    qzEntityTypeDatabase again;
    Require(again.Open(blob.data(), blob.size));
    Require(g_fixUps == 0);
    Require(again.DescriptorCount() == database.DescriptorCount());
    Require(memcmp(relocated.data(), blob.data(), blob.size) == 0);
    for (uint32_t i = 0; i < again.DescriptorCount(); ++i) {
        const std::string_view name = again.DescriptorName(i);
        Require(name.empty() || Inside(blob, name.data(), name.size() + 1));
        Require((again.Descriptor(i) == nullptr) == (database.Descriptor(i) == nullptr));
        Require(name == database.DescriptorName(i));
    }
    return 0;
}
