// Arbitrary bytes as a descriptor set or an entity-type database, relocated with the object factory's
// fix-up, then every record it holds made into an object under one root. Relocation either refuses
// the bytes and leaves them as they were, or every name the fix-up accepted lies inside the file and
// ends there, every path record it resolved is an entry of the first record table, the database
// serves no record its fix-up refused, and making, updating and deleting the objects reads nothing
// outside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/resource/qzEntityTypeDatabase.h"
#include "engine/resource/qzRelocation.h"
#include "fuzz/FuzzBuffer.h"

namespace {

// What the fix-up said of each record.
std::unordered_map<const void*, bool> g_accepted;

bool ObservedFixUp(const qzFixUpContext& context, void* descriptor) {
    const bool accepted = qzFixUpDescriptor(context, descriptor);
    g_accepted[descriptor] = accepted;
    return accepted;
}

void CheckRecord(Buffer& b, const uint8_t* record, const qzFixUpTable& firstRecords) {
    const auto found = g_accepted.find(record);
    if (found == g_accepted.end() || !found->second) return;
    const qzDescriptorLayout* layout = qzFindDescriptorLayout(qzRecordClassId(record));
    if (!layout || layout->references == qzRecordReferences::None) return;
    if (const char* name = qzRecordName(record)) {
        Require(Inside(b, name, 1));
        Require(memchr(name, 0, b.size - size_t(reinterpret_cast<const uint8_t*>(name) - b.data())));
    }
    if (layout->references == qzRecordReferences::NameAndPath) {
        const void* path = qzRecordReference(record, kRecordPathOffset);
        bool listed = path == nullptr;
        for (uint32_t i = 0; i < firstRecords.count && !listed; ++i) listed = firstRecords.Entry(i) == path;
        Require(listed);
    }
}

// Makes the record's object under root from the file it lies in, as a spawner would; what the root
// does not hold is deleted.
void Make(qzGameObject* root, const uint8_t* record, std::span<const uint8_t> file) {
    qzObject* object = qzCreateObject(qzRecordClassId(record), root, record, file);
    if (!object) return;
    const bool held = object->IsA(qzClassId::qzComponent) || object->IsA(qzClassId::qzGameObject);
    if (object->IsA(qzClassId::qzGameObject)) {
        auto* gameObject = static_cast<qzGameObject*>(object);
        Require(strlen(gameObject->GetName()) != SIZE_MAX);
    }
    // Written back into a copy, as an editor would.
    std::vector<uint8_t> copy(record, record + qzFindObjectClass(qzRecordClassId(record))->recordSize);
    object->FillDescriptor(copy.data());
    if (!held) delete object;
}

void Exercise(qzGameObject& root) {
    root.Update(1.0f / 60.0f);
    for (qzGameObject* child = root.FirstChild(); child; child = child->NextSibling())
        child->RequestDestroy();
    qzGameObject::PurgeDestroyed(&root);
    Require(root.GetChildCount() == 0);
}

void FuzzSet(const uint8_t* data, size_t size) {
    Buffer set(data, size);
    g_accepted.clear();
    if (!RelocateLoadedBlob(set.data(), set.size)) {
        Require(size == 0 || memcmp(set.data(), data, size) == 0);
        return;
    }
    if (data[0] != 0) return; // it claimed to be relocated: its pointers are not ours to follow
    qzFixUpTable firstRecords;
    firstRecords.slots =
        DescriptorSetCount(set.data(), qzDescriptorTable::B) ? qzSlotPointer(set.data() + 24) : nullptr;
    firstRecords.count = DescriptorSetCount(set.data(), qzDescriptorTable::B);
    qzGameObject root;
    for (qzDescriptorTable table : {qzDescriptorTable::D, qzDescriptorTable::A}) {
        for (uint32_t i = 0; i < DescriptorSetCount(set.data(), table); ++i) {
            const uint8_t* record = DescriptorSetEntry(set.data(), table, i);
            Require(Inside(set, record, kDescriptorMinSize));
            CheckRecord(set, record, firstRecords);
            Make(&root, record, {set.data(), set.size});
        }
    }
    Exercise(root);
}

void FuzzDatabase(const uint8_t* data, size_t size) {
    Buffer blob(data, size);
    g_accepted.clear();
    qzEntityTypeDatabase database;
    if (!database.Open(blob.data(), blob.size)) return;
    qzGameObject root;
    for (uint32_t i = 0; i < database.DescriptorCount(); ++i) {
        const uint8_t* record = database.Descriptor(i);
        if (!record) {
            // Withdrawn: its fix-up failed or its name is none of the database's strings.
            Require(database.DescriptorBytes(i) == 0 && database.DescriptorName(i).empty());
            continue;
        }
        Require(Inside(blob, record, database.DescriptorBytes(i)));
        Require(g_accepted.count(record) == 0 || g_accepted[record]);
        CheckRecord(blob, record, qzFixUpTable{});
        Make(&root, record, database.Bytes());
    }
    Exercise(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    qzSetFixUpDescriptorHook(&ObservedFixUp);
    const bool database = data[0] & 1;
    ++data;
    --size;
    if (size < 1) return 0;
    if (database)
        FuzzDatabase(data, size);
    else
        FuzzSet(data, size);
    return 0;
}
