/*
 * Exercises a renderable against the layers of qzRenderList and against its own cached world
 * bounds. Adding and removing go through the layer, which also keeps the renderable's layerMask in
 * step, so the tests read both sides. The layers are reached through static calls and outlive a
 * single test, so a renderable has to leave them when it is removed or destroyed.
 */
#include "engine/render/qzRenderable.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/render/RenderListTestSupport.h"

namespace {

using layer_test::NoteRenderable;

qzRenderLayer& Layer(uint32_t bit) {
    return *qzRenderList::Layer(bit);
}

TEST(qzRenderable, StartsInNoLayerWithAnIdentityWorldMatrix) {
    NoteRenderable r(1, nullptr, qzRenderable::kFlag_Cull);
    EXPECT_EQ(r.layerMask, 0u);
    EXPECT_EQ(r.flags, qzRenderable::kFlag_Cull);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(r.world.m[row][col], row == col ? 1.0f : 0.0f);
}

TEST(qzRenderable, DestructionTakesItOutOfEveryLayerAndEveryList) {
    NoteRenderable stays(1);
    auto leaves = std::make_unique<NoteRenderable>(2);
    for (uint32_t bit : {0u, 6u, 15u}) {
        Layer(bit).Add(&stays);
        Layer(bit).Add(leaves.get());
    }
    Layer(qzRenderLayer::kBit_LitScene).AddPostDraw(leaves.get());
    // The post-draw list counts towards the mask as well: bit 3 is set although only AddPostDraw
    // touched that layer.
    EXPECT_EQ(leaves->layerMask, (1u << 0) | (1u << 3) | (1u << 6) | (1u << 15));
    // Only the address is kept, to search the layers for it once the object is destroyed.
    qzRenderable* gone = leaves.get();
    leaves.reset();

    for (uint32_t bit : {0u, 6u, 15u}) {
        EXPECT_FALSE(Layer(bit).Contains(gone)) << bit;
        EXPECT_TRUE(Layer(bit).Contains(&stays)) << bit;
        EXPECT_EQ(Layer(bit).RenderableCount(), 1u) << bit;
    }
    EXPECT_FALSE(Layer(qzRenderLayer::kBit_LitScene).PostDrawContains(gone));
    stays.RemoveFromAllLayers();
    EXPECT_EQ(stays.layerMask, 0u);
    for (uint32_t bit : {0u, 6u, 15u}) EXPECT_EQ(Layer(bit).RenderableCount(), 0u) << bit;
}

TEST(qzRenderable, RemovingFromALayerItIsNotInChangesNothing) {
    NoteRenderable a(1), b(2), c(3);
    qzRenderLayer& layer = Layer(4);
    layer.Add(&a);
    layer.Add(&c);
    Layer(5).Add(&b);
    // b sits in layer 5, so its mask must keep that bit and the entries of a and c must stay.
    layer.Remove(&b);
    EXPECT_EQ(layer.RenderableCount(), 2u);
    EXPECT_TRUE(layer.Contains(&a));
    EXPECT_TRUE(layer.Contains(&c));
    EXPECT_EQ(b.layerMask, 1u << 5);
    layer.Remove(&a);
    EXPECT_EQ(a.layerMask, 0u);
    EXPECT_EQ(layer.RenderableCount(), 1u);
}

TEST(qzRenderable, AddingTwiceKeepsOneEntrySoOneRemovalTakesItOut) {
    qzRenderLayer& layer = Layer(9);
    auto r = std::make_unique<NoteRenderable>(1);
    layer.Add(r.get());
    layer.Add(r.get());
    EXPECT_EQ(layer.RenderableCount(), 1u);
    layer.Remove(r.get());
    EXPECT_FALSE(layer.Contains(r.get()));
}

TEST(qzRenderable, WorldBoundsFollowTheMatrixOnceTheFlagIsCleared) {
    NoteRenderable r(1);
    r.SetLocalBounds({{1, 0, 0}, {1, 2, 3}});
    Matrix4 m;
    m.SetIdentity();
    m.m[0][0] = 2.0f; // scaled twice along x
    m.m[1][3] = 10.0f;
    r.SetWorldMatrix(m);
    const Aabb& bounds = r.UpdateWorldBounds();
    // The centre is scaled and moved (1 * 2 = 2, 0 + 10 = 10), while the half size is only scaled
    // (1 * 2 = 2).
    EXPECT_EQ(bounds.centre, (Vec3{2, 10, 0}));
    EXPECT_EQ(bounds.half, (Vec3{2, 2, 3}));
    EXPECT_NE(r.flags & qzRenderable::kFlag_BoundsValid, 0u);
    // A direct write leaves kFlag_BoundsValid set, so the cached bounds come back until
    // SetLocalBounds makes them stale; then x becomes 5 * 2 = 10.
    r.localBounds.half = {5, 5, 5};
    EXPECT_EQ(r.UpdateWorldBounds().half, (Vec3{2, 2, 3}));
    r.SetLocalBounds({{}, {5, 5, 5}});
    EXPECT_EQ(r.UpdateWorldBounds().half, (Vec3{10, 5, 5}));
}

} // namespace
