// Property groups of a model's frame data: the slot order of FindEntry, live references that look
// their group up again once marked, value types, and the element GetValueAtTime picks for the
// block's current time, never one outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/ModelFile.h"
#include "engine/render/qzAnimEntryRef.h"
#include "tests/engine/render/ModelTestSupport.h"

namespace {

using namespace model_test;

// A relocated file whose node group holds the given property groups; the block's slot 0 is the group.
class FrameDataTest : public ::testing::Test {
protected:
    // The block points into m_bytes, so another call makes earlier group pointers stale. Child 3
    // of the root is the node group, after the three resources. The file's start and end are
    // stored as well because value lookups are bounded by them. A failed assertion leaves this
    // method but not the test that called it.
    void Make(std::vector<qzModelPropertyGroupSpec> groups) {
        m_bytes = qzModelWriter::Write(Triangle(std::move(groups)));
        ASSERT_TRUE(ModelFile::Check(m_bytes.data(), m_bytes.size(), "t.qz3d"));
        ASSERT_TRUE(ApplyRelocationLayout(m_bytes.data(), m_bytes.size(), m_bytes.data() + 16, true));
        const uint8_t* root = m_bytes.data() + 16;
        m_block.slots[0] = ModelFile::Child(root, 3);
        m_block.fileStart = m_bytes.data();
        m_block.fileEnd = m_bytes.data() + m_bytes.size();
    }
    // The reference and the cache are local, so each call searches afresh and keeps nothing from a
    // file that Make has since replaced. A result of -1 means that no element was returned, so no
    // case may expect that value.
    float FloatAt(float t, const char* property = "v") {
        m_block.currentTime = t;
        qzAnimEntryRef ref;
        ref.Link(&m_block, Hash("g"));
        qzAnimLookupCache cache;
        ref.FindProperty(cache, property);
        const uint8_t* element = ref.GetValueAtTime(cache, 4);
        float value = -1.0f;
        if (element) memcpy(&value, element, 4);
        return value;
    }

    std::vector<uint8_t> m_bytes;
    qzAnimFrameData m_block;
};

TEST_F(FrameDataTest, ValueAtTimeIsTheLastKeyNotAfterTheTime) {
    struct Case {
        std::vector<float> values, times;
        float t;
        float expected;
    };
    // With keys at 0, 1 and 2, time 1.999 still gives the value of key 1, which is 11, and 2.0
    // gives 12. Times before the first key use the first value and times after the last key the
    // last one. A property without key times is constant and gives its first value, 30, whatever
    // the time.
    const Case cases[] = {
        {{10, 11, 12}, {0, 1, 2}, 0.0f, 10},
        {{10, 11, 12}, {0, 1, 2}, 0.99f, 10},
        {{10, 11, 12}, {0, 1, 2}, 1.0f, 11},
        {{10, 11, 12}, {0, 1, 2}, 1.999f, 11},
        {{10, 11, 12}, {0, 1, 2}, 2.0f, 12},
        {{10, 11, 12}, {0, 1, 2}, 50.0f, 12},
        {{10, 11, 12}, {0, 1, 2}, -1.0f, 10},
        {{20, 21}, {0.5f, 1.5f}, 0.0f, 20},
        {{20, 21}, {0.5f, 1.5f}, 1.49f, 20},
        {{20, 21}, {0.5f, 1.5f}, 1.5f, 21},
        {{30, 31}, {}, 9.0f, 30},
        {{40}, {3.0f}, 9.0f, 40},
    };
    for (const Case& c : cases) {
        Make({{Hash("g"), {FloatProperty("v", c.values, c.times)}}});
        EXPECT_EQ(FloatAt(c.t), c.expected) << "t " << c.t << " with " << c.times.size() << " key times";
    }
}

TEST_F(FrameDataTest, AnElementPastTheFileIsNeverReturned) {
    // Three key times but one value: the last key's element would lie past the values.
    qzModelPropertyGroupSpec group{Hash("g"), {FloatProperty("v", {5}, {0, 1, 2})}};
    Make({group});
    // Time 2.0 picks key index 2, which with 4-byte elements begins 8 bytes into an array that
    // holds just one 4-byte value.
    m_block.currentTime = 2.0f;
    qzAnimEntryRef ref;
    ref.Link(&m_block, Hash("g"));
    qzAnimLookupCache cache;
    ref.FindProperty(cache, "v");
    // Past the values but inside the file: the bound is the file.
    EXPECT_NE(ref.GetValueAtTime(cache, 4), nullptr);
    EXPECT_EQ(ref.GetValueAtTime(cache, 0x10000), nullptr);
    // The largest 32-bit size: a position worked out in 32 bits would wrap and could seem to lie
    // inside the file.
    EXPECT_EQ(ref.GetValueAtTime(cache, 0xFFFFFFFFu), nullptr);
}

TEST_F(FrameDataTest, FindEntrySearchesTheHigherSlotFirst) {
    Make({{Hash("g"), {FloatProperty("v", {1}, {})}}, {Hash("other"), {}}});
    const uint8_t* group = m_block.slots[0];
    qzAnimFrameData block;
    // Slot 0 stays empty, so the search has to pass over empty slots. The group's mesh is child 0
    // and its first property group child 1.
    block.slots[1] = group;
    EXPECT_EQ(qzAnimFrameData::FindEntry(block, Hash("g")), ModelFile::Child(group, 1));
    // The same group record in slot 3 under another parent: slot 3 wins over slot 1.
    std::vector<uint8_t> second = qzModelWriter::Write(Triangle({{Hash("g"), {}}}));
    ASSERT_TRUE(ApplyRelocationLayout(second.data(), second.size(), second.data() + 16, true));
    // The slot points into second, which has to live as long as the block is searched.
    block.slots[3] = ModelFile::Child(second.data() + 16, 3);
    EXPECT_EQ(qzAnimFrameData::FindEntry(block, Hash("g")), ModelFile::Child(block.slots[3], 1));
    EXPECT_EQ(qzAnimFrameData::FindEntry(block, Hash("missing")), nullptr);

    qzAnimEntryRef refs[qzAnimFrameData::kMaxEntries];
    // Both matches are linked to the block, the higher slot first.
    EXPECT_EQ(qzAnimFrameData::FindEntries(block, Hash("g"), refs, "g"), 2u);
    EXPECT_EQ(refs[0].group, ModelFile::Child(block.slots[3], 1));
    EXPECT_EQ(refs[1].group, ModelFile::Child(group, 1));
    // A newly linked reference goes to the head of the live list, so the head is the last one
    // found.
    EXPECT_EQ(block.live, &refs[1]);
}

TEST_F(FrameDataTest, MarkedReferencesFindTheirGroupAgainAndTypesComeFromTheProperty) {
    qzModelPropertySpec flag{Hash("active"), 3, qzModelWriter::Ints({1}), {}};
    Make({{Hash("g"), {FloatProperty("shape", {2}, {}), flag}}});
    qzAnimEntryRef ref;
    const uint8_t* slot0 = m_block.slots[0];
    // Emptying the slot before linking gives a reference that is on the live list without a group.
    // The pointer is kept to put the group back later.
    m_block.slots[0] = nullptr;
    ref.Link(&m_block, Hash("g"));
    EXPECT_EQ(ref.group, nullptr);
    qzAnimLookupCache cache;
    EXPECT_EQ(ref.FindProperty(cache, "active"), nullptr);
    // 255 is the type reported when no property was found.
    EXPECT_EQ(ref.GetValueType(cache), 255);

    m_block.slots[0] = slot0;
    // Filling a slot doesn't reach references that are already linked; marking them makes the next
    // use search again.
    m_block.MarkLive();
    EXPECT_EQ(ref.GetValueType(cache), 3) << "the group changed, so the property is looked up again";
    qzAnimLookupCache shape;
    ref.FindProperty(shape, "shape");
    EXPECT_EQ(ref.GetValueType(shape), 8);

    qzAnimPropertyTriple triples[qzAnimFrameData::kMaxProperties];
    ASSERT_EQ(qzAnimFrameData::GetProperties(ref, triples), 2u);
    // Properties keep the order of the file, so the second triple is the flag.
    EXPECT_EQ(triples[1].key, Hash("active"));

    qzAnimEntryRef copy;
    // Assigning also links the copy to the same block, ahead of the reference it was copied from.
    copy.Assign(ref);
    EXPECT_EQ(m_block.live, &copy);
    EXPECT_EQ(copy.group, ref.group);
    // Clearing detaches the references as well as emptying the list, so one that is still around
    // doesn't keep pointing at the block or its file.
    NodeList::ClearNodes(m_block);
    EXPECT_EQ(m_block.live, nullptr);
    EXPECT_EQ(ref.owner, nullptr);
    EXPECT_EQ(copy.group, nullptr);
}

} // namespace
