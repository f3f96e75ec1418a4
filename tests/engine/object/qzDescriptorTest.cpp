/*
 * Checks how a descriptor record's string and path indices become references into the loaded file,
 * and how objects are then made from such records. The first tests call qzFixUpDescriptor on a
 * small hand-laid file. The next ones install the factory's hook and reach the fix-up through
 * opening a database or relocating a descriptor set, and the last ones apply records to objects
 * and fill them back. Order matters throughout: a name or path field holds an index before the
 * fix-up and a reference after it, so it may be read as a reference only then.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/resource/qzEntityTypeDatabase.h"
#include "engine/resource/qzRelocation.h"
#include "tests/support/AlignedBlob.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDescriptorSetWriter.h"
#include "tools/qzEntityTypeDatabaseWriter.h"

namespace {

using qzTest::AlignedBlob;

namespace id = qzClassId;
// As a name or path index this means there is none. The fix-up turns it into null and succeeds,
// while an index past the table makes it fail.
constexpr uint32_t kNone = 0xffffffffu;

// Copied bytewise, so p needs no alignment. Used on the 8-byte offsets of the written files it
// gives their low half, which is enough for files this small.
uint32_t U32(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

// A loaded file as the fix-up sees it: strings "alpha" and "beta", one first-table record, and room
// for one record at kRecord.
struct FakeFile {
    // The parts lie back to back: two 8-byte string pointers fill 112 to 128, the 72-byte first
    // record runs to 200, and its single table pointer ends at 208, where the record under test
    // begins.
    static constexpr size_t kStrings = 80, kStringTable = 112, kFirstRecord = 128, kFirstTable = 200,
                            kRecord = 208, kSize = kRecord + sizeof(qzPathCombatObjectRecord);
    // Aligned to 8 for the pointer slots, and zeroed so that fields no test sets read as 0.
    alignas(8) uint8_t bytes[kSize] = {};
    qzFixUpContext context;

    FakeFile() {
        // A 4-byte length, the text and the literal's closing zero: 4 + 5 + 1 = 10 bytes, and 9
        // for "beta".
        memcpy(bytes + kStrings, "\x05\0\0\0alpha", 10);
        memcpy(bytes + kStrings + 16, "\x04\0\0\0beta", 9);
        // The tables hold real addresses into this very object, as they would after relocation. A
        // copied FakeFile would still point into the one it was copied from, so make a new one for
        // each case.
        SetPointer(kStringTable, bytes + kStrings);
        SetPointer(kStringTable + 8, bytes + kStrings + 16);
        SetPointer(kFirstTable, bytes + kFirstRecord);
        context.blob = bytes;
        context.blobSize = kSize;
        context.strings = {bytes + kStringTable, 2};
        context.firstRecords = {bytes + kFirstTable, 1};
    }
    void SetPointer(size_t at, const void* p) { memcpy(bytes + at, &p, 8); }
    // Writes the path field for every class, also for those without a path; the cases for such
    // classes don't look at it.
    uint8_t* Record(uint32_t classId, uint32_t name, uint32_t path) {
        uint8_t* record = bytes + kRecord;
        memcpy(record, &classId, 4);
        memcpy(record + kRecordNameOffset, &name, 4);
        memcpy(record + kRecordPathOffset, &path, 4);
        return record;
    }
};

// When rewritten is false, only the result and the unchanged bytes are checked. pathToFirstRecord
// counts for qzPathCombatObject alone.
struct FixUpCase {
    const char* what;
    uint32_t classId;
    uint32_t name;
    uint32_t path;
    bool result;
    const char* expectedName; // resolved name, or null
    bool rewritten;           // false: the record must be left as it was
    bool pathToFirstRecord;
};

TEST(qzFixUpDescriptor, ResolvesNamesAndPathRecordsByClass) {
    // The result and the rewriting are separate matters. An unknown class fails and a component
    // succeeds, yet both records stay untouched. A bad index fails although the record is
    // rewritten: name 2 of two strings ends as null, and path 1 of one record ends as null while
    // the name "alpha" is still resolved.
    const FixUpCase cases[] = {
        {"component unchanged", id::qzTransformComponent, 1, 0, true, nullptr, false, false},
        {"unknown id unchanged", 0x12345678u, 0, 0, false, nullptr, false, false},
        {"other file class unchanged", 0xb1887f7fu, 0, 0, true, nullptr, false, false},
        {"game object", id::qzGameObject, 0, 0, true, "alpha", true, false},
        {"world without a name", id::qzWorld, kNone, 0, true, nullptr, true, false},
        {"model", id::qzModel, 1, 0, true, "beta", true, false},
        {"UI button", id::qzUIButton, 1, 0, true, "beta", true, false},
        {"name beyond the string table", id::qzEntity, 2, 0, false, nullptr, true, false},
        {"path combat object", id::qzPathCombatObject, 1, 0, true, "beta", true, true},
        {"path combat object without a path", id::qzPathCombatObject, 0, kNone, true, "alpha", true, false},
        {"path beyond the first table", id::qzPathCombatObject, 0, 1, false, "alpha", true, false},
    };
    for (const FixUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFile file;
        uint8_t* record = file.Record(c.classId, c.name, c.path);
        // Taken after Record() has filled in the fields and before the fix-up, so it holds the
        // plain indices.
        const std::vector<uint8_t> before(record, record + sizeof(qzPathCombatObjectRecord));
        LogCapture log;
        EXPECT_EQ(qzFixUpDescriptor(file.context, record), c.result);
        if (!c.rewritten) {
            EXPECT_EQ(memcmp(before.data(), record, before.size()), 0);
            // The name field still holds an index here, so there is no reference to read.
            continue;
        }
        const char* name = qzRecordName(record);
        EXPECT_STREQ(name ? name : "(none)", c.expectedName ? c.expectedName : "(none)");
        if (c.classId == id::qzPathCombatObject) {
            EXPECT_EQ(qzRecordReference(record, kRecordPathOffset),
                      c.pathToFirstRecord ? file.bytes + FakeFile::kFirstRecord : nullptr);
        }
        if (!c.result) {
            EXPECT_TRUE(log.Contains("qzFixUpDescriptor(ERROR)"));
        }
    }
}

TEST(qzFixUpDescriptor, WithoutAStringTableNamesBecomeNone) {
    FakeFile file;
    // With no table at all, index 0 is not an error: the name becomes null and the fix-up
    // succeeds. Compare the case above where index 2 misses a table of two and fails.
    file.context.strings = {};
    uint8_t* record = file.Record(id::qzGameObject, 0, 0);
    EXPECT_TRUE(qzFixUpDescriptor(file.context, record));
    EXPECT_EQ(qzRecordName(record), nullptr);
}

TEST(qzFixUpDescriptor, BrokenRecordsAreRefusedAndLeftAsTheyAre) {
    struct Broken {
        const char* what;
        size_t at;       // where the record lies
        size_t fileSize; // bytes of the file
        uint32_t classId;
        const char* log;
    };
    // The name field starts 8 bytes into a record, hence the "- 8" that lays it on a chosen spot.
    // Strings + 4 is the first letter of "alpha", and kStringTable is the first pointer slot. A
    // record at kSize - 10 has its name field start 2 bytes before the end, and a file cut to 64
    // bytes past kRecord ends before the path field does.
    const Broken cases[] = {
        {"name past the end", FakeFile::kSize - 10, FakeFile::kSize, id::qzGameObject, "runs past the file"},
        {"path past the end", FakeFile::kRecord, FakeFile::kRecord + 64, id::qzPathCombatObject,
         "runs past the file"},
        {"name inside a string", FakeFile::kStrings + 4 - 8, FakeFile::kSize, id::qzGameObject,
         "shares its name bytes"},
        {"name on the string table", FakeFile::kStringTable - 8, FakeFile::kSize, id::qzGameObject,
         "shares its name bytes"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFile file;
        // Only the size told to the fix-up shrinks. The array keeps its full length, so a write
        // past the stated end would still land in bytes and be caught by the comparison.
        file.context.blobSize = c.fileSize;
        uint8_t* record = file.bytes + c.at;
        memcpy(record, &c.classId, 4);
        const std::vector<uint8_t> before(file.bytes, file.bytes + FakeFile::kSize);
        LogCapture log;
        EXPECT_FALSE(qzFixUpDescriptor(file.context, record));
        EXPECT_TRUE(log.Contains(c.log));
        // Compares the whole file and not just the record, since the harm of a bad write would be
        // to the strings and tables next to it.
        EXPECT_EQ(memcmp(before.data(), file.bytes, FakeFile::kSize), 0);
    }
    FakeFile file;
    // A record at the very end has no room even for its class id.
    EXPECT_FALSE(qzFixUpDescriptor(file.context, file.bytes + FakeFile::kSize));

    // A path field inside a first-table record: the name is resolved, the path left as it is.
    uint8_t* record = file.bytes + FakeFile::kFirstRecord - kRecordPathOffset;
    const uint32_t classId = id::qzPathCombatObject;
    memcpy(record, &classId, 4);
    LogCapture log;
    // Fails halfway: the name is already written when the path is refused, so a false result does
    // not mean an untouched record.
    EXPECT_FALSE(qzFixUpDescriptor(file.context, record));
    EXPECT_TRUE(log.Contains("shares its path bytes"));
    EXPECT_STREQ(qzRecordName(record), "alpha");
    EXPECT_EQ(U32(file.bytes + FakeFile::kFirstRecord), 0u);
}

// The factory's fix-up for the test's files; whatever was installed before comes back.
struct HookScope {
    // The member initialiser runs before the body, so previous holds the hook from before the
    // install. The hook is shared by the whole process; without the restore, later tests would run
    // with this one.
    HookScope() : previous(qzGetFixUpDescriptorHook()) { qzInstallObjectFactory(); }
    ~HookScope() { qzSetFixUpDescriptorHook(previous); }
    qzFixUpDescriptorFn previous;
};

TEST(qzFixUpDescriptor, DatabaseRecordsBecomeNamedObjects) {
    HookScope hook;
    qzEntityTypeDatabaseSource source;
    source.strings = {"Crate", "Lamp"};
    source.descriptors.push_back(MakeNamedDescriptorRecord(id::qzGameObject, 0, sizeof(qzGameObjectRecord)));
    std::vector<uint8_t> transform =
        MakeDescriptorRecord(id::qzTransformComponent, sizeof(qzTransformComponentRecord));
    SetRecordU32(transform, offsetof(qzTransformComponentRecord, position), 0x40400000u); // 3.0
    source.descriptors.push_back(transform);
    // Index 5 with two strings, so this record fails its fix-up while the two before it are
    // served.
    source.descriptors.push_back(MakeNamedDescriptorRecord(id::qzEntity, 5, sizeof(qzEntityRecord)));
    AlignedBlob blob(WriteEntityTypeDatabase(source));

    LogCapture log;
    qzEntityTypeDatabase database;
    // Opening succeeds in spite of the refused record; the loss shows in the log and in a null
    // Descriptor(2).
    ASSERT_TRUE(database.Open(blob.data(), blob.size));
    EXPECT_TRUE(log.Contains("names a string beyond the string table"));
    EXPECT_EQ(database.Descriptor(2), nullptr) << "refused by the fix-up, so not served";

    qzGameObject root;
    qzObject* crate = qzCreateObject(id::qzGameObject, &root, database.Descriptor(0), database.Bytes());
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(static_cast<qzGameObject*>(crate)->GetName(), "Crate");
    EXPECT_EQ(static_cast<qzGameObject*>(crate)->GetNameHash(), HashStringConst("Crate"));

    // The crate is passed as parent, and the new component ends up as its transform component, as
    // checked below.
    qzObject* component = qzCreateObject(id::qzTransformComponent, static_cast<qzGameObject*>(crate),
                                         database.Descriptor(1), database.Bytes());
    ASSERT_NE(component, nullptr);
    Vec3 position;
    static_cast<qzTransformComponent*>(component)->GetPosition(&position);
    EXPECT_EQ(position, (Vec3{3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(static_cast<qzGameObject*>(crate)->GetTransformComponent(), component);
}

TEST(qzFixUpDescriptor, DatabaseRecordsThatFailTheirFixUpAreNotServed) {
    HookScope hook;
    // "Crate", then the record each case breaks, then a third record.
    auto write = [](std::vector<uint8_t> broken, std::vector<uint8_t> third) {
        qzEntityTypeDatabaseSource source;
        source.strings = {"Crate", "Lamp"};
        source.descriptors = {MakeNamedDescriptorRecord(id::qzGameObject, 0, sizeof(qzGameObjectRecord)),
                              std::move(broken), std::move(third)};
        return WriteEntityTypeDatabase(source);
    };
    const std::vector<uint8_t> entity = MakeNamedDescriptorRecord(id::qzEntity, 1, sizeof(qzEntityRecord));

    // Two records sharing bytes: the third descriptor starts 3 bytes into the second, so its class id
    // is the second's top class byte and unread word (a quit screen) and its name field covers the
    // second's top name byte. Its fix-up comes second and breaks the name the first fix-up wrote.
    std::vector<uint8_t> blank = MakeNamedDescriptorRecord(id::qzBlankWorld, 0, sizeof(qzWorldRecord));
    // After the top class byte d3 of 0xd3f40768 come the bytes d3 43 fa 00 of this word. Read from
    // 3 bytes in, the first four make the class id 0xfa43d3d3 in little-endian order.
    SetRecordU32(blank, 4, 0x00fa43d3u);
    std::vector<uint8_t> shared = write(blank, entity);
    {
        // The header word at 8 is the offset of the descriptor table, whose entries are 8 bytes
        // each: + 8 is the second descriptor's entry and + 16 the third's, which is pointed into
        // the second.
        const uint32_t table = U32(shared.data() + 8);
        const uint64_t second = U32(shared.data() + table + 8) + 3;
        memcpy(shared.data() + table + 16, &second, 8);
    }
    // In the first two cases the record's own fix-up fails. In the last it succeeds and the name
    // is spoilt afterwards, so that one can be found only by looking at the names again once the
    // fix-ups are done.
    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"a class the fix-up does not know",
         write(MakeNamedDescriptorRecord(0x7e57c1a5u, 1, sizeof(qzGameObjectRecord)), entity),
         "(class 0x7e57c1a5) failed its fix-up and is not served"},
        {"a name beyond the string table",
         write(MakeNamedDescriptorRecord(id::qzGameObject, 2, sizeof(qzGameObjectRecord)), entity),
         "failed its fix-up and is not served"},
        {"a name another record's fix-up broke", shared,
         "descriptor 1 (class 0xd3f40768) names none of the database's strings and is not served"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlignedBlob blob(c.bytes);
        LogCapture log;
        qzEntityTypeDatabase database;
        ASSERT_TRUE(database.Open(blob.data(), blob.size)) << "the rest of the database is served";
        EXPECT_TRUE(log.Contains("qzEntityTypeDatabase(ERROR)"));
        EXPECT_TRUE(log.Contains(c.line));
        ASSERT_EQ(database.DescriptorCount(), 3u);
        EXPECT_EQ(database.Descriptor(1), nullptr);
        EXPECT_EQ(database.DescriptorBytes(1), 0u);
        EXPECT_EQ(database.DescriptorName(1), "");
        EXPECT_EQ(database.FindDescriptor("Crate"), database.Descriptor(0));
        // Still served, in the last case too, where it begins inside the record that was dropped.
        EXPECT_NE(database.Descriptor(2), nullptr);
        EXPECT_EQ(database.FindDescriptorOfClass(0x7e57c1a5u), nullptr);

        // Every served record makes its object; none reads a name outside the database.
        qzGameObject root;
        for (uint32_t i = 0; i < database.DescriptorCount(); ++i) {
            // Refused descriptors keep their index and come back as null, so a loop up to
            // DescriptorCount() has to test each one.
            if (const uint8_t* record = database.Descriptor(i)) {
                EXPECT_NE(qzCreateObject(qzRecordClassId(record), &root, record, database.Bytes()), nullptr);
            }
        }
        ASSERT_NE(root.FirstChild(), nullptr);
        // The first object made stays the first child, and descriptor 0 is named by string 0.
        EXPECT_STREQ(root.FirstChild()->GetName(), "Crate");

        // Opened again, the relocated database still leaves it out.
        qzEntityTypeDatabase again;
        ASSERT_TRUE(again.Open(blob.data(), blob.size));
        EXPECT_EQ(again.Descriptor(1), nullptr);
        // Both databases serve records in place from the same blob, so the pointers are equal. The
        // blob therefore has to outlive them.
        EXPECT_EQ(again.Descriptor(0), database.Descriptor(0));
        EXPECT_EQ(again.Descriptor(2), database.Descriptor(2));
    }
}

TEST(qzFixUpDescriptor, PlacementRecordsGetTheirNamesAndPathRecords) {
    HookScope hook;
    qzDescriptorSetSource source;
    source.strings = {"gate", "path"};
    std::vector<uint8_t> combat =
        MakeDescriptorRecord(id::qzPathCombatObject, sizeof(qzPathCombatObjectRecord));
    // Each record names the string that is not at its own place in the list, so resolving by
    // position would give the wrong name. The path index 0 counts in table B.
    SetRecordU32(combat, kRecordNameOffset, 1);
    SetRecordU32(combat, kRecordPathOffset, 0);
    std::vector<uint8_t> object = MakeDescriptorRecord(id::qzWorldObject, sizeof(qzWorldObjectRecord));
    SetRecordU32(object, kRecordNameOffset, 0);
    source.tableA = {combat};
    source.tableD = {object};
    source.tableB = {{std::vector<uint8_t>(72, 0x11), {}, {}}};
    AlignedBlob blob(WriteDescriptorSet(source));
    // Has to come before the entries are read, as it runs the fix-up on the records of the set.
    ASSERT_TRUE(RelocateLoadedBlob(blob.data(), blob.size));

    const uint8_t* a = DescriptorSetEntry(blob.data(), qzDescriptorTable::A, 0);
    const uint8_t* d = DescriptorSetEntry(blob.data(), qzDescriptorTable::D, 0);
    EXPECT_STREQ(qzRecordName(a), "path");
    EXPECT_EQ(qzRecordReference(a, kRecordPathOffset),
              DescriptorSetEntry(blob.data(), qzDescriptorTable::B, 0));
    EXPECT_STREQ(qzRecordName(d), "gate");
}

TEST(qzFixUpDescriptor, SetWhoseRecordWouldOverwriteTheHeaderOrAStringIsRefused) {
    HookScope hook;
    qzDescriptorSetSource source;
    source.strings = {"first text", "second"};
    std::vector<uint8_t> object = MakeDescriptorRecord(id::qzGameObject, sizeof(qzGameObjectRecord));
    SetRecordU32(object, kRecordNameOffset, 0);
    source.tableA = {object};
    const std::vector<uint8_t> written = WriteDescriptorSet(source);
    // The header words at 8 and 72 are the offsets of tables A and E, and the first entry of E is
    // the offset of the first string.
    const uint64_t tableA = U32(written.data() + 8), tableE = U32(written.data() + 72);
    const uint64_t firstString = U32(written.data() + tableE);

    struct Case {
        const char* what;
        uint64_t descriptorAt;
        const char* log;
    } cases[] = {
        {"on a string", firstString + 2, "shares bytes with a string"},
        {"in the header", 32, "overlaps the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = written;
        // Redirects the only entry of table A, so the rest of the set stays well formed.
        memcpy(bytes.data() + tableA, &c.descriptorAt, 8);
        AlignedBlob blob(bytes);
        LogCapture log;
        EXPECT_FALSE(RelocateLoadedBlob(blob.data(), blob.size));
        EXPECT_TRUE(log.Contains(c.log));
        // A refused blob must be byte for byte as it was loaded, with no offset already turned
        // into an address.
        EXPECT_EQ(memcmp(blob.data(), bytes.data(), bytes.size()), 0);
    }
}

TEST(qzDescriptorRecords, TransformRecordAppliesAndFillsBackTheSameValues) {
    qzTransformComponentRecord record{};
    record.header = {id::qzTransformComponent, 0xabcdef01u};
    // These values are exact in binary, which lets the test compare with == and memcmp.
    const float position[3] = {1.5f, -2.0f, 3.25f}, scale[3] = {2.0f, 0.5f, 1.0f};
    const float rotation[4] = {0.5f, 0.5f, -0.5f, 0.5f}; // w, x, y, z
    memcpy(record.position, position, sizeof position);
    memcpy(record.scale, scale, sizeof scale);
    memcpy(record.rotation, rotation, sizeof rotation);

    qzTransformComponent transform;
    transform.ApplyDescriptor(&record);
    Quat q;
    transform.GetRotation(&q);
    EXPECT_EQ(q.w, 0.5f);
    // The record stores w first, so -0.5 at index 2 is y. Read with x first it would have been z.
    EXPECT_EQ(q.y, -0.5f);
    Vec3 p;
    EXPECT_EQ(*transform.GetPosition(&p), (Vec3{1.5f, -2.0f, 3.25f}));

    qzTransformComponentRecord filled{};
    // FillDescriptor leaves the header alone, so it has to be copied for the records to match as a
    // whole.
    filled.header = record.header;
    transform.FillDescriptor(&filled);
    EXPECT_EQ(memcmp(&filled, &record, sizeof record), 0);

    transform.Translate({1.0f, 1.0f, 1.0f});
    transform.FillDescriptor(&filled);
    EXPECT_EQ(qzReadRecord<qzTransformComponentRecord>(&filled).position[0], 2.5f);
    EXPECT_EQ(filled.header.unused, 0xabcdef01u) << "the header is not written";
}

TEST(qzDescriptorRecords, GameObjectTakesTheRecordsNameAndNoneForNoName) {
    struct {
        qzGameObjectRecord record{{id::qzGameObject, 0}, 0};
        char name[8] = "Door";
    } stored;
    ASSERT_TRUE(qzSetRecordName(&stored.record, stored.name));
    qzGameObject object;
    object.ApplyDescriptor(&stored.record);
    // Compares pointers, not text: the object refers to the name beside the record and keeps no
    // copy. That is why stored is declared first and outlives the object.
    EXPECT_EQ(object.GetName(), stored.name);
    ASSERT_TRUE(qzSetRecordName(&stored.record, nullptr));
    object.ApplyDescriptor(&stored.record);
    EXPECT_STREQ(object.GetName(), "");
}

TEST(qzDescriptorRecords, TextFieldsStopAtTheirSize) {
    qzScrollerObjectRecord record{};
    qzSetRecordText(record.movedName, "platform");
    EXPECT_EQ(qzRecordText(record.movedName), "platform");
    // No closing zero is left in the field, so the read has to stop at the field's size.
    memset(record.movedName, 'x', sizeof record.movedName);
    EXPECT_EQ(qzRecordText(record.movedName).size(), sizeof record.movedName);
    qzSetRecordText(record.movedName, std::string(40, 'y'));
    // Of 40 letters 31 are kept. The field was full of 'x' before, so reading back just 31 also
    // shows that a closing zero was written after them.
    EXPECT_EQ(qzRecordText(record.movedName), std::string(31, 'y'));
}

} // namespace
