/*
 * Checks the engine text table from its written bytes up to the global lookup, along with the
 * lifetime of the entity-type database loaded beside it. Tables are built as a source, written to
 * bytes, sometimes damaged, and put in an aligned blob. Some tests open the blob directly; others
 * register it with a resource manager under the table's fixed name and go through the load, get
 * and release functions. Those functions work on one global handle per table and find the manager
 * through the service slot, so a manager has to be installed before loading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/core/qzServices.h"
#include "engine/resource/EngineTextTable.h"
#include "engine/resource/qzEntityTypeDatabase.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/AlignedBlob.h"
#include "tests/support/LogCapture.h"
#include "tools/qzEntityTypeDatabaseWriter.h"
#include "tools/qzTextTableWriter.h"

namespace {

using qzTest::AlignedBlob;
using qzTest::GetU32;
using qzTest::PutU32;

// Region 0 "French", region 1 "English"; ids "id0".."id<n-1>"; text of id s in region r is "<r>:<s>".
qzTextTableSource TwoRegions(uint32_t strings) {
    std::vector<std::string> ids;
    std::vector<std::vector<std::string>> texts(2);
    for (uint32_t s = 0; s < strings; ++s) {
        ids.push_back("id" + std::to_string(s));
        for (uint32_t r = 0; r < 2; ++r) texts[r].push_back(std::to_string(r) + ":" + std::to_string(s));
    }
    qzTextTableSource source = MakeTextTableSource(ids, {"French", "English"}, texts);
    // Fewer buckets than ids in the larger tables, so a lookup has to search among several entries
    // of one bucket.
    source.stringBucketCount = 7;
    return source;
}

std::vector<uint8_t> EnglishTable() {
    return WriteTextTable(
        MakeTextTableSource({"SYS_LOADING", "SYS_SAVING"}, {"English"}, {{"Loading", "Saving"}}));
}

// Installs a resource manager as the service for the length of a test.
struct Services {
    // The slot holds a plain pointer to the member below, so this object must outlive any use of
    // the service.
    Services() { qzServices::Set(qzServices::kSlot_ResourceManager, &resources); }
    ~Services() {
        // The body runs before the member is destroyed: both tables give back their handles while
        // the manager still exists, and only then does it leave the slot.
        ReleaseEngineText();
        ReleaseEntityTypeDatabase();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    }
    qzResourceManager resources;
};

} // namespace

TEST(EngineTextTable, TheStartupTablesHoldOneHandleEach) {
    Services services;
    qzResourceManager& resources = services.resources;
    AlignedBlob text(EnglishTable());
    qzEntityTypeDatabaseSource types;
    types.strings = {"TestWorld"};
    types.descriptors.push_back(MakeNamedDescriptorRecord(0x245ce62fu, 0, 80));
    AlignedBlob database(WriteEntityTypeDatabase(types));
    // The test keeps the reference it gets here. Loading by the same name finds this handle and
    // adds a second one.
    qzResourceHandle* textHandle =
        resources.Acquire(EngineTextTable::kName, text.data(), uint32_t(text.size));
    qzResourceHandle* typesHandle =
        resources.Acquire(qzEntityTypeDatabase::kName, database.data(), uint32_t(database.size));

    // Loading the engine text again replaces the handle it holds: still one reference.
    ASSERT_TRUE(LoadEngineText());
    ASSERT_TRUE(LoadEngineText());
    EXPECT_EQ(EngineTextTable::Handle(), textHandle);
    // One reference is the test's, the other the table's. A reload that forgot to drop the old
    // handle would show 3.
    EXPECT_EQ(textHandle->RefCount(), 2);
    // The entity-type database is loaded once.
    ASSERT_TRUE(LoadEntityTypeDatabase());
    ASSERT_TRUE(LoadEntityTypeDatabase());
    EXPECT_EQ(qzEntityTypeDatabase::Handle(), typesHandle);
    EXPECT_EQ(typesHandle->RefCount(), 2);

    ReleaseEngineText();
    ReleaseEntityTypeDatabase();
    EXPECT_EQ(EngineTextTable::Handle(), nullptr);
    EXPECT_EQ(qzEntityTypeDatabase::Handle(), nullptr);
    // Only the test's own references are left, and it gives them back itself.
    EXPECT_EQ(textHandle->RefCount(), 1);
    EXPECT_EQ(typesHandle->RefCount(), 1);
    resources.Release(textHandle);
    resources.Release(typesHandle);
}

TEST(EngineTextTable, TheWrittenTableHasTheStoredLayout) {
    qzTextTableSource source = MakeTextTableSource({"A"}, {"English"}, {{"text"}});
    const std::vector<uint8_t> bytes = WriteTextTable(source);
    ASSERT_GE(bytes.size(), EngineTextTable::kHeaderSize);
    // A zero first byte marks a table whose offsets have not been relocated yet.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(GetU32(bytes, 4), 1u);  // strings per region
    EXPECT_EQ(GetU32(bytes, 8), 1u);  // texts
    EXPECT_EQ(GetU32(bytes, 24), 1u); // string-id buckets
    EXPECT_EQ(GetU32(bytes, 40), 1u); // region buckets
    // Two steps: the word at 16 locates the text table, and the first slot there holds the text's
    // offset from the start of the file.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + GetU32(bytes, GetU32(bytes, 16))), "text");
    // Bucket: {count, pad, entry table relative to the bucket}; entry: {value, pad, name relative to it}.
    const uint32_t bucket = GetU32(bytes, GetU32(bytes, 32));
    EXPECT_EQ(GetU32(bytes, bucket), 1u);
    // The inner read finds the entry table from the bucket's start. The slot found there is again
    // relative to the bucket, so the bucket is added a second time.
    const uint32_t entry = bucket + GetU32(bytes, bucket + GetU32(bytes, bucket + 8));
    EXPECT_EQ(GetU32(bytes, entry), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + entry + GetU32(bytes, entry + 8)), "A");
}

TEST(EngineTextTable, LookupReadsTheEnglishTextOrAPlaceholder) {
    struct Case {
        const char* what;
        bool withEnglish;
        uint32_t textCount; // texts kept of the 200
        const char* id;
        std::string expected;
    };
    // The text index is region * strings per region + id index. The failures have an order: the id
    // is looked up first, then the region, then the index is held against the text count.
    const Case cases[] = {
        {"id index 5 in region 1 reads text 105", true, 200, "id5", "1:5"},
        {"a text past the text count", true, 100, "id5", EngineTextTable::kTextNotFound},
        {"an unknown id", true, 200, "nope", EngineTextTable::kStringNotFound},
        {"an unknown id comes before a missing region", false, 200, "nope", EngineTextTable::kStringNotFound},
        {"a known id without the region", false, 200, "id5", EngineTextTable::kRegionNotFound},
        {"the last id", true, 200, "id99", "1:99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qzTextTableSource source = TwoRegions(100);
        ASSERT_EQ(source.stringsPerRegion, 100u);
        // Cuts only the texts; the ids and the strings per region stay. With 100 texts left, id5
        // in region 1 asks for index 105 and falls outside.
        source.texts.resize(c.textCount);
        if (!c.withEnglish) source.regions[1].name = "German";
        AlignedBlob blob(WriteTextTable(source));
        EngineTextTable table;
        ASSERT_TRUE(table.Open(blob.data(), blob.size));
        // Without an argument the search is for the English region, which is gone once it has been
        // renamed.
        EXPECT_EQ(table.FindRegion(), c.withEnglish ? 1 : -1);
        EXPECT_EQ(table.Lookup(c.id), c.expected);
    }
}

TEST(EngineTextTable, NamesAreFoundInTheirHashBucketWithTheStoredValue) {
    // The stored value, not the position of an id, is what FindString returns: after the reversal
    // id0 gives 39 and id5 gives 34.
    qzTextTableSource source = TwoRegions(40);
    // Values need not follow the order of the ids.
    for (qzTextTableSource::Entry& entry : source.strings) entry.value = 39 - entry.value;
    source.regionBucketCount = 3;
    AlignedBlob blob(WriteTextTable(source));
    EngineTextTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size));
    for (uint32_t s = 0; s < 40; ++s)
        EXPECT_EQ(table.FindString(("id" + std::to_string(s)).c_str()), int32_t(39 - s));
    EXPECT_EQ(table.FindRegion("French"), 0);
    EXPECT_EQ(table.FindRegion("english"), -1); // byte for byte
    // The stored id4 is only a prefix of this name; the whole name has to match.
    EXPECT_EQ(table.FindString("id400"), -1);
}

TEST(EngineTextTable, TheBucketIsTheUnsignedHashModuloTheCount) {
    // An id whose hash has the top bit set lands in a different bucket under a signed remainder.
    std::string id;
    // Tries key0, key1 and so on, and stops at the first id that tells the two rules apart.
    for (int i = 0; id.empty(); ++i) {
        std::string candidate = "key" + std::to_string(i);
        const uint32_t hash = HashString(candidate.data(), candidate.size());
        // The signed remainder is negative here, so it is folded back into 0 to 6 before
        // comparing. A hash of 0x80000000 gives bucket 2 unsigned, but -2 and so 5 signed.
        if ((hash & 0x80000000u) && uint32_t(int32_t(hash) % 7 + 7) % 7 != hash % 7) id = candidate;
    }
    // Seven buckets; the writer puts the id in the one the unsigned rule picks.
    qzTextTableSource source = MakeTextTableSource({id}, {"English"}, {{"found"}});
    source.stringBucketCount = 7;
    AlignedBlob blob(WriteTextTable(source));
    EngineTextTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size));
    // Found only if the reader computes the same bucket as the writer.
    EXPECT_STREQ(table.Lookup(id.c_str()), "found");
}

// No id could ever be found in a table without string-id buckets: it is refused, not served empty.
TEST(EngineTextTable, ATableWithoutBucketsIsRefused) {
    std::vector<uint8_t> bytes = EnglishTable();
    PutU32(bytes, 24, 0); // string-id bucket count
    AlignedBlob blob(bytes);
    EngineTextTable table;
    LogCapture log;
    // The optional third argument names the table in the log line.
    EXPECT_FALSE(table.Open(blob.data(), blob.size, "_engine:test.ltb"));
    EXPECT_FALSE(table.IsOpen());
    // A table that did not open still answers lookups, with the same placeholder as for an unknown
    // id.
    EXPECT_STREQ(table.Lookup("SYS_LOADING"), EngineTextTable::kStringNotFound);
    EXPECT_TRUE(log.Contains("EngineTextTable(ERROR) : _engine:test.ltb: the")) << log.Lines()[0];
    EXPECT_TRUE(log.Contains("holds no string ids"));
    EXPECT_EQ(blob.Bytes(), bytes);
}

TEST(EngineTextTable, BrokenTablesAreRefusedWithALogLineAndLeftAlone) {
    const std::vector<uint8_t> good = EnglishTable();
    ASSERT_FALSE(good.empty());
    // Offsets of the parts of the written table, read from its header.
    const uint32_t textTable = GetU32(good, 16);
    const uint32_t bucketTable = GetU32(good, 32);
    // Slots of the bucket table are 8 bytes wide and hold offsets from the start of the file. The
    // slot is chosen by the same bucket rule the writer uses.
    const uint32_t loadingBucket =
        GetU32(good, bucketTable + 8 * TextTableBucket("SYS_LOADING", GetU32(good, 24)));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case is a fresh copy of the good table with a single 32-bit word replaced, so the
    // refusal can only come from that word.
    auto with = [&](const char* what, size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, at, value);
        cases.push_back({what, bytes});
    };
    // Text slots take 8 bytes, so this count asks for 0x80000000 bytes of table.
    with("a text count past the end", 8, 0x10000000u);
    with("a text offset past the end", textTable, uint32_t(good.size() + 8));
    // An offset equal to the size is already outside, as no slot fits after the last byte.
    with("a text table offset past the end", 16, uint32_t(good.size()));
    with("a bucket count past the end", 24, 0x01000000u);
    // Close to the 32-bit limit: adding 0x100 to it in 32 bits would wrap to 0 and look like a
    // valid offset.
    with("a bucket offset past the end", bucketTable, 0xFFFFFF00u);
    with("an entry count past the end", loadingBucket, 0x00100000u);
    // Offsets are 64 bits wide. The low half stays valid, so a reader looking only at that half
    // would accept the table.
    with("a high word in an offset", textTable + 4, 1);
    // A loaded table carries 1 in its first byte, but here the slots still hold file offsets.
    with("a file that claims to be relocated", 0, 1);
    // Forty bytes end just before the region bucket count, which is stored at offset 40.
    cases.push_back({"a header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)});
    {
        // The first text moved to the last byte, which is no NUL: the table ends inside the text.
        std::vector<uint8_t> bytes = good;
        bytes.back() = 'x';
        PutU32(bytes, textTable, uint32_t(bytes.size() - 1));
        cases.push_back({"a text without its end", bytes});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture per case, so that a line logged for an earlier table cannot satisfy this
        // one.
        LogCapture log;
        AlignedBlob blob(c.bytes);
        EngineTextTable table;
        EXPECT_FALSE(table.Open(blob.data(), blob.size));
        EXPECT_FALSE(table.IsOpen());
        EXPECT_TRUE(log.Contains("EngineTextTable(ERROR)")) << (log.Lines().empty() ? "" : log.Lines()[0]);
        // A refusal must leave no offset half converted in the caller's buffer.
        EXPECT_EQ(blob.Bytes(), c.bytes);
        EXPECT_STREQ(table.Lookup("SYS_LOADING"), EngineTextTable::kStringNotFound);
    }
}

TEST(EngineTextTable, LoadingTwiceKeepsOneHandleAndRelocatesOnce) {
    Services services;
    AlignedBlob blob(EnglishTable());
    qzResourceHandle* handle =
        services.resources.Acquire(EngineTextTable::kName, blob.data(), uint32_t(blob.size));

    ASSERT_TRUE(LoadEngineText());
    // Relocation happens in the caller's own buffer and marks it in the first byte, so the blob
    // has to live as long as the table is in use.
    EXPECT_EQ(blob.data()[0], 1);
    const std::vector<uint8_t> relocated = blob.Bytes();
    EXPECT_STREQ(GetEngineText("SYS_SAVING"), "Saving");

    ASSERT_TRUE(LoadEngineText());
    // Relocating a second time would change the stored slots again, so the bytes must match the
    // copy taken after the first load.
    EXPECT_EQ(blob.Bytes(), relocated);
    EXPECT_EQ(EngineTextTable::Handle(), handle);
    EXPECT_EQ(handle->RefCount(), 2);
    EXPECT_STREQ(GetEngineText("SYS_LOADING"), "Loading");
    EXPECT_STREQ(GetEngineText("SYS_QUIT"), EngineTextTable::kStringNotFound);

    ReleaseEngineText();
    // With no table held the answer is a different placeholder from the one for an unknown id in a
    // loaded table.
    EXPECT_STREQ(GetEngineText("SYS_LOADING"), EngineTextTable::kNotAvailable);
    EXPECT_EQ(handle->RefCount(), 1);
    services.resources.Release(handle);
}

TEST(EngineTextTable, WithoutAReadableTableEngineTextsAreNotAvailable) {
    // No manager has been installed at this point, and the lookup still has to return a text.
    EXPECT_STREQ(GetEngineText("SYS_LOADING"), EngineTextTable::kNotAvailable);
    {
        // Not in any pak and no file: the handle completes without data.
        Services services;
        LogCapture log;
        EXPECT_FALSE(LoadEngineText());
        EXPECT_TRUE(log.Contains("LoadEngineText(ERROR)"));
        EXPECT_STREQ(GetEngineText("SYS_LOADING"), EngineTextTable::kNotAvailable);
    }
    {
        // A broken table is held but not read.
        Services services;
        std::vector<uint8_t> bytes = EnglishTable();
        PutU32(bytes, 8, 0x10000000u);
        AlignedBlob blob(bytes);
        qzResourceHandle* handle =
            services.resources.Acquire(EngineTextTable::kName, blob.data(), uint32_t(blob.size));
        LogCapture log;
        EXPECT_FALSE(LoadEngineText());
        EXPECT_TRUE(log.Contains("EngineTextTable(ERROR)"));
        // A failed load keeps its reference, so ReleaseEngineText is still needed before the test
        // gives back its own.
        EXPECT_EQ(EngineTextTable::Handle(), handle);
        EXPECT_STREQ(GetEngineText("SYS_LOADING"), EngineTextTable::kNotAvailable);
        ReleaseEngineText();
        services.resources.Release(handle);
    }
}

TEST(EngineTextTable, AManagerThatGoesFirstLeavesBothTablesAbsentAndNothingToRelease) {
    // Both blobs are declared outside the block below, so their memory outlives the manager that
    // refers to it.
    AlignedBlob text(EnglishTable());
    qzEntityTypeDatabaseSource types;
    types.strings = {"TestWorld"};
    types.descriptors.push_back(MakeNamedDescriptorRecord(0x245ce62fu, 0, 80));
    AlignedBlob database(WriteEntityTypeDatabase(types));
    {
        // A bare manager instead of Services, whose destructor would release both tables first and
        // hide the case under test.
        qzResourceManager resources;
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        resources.Acquire(EngineTextTable::kName, text.data(), uint32_t(text.size));
        resources.Acquire(qzEntityTypeDatabase::kName, database.data(), uint32_t(database.size));
        ASSERT_TRUE(LoadEngineText());
        ASSERT_TRUE(LoadEntityTypeDatabase());
        ASSERT_NE(qzEntityTypeDatabase::Get(), nullptr);
        // Only the slot is emptied here. Both tables still hold their handles when the manager is
        // destroyed at the end of the block.
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    }
    // The manager took the handles with it: nothing is read from or released through it.
    EXPECT_EQ(EngineTextTable::Handle(), nullptr);
    EXPECT_EQ(qzEntityTypeDatabase::Handle(), nullptr);
    EXPECT_STREQ(GetEngineText("anything"), EngineTextTable::kNotAvailable);
    EXPECT_EQ(qzEntityTypeDatabase::Get(), nullptr);
    ReleaseEngineText();
    ReleaseEntityTypeDatabase();
}
