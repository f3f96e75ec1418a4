/*
 * Writes a small database of descriptors and strings to bytes, opens it where it lies, searches it
 * and checks that damaged copies are refused. Source() supplies the content, and an AlignedBlob
 * holds the bytes that Open edits in place. Records of classes the database does not resolve
 * itself go to a process-wide hook: HookScope installs it before Open, RecordingFixUp notes each
 * call in g_calls, and the tests read that list afterwards. The last two tests reach the database
 * through the resource manager in the service slot and follow the published instance from load to
 * release.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/resource/qzEntityTypeDatabase.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/AlignedBlob.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDescriptorSetWriter.h"
#include "tools/qzEntityTypeDatabaseWriter.h"

namespace {

using qzTest::AlignedBlob;
using qzTest::GetU32;
using qzTest::PutU32;

// The database resolves the names of these three classes itself, so their records must not reach
// the hook. The two ids on the next line do reach it.
constexpr uint32_t kTestWorld = 0x245ce62fu, kMovieWorld = 0x7cb1b244u, kServerWorld = 0x01cb4a41u;
constexpr uint32_t kWorld = 0x10548d01u, kTransform = 0x3eed73a2u;

// TestWorld "Title", a world "Level1" (resolved by the fix-up), a transform, ServerWorld without a
// name; the world record's state data starts with 0x5151.
qzEntityTypeDatabaseSource Source() {
    qzEntityTypeDatabaseSource source;
    // No record uses index 2, so a search for "unused" must fail although the text is in the
    // table: a lookup goes through the descriptors, not the strings.
    source.strings = {"Title", "Level1", "unused"};
    std::vector<uint8_t> title = MakeNamedDescriptorRecord(kTestWorld, 0, 80);
    SetRecordU32(title, 16, 0x5151);
    source.descriptors.push_back(title);
    source.descriptors.push_back(MakeNamedDescriptorRecord(kWorld, 1, 80));
    source.descriptors.push_back(MakeDescriptorRecord(kTransform, 48));
    source.descriptors.push_back(MakeNamedDescriptorRecord(kServerWorld, 0xFFFFFFFFu, 80));
    return source;
}

struct HookCall {
    uint32_t classId;
    std::vector<std::string> strings;
};
// Global because the hook is a plain function whose arguments have no room for a test's own
// pointer. HookScope empties it, so calls of an earlier test are not counted again.
std::vector<HookCall> g_calls;

// Records each call; resolves a world's name the way the database does for its own classes.
bool RecordingFixUp(const qzFixUpContext& context, void* descriptor) {
    HookCall call{DescriptorClassId(descriptor), {}};
    for (uint32_t i = 0; i < context.strings.count; ++i) call.strings.push_back(context.String(i));
    g_calls.push_back(call);
    if (call.classId == kWorld) {
        // The field at byte 8 holds a string index until a reference takes its place. GetU32 reads
        // the index before qzWriteNarrowRef overwrites the same bytes: for the "Level1" record it
        // reads 1, and the field then refers to string 1. A second run over the record would take
        // a reference for an index.
        uint8_t* field = static_cast<uint8_t*>(descriptor) + 8;
        qzWriteNarrowRef(field, context.String(GetU32(field)));
    }
    return true;
}

// Has to exist before Open, since the fix-up runs there. The destructor removes the hook, so a
// later test without a scope adds nothing to g_calls.
struct HookScope {
    HookScope() {
        g_calls.clear();
        qzSetFixUpDescriptorHook(&RecordingFixUp);
    }
    ~HookScope() { qzSetFixUpDescriptorHook(nullptr); }
};

} // namespace

TEST(qzEntityTypeDatabase, TheWrittenDatabaseHasTheStoredLayout) {
    const std::vector<uint8_t> bytes = WriteEntityTypeDatabase(Source());
    ASSERT_GE(bytes.size(), qzEntityTypeDatabase::kHeaderSize);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(GetU32(bytes, 4), 4u);  // descriptors
    EXPECT_EQ(GetU32(bytes, 16), 3u); // strings
    // Entries of both tables are eight bytes apart and begin with an offset from the start of the
    // file, so string 1 is found through strings + 8. A descriptor's offset points eight bytes
    // ahead of its record: byte 0 of the source record lies at first + 8, and its byte 8 at first
    // + 16.
    const uint32_t descriptors = GetU32(bytes, 8), strings = GetU32(bytes, 24);
    EXPECT_EQ(GetU32(bytes, 12), 0u);
    const uint32_t first = GetU32(bytes, descriptors), string1 = GetU32(bytes, strings + 8);
    EXPECT_EQ(GetU32(bytes, first + 8), kTestWorld); // class id at byte 8
    EXPECT_EQ(GetU32(bytes, first + 16), 0u);        // string index at byte 16
    EXPECT_EQ(GetU32(bytes, string1), 6u);           // prefix, then the text
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + string1 + 4), "Level1");
}

TEST(qzEntityTypeDatabase, DescriptorsAreFoundByName) {
    HookScope hook;
    AlignedBlob blob(WriteEntityTypeDatabase(Source()));
    qzEntityTypeDatabase database;
    ASSERT_TRUE(database.Open(blob.data(), blob.size));
    ASSERT_EQ(database.DescriptorCount(), 4u);

    EXPECT_EQ(database.FindDescriptor("Title"), database.Descriptor(0));
    EXPECT_EQ(database.FindDescriptor("Level1"), database.Descriptor(1));
    EXPECT_EQ(database.FindDescriptor("unused"), nullptr);
    EXPECT_EQ(database.FindDescriptor("title"), nullptr);
    EXPECT_EQ(database.FindDescriptorOfClass(kTransform), database.Descriptor(2));
    EXPECT_EQ(database.FindDescriptorOfClass(kMovieWorld), nullptr);
    EXPECT_EQ(database.DescriptorName(2), "");
    EXPECT_EQ(database.DescriptorName(3), "");
    EXPECT_EQ(DescriptorClassId(database.Descriptor(0)), kTestWorld);
    EXPECT_EQ(database.Descriptor(4), nullptr);
    // A world record is 80 bytes and the last descriptor's runs to the end of the database.
    EXPECT_GE(database.DescriptorBytes(3), 80u);
    EXPECT_EQ(database.Descriptor(3) + database.DescriptorBytes(3), blob.data() + blob.size);
}

TEST(qzEntityTypeDatabase, TheNamedGameStatesGetTheirStringAndNothingElseChanges) {
    for (uint32_t classId : {kTestWorld, kMovieWorld, kServerWorld}) {
        SCOPED_TRACE(classId);
        HookScope hook;
        qzEntityTypeDatabaseSource source = Source();
        // Only the class id changes, so name index 0 and the 0x5151 mark are the same for all
        // three classes. With kServerWorld, records 0 and 3 share a class, one with a name and one
        // without.
        PutU32(source.descriptors[0], 0, classId);
        AlignedBlob blob(WriteEntityTypeDatabase(source));
        const std::vector<uint8_t> stored = blob.Bytes();
        qzEntityTypeDatabase database;
        ASSERT_TRUE(database.Open(blob.data(), blob.size));

        uint8_t* record = database.Descriptor(0);
        EXPECT_STREQ(static_cast<const char*>(qzReadNarrowRef(record + 8)), "Title");
        EXPECT_EQ(GetU32(record), classId);
        EXPECT_EQ(GetU32(record + 16), 0x5151u); // state data as stored
        // No name: the reference is none.
        EXPECT_EQ(qzReadNarrowRef(database.Descriptor(3) + 8), nullptr);
        // Byte 0 was 0 as written. Open sets it to 1, so that a later Open of the same bytes can
        // tell that the name fields no longer hold indices.
        EXPECT_EQ(blob.data()[0], 1);
        // The transform record is untouched.
        const size_t transform = size_t(database.Descriptor(2) - blob.data());
        EXPECT_EQ(0, memcmp(blob.data() + transform, stored.data() + transform, 48));
        for (const HookCall& call : g_calls) EXPECT_NE(call.classId, classId);
    }
}

TEST(qzEntityTypeDatabase, EveryOtherClassGoesToTheFixUpOnceWithTheStringTable) {
    HookScope hook;
    qzEntityTypeDatabaseSource source = Source();
    AlignedBlob blob(WriteEntityTypeDatabase(source));
    // The transform listed a second time: fixed up once.
    std::vector<uint8_t> bytes = blob.Bytes();
    const uint32_t table = GetU32(bytes, 8);
    // Entry 2 is at table + 16 and entry 3 at table + 24, so descriptor 3 now shares the
    // transform's offset and the nameless record is no longer listed. Of the three distinct
    // records left, the database resolves the first itself, which leaves two calls.
    PutU32(bytes, table + 24, GetU32(bytes, table + 16));
    AlignedBlob twice(bytes);

    qzEntityTypeDatabase database;
    ASSERT_TRUE(database.Open(twice.data(), twice.size));
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].classId, kWorld);
    EXPECT_EQ(g_calls[1].classId, kTransform);
    EXPECT_EQ(g_calls[0].strings, source.strings);
    EXPECT_EQ(database.Descriptor(3), database.Descriptor(2));
    EXPECT_STREQ(static_cast<const char*>(qzReadNarrowRef(database.Descriptor(1) + 8)), "Level1");
}

TEST(qzEntityTypeDatabase, ARelocatedDatabaseIsReadAgainWithoutChange) {
    HookScope hook;
    AlignedBlob blob(WriteEntityTypeDatabase(Source()));
    {
        qzEntityTypeDatabase database;
        ASSERT_TRUE(database.Open(blob.data(), blob.size));
    }
    // Taken between the two Opens. The second must leave these bytes alone, because a name field
    // that already holds a reference would be misread as an index.
    const std::vector<uint8_t> relocated = blob.Bytes();
    g_calls.clear();
    qzEntityTypeDatabase again;
    ASSERT_TRUE(again.Open(blob.data(), blob.size));
    EXPECT_EQ(blob.Bytes(), relocated);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(again.FindDescriptor("Title"), again.Descriptor(0));
    // The fix-up resolved this one as the database resolves its own.
    EXPECT_EQ(again.FindDescriptor("Level1"), again.Descriptor(1));
}

TEST(qzEntityTypeDatabase, BrokenDatabasesAreRefusedWithALogLineAndLeftAlone) {
    const std::vector<uint8_t> good = WriteEntityTypeDatabase(Source());
    ASSERT_FALSE(good.empty());
    const uint32_t descriptors = GetU32(good, 8), strings = GetU32(good, 24);
    const uint32_t first = GetU32(good, descriptors), lastString = GetU32(good, strings + 16);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case changes one word in a fresh copy of the good file, so a refusal can only come from
    // that word.
    auto with = [&](const char* what, size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, at, value);
        cases.push_back({what, bytes});
    };
    // At eight bytes an entry, 0x10000000 entries need 0x80000000 bytes, far more than this file
    // has.
    with("a descriptor count past the end", 4, 0x10000000u);
    with("a string count past the end", 16, 0x10000000u);
    with("a descriptor offset past the end", descriptors, uint32_t(good.size() + 8));
    with("a missing descriptor", descriptors + 8, 0);
    with("a string table offset past the end", 24, uint32_t(good.size()));
    // Three strings have the indices 0 to 2, so 3 is the first one outside. Only 0xFFFFFFFF may
    // lie beyond the table, as the mark for no name.
    with("a named state's string index past the table", first + 16, 3);
    // The flag is raised while the name fields still hold indices. Open has to check the content
    // of a relocated file too, as the flag alone proves nothing.
    with("a file that claims to be relocated", 0, 1);
    with("a descriptor too short for its fields", descriptors, uint32_t(good.size() - 16));
    // The fix-up could erase the string's end.
    with("a descriptor sharing bytes with a string", descriptors + 16, GetU32(good, strings));
    {
        // The last string's text runs to the end of the database without a NUL.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + lastString + 4 + 3);
        // The cut keeps the length prefix and the letters "unu", so the stored length of 6 reaches
        // past the end.
        cases.push_back({"a string without its end", bytes});
    }
    cases.push_back({"a header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 24)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        HookScope hook;
        LogCapture log;
        AlignedBlob blob(c.bytes);
        qzEntityTypeDatabase database;
        EXPECT_FALSE(database.Open(blob.data(), blob.size));
        EXPECT_FALSE(database.IsOpen());
        EXPECT_TRUE(log.Contains("qzEntityTypeDatabase(ERROR)"));
        // Unchanged bytes and an empty call list mean that the checks must be complete before the
        // first reference is written. A check moved into the fix-up pass would leave a half-edited
        // file behind when it fails.
        EXPECT_EQ(blob.Bytes(), c.bytes);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(database.FindDescriptor("Title"), nullptr);
        EXPECT_EQ(database.DescriptorCount(), 0u);
    }
}

TEST(qzEntityTypeDatabase, LoadingPublishesTheDatabaseOnceAndMarksTheHandle) {
    qzResourceManager resources;
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    AlignedBlob blob(WriteEntityTypeDatabase(Source()));
    qzResourceHandle* handle =
        resources.Acquire(qzEntityTypeDatabase::kName, blob.data(), uint32_t(blob.size));

    EXPECT_EQ(qzEntityTypeDatabase::Get(), nullptr);
    ASSERT_TRUE(LoadEntityTypeDatabase());
    const qzEntityTypeDatabase* database = qzEntityTypeDatabase::Get();
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(handle->flags & kResourceRelocated);
    EXPECT_NE(database->FindDescriptor("Title"), nullptr);
    ASSERT_TRUE(LoadEntityTypeDatabase());
    EXPECT_EQ(qzEntityTypeDatabase::Get(), database);
    // One reference is the test's and one belongs to the loaded database. The second load must not
    // add another, since a single release has to bring the count back to 1.
    EXPECT_EQ(handle->RefCount(), 2);

    ReleaseEntityTypeDatabase();
    EXPECT_EQ(qzEntityTypeDatabase::Get(), nullptr);
    EXPECT_EQ(handle->RefCount(), 1);
    resources.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
}

TEST(qzEntityTypeDatabase, AMissingOrBrokenDatabaseIsAbsent) {
    qzResourceManager resources;
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    {
        LogCapture log;
        EXPECT_FALSE(LoadEntityTypeDatabase());
        EXPECT_TRUE(log.Contains("LoadEntityTypeDatabase(ERROR)"));
        EXPECT_EQ(qzEntityTypeDatabase::Get(), nullptr);
        // Once: the missing database stays missing.
        EXPECT_FALSE(LoadEntityTypeDatabase());
        // The next block loads under the same name and expects its own bytes to be looked at, so
        // this release must leave nothing of the failed load behind.
        ReleaseEntityTypeDatabase();
    }
    {
        std::vector<uint8_t> bytes = WriteEntityTypeDatabase(Source());
        PutU32(bytes, 4, 0x10000000u);
        AlignedBlob blob(bytes);
        qzResourceHandle* handle =
            resources.Acquire(qzEntityTypeDatabase::kName, blob.data(), uint32_t(blob.size));
        LogCapture log;
        EXPECT_FALSE(LoadEntityTypeDatabase());
        EXPECT_TRUE(log.Contains("qzEntityTypeDatabase(ERROR)"));
        EXPECT_EQ(qzEntityTypeDatabase::Get(), nullptr);
        EXPECT_FALSE(handle->flags & kResourceRelocated);
        ReleaseEntityTypeDatabase();
        resources.Release(handle);
    }
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
}
