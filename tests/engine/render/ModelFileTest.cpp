// Model files checked before they are relocated: a written file passes and relocates, and each broken
// field (sizes, kinds, tables, records reached twice, data past the end, track parents) is refused
// with one log line and the bytes left exactly as loaded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/ModelFile.h"
#include "tests/engine/render/ModelTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace model_test;

// Holds at least one of each thing the broken cases damage: node ids, a property with key times,
// and a second track whose parent is the first.
qzModelSpec Full() {
    qzModelSpec spec = Triangle({{Hash("light"), {FloatProperty("radius", {1, 2}, {0, 1})}}});
    spec.groups[0].nodeIds = {7, 8};
    // The extra child sits between the mesh and the property groups, so the light group is child 2
    // of the node group here and not child 1.
    spec.groups[0].nodeDataChild = true;
    spec.hasSkeleton = true;
    spec.skeleton.length = 2.0f;
    qzModelTrackSpec root;
    root.boneId = 7;
    root.positions = {{0, {0, 0, 0}}, {1, {1, 0, 0}}};
    root.rotations = {{0, kIdentityQuat}};
    qzModelTrackSpec child = root;
    child.boneId = 8;
    child.parent = 0;
    spec.skeleton.tracks = {root, child};
    return spec;
}

TEST(ModelFileTest, WrittenFilePassesAndRelocatesIntoPointers) {
    std::vector<uint8_t> bytes = qzModelWriter::Write(Full());
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(ModelFile::Check(bytes.data(), bytes.size(), "full.qz3d"));
    // Relocation comes after the check because the check reads offsets, and the ModelFile readers
    // below follow the pointers that replace them.
    ASSERT_TRUE(ApplyRelocationLayout(bytes.data(), bytes.size(), bytes.data() + ModelFile::kRootAt, true));
    const uint8_t* root = bytes.data() + ModelFile::kRootAt;
    // Three resources, the node group and the skeleton, in that order, which is why the group is
    // child 3 and the skeleton child 4.
    ASSERT_EQ(ModelFile::ChildCount(root), 5u);
    const uint8_t* group = ModelFile::Child(root, 3);
    EXPECT_EQ(ModelFile::KindOf(group), uint32_t(ModelFile::kNodeGroup));
    const uint8_t* ids = ModelFile::Pointer(group, ModelFile::kGroup_NodeIds);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ModelFile::U32(ids, 12), 8u);
    EXPECT_EQ(ModelFile::KindOf(ModelFile::Child(root, 4)), uint32_t(ModelFile::kSkeleton));
}

struct Breakage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
};

TEST(ModelFileTest, BrokenFilesAreRefusedUntouchedWithOneLine) {
    const std::vector<uint8_t> good = qzModelWriter::Write(Full());
    ASSERT_FALSE(good.empty());
    // The offsets are taken from the intact file and stay right for each copy, since a breakage
    // overwrites four bytes in place and never moves a record. TopLevel answers 0 when it finds
    // nothing, hence the two assertions.
    const size_t group = TopLevel(good, ModelFile::kNodeGroup);
    const size_t skeleton = TopLevel(good, ModelFile::kSkeleton);
    ASSERT_NE(group, 0u);
    ASSERT_NE(skeleton, 0u);
    const size_t track1 = ChildAt(good, skeleton, 1);
    const size_t lightGroup = ChildAt(good, group, 2);
    const size_t property = ChildAt(good, lightGroup, 0);

    // Byte 4 holds the stated size. The root record starts at 16, with its child count at 20 and
    // the offset of its child table at 24; table entries are 8 bytes apart. A count of 0x10000000
    // therefore asks for 0x80000000 bytes of table. For the record reached twice, entry 1 is given
    // the offset in entry 0. The later parent is 1, the track's own index: a parent has to come
    // before its child. A key time size of 7 is no multiple of a 4-byte float.
    const std::vector<Breakage> cases = {
        {"stated size past the end", [](auto& b) { PutU32(b, 4, uint32_t(b.size() + 8)); }},
        {"stated size cuts the last record", [&](auto& b) { PutU32(b, 4, uint32_t(skeleton + 20)); }},
        {"unknown kind", [&](auto& b) { PutU32(b, group, 12); }},
        {"a second root", [&](auto& b) { PutU32(b, group, 0); }},
        {"child table outside", [&](auto& b) { PutU32(b, group + 8, uint32_t(b.size())); }},
        {"child count past the table", [&](auto& b) { PutU32(b, 20, 0x10000000u); }},
        {"empty child entry", [&](auto& b) { PutU32(b, U32At(b, 24), 0); }},
        {"record reached twice", [&](auto& b) { PutU32(b, U32At(b, 24) + 8, U32At(b, U32At(b, 24))); }},
        {"node ids past the end", [&](auto& b) { PutU32(b, group + ModelFile::kGroup_NodeCount, 1000); }},
        {"node group without ids", [&](auto& b) { PutU32(b, group + ModelFile::kGroup_NodeIds, 0); }},
        {"keys past the end", [&](auto& b) { PutU32(b, track1 + ModelFile::kTrack_PositionCount, 100000); }},
        {"a later parent", [&](auto& b) { PutU32(b, track1 + ModelFile::kTrack_Parent, 1); }},
        {"a parent below -1", [&](auto& b) { PutU32(b, track1 + ModelFile::kTrack_Parent, uint32_t(-2)); }},
        {"key times past the end",
         [&](auto& b) { PutU32(b, U32At(b, property + ModelFile::kProp_Times) + 4, uint32_t(b.size())); }},
        {"key times of a broken size",
         [&](auto& b) { PutU32(b, U32At(b, property + ModelFile::kProp_Times) + 4, 7); }},
    };
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        // Copied after the damage, so the last comparison shows that the check itself wrote
        // nothing.
        const std::vector<uint8_t> before = bytes;
        // A new capture for each case keeps the line count from including earlier refusals.
        LogCapture log;
        EXPECT_FALSE(ModelFile::Check(bytes.data(), bytes.size(), "broken.qz3d"));
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains("broken.qz3d"));
        EXPECT_EQ(bytes, before);
    }
}

TEST(ModelFileTest, TooShortFilesAreRefused) {
    const std::vector<uint8_t> good = qzModelWriter::Write(Triangle());
    // The buffer is a whole valid file and just the size passed in is short, so the refusal has to
    // come from the size. With 16 the root record is missing entirely; with 31 it has 15 bytes.
    for (size_t size : {size_t(0), size_t(16), size_t(31)}) {
        LogCapture log;
        EXPECT_FALSE(ModelFile::Check(good.data(), size, "short.qz3d")) << size;
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

} // namespace
