/*
 * Checks how offsets stored in a loaded blob are turned into pointers in place, first for single
 * fields and tables, then for trees of typed records, then for whole descriptor sets. Blobs are
 * built with the writers, and the rewritten slots are compared with the positions the writer
 * reported or with the contents they should reach. The refusal tests damage a valid blob in one
 * respect and expect false, a matching log line and unchanged bytes. The descriptor tests also
 * install a process-wide hook that records its calls in a global, so their fixture resets both
 * around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/AlignedBlob.h"
#include "tests/support/LogCapture.h"
#include "tools/qzBlobWriter.h"
#include "tools/qzDescriptorSetWriter.h"

namespace relocation_test {

using qzTest::AlignedBlob;
using qzTest::PutU32;
using qzTest::PutU64;

using Label = qzBlobWriter::Label;

// Copies the bytes out because a byte vector promises no 64-bit alignment at the given position.
// The caller must keep at + 8 within the vector; nothing here checks it.
size_t GetU64(const std::vector<uint8_t>& bytes, size_t at) {
    uint64_t value = 0;
    memcpy(&value, bytes.data() + at, 8);
    return size_t(value);
}

// ---- the relocation rule ---------------------------------------------------------------------------

TEST(qzRelocation, TableOfThreeOffsetsBecomesPointers) {
    qzBlobWriter w;
    Label texts[3] = {w.NewLabel(), w.NewLabel(), w.NewLabel()};
    // These two words put the table at offset 8. The 3 at offset 0 is read back at the end to show
    // that bytes in front of the table were not rewritten.
    w.AppendU32(3);
    w.AppendU32(0);
    const size_t table = w.AppendOffsetTable({texts[0], texts[1], texts[2]});
    const char* names[3] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        // The table above already refers to these labels, so its entries are forward references
        // whose targets only get a position here.
        w.Bind(texts[i]);
        w.AppendText(names[i]);
    }
    AlignedBlob blob(w.Finish());
    ASSERT_TRUE(w.Ok()) << w.Error();

    ASSERT_TRUE(qzRelocateOffsetTable(blob.data(), blob.size, table, 3, 0));
    for (int i = 0; i < 3; ++i) {
        const char* text = qzTableEntry<const char>(blob.at(table), i);
        EXPECT_EQ(text, reinterpret_cast<const char*>(blob.at(w.PositionOf(texts[i]))));
        EXPECT_STREQ(text, names[i]);
    }
    EXPECT_EQ(blob.U32(0), 3u); // data around the table is left alone
}

TEST(qzRelocation, OffsetFieldRebasedOnItsRecordAndNullEntriesStayNull) {
    qzBlobWriter w;
    // The padding moves the record to offset 16. The name follows two 8-byte slots, at 32, so the
    // field stores 32 - 16 = 16. Counted from the blob start instead of the record, that value
    // would lead back to the field itself.
    w.AppendZeros(16);
    Label record = w.Here();
    Label name = w.NewLabel();
    const size_t field = w.AppendOffset(name, record); // offset relative to the record
    const size_t empty = w.AppendNull();
    w.Bind(name);
    w.AppendText("bucket");
    AlignedBlob blob(w.Finish());

    ASSERT_TRUE(qzRelocateOffsetField(blob.data(), blob.size, field, w.PositionOf(record)));
    EXPECT_STREQ(qzSlotPointer<const char>(blob.at(field)), "bucket");
    // A zero entry means "no target". Adding the base to it would produce a pointer to the start
    // of the blob instead of null.
    ASSERT_TRUE(qzRelocateOffsetTable(blob.data(), blob.size, empty, 1, 0));
    EXPECT_EQ(qzSlotPointer(blob.at(empty)), nullptr);
}

TEST(qzRelocation, BrokenTableIsRefusedAndLeftAsLoaded) {
    struct Case {
        const char* name;
        size_t table;
        uint32_t count;
        uint64_t entry; // value of the first entry
    };
    // The blob has 16 bytes. A table at 8 with 3 entries would end at 8 + 3 * 8 = 32. Offset 16 is
    // refused although it equals the size, because a target has to lie inside the blob. The
    // high-word entry has 8 in its low half, so a check that looked at only 32 bits would accept
    // it.
    const Case cases[] = {
        {"table past the end", 8, 3, 8},         {"huge count", 0, 0xFFFFFFFFu, 8},
        {"offset past the end", 0, 1, 64},       {"offset at the end", 0, 1, 16},
        {"high word set", 0, 1, 0x100000008ull},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(16);
        PutU64(bytes, 0, c.entry);
        AlignedBlob blob(bytes);
        LogCapture log;
        EXPECT_FALSE(qzRelocateOffsetTable(blob.data(), blob.size, c.table, c.count, 0)) << c.name;
        EXPECT_TRUE(log.Contains("qzRelocateOffsetTable(ERROR)")) << c.name;
        // Unchanged bytes show that a refusal leaves no entry half converted, so the caller still
        // has the blob exactly as it was loaded.
        EXPECT_EQ(blob.Bytes(), bytes) << c.name;
    }
}

TEST(qzRelocation, NarrowReferenceRoundTrip) {
    uint8_t bytes[64] = {};
    // The targets lie on both sides of the slot: 40 to 4 goes 36 bytes back, and 8 to 60 further
    // down goes 52 bytes forward. The reference therefore has to work in either direction.
    ASSERT_TRUE(qzWriteNarrowRef(bytes + 40, bytes + 4));
    EXPECT_EQ(qzReadNarrowRef(bytes + 40), bytes + 4);
    ASSERT_TRUE(qzWriteNarrowRef(bytes + 8, bytes + 60));
    EXPECT_EQ(qzReadNarrowRef(bytes + 8), bytes + 60);
    ASSERT_TRUE(qzWriteNarrowRef(bytes + 8, nullptr));
    EXPECT_EQ(qzReadNarrowRef(bytes + 8), nullptr);
    EXPECT_FALSE(qzWriteNarrowRef(bytes + 8, bytes + 8)); // would read as none
}

// ---- record trees ----------------------------------------------------------------------------------

static_assert(kRelocationLayouts[5].pointerCount == 3 && kRelocationLayouts[5].pointerFields[2] == 120);
// MakeTree fills fields 24 and 40 of its kind-11 record by hand, so these checks tie its literal
// offsets to the layout table. The table need not list fields in ascending order: 40 comes first
// here.
static_assert(kRelocationLayouts[11].pointerCount == 3 && kRelocationLayouts[11].pointerFields[0] == 40);
// Kind 0 has no pointer fields, only the child list at 8. That is where WriteRecord puts the table
// slot, after two 4-byte words.
static_assert(kRelocationLayouts[0].pointerCount == 0 && kRelocationLayouts[0].listFields[0] == 8);

// Writes a record at label: kind, child count, child table entry, the body zero filled up to size
// bytes with the given pointer fields, then its child table.
void WriteRecord(qzBlobWriter& w, Label at, uint32_t kind, size_t size,
                 std::vector<std::pair<size_t, Label>> pointers, std::vector<Label> children) {
    // Aligning has to come before binding; otherwise the label could name the padding instead of
    // the record's first byte.
    w.Align(8);
    w.Bind(at);
    const size_t start = w.AppendU32(kind);
    w.AppendU32(uint32_t(children.size()));
    // The label is bound only when there are children. A record without any gets a null slot and
    // never refers to it.
    Label table = w.NewLabel();
    if (children.empty())
        w.AppendNull();
    else
        w.AppendOffset(table);
    // The 16 bytes already written are the kind, the child count and the table slot. The size must
    // be at least 16, or this unsigned subtraction wraps.
    w.AppendZeros(size - 16);
    // Field positions count from the record's start, and patching overwrites the zeros just
    // appended. Fields that are not listed stay zero and so read as null pointers.
    for (auto& [field, target] : pointers) w.PatchOffset(start + field, target);
    if (!children.empty()) {
        w.Align(8);
        w.Bind(table);
        w.AppendOffsetTable(children);
    }
}

// A small model-like tree: root (kind 0) with a node group (kind 5, children node data (9) and a
// property group (10) holding a property (11)) and a texture (kind 1).
struct Tree {
    // The unrelocated blob. Tests edit it before loading it, using the positions below.
    std::vector<uint8_t> bytes;
    // Byte positions from the start of the blob, not pointers, so they stay valid when the bytes
    // are copied elsewhere.
    size_t root, group, nodeData, propertyGroup, property, texture;
    size_t groupData, nodeBytes, values, textureData;
};

// Lays out a 16-byte header, the six records with their child tables, and last four 8-byte data
// blocks. That puts the root at 16, the group at 48 and the texture data at 392 in a blob of 400
// bytes. Several tests rely on the texture data being the final 8 bytes.
Tree MakeTree() {
    qzBlobWriter w;
    Label root = w.NewLabel(), group = w.NewLabel(), nodeData = w.NewLabel(), propertyGroup = w.NewLabel(),
          property = w.NewLabel(), texture = w.NewLabel();
    Label groupData = w.NewLabel(), nodeBytes = w.NewLabel(), values = w.NewLabel(),
          textureData = w.NewLabel();
    w.AppendU32(0x1234);
    // The total size is not known yet, so the word at offset 4 is reserved here and patched once
    // everything has been appended.
    const size_t sizeWord = w.AppendU32(0);
    w.AppendZeros(8);
    WriteRecord(w, root, 0, 16, {}, {group, texture});
    // Fields 104 and 120 share one target while 112 stays zero, so a single record covers both a
    // repeated target and a null between two set fields.
    WriteRecord(w, group, 5, 128, {{104, groupData}, {120, groupData}}, {nodeData, propertyGroup});
    WriteRecord(w, nodeData, 9, 32, {{24, nodeBytes}}, {});
    WriteRecord(w, propertyGroup, 10, 32, {}, {property});
    WriteRecord(w, property, 11, 48, {{24, values}, {40, values}}, {});
    WriteRecord(w, texture, 1, 56, {{40, textureData}}, {});
    for (Label data : {groupData, nodeBytes, values, textureData}) {
        w.Align(8);
        w.Bind(data);
        // The label id gives each block a different first word, so the blocks can be told apart in
        // the bytes.
        w.AppendU32(0xABCD0000u + data.id);
        w.AppendU32(0);
    }
    w.PatchU32(sizeWord, uint32_t(w.Size()));
    Tree t;
    t.bytes = w.Finish();
    // This has to be an EXPECT: gtest's ASSERT macros return without a value, which does not
    // compile in a function returning a Tree.
    EXPECT_TRUE(w.Ok()) << w.Error();
    t.root = w.PositionOf(root);
    t.group = w.PositionOf(group);
    t.nodeData = w.PositionOf(nodeData);
    t.propertyGroup = w.PositionOf(propertyGroup);
    t.property = w.PositionOf(property);
    t.texture = w.PositionOf(texture);
    t.groupData = w.PositionOf(groupData);
    t.nodeBytes = w.PositionOf(nodeBytes);
    t.values = w.PositionOf(values);
    t.textureData = w.PositionOf(textureData);
    return t;
}

TEST(ApplyRelocationLayout, RelocatesTheWholeTree) {
    Tree t = MakeTree();
    AlignedBlob blob(t.bytes);
    // The last argument selects the unbounded walk, which does not limit offsets by the size word
    // stored at offset 4.
    ASSERT_TRUE(ApplyRelocationLayout(blob.data(), blob.size, blob.at(t.root), false));

    uint8_t* root = blob.at(t.root);
    ASSERT_EQ(blob.U32(t.root + 4), 2u);
    // Two levels are converted: the slot at 8 now points to the child table, and the entries in
    // that table point to the child records.
    uint8_t* children = qzSlotPointer(root + 8);
    EXPECT_EQ(qzTableEntry(children, 0), blob.at(t.group));
    EXPECT_EQ(qzTableEntry(children, 1), blob.at(t.texture));

    uint8_t* group = blob.at(t.group);
    EXPECT_EQ(blob.U32(t.group), 5u);
    EXPECT_EQ(qzSlotPointer(group + 104), blob.at(t.groupData));
    EXPECT_EQ(qzSlotPointer(group + 112), nullptr);
    EXPECT_EQ(qzSlotPointer(group + 120), blob.at(t.groupData));
    EXPECT_EQ(qzTableEntry(qzSlotPointer(group + 8), 0), blob.at(t.nodeData));
    EXPECT_EQ(qzTableEntry(qzSlotPointer(group + 8), 1), blob.at(t.propertyGroup));
    EXPECT_EQ(qzSlotPointer(blob.at(t.nodeData) + 24), blob.at(t.nodeBytes));
    EXPECT_EQ(qzTableEntry(qzSlotPointer(blob.at(t.propertyGroup) + 8), 0), blob.at(t.property));
    EXPECT_EQ(qzSlotPointer(blob.at(t.property) + 24), blob.at(t.values));
    EXPECT_EQ(qzSlotPointer(blob.at(t.property) + 32), nullptr);
    EXPECT_EQ(qzSlotPointer(blob.at(t.property) + 40), blob.at(t.values));
    EXPECT_EQ(qzSlotPointer(blob.at(t.texture) + 40), blob.at(t.textureData));
    EXPECT_EQ(qzSlotPointer(blob.at(t.texture) + 48), nullptr);
    EXPECT_EQ(qzSlotPointer(blob.at(t.texture) + 8), nullptr); // no children
    // Data the layouts do not list is untouched.
    EXPECT_EQ(blob.U32(0), 0x1234u);
    EXPECT_EQ(blob.U32(t.values + 4), 0u);
}

TEST(ApplyRelocationLayout, BoundedLimitIsTheSizeTheBlobStores) {
    struct Case {
        const char* name;
        int64_t storedSizeDelta; // stored size word relative to the real size
        bool bounded;
        bool accepted;
    };
    const Case cases[] = {
        {"exact size, bounded", 0, true, true},
        {"exact size, unbounded", 0, false, true},
        // The last data block lies beyond a stored size 8 bytes short: only the bounded walk sees it.
        {"short stored size, bounded", -8, true, false},
        {"short stored size, unbounded", -8, false, true},
        {"stored size beyond the blob, bounded", 8, true, false},
        {"stored size beyond the blob, unbounded", 8, false, true},
    };
    for (const Case& c : cases) {
        Tree t = MakeTree();
        // With a real size of 400, a delta of -8 stores 392. The texture data starts exactly
        // there, so the bounded walk finds it outside. A delta of 8 stores 408, more than the blob
        // holds. The unbounded walk accepts both.
        PutU32(t.bytes, 4, uint32_t(int64_t(t.bytes.size()) + c.storedSizeDelta));
        AlignedBlob blob(t.bytes);
        LogCapture log;
        EXPECT_EQ(ApplyRelocationLayout(blob.data(), blob.size, blob.at(t.root), c.bounded), c.accepted)
            << c.name;
        if (!c.accepted) {
            EXPECT_TRUE(log.Contains("ApplyRelocationLayout(ERROR)")) << c.name;
            EXPECT_EQ(blob.Bytes(), t.bytes) << c.name;
        }
    }
}

// The root lists a and b, and both list the same record, so the walk reaches it by two paths.
// Converting its field at 24 a second time would treat a finished pointer as an offset. Sharing is
// allowed; only a record that is its own ancestor is refused, as the cases further down show.
TEST(ApplyRelocationLayout, SharedRecordIsRelocatedOnce) {
    qzBlobWriter w;
    Label root = w.NewLabel(), a = w.NewLabel(), b = w.NewLabel(), shared = w.NewLabel(), data = w.NewLabel();
    WriteRecord(w, root, 0, 16, {}, {a, b});
    WriteRecord(w, a, 0, 16, {}, {shared});
    WriteRecord(w, b, 0, 16, {}, {shared});
    WriteRecord(w, shared, 9, 32, {{24, data}}, {});
    w.Bind(data);
    w.AppendText("payload");
    AlignedBlob blob(w.Finish());
    ASSERT_TRUE(ApplyRelocationLayout(blob.data(), blob.size, blob.at(w.PositionOf(root)), false));
    EXPECT_STREQ(qzSlotPointer<const char>(blob.at(w.PositionOf(shared)) + 24), "payload");
}

// A chain of depth records, each the only child of the one before.
std::vector<uint8_t> MakeChain(uint32_t depth) {
    qzBlobWriter w;
    // The labels are created up front because each record names its successor before that one is
    // written. The first record lands at offset 0, which lets the callers pass the start of the
    // blob as the root.
    std::vector<Label> labels;
    for (uint32_t i = 0; i < depth; ++i) labels.push_back(w.NewLabel());
    for (uint32_t i = 0; i < depth; ++i)
        WriteRecord(w, labels[i], 0, 16, {},
                    i + 1 < depth ? std::vector<Label>{labels[i + 1]} : std::vector<Label>{});
    return w.Finish();
}

TEST(ApplyRelocationLayout, TreeDepthIsBounded) {
    // A chain of exactly the maximum depth must pass and one record more must fail, which fixes
    // the limit as inclusive.
    AlignedBlob deepest(MakeChain(kRelocationMaxDepth));
    EXPECT_TRUE(ApplyRelocationLayout(deepest.data(), deepest.size, deepest.data(), false));

    std::vector<uint8_t> bytes = MakeChain(kRelocationMaxDepth + 1);
    AlignedBlob tooDeep(bytes);
    LogCapture log;
    EXPECT_FALSE(ApplyRelocationLayout(tooDeep.data(), tooDeep.size, tooDeep.data(), false));
    EXPECT_TRUE(log.Contains("deeper than"));
    EXPECT_EQ(tooDeep.Bytes(), bytes);
}

TEST(ApplyRelocationLayout, BrokenBlobsAreRefusedAndLeftAsLoaded) {
    struct Case {
        const char* name;
        // Runs on the bytes before they are loaded. The recorded positions keep describing the
        // original layout whatever the damage does.
        std::function<void(Tree&)> damage;
        const char* message;
    };
    // GetU64 at a record's position + 8 yields the offset of its child table, so a write to that
    // offset replaces the first child entry. A root table moved to size - 8 = 392 would need two
    // entries, up to 408 in a 400-byte blob. The entry 0x100000000 | 16 has a valid offset in its
    // low half, so the full 64 bits must be checked.
    const Case cases[] = {
        {"child table past the end", [](Tree& t) { PutU64(t.bytes, t.root + 8, t.bytes.size() - 8); },
         "runs past"},
        {"huge child count", [](Tree& t) { PutU32(t.bytes, t.group + 4, 0xFFFFFFFFu); }, "runs past"},
        {"pointer field past the end", [](Tree& t) { PutU64(t.bytes, t.group + 104, t.bytes.size()); },
         "outside"},
        {"entry with a high word", [](Tree& t) { PutU64(t.bytes, t.property + 24, 0x100000000ull | 16); },
         "outside"},
        {"child pointing back at the root",
         [](Tree& t) { PutU64(t.bytes, GetU64(t.bytes, t.propertyGroup + 8), t.root); }, "child of itself"},
        {"record that is its own child",
         [](Tree& t) { PutU64(t.bytes, GetU64(t.bytes, t.group + 8), t.group); }, "child of itself"},
        {"unknown kind", [](Tree& t) { PutU32(t.bytes, t.property, 12); }, "unknown kind"},
        {"record running past the end",
         [](Tree& t) {
             // Turns the final 8-byte block into a kind-0 header with only 8 of its 16 bytes
             // present. Left as it was, the block's tag would be read as the kind, and the refusal
             // would not be about the length.
             PutU32(t.bytes, t.bytes.size() - 8, 0); // a kind-0 record needs 16 bytes
             PutU64(t.bytes, GetU64(t.bytes, t.root + 8), t.bytes.size() - 8);
         },
         "runs past"},
        {"missing child", [](Tree& t) { PutU64(t.bytes, GetU64(t.bytes, t.root + 8), 0); }, "missing"},
        {"child table without offset", [](Tree& t) { PutU64(t.bytes, t.root + 8, 0); }, "no offset"},
        {"child table inside another record",
         [](Tree& t) {
             // The false table gets a valid entry, so the only thing wrong with it is its place
             // inside the group's 128 bytes.
             PutU64(t.bytes, t.group + 16, t.property); // bytes of the node group's body
             PutU64(t.bytes, t.propertyGroup + 8, t.group + 16);
         },
         "overlaps"},
    };
    for (const Case& c : cases) {
        Tree t = MakeTree();
        c.damage(t);
        AlignedBlob blob(t.bytes);
        LogCapture log;
        EXPECT_FALSE(ApplyRelocationLayout(blob.data(), blob.size, blob.at(t.root), false)) << c.name;
        EXPECT_TRUE(log.Contains("ApplyRelocationLayout(ERROR)")) << c.name;
        // Matching the message ties each case to its own check; a refusal for some other reason
        // would otherwise pass unnoticed.
        EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_EQ(blob.Bytes(), t.bytes) << c.name;
    }
}

TEST(ApplyRelocationLayout, RootOutsideTheBlobIsRefused) {
    Tree t = MakeTree();
    AlignedBlob blob(t.bytes);
    LogCapture log;
    // This root is one past the last byte, so not even a record header fits there.
    EXPECT_FALSE(ApplyRelocationLayout(blob.data(), blob.size, blob.at(blob.size), false));
    // In bounded mode the limit comes from a word inside the blob, so an empty blob has to be
    // turned away before that word is read.
    EXPECT_FALSE(ApplyRelocationLayout(nullptr, 0, nullptr, true));
    EXPECT_TRUE(log.Contains("ApplyRelocationLayout(ERROR)"));
}

// ---- relocating once -------------------------------------------------------------------------------

TEST(qzRelocateResourceOnce, SecondUserOfALoadedResourceDoesNotRewriteIt) {
    Tree t = MakeTree();
    qzResourceManager manager;
    // The manager is given the vector's own bytes, so relocation rewrites t.bytes directly. The
    // vector has to stay unchanged in size and outlive both references.
    qzResourceHandle* first = manager.Acquire("test:tree.qz3d", t.bytes.data(), uint32_t(t.bytes.size()));
    ASSERT_NE(first, nullptr);
    int runs = 0;
    auto relocate = [&](uint8_t* data, size_t size) {
        ++runs;
        return ApplyRelocationLayout(data, size, data + t.root, false);
    };
    ASSERT_TRUE(qzRelocateResourceOnce(first, relocate));
    const std::vector<uint8_t> relocated = t.bytes;

    qzResourceHandle* second = manager.Acquire("test:tree.qz3d");
    ASSERT_EQ(second, first);
    // Returns true without calling the function again. A second run would read the pointers now in
    // the slots as offsets.
    EXPECT_TRUE(qzRelocateResourceOnce(second, relocate));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(t.bytes, relocated);
    EXPECT_EQ(qzSlotPointer(t.bytes.data() + t.property + 24), t.bytes.data() + t.values);
    manager.Release(second);
    manager.Release(first);
}

TEST(qzRelocateResourceOnce, RefusedBlobStaysUnrelocatedForEveryUser) {
    Tree t = MakeTree();
    PutU32(t.bytes, t.property, 99);
    qzResourceManager manager;
    qzResourceHandle* handle = manager.Acquire("test:broken.qz3d", t.bytes.data(), uint32_t(t.bytes.size()));
    LogCapture log;
    auto relocate = [&](uint8_t* data, size_t size) {
        return ApplyRelocationLayout(data, size, data + t.root, false);
    };
    EXPECT_FALSE(qzRelocateResourceOnce(handle, relocate));
    // The failed first attempt must not count as done. The flag stays clear, so a later user is
    // also told false instead of being handed a blob that still holds offsets.
    EXPECT_FALSE(qzRelocateResourceOnce(handle, relocate));
    EXPECT_EQ(handle->flags & kResourceRelocated, 0u);
    manager.Release(handle);
}

// ---- descriptor sets --------------------------------------------------------------------------------

constexpr uint32_t kNamedClass = 0x245CE62Fu;
// Descriptors of this class reach the fix-up hook, while those of kNamedClass have their name
// index resolved and do not.
constexpr uint32_t kOtherClass = 0x3eed73a2u;

// Holds what the hook saw during one call. The first string is copied, but the pointers lead into
// the test's blob and are meaningful only while that blob exists.
struct FixUpCall {
    uint8_t* descriptor;
    uint32_t classId;
    uint32_t strings;
    std::string firstString;
    uint8_t* firstRecord;
    bool inBounds;
};
// The hook is a free function with no access to the fixture, so its calls are collected in a
// global.
std::vector<FixUpCall> g_calls;

bool RecordingFixUp(const qzFixUpContext& context, void* descriptor) {
    uint8_t* d = static_cast<uint8_t*>(descriptor);
    uint32_t classId;
    memcpy(&classId, d, 4);
    const char* first = context.String(0);
    // The string lookup may give null, and a std::string must not be built from a null pointer,
    // hence the fallback below.
    g_calls.push_back({d, classId, context.strings.count, first ? first : "", context.firstRecords.Entry(0),
                       context.Contains(d, kDescriptorMinSize)});
    return true;
}

class RelocateLoadedBlobTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        qzSetFixUpDescriptorHook(&RecordingFixUp);
    }
    // Passing null brings back the default fix-up, so tests outside this fixture do not end up in
    // the recorder.
    void TearDown() override { qzSetFixUpDescriptorHook(nullptr); }

    static qzDescriptorSetSource Source() {
        qzDescriptorSetSource s;
        std::vector<uint8_t> named = MakeDescriptorRecord(kNamedClass, 24);
        // Index 1 selects "beta". With index 0, code that ignored the index and took the first
        // string would pass as well.
        SetRecordU32(named, kDescriptorNameOffset, 1);
        std::vector<uint8_t> unnamed = MakeDescriptorRecord(0x01CB4A41u, 24);
        // An index with all bits set means the descriptor has no name, so it resolves to null and
        // is not looked up among the strings.
        SetRecordU32(unnamed, kDescriptorNameOffset, 0xFFFFFFFFu);
        s.tableA = {named, MakeDescriptorRecord(kOtherClass, 48)};
        s.tableD = {unnamed, MakeDescriptorRecord(0x12345678u, 16)};
        // The filler bytes 0x11 make stray writes visible: after relocation the first byte must be
        // 1 and the second still 0x11.
        s.tableB = {{std::vector<uint8_t>(80, 0x11), {1, 2, 3, 4}, {5, 6, 7, 8}}};
        // The empty second array has to end up as a null slot, not as a pointer to zero bytes.
        s.tableC = {{std::vector<uint8_t>(32, 0x22), {9, 9, 9, 9}, {}}};
        s.strings = {"alpha", "beta"};
        return s;
    }
};

TEST_F(RelocateLoadedBlobTest, RelocatesTablesRecordsAndNames) {
    AlignedBlob blob(WriteDescriptorSet(Source()));
    ASSERT_TRUE(RelocateLoadedBlob(blob.data(), blob.size));
    EXPECT_EQ(blob.data()[0], 1);

    EXPECT_EQ(DescriptorSetCount(blob.data(), qzDescriptorTable::A), 2u);
    uint8_t* named = DescriptorSetEntry(blob.data(), qzDescriptorTable::A, 0);
    uint8_t* other = DescriptorSetEntry(blob.data(), qzDescriptorTable::A, 1);
    uint8_t* unnamed = DescriptorSetEntry(blob.data(), qzDescriptorTable::D, 0);
    uint8_t* unknown = DescriptorSetEntry(blob.data(), qzDescriptorTable::D, 1);
    // Table D has two entries, so index 2 is the first one out of range and yields null.
    EXPECT_EQ(DescriptorSetEntry(blob.data(), qzDescriptorTable::D, 2), nullptr);
    EXPECT_STREQ(DescriptorName(named), "beta");
    EXPECT_EQ(DescriptorName(unnamed), nullptr);
    // The name is a pointer into the set's own string record, 4 bytes after its start, not a copy.
    // It is valid only as long as the blob is.
    EXPECT_EQ(DescriptorName(named),
              reinterpret_cast<const char*>(DescriptorSetEntry(blob.data(), qzDescriptorTable::E, 1) + 4));

    uint8_t* b = DescriptorSetEntry(blob.data(), qzDescriptorTable::B, 0);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0x11);
    EXPECT_EQ(qzSlotPointer(b + 48)[3], 4);
    EXPECT_EQ(qzSlotPointer(b + 64)[0], 5);
    uint8_t* c = DescriptorSetEntry(blob.data(), qzDescriptorTable::C, 0);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(qzSlotPointer(c + 8)[0], 9);
    EXPECT_EQ(qzSlotPointer(c + 24), nullptr);

    // The fix-up ran for the other classes, D before A, with the set's tables.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].descriptor, unknown);
    EXPECT_EQ(g_calls[0].classId, 0x12345678u);
    EXPECT_EQ(g_calls[1].descriptor, other);
    EXPECT_EQ(g_calls[1].classId, kOtherClass);
    for (const FixUpCall& call : g_calls) {
        EXPECT_EQ(call.strings, 2u);
        EXPECT_EQ(call.firstString, "alpha");
        EXPECT_EQ(call.firstRecord, b);
        EXPECT_TRUE(call.inBounds);
    }
}

TEST_F(RelocateLoadedBlobTest, RunsOnceHoweverManyUsers) {
    AlignedBlob blob(WriteDescriptorSet(Source()));
    ASSERT_TRUE(RelocateLoadedBlob(blob.data(), blob.size));
    const std::vector<uint8_t> relocated = blob.Bytes();
    g_calls.clear();
    // The second call recognizes the finished set and returns true without touching it. The mark
    // in byte 0 is not enough by itself: a set marked but still holding offsets is refused, as a
    // case below shows.
    EXPECT_TRUE(RelocateLoadedBlob(blob.data(), blob.size));
    EXPECT_EQ(blob.Bytes(), relocated);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(RelocateLoadedBlobTest, DescriptorListedTwiceIsFixedUpOnce) {
    qzDescriptorSetSource s = Source();
    s.tableA = {};
    AlignedBlob blob(WriteDescriptorSet(s));
    // Table A becomes table D: both list the same two descriptors.
    memcpy(blob.at(4), blob.at(48), 4);
    // After the count, this copies the table's offset from D's header field at 56 to A's at 8.
    // Both tables now share one entry array, so the entries as well as the descriptors must be
    // converted only once.
    memcpy(blob.at(8), blob.at(56), 8);
    ASSERT_TRUE(RelocateLoadedBlob(blob.data(), blob.size));
    // Of the two shared descriptors only the one with class 0x12345678 goes to the hook, so a
    // single call is expected although it is listed twice.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(DescriptorSetEntry(blob.data(), qzDescriptorTable::A, 1), g_calls[0].descriptor);
}

TEST_F(RelocateLoadedBlobTest, DefaultFixUpLeavesOtherRecordsAlone) {
    qzSetFixUpDescriptorHook(nullptr);
    qzDescriptorSetSource s = Source();
    SetRecordU32(s.tableA[1], 8, 7);
    AlignedBlob blob(WriteDescriptorSet(s));
    ASSERT_TRUE(RelocateLoadedBlob(blob.data(), blob.size));
    uint8_t* other = DescriptorSetEntry(blob.data(), qzDescriptorTable::A, 1);
    EXPECT_EQ(other[8], 7);
    EXPECT_TRUE(g_calls.empty());
}

// Follows two offsets: the header field gives the table, and the table gives the entry. This works
// only before relocation, while the slots still hold offsets.
size_t EntryOffset(const std::vector<uint8_t>& bytes, size_t tableField, uint32_t index) {
    return GetU64(bytes, GetU64(bytes, tableField) + 8 * index);
}

TEST_F(RelocateLoadedBlobTest, BrokenSetsAreRefusedAndLeftAsLoaded) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // The header fields at 8, 24, 40, 56 and 72 hold the offsets of tables A to E. Name index 2 is
    // the first one beyond the two strings. Cutting the blob 8 bytes into the second string record
    // keeps its 4 leading bytes and "beta" but drops the terminator. A B record placed at size -
    // 40 has room for half of its 80 bytes.
    const Case cases[] = {
        {"shorter than its header", [](std::vector<uint8_t>& b) { b.resize(40); }, "header"},
        {"table past the end", [](std::vector<uint8_t>& b) { PutU32(b, 16, 1000); }, "runs past"},
        {"huge count", [](std::vector<uint8_t>& b) { PutU32(b, 64, 0xFFFFFFFFu); }, "runs past"},
        {"table offset past the end", [](std::vector<uint8_t>& b) { PutU64(b, 56, b.size() + 8); },
         "outside"},
        {"entry past the end", [](std::vector<uint8_t>& b) { PutU64(b, GetU64(b, 8), b.size()); }, "outside"},
        {"empty descriptor entry", [](std::vector<uint8_t>& b) { PutU64(b, GetU64(b, 56) + 8, 0); }, "empty"},
        {"name index beyond the strings",
         [](std::vector<uint8_t>& b) { PutU32(b, EntryOffset(b, 8, 0) + kDescriptorNameOffset, 2); },
         "names string 2"},
        {"string without an end", [](std::vector<uint8_t>& b) { b.resize(EntryOffset(b, 72, 1) + 8); },
         "does not end"},
        {"record of B already marked", [](std::vector<uint8_t>& b) { b[EntryOffset(b, 24, 0)] = 1; },
         "marked"},
        {"record of B running past the end",
         [](std::vector<uint8_t>& b) { PutU64(b, GetU64(b, 24), b.size() - 40); }, "runs past"},
        {"record in tables B and C",
         [](std::vector<uint8_t>& b) { PutU64(b, GetU64(b, 40), EntryOffset(b, 24, 0)); }, "tables B and C"},
        {"descriptor laid over table E",
         [](std::vector<uint8_t>& b) { PutU64(b, GetU64(b, 56) + 8, GetU64(b, 72)); }, "overlaps"},
        {"marked relocated while holding offsets", [](std::vector<uint8_t>& b) { b[0] = 1; },
         "marked relocated"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = WriteDescriptorSet(Source());
        // The damage comes before loading because some cases shorten the vector, and the blob has
        // to take the reduced size.
        c.damage(bytes);
        AlignedBlob blob(bytes);
        LogCapture log;
        EXPECT_FALSE(RelocateLoadedBlob(blob.data(), blob.size)) << c.name;
        EXPECT_TRUE(log.Contains("RelocateLoadedBlob(ERROR)")) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_EQ(blob.Bytes(), bytes) << c.name;
        // The whole set must be accepted before the first fix-up runs; otherwise the hook could
        // already have changed descriptors in a set that is then refused.
        EXPECT_TRUE(g_calls.empty()) << c.name;
    }
}

} // namespace relocation_test
