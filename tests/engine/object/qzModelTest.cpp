// The model component over written model files: what a load builds (groups, meshes with their
// resources, bounds and layers), what a missing or broken file leaves (no groups, one line), the
// animation time with its speed, pause and loop limit, bone tracks sampled at and between keys with
// their parents, node matrices handed to the meshes, visibility, and named property groups read at
// the model's time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzModel.h"
#include "engine/render/ModelFile.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTexture.h"
#include "tests/engine/object/ModelTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace model_test;

// Gives the triangle model a skeleton of the given length in seconds but no tracks, so time can
// run without any bones moving. The box is centred on the origin with half sizes 1, 2 and 3, which
// makes a swapped axis show up in a comparison.
qzModelSpec Animated(float length) {
    qzModelSpec spec = Triangle();
    spec.hasSkeleton = true;
    spec.skeleton.length = length;
    spec.skeleton.min = {-1, -2, -3};
    spec.skeleton.max = {1, 2, 3};
    return spec;
}

// The tolerance is absolute, which suits the small coordinates and matrix entries compared here; a
// NaN on either side compares as not near.
bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-5f;
}

class qzModelTest : public ModelFixture {};

TEST_F(qzModelTest, LoadBuildsTheGroupsMeshesAndTheirLayers) {
    AddModel("m:tri.qz3d", Triangle());
    qzModelSpec second = Triangle();
    second.resources[0] = Texture(0xFF00FF00u, 4);
    // The key must change in the resource and in the mesh that names it by the same amount, or the
    // mesh would find no texture. The group is copied only after both edits, so the second group
    // names the new key too.
    second.resources[0].key0 += 100; // its own texture
    second.groups[0].meshes[0].textureKey[0] += 100;
    second.groups.push_back(second.groups[0]);
    AddModel("m:lit.qz3d", second);

    qzModel model("m:tri.qz3d", nullptr, nullptr);
    EXPECT_EQ(model.State(), qzModel::LoadState::kLoaded);
    ASSERT_EQ(model.GroupCount(), 1u);
    qzMeshRenderable* mesh = model.FirstGroup().meshes;
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(mesh->texture, nullptr);
    EXPECT_NE(mesh->vertexBuffer, nullptr);
    EXPECT_NE(mesh->indexBuffer, nullptr);
    // Centre 1 with half size 2 along x is the span from -1 to 3; y and z run from -1 to 1.
    EXPECT_EQ(mesh->localBounds.centre, (Vec3{1, 0, 0}));
    EXPECT_EQ(mesh->localBounds.half, (Vec3{2, 1, 1}));
    EXPECT_TRUE(mesh->IsInLayer(qzRenderLayer::kBit_Scene));
    EXPECT_FALSE(mesh->IsInLayer(qzRenderLayer::kBit_LitScene));

    qzModel lit("m:lit.qz3d", nullptr, nullptr);
    EXPECT_EQ(lit.GroupCount(), 2u);
    EXPECT_EQ(lit.MeshCount(), 2u);
    EXPECT_TRUE(lit.FirstGroup().meshes->IsInLayer(qzRenderLayer::kBit_LitScene));
    // Meshes of both models share nothing but the keys they name; the models hold the handles.
    EXPECT_NE(lit.FirstGroup().meshes->texture, mesh->texture);
    // The vertex key was left as it was, so both meshes resolve to one buffer although their
    // models come from different files.
    EXPECT_EQ(lit.FirstGroup().meshes->vertexBuffer, mesh->vertexBuffer);
}

TEST_F(qzModelTest, AKeyOfAnotherKindOrOfNoResourceGivesTheMeshNone) {
    qzModelSpec spec = Triangle();
    // Copies all 8 bytes of the key, so the lookup does find a resource, and only its kind can
    // rule it out as a texture.
    memcpy(spec.groups[0].meshes[0].textureKey, kIndexKey, 8); // an index buffer named as the texture
    spec.groups[0].meshes[0].vertexKey[0] = 0x5EEu;            // nothing has this key
    AddModel("m:keys.qz3d", spec);
    qzModel model("m:keys.qz3d", nullptr, nullptr);
    ASSERT_EQ(model.MeshCount(), 1u);
    qzMeshRenderable* mesh = model.FirstGroup().meshes;
    EXPECT_EQ(mesh->vertexBuffer, nullptr);
    EXPECT_EQ(mesh->TextureFlags(), 0u);
    EXPECT_TRUE(mesh->IsInLayer(qzRenderLayer::kBit_Scene));
    qzRenderContext& context = qzRenderContext::Get(0);
    // The context is shared, so it is emptied first; the count checked below then covers this one
    // draw.
    context.Rewind();
    context.Reset();
    mesh->Draw(*qzRenderList::Layer(qzRenderLayer::kBit_Scene), context);
    EXPECT_EQ(context.Used(), 0u) << "no vertex buffer: nothing drawn";
}

TEST_F(qzModelTest, AMissingOrBrokenFileLeavesNoGroupsAndOneLine) {
    std::vector<uint8_t> broken = qzModelWriter::Write(Triangle());
    PutU32(broken, TopLevel(broken, ModelFile::kNodeGroup), 99);
    AddFile("m:broken.qz3d", broken);
    for (const char* name : {"m:missing.qz3d", "m:broken.qz3d"}) {
        // A fresh capture for each name keeps the lines of one load out of the other's count.
        LogCapture log;
        qzModel model;
        EXPECT_FALSE(model.Load(name, nullptr, nullptr));
        EXPECT_EQ(model.GroupCount(), 0u);
        EXPECT_EQ(model.State(), qzModel::LoadState::kFailed);
        // Updating after a failed load must be harmless. It runs before the log is checked, so for
        // the broken file the single line also shows that the update logs nothing.
        model.Update(0.1f);
        EXPECT_TRUE(
            log.Contains(name[2] == 'b' ? "ModelFile(ERROR) : m:broken.qz3d" : "qzModel::Load(ERROR)"));
        // The character after "m:" tells the two names apart; the exact line count is checked for
        // the broken file alone.
        if (name[2] == 'b') {
            EXPECT_EQ(log.Lines().size(), 1u);
        }
    }
}

TEST_F(qzModelTest, TimeAdvancesBySpeedWrapsAndCountsLoops) {
    AddModel("m:anim.qz3d", Animated(2.0f));
    qzModel model("m:anim.qz3d", nullptr, nullptr);
    ASSERT_EQ(model.length, 2.0f);
    EXPECT_EQ(model.boundsCentre, (Vec3{0, 0, 0}));
    // Each half size is the skeleton's own plus a margin of 0.25, for example 1 + 0.25 along x.
    EXPECT_EQ(model.boundsHalf, (Vec3{1.25f, 2.25f, 3.25f}));

    model.SetTime(1.5f);
    // 1.5 + 1.0 = 2.5 passes the length of 2, so one length is taken off and one loop counted.
    model.Update(1.0f);
    EXPECT_FLOAT_EQ(model.time, 0.5f);
    EXPECT_EQ(model.loopCount, 1u);

    model.speed = 2.0f;
    // Half a second at speed 2 adds 1.0, from 0.5 to 1.5, with no wrap.
    model.Update(0.5f);
    EXPECT_FLOAT_EQ(model.time, 1.5f);

    // Setting the time wraps as well and adds to the loop count instead of resetting it: 5.0 holds
    // two whole lengths and leaves 1.0, so the count goes from 1 to 3.
    model.SetTime(5.0f);
    EXPECT_FLOAT_EQ(model.time, 1.0f);
    EXPECT_EQ(model.loopCount, 3u);
}

TEST_F(qzModelTest, APauseHoldsTheTimeForItsLength) {
    AddModel("m:anim.qz3d", Animated(2.0f));
    qzModel model("m:anim.qz3d", nullptr, nullptr);
    // Steps that add up exactly: with 0.3 and 0.1 the float rounding leaves 1.5e-8 after three.
    model.pauseTime = 0.375f;
    int held = 0;
    // The count includes the update that finally moves the time, hence four and not three. The
    // bound of 10 ends the loop if the pause never runs out.
    while (model.time == 0.0f && held < 10) {
        model.Update(0.125f);
        ++held;
    }
    EXPECT_EQ(held, 4) << "three held updates, the fourth moves on";
    EXPECT_FLOAT_EQ(model.time, 0.125f);
}

TEST_F(qzModelTest, TheLoopLimitStopsTheTimePastTheEnd) {
    AddModel("m:anim.qz3d", Animated(2.0f));
    qzModel model("m:anim.qz3d", nullptr, nullptr);
    model.loopLimit = 1;
    model.Update(1.5f);
    // This step reaches the limit of one loop, so the time stays at 2.5 instead of wrapping to
    // 0.5, and later updates leave it there.
    model.Update(1.0f);
    EXPECT_FLOAT_EQ(model.time, 2.5f);
    EXPECT_EQ(model.loopCount, 1u);
    model.Update(1.0f);
    EXPECT_FLOAT_EQ(model.time, 2.5f);

    qzModel still;
    still.Update(1.0f);
    EXPECT_EQ(still.time, 0.0f) << "no animation: no time";
}

TEST_F(qzModelTest, TracksAreSampledAtAndBetweenKeysUnderTheirParents) {
    qzModelSpec spec = Animated(4.0f);
    qzModelTrackSpec root;
    root.boneId = 7;
    root.positions = {{0, {0, 0, 0}}, {1, {2, 0, 0}}, {3, {2, 4, 0}}};
    const float s = std::sqrt(0.5f);
    root.rotations = {{0, kIdentityQuat}, {2, {0, 0, s, s}}}; // 90 degrees about z at 2 s
    qzModelTrackSpec child;
    child.boneId = 8;
    // The parent is an index into the track list, not a bone id: 0 means the track of bone 7.
    child.parent = 0;
    child.positions = {{0, {1, 0, 0}}};
    spec.skeleton.tracks = {root, child};
    // Listed in the opposite order to the tracks, so nodes matched by position instead of by bone
    // id would get the wrong matrices.
    spec.groups[0].nodeIds = {8, 7};
    spec.groups[0].nodeData = Matrix4().InitIdentity();
    spec.groups[0].nodeData.m[2][3] = 5.0f; // default node data: a move along z
    AddModel("m:bones.qz3d", spec);
    qzModel model("m:bones.qz3d", nullptr, nullptr);
    ASSERT_EQ(model.Tracks().size(), 2u);

    // The child sits at (1, 0, 0) in the root's frame, which turns by 45 degrees a second up to 2 s.
    struct Case {
        float t;
        Vec3 root;
        float degrees;
    };
    // Positions blend linearly between their keys: at 2 s the root is halfway from the key at 1 s
    // to the one at 3 s, so y is 2. Rotations need a spherical blend: at 0.5 s a normalised linear
    // one would give about 21.6 degrees instead of 22.5. Past the last key the last value holds,
    // as at 3.5 s.
    const Case cases[] = {
        {0.0f, {0, 0, 0}, 0},  {0.25f, {0.5f, 0, 0}, 11.25f}, {0.5f, {1, 0, 0}, 22.5f}, {1.0f, {2, 0, 0}, 45},
        {2.0f, {2, 2, 0}, 90}, {3.0f, {2, 4, 0}, 90},         {3.5f, {2, 4, 0}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        model.time = c.t;
        model.SampleTracks();
        const Matrix4& r = model.Tracks()[0].matrix;
        const Matrix4& k = model.Tracks()[1].matrix;
        const float a = c.degrees * 3.14159265f / 180.0f;
        // The child's offset (1, 0, 0) turned by the root's angle, then moved by the root: at 2 s
        // that is (2, 2, 0) + (0, 1, 0) = (2, 3, 0).
        const Vec3 child = c.root + Vec3{std::cos(a), std::sin(a), 0};
        EXPECT_TRUE(Near(r.m[0][3], c.root.x) && Near(r.m[1][3], c.root.y) && Near(r.m[2][3], c.root.z))
            << r.m[0][3] << " " << r.m[1][3] << " " << r.m[2][3];
        EXPECT_TRUE(Near(k.m[0][3], child.x) && Near(k.m[1][3], child.y) && Near(k.m[2][3], child.z))
            << k.m[0][3] << " " << k.m[1][3] << " " << k.m[2][3];
    }
    // Between the rotation keys: 45 degrees at 1 s.
    model.time = 1.0f;
    model.SampleTracks();
    // The first column is the turned x axis, (cos 45, sin 45), and both equal the square root of
    // one half.
    EXPECT_TRUE(Near(model.Tracks()[0].matrix.m[0][0], s));
    EXPECT_TRUE(Near(model.Tracks()[0].matrix.m[1][0], s));

    // Node 0 follows track 1 (bone 8), node 1 track 0; the default node data comes first.
    model.SetTime(3.0f);
    model.Update(0.0f);
    const qzModelNodeGroup& group = model.FirstGroup();
    ASSERT_EQ(group.nodeCount, 2u);
    // At 3 s the root is at (2, 4, 0), turned by 90 degrees, so the child is at (2, 5, 0). The
    // node data adds 5 along z, which a turn about z leaves alone.
    EXPECT_TRUE(Near(group.nodeMatrices[0].m[0][3], 2) && Near(group.nodeMatrices[0].m[1][3], 5));
    EXPECT_TRUE(Near(group.nodeMatrices[1].m[1][3], 4) && Near(group.nodeMatrices[1].m[2][3], 5));
    // The mesh points into the group's own matrix array and does not copy it, so that array must
    // stay in place while the mesh uses it.
    EXPECT_EQ(group.meshes->bones, group.nodeMatrices.data());
    EXPECT_EQ(group.meshes->boneCount, 2u);
    // With bones the mesh takes the padded bounds of the whole model instead of the box from its
    // own mesh entry.
    EXPECT_EQ(group.meshes->localBounds.half, model.boundsHalf);
}

TEST_F(qzModelTest, HidingTwiceRemovesTheMeshesOnce) {
    AddModel("m:tri.qz3d", Triangle());
    qzModel model("m:tri.qz3d", nullptr, nullptr);
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    // Taken after the load, so it already includes this model's mesh, and the checks below hold
    // whatever else is in the layer.
    const uint32_t shown = scene->RenderableCount();
    model.SetVisible(false);
    EXPECT_EQ(scene->RenderableCount(), shown - 1);
    model.SetVisible(false);
    EXPECT_EQ(scene->RenderableCount(), shown - 1);
    EXPECT_FALSE(model.FirstGroup().meshes->IsInLayer(qzRenderLayer::kBit_Scene));
    model.SetVisible(true);
    EXPECT_EQ(scene->RenderableCount(), shown);
    model.Unload(true);
    EXPECT_EQ(scene->RenderableCount(), shown - 1);
}

TEST_F(qzModelTest, NamedEntriesReadTheirValuesAtTheModelTime) {
    qzModelSpec spec = Animated(4.0f);
    // Both places hold a group of the same name with different values, so the value read tells
    // which one was found: 0 or 1 from the node group, 5 or 6 from the skeleton.
    spec.groups[0].propertyGroups = {{Hash("attack_collision"), {FloatProperty("active", {0, 1}, {0, 1})}}};
    spec.skeleton.propertyGroups = {{Hash("attack_collision"), {FloatProperty("active", {5, 6}, {0, 2})}}};
    spec.groups[0].propertyGroups.push_back({Hash("light"), {FloatProperty("radius", {3}, {})}});
    AddModel("m:props.qz3d", spec);
    qzModel model("m:props.qz3d", nullptr, nullptr);

    qzAnimEntryRef attack, light;
    model.FindNamedEntry(attack, "attack_collision");
    model.FindNamedEntry(light, "light");
    qzAnimLookupCache cache, radius;
    ASSERT_NE(attack.FindProperty(cache, "active"), nullptr);
    ASSERT_NE(light.FindProperty(radius, "radius"), nullptr);
    EXPECT_EQ(qzAnimInstance::FindEntry(model.FirstGroup().frameData, Hash("light")), light.group);
    auto read = [](qzAnimEntryRef& ref, qzAnimLookupCache& c) {
        // -1 is none of the stored values, so a null result cannot pass for a real reading.
        float v = -1;
        if (const uint8_t* e = ref.GetValueAtTime(c, 4)) memcpy(&v, e, 4);
        return v;
    };
    model.SetTime(1.5f);
    model.Update(0.0f);
    // The keys are 5 at 0 s and 6 at 2 s, and the value holds until the next key; a linear blend
    // at 1.5 s would give 5.75.
    EXPECT_EQ(read(attack, cache), 5.0f) << "the skeleton's group comes before the node group's";
    EXPECT_EQ(read(light, radius), 3.0f);
    // Brings the time to exactly 2.0 s, where the second key takes over; the update after it adds
    // no time.
    model.Update(0.5f);
    model.Update(0.0f);
    EXPECT_EQ(read(attack, cache), 6.0f);

    EXPECT_TRUE(model.HasModelName("m:props.qz3d"));
    EXPECT_FALSE(model.HasModelName("m:other.qz3d"));
    model.Unload(true);
    // The cache was filled while the model was loaded, yet the lookup must not answer from it once
    // the groups are gone; 255 is the answer for nothing found.
    EXPECT_EQ(attack.GetValueType(cache), 255) << "an unloaded model has no groups to find";
}

} // namespace
