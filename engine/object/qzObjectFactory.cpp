/*
 * Turns class ids into initialised objects and the index fields of loaded records into references.
 * Creation finds a row, calls its maker and passes the object through InitMade to qzInitObject;
 * the overload that takes a file checks the record's bounds and name before that last step. Fix-up
 * has to come before creation from a record, because creation reads the name field as a reference
 * and not as an index. The class tables and the start flag are shared without locks, so calls must
 * stay on one thread.
 */
#include "engine/object/qzObjectFactory.h"

#include <cstring>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzGameObject.h"
#include "engine/resource/qzRelocation.h"

namespace {

// Registration fails once this many run-time classes are held; the table never grows.
constexpr size_t kMaxRegistered = 64;

// Cleared and restored by qzInitObject around OnCreate, which is how nested creations know not to
// start themselves.
constinit bool g_startOnCreate = true;

// Classes of the layers above the engine, registered at run time.
constinit qzObjectClass g_registered[kMaxRegistered] = {};
// Rows below this count are in use; the searches never look at those from it upwards.
constinit size_t g_registeredCount = 0;

// Empty until qzSetEngineStateClasses is called, so lookups before that simply find no state
// classes here.
constinit std::span<const qzObjectClass> g_stateClasses;

// Searches only the two tables that cannot be replaced at run time. Registration uses it to refuse
// their ids, and qzFindObjectClass asks it first.
const qzObjectClass* FindEngineClass(uint32_t classId) {
    for (const qzObjectClass& c : qzEngineObjectClasses())
        if (c.classId == classId) return &c;
    for (const qzObjectClass& c : g_stateClasses)
        if (c.classId == classId) return &c;
    return nullptr;
}

} // namespace

// Only the view is stored, not the rows. A class registered earlier under an id in this table
// stays registered but is no longer found, since engine tables are searched first.
void qzSetEngineStateClasses(std::span<const qzObjectClass> classes) {
    g_stateClasses = classes;
}

namespace {

// Both qzCreateObject overloads end here, so the check for a refused component is made in one
// place. Ownership passes to the parent on success; without a parent the caller holds the object.
qzObject* InitMade(qzObject* object, const qzObjectClass* objectClass, qzGameObject* parent,
                   const void* descriptor) {
    qzInitObject(object, parent, descriptor);
    // A component its parent could not take would belong to nobody.
    if (parent && object->IsA(qzClassId::qzComponent) && !static_cast<qzComponent*>(object)->IsAttached()) {
        qzPrintf("qzCreateObject(ERROR) : %s could not be attached to its parent\n", objectClass->name);
        delete object;
        return nullptr;
    }
    return object;
}

// ---- fix-up: what a reference field may not share bytes with -------------------------------------

bool Overlaps(const uint8_t* field, size_t length, const uint8_t* start, size_t size) {
    // The ranges are half-open, so touching is not overlapping. A 4-byte field at 100 ends at 104:
    // a block starting at 104 is clear of it, while one starting at 103 shares a byte.
    const uintptr_t f = reinterpret_cast<uintptr_t>(field), s = reinterpret_cast<uintptr_t>(start);
    return s < f + length && f < s + size;
}

bool TableOverlaps(const uint8_t* field, const uint8_t* slots, uint64_t count) {
    // A table occupies 8 bytes per slot. The count is widened before the multiplication so that a
    // large 32-bit count cannot wrap to a small size.
    return slots && Overlaps(field, 4, slots, size_t(count) * 8);
}

constexpr size_t kSetHeaderSize = kDescriptorSetHeaderSize;
constexpr size_t kDatabaseHeaderSize = 32;
constexpr size_t kFirstRecordSize = 72;
constexpr size_t kSecondRecordSize = 32;

// True when the 4 bytes at field share nothing with the file's header, its tables, the records of its
// record tables or its strings: a reference written there would break what other readers rely on.
// The header is recognised by the tables it locates (a descriptor set, or an entity-type database).
bool FieldIsFree(const qzFixUpContext& context, const uint8_t* field) {
    const uint8_t* blob = context.blob;
    const size_t size = context.blobSize;

    // Each located table must agree with the context before the bytes are taken for this kind of
    // header, because a blob of another kind may hold anything at these offsets. The size test
    // comes first so that the loads stay inside the blob.
    const bool isSet = size >= kSetHeaderSize && qzSlotPointer(blob + 8) == context.descriptors.slots &&
                       qzSlotPointer(blob + 24) == context.firstRecords.slots &&
                       qzSlotPointer(blob + 40) == context.secondRecords.slots &&
                       qzSlotPointer(blob + 72) == context.strings.slots &&
                       LoadU32(blob + 64) == context.strings.count;
    if (isSet) {
        if (Overlaps(field, 4, blob, kSetHeaderSize)) return false;
        // This table is not among those the context carries, so its slots and count have to be
        // read from the header.
        if (TableOverlaps(field, qzSlotPointer(blob + 56), LoadU32(blob + 48))) return false; // table D
    }
    const bool isDatabase = size >= kDatabaseHeaderSize &&
                            qzSlotPointer(blob + 24) == context.strings.slots &&
                            LoadU32(blob + 16) == context.strings.count;
    if (isDatabase) {
        if (Overlaps(field, 4, blob, kDatabaseHeaderSize)) return false;
        if (TableOverlaps(field, qzSlotPointer(blob + 8), LoadU32(blob + 4))) return false;
    }

    // A table the file lacks has null slots, which TableOverlaps reports as no overlap.
    for (const qzFixUpTable* table :
         {&context.descriptors, &context.firstRecords, &context.secondRecords, &context.strings})
        if (TableOverlaps(field, table->slots, table->count)) return false;
    // The slot arrays were checked above; the records they point to lie elsewhere and need their
    // own check. Empty entries are skipped.
    for (uint32_t i = 0; i < context.firstRecords.count; ++i) {
        const uint8_t* record = context.firstRecords.Entry(i);
        if (record && Overlaps(field, 4, record, kFirstRecordSize)) return false;
    }
    for (uint32_t i = 0; i < context.secondRecords.count; ++i) {
        const uint8_t* record = context.secondRecords.Entry(i);
        if (record && Overlaps(field, 4, record, kSecondRecordSize)) return false;
    }
    for (uint32_t i = 0; i < context.strings.count; ++i) {
        const uint8_t* entry = context.strings.Entry(i);
        // Only a string that starts before the field's end can reach it.
        if (!entry || reinterpret_cast<uintptr_t>(entry) >= reinterpret_cast<uintptr_t>(field) + 4) continue;
        // An entry whose leading 4 bytes leave the file cannot be measured, so the field is
        // refused instead of guessed free.
        if (!context.Contains(entry, 4)) return false;
        const uint8_t* text = entry + 4;
        const size_t room = size - size_t(text - blob);
        const void* end = memchr(text, 0, room);
        // The length covers the 4 leading bytes, the text and its terminator: for "abc" the
        // terminator is at entry + 7, giving 8. Text with no terminator counts as reaching the end
        // of the file.
        const size_t length =
            end ? size_t(static_cast<const uint8_t*>(end) - entry) + 1 : size_t(blob + size - entry);
        if (Overlaps(field, 4, entry, length)) return false;
    }
    return true;
}

// Returns false in every case, so a caller can return it directly or store it in its result and
// carry on.
bool RefuseRecord(const qzFixUpContext& context, const uint8_t* record, uint32_t classId, const char* why) {
    qzPrintf("qzFixUpDescriptor(ERROR) : the record of class 0x%08x at byte %zu %s\n", classId,
             size_t(record - context.blob), why);
    return false;
}

} // namespace

bool qzRegisterObjectClass(const qzObjectClass& objectClass) {
    if (!objectClass.make) {
        qzPrintf("qzRegisterObjectClass(ERROR) : class 0x%08x has no maker\n", objectClass.classId);
        return false;
    }
    if (FindEngineClass(objectClass.classId)) {
        qzPrintf("qzRegisterObjectClass(ERROR) : class 0x%08x is an engine class\n", objectClass.classId);
        return false;
    }
    // Looking for the id before testing for room lets a known class be replaced even when the
    // table is full. The whole row is replaced, including name and record size.
    for (size_t i = 0; i < g_registeredCount; ++i) {
        if (g_registered[i].classId == objectClass.classId) {
            g_registered[i] = objectClass;
            return true;
        }
    }
    if (g_registeredCount == kMaxRegistered) {
        qzPrintf("qzRegisterObjectClass(ERROR) : no room for class 0x%08x\n", objectClass.classId);
        return false;
    }
    g_registered[g_registeredCount++] = objectClass;
    return true;
}

void qzUnregisterObjectClass(uint32_t classId) {
    for (size_t i = 0; i < g_registeredCount; ++i) {
        if (g_registered[i].classId != classId) continue;
        // The last row fills the gap, which keeps the used rows contiguous but changes their
        // order. A row pointer obtained earlier from qzFindObjectClass may then show another class
        // or an empty row.
        g_registered[i] = g_registered[--g_registeredCount];
        g_registered[g_registeredCount] = {};
        return;
    }
}

const qzObjectClass* qzFindObjectClass(uint32_t classId) {
    if (const qzObjectClass* c = FindEngineClass(classId)) return c;
    for (size_t i = 0; i < g_registeredCount; ++i)
        if (g_registered[i].classId == classId) return &g_registered[i];
    return nullptr;
}

// No record length is known here, so none is checked; the caller must guarantee it.
qzObject* qzCreateObject(uint32_t classId, qzGameObject* parent, const void* descriptor) {
    const qzObjectClass* objectClass = qzFindObjectClass(classId);
    if (!objectClass) return nullptr;
    qzObject* object = objectClass->make();
    if (!object) {
        qzPrintf("qzCreateObject(ERROR) : no memory for an object of class %s\n", objectClass->name);
        return nullptr;
    }
    return InitMade(object, objectClass, parent, descriptor);
}

qzObject* qzCreateObject(uint32_t classId, qzGameObject* parent, const void* descriptor,
                         std::span<const uint8_t> file) {
    const qzObjectClass* objectClass = qzFindObjectClass(classId);
    if (!objectClass) return nullptr;
    if (!descriptor) return qzCreateObject(classId, parent, nullptr);
    // Addresses are compared as integers because the record may not belong to the file's buffer at
    // all. A record outside it counts as 0 bytes. For a record at byte 900 of a 1000-byte file,
    // 100 bytes remain, and a class that needs 120 is refused.
    const uintptr_t start = reinterpret_cast<uintptr_t>(file.data()), end = start + file.size();
    const uintptr_t at = reinterpret_cast<uintptr_t>(descriptor);
    const size_t recordBytes = file.data() && at >= start && at <= end ? size_t(end - at) : 0;
    if (recordBytes < objectClass->recordSize) {
        qzPrintf("qzCreateObject(ERROR) : a %zu-byte record is too short for %s (%u bytes)\n", recordBytes,
                 objectClass->name, objectClass->recordSize);
        return nullptr;
    }
    qzObject* object = objectClass->make();
    if (!object) {
        qzPrintf("qzCreateObject(ERROR) : no memory for an object of class %s\n", objectClass->name);
        return nullptr;
    }
    // The name is read by every game object's ApplyDescriptor and by the fix-up's named classes; a
    // record that failed or missed its fix-up holds a string index there, not a reference.
    const qzDescriptorLayout* layout = qzFindDescriptorLayout(classId);
    // The object is constructed before this test because IsA needs an instance; it also catches
    // game object classes that have no fix-up layout.
    const bool named =
        (layout && layout->references != qzRecordReferences::None) || object->IsA(qzClassId::qzGameObject);
    if (named) {
        // A registered class states its own recordSize, so passing the earlier size check does not
        // prove that the name field is present.
        if (recordBytes < kRecordNameOffset + sizeof(uint32_t)) {
            qzPrintf("qzCreateObject(ERROR) : a %zu-byte record has no room for the name of %s\n",
                     recordBytes, objectClass->name);
            // The object has not been initialised or attached yet, so deleting it leaves the
            // parent unchanged.
            delete object;
            return nullptr;
        }
        const uintptr_t name = reinterpret_cast<uintptr_t>(qzRecordName(descriptor));
        // A null name is accepted. Any other must start inside the file and have its terminator
        // before the file's end.
        if (name && (name < start || name >= end ||
                     !memchr(reinterpret_cast<const void*>(name), 0, size_t(end - name)))) {
            qzPrintf(
                "qzCreateObject(ERROR) : the name of a %s record does not lie within its %zu-byte file\n",
                objectClass->name, file.size());
            delete object;
            return nullptr;
        }
    }
    return InitMade(object, objectClass, parent, descriptor);
}

void qzInitObject(qzObject* object, qzGameObject* parent, const void* descriptor) {
    if (!object) return;
    if (descriptor) object->ApplyDescriptor(descriptor);

    // Saving the old value, not assuming true, makes nesting work. A child made inside an OnCreate
    // saves and restores false and so is not started; only the outermost call restores true and
    // reaches StartTree.
    const bool startOnCreate = g_startOnCreate;
    g_startOnCreate = false;
    object->OnCreate(descriptor);
    g_startOnCreate = startOnCreate;

    // Attachment follows OnCreate, so OnCreate cannot rely on this parent link. An object that is
    // neither a component nor a game object is not attached.
    if (parent) {
        if (object->IsA(qzClassId::qzComponent))
            parent->AddComponent(static_cast<qzComponent*>(object));
        else if (object->IsA(qzClassId::qzGameObject))
            parent->AddChild(static_cast<qzGameObject*>(object));
    }
    if (g_startOnCreate) object->StartTree();
}

bool qzStartOnCreate() {
    return g_startOnCreate;
}

bool qzFixUpDescriptor(const qzFixUpContext& context, void* descriptor) {
    uint8_t* const record = static_cast<uint8_t*>(descriptor);
    // Only the class id's 4 bytes are checked here, since the id decides how much more of the
    // record is needed.
    if (!record || !context.Contains(record, sizeof(uint32_t))) {
        qzPrintf("qzFixUpDescriptor(ERROR) : the record lies outside its file\n");
        return false;
    }
    const uint32_t classId = LoadU32(record);
    const qzDescriptorLayout* layout = qzFindDescriptorLayout(classId);
    if (!layout) return false;
    if (layout->references == qzRecordReferences::None) return true;

    const bool withPath = layout->references == qzRecordReferences::NameAndPath;
    const size_t fields = (withPath ? kRecordPathOffset : kRecordNameOffset) + sizeof(uint32_t);
    if (!context.Contains(record, fields)) return RefuseRecord(context, record, classId, "runs past the file");

    uint8_t* const nameField = record + kRecordNameOffset;
    uint8_t* const pathField = record + kRecordPathOffset;
    if (!FieldIsFree(context, nameField))
        return RefuseRecord(context, record, classId, "shares its name bytes with the file's tables or strings");

    // A bad index clears this to false without returning, so the path field is still resolved and
    // does not keep a raw index.
    bool sound = true;
    const char* name = nullptr;
    // The index and the reference use the same 4 bytes. It must be read before the write below,
    // and a second fix-up of the record would take the reference for an index.
    const uint32_t nameIndex = LoadU32(nameField);
    if (nameIndex != UINT32_MAX && context.strings.slots) {
        const uint8_t* entry = context.strings.Entry(nameIndex);
        // The entry needs its 4 leading bytes and at least one byte of text inside the file.
        if (!entry || !context.Contains(entry, sizeof(uint32_t) + 1))
            sound = RefuseRecord(context, record, classId, "names a string beyond the string table");
        else
            name = reinterpret_cast<const char*>(entry + sizeof(uint32_t));
    }
    // A target that cannot be reached from the field (never within one file) is no reference.
    if (!qzWriteNarrowRef(nameField, name)) {
        qzWriteNarrowRef(nameField, nullptr);
        sound = RefuseRecord(context, record, classId, "has a name it cannot refer to");
    }
    if (!withPath) return sound;

    // The name has already been rewritten by now, so a refusal here leaves a record with a
    // resolved name and an untouched path field.
    if (!FieldIsFree(context, pathField))
        return RefuseRecord(context, record, classId, "shares its path bytes with the file's tables or strings");
    const uint8_t* path = nullptr;
    const uint32_t pathIndex = LoadU32(pathField);
    if (pathIndex != UINT32_MAX && context.firstRecords.slots) {
        path = context.firstRecords.Entry(pathIndex);
        if (!path) sound = RefuseRecord(context, record, classId, "names a record beyond the first record table");
    }
    if (!qzWriteNarrowRef(pathField, path)) {
        qzWriteNarrowRef(pathField, nullptr);
        sound = RefuseRecord(context, record, classId, "has a path record it cannot refer to");
    }
    return sound;
}

void qzInstallObjectFactory() {
    qzSetFixUpDescriptorHook(&qzFixUpDescriptor);
}
