// Light assignment: the slot table's allocation and freeing, which lights become visible and which
// reach a receiver (first four in active order, the rest counted, also after it moves), the frame's
// constants, the volume order, the worker counts, and the light workers giving the same lights as one
// thread.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/qzCamera.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderable.h"

namespace {

// The smallest renderable that can be lit: a cube of bounds in the lit scene layer that draws
// nothing.
class Drawable : public qzRenderable {
public:
    explicit Drawable(const Vec3& centre, float half = 0.5f) {
        // An owner with no layer bit is not gathered, so without this line no light would reach
        // the receiver.
        layerMask = 1u << qzRenderLayer::kBit_LitScene;
        worldBounds = {centre, {half, half, half}};
    }
    void Draw(qzRenderLayer&, qzRenderContext&) override {}
    // The tests never add a receiver by hand, yet Update gathers it, so constructing it with these
    // arguments is enough to put it in the manager's list.
    qzLightReceiver receiver{this, true};
};

class qzLightManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager and the slot table are static, so each test starts by resetting them.
        qzLightManager::Init();
        qzLightManager::Start(1);
        m_camera.view.SetIdentity();
        m_camera.view.m[0][3] = -1.0f; // the view moves everything one unit to the left
        // Matches the view: a camera at x = 1 with no rotation has a view translation of -1. The
        // eye is also one corner of the lit area.
        m_camera.eye = {1.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        // The workers are stopped before the state they work on is reset.
        qzLightManager::Stop();
        qzLightManager::Init();
    }
    // A switched-on light of slot returned, or -1.
    static int32_t AddLight(const Vec3& position, float radius, float r = 1.0f, float g = 1.0f,
                            float b = 1.0f) {
        // A fresh reference holds no slot, so Set allocates one; it fails when the table is full.
        qzLightTable::SlotRef ref;
        const float color[4] = {r, g, b, 0.0f};
        if (!qzLightTable::Set(&ref, radius, position, color)) return -1;
        // Set leaves the light allocated but off, and a light that is off reaches no receiver.
        qzLightTable::Get().flags[ref.index] |= qzLightTable::kFlag_On;
        return ref.index;
    }
    void Update() { qzLightManager::Update(&m_camera); }

    qzCamera m_camera;
};

TEST_F(qzLightManagerTest, AReceiverKeepsTheFirstFourLightsInActiveOrderAndCountsTheRest) {
    Drawable sprite({2.0f, 0.0f, 0.0f});
    // All six boxes overlap the sprite, which spans 1.5 to 2.5 in x. The table starts empty, so
    // the slots come out as 0 to 5 and the active order is the order of creation.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(AddLight({2.0f + 0.1f * float(i), 0.0f, 0.0f}, 1.0f), i);
    Update();
    EXPECT_EQ(sprite.receiver.lightCount, 4u);
    EXPECT_EQ(sprite.receiver.totalCount, 6u);
    for (int i = 0; i < 4; ++i) {
        // In view space: one unit to the left; the radius rides in w.
        EXPECT_FLOAT_EQ(sprite.receiver.lights[i].position[0], 1.0f + 0.1f * float(i)) << i;
        EXPECT_FLOAT_EQ(sprite.receiver.lights[i].position[3], 1.0f);
    }

    // Freeing slot 0 moves the last active slot (5) into its place, so it comes first.
    qzLightTable::Free(0);
    Update();
    EXPECT_EQ(sprite.receiver.totalCount, 5u);
    // The active order is now 5, 1, 2, 3, 4. Slot 5 was placed at 2.5, which is 1.5 in view space,
    // and slot 1 at 2.1 becomes 1.1.
    EXPECT_FLOAT_EQ(sprite.receiver.lights[0].position[0], 1.5f);
    EXPECT_FLOAT_EQ(sprite.receiver.lights[1].position[0], 1.1f);
}

TEST_F(qzLightManagerTest, WhichLightsReachAReceiver) {
    struct Case {
        const char* what;
        float r, g, b;
        bool on;
        uint32_t kindMask, receiverMask;
        Vec3 lightAt;
        uint32_t visible, reached;
    };
    // A light reaches a receiver when their masks share a bit: 1 & 2 is 0, 3 & 2 is 2, 4 & 6 is 4.
    // The boxes must also overlap, touching included: radius 1 at x = 1.5 starts at 0.5, just
    // where the receiver ends, while at 1.6 it starts at 0.6. That is still inside the lit area,
    // which runs to the eye at x = 1, so the light counts as visible.
    const Case cases[] = {
        {"plain", 1, 0, 0, true, 1, 1, {0, 0, 0}, 1, 1},
        {"colour 0 is never visible", 0, 0, 0, true, 1, 1, {0, 0, 0}, 0, 0},
        {"blue alone is a colour", 0, 0, 1, true, 1, 1, {0, 0, 0}, 1, 1},
        {"allocated but off: visible, reaches none", 1, 1, 1, false, 1, 1, {0, 0, 0}, 1, 0},
        {"mask 2 not reached by kind 1", 1, 1, 1, true, 1, 2, {0, 0, 0}, 1, 0},
        {"mask 2 reached by kind 3", 1, 1, 1, true, 3, 2, {0, 0, 0}, 1, 1},
        {"mask 6 reached by kind 4", 1, 1, 1, true, 4, 6, {0, 0, 0}, 1, 1},
        {"touching boxes overlap", 1, 1, 1, true, 1, 1, {1.5f, 0, 0}, 1, 1},
        {"beside the receiver, inside the lit area", 1, 1, 1, true, 1, 1, {1.6f, 0, 0}, 1, 0},
        {"outside the lit area", 1, 1, 1, true, 1, 1, {0, 0, 30}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the light of the previous case, which would otherwise add to the counts.
        qzLightTable::Clear();
        Drawable sprite({0.0f, 0.0f, 0.0f});
        sprite.receiver.mask = c.receiverMask;
        const int32_t slot = AddLight(c.lightAt, 1.0f, c.r, c.g, c.b);
        ASSERT_GE(slot, 0);
        // Written after AddLight, because Set gives a newly allocated slot kind mask 1.
        qzLightTable::Get().kindMask[slot] = c.kindMask;
        // The on flag plays no part in visibility; it is looked at only when lights are handed to
        // receivers.
        if (!c.on) qzLightTable::Get().flags[slot] &= ~qzLightTable::kFlag_On;
        Update();
        EXPECT_EQ(qzLightTable::Get().visibleCount, c.visible);
        EXPECT_EQ(sprite.receiver.lightCount, c.reached);
        EXPECT_EQ(sprite.receiver.totalCount, c.reached);
    }
}

TEST_F(qzLightManagerTest, AReceiverThatMovesOrGrowsIsLitWhereItIsNow) {
    ASSERT_GE(AddLight({0.0f, 0.0f, 0.0f}, 1.0f), 0);
    Drawable sprite({0.5f, 0.0f, 0.0f});
    Update();
    EXPECT_EQ(sprite.receiver.lightCount, 1u);
    // The box moves from 0..1 to 9.5..10.5 in x, clear of the light's -1..1, without the receiver
    // being told.
    sprite.worldBounds.centre = {10.0f, 0.0f, 0.0f};
    Update();
    EXPECT_EQ(sprite.receiver.lightCount, 0u);
    EXPECT_EQ(sprite.receiver.boundsCentre, (Vec3{10.0f, 0.0f, 0.0f}));
    // The centre stays at 10 and only the size changes: the box now begins at 10 - 9.5 = 0.5 and
    // overlaps the light again. Watching the centre alone would miss this.
    sprite.worldBounds.half = {9.5f, 0.5f, 0.5f};
    Update();
    EXPECT_EQ(sprite.receiver.lightCount, 1u);
}

TEST_F(qzLightManagerTest, CulledAndLayerlessOwnersAreLeftOut) {
    // All three stand in the same place, so only the culled flag and the layer mask can tell them
    // apart.
    Drawable kept({0, 0, 0}), culled({0, 0, 0}), layerless({0, 0, 0});
    culled.flags |= qzRenderable::kFlag_Culled;
    layerless.layerMask = 0;
    culled.receiver.lightCount = layerless.receiver.lightCount = 3; // last frame's, left as they were
    AddLight({0, 0, 0}, 1.0f);
    Update();
    EXPECT_EQ(qzLightManager::FrameReceiverCount(), 1u);
    EXPECT_EQ(kept.receiver.lightCount, 1u);
    EXPECT_EQ(culled.receiver.lightCount, 3u);
    EXPECT_EQ(layerless.receiver.lightCount, 3u);

    // The lit area spans (0, 0, 0) to the eye and every gathered receiver.
    const Aabb& box = qzLightManager::FrameUnionBox();
    // In x the box runs from -0.5, the receiver's left side, to 1, the eye: centre 0.25, half
    // 0.75. In y and z the receiver's own 0.5 decides.
    EXPECT_EQ(box.centre, (Vec3{0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(box.half, (Vec3{0.75f, 0.5f, 0.5f}));

    // A receiver taken out of the list is no longer gathered.
    qzLightManager::RemoveReceiver(&kept.receiver);
    // Removing a receiver that is no longer in the list does nothing.
    qzLightManager::RemoveReceiver(&kept.receiver);
    Update();
    EXPECT_EQ(qzLightManager::FrameReceiverCount(), 0u);
}

TEST_F(qzLightManagerTest, SlotAllocationAndFreeing) {
    // An empty table hands out its slots in rising order, so each slot's place in the active list
    // equals its index here.
    for (int32_t i = 0; i < int32_t(qzLightTable::kSlotCount); ++i) ASSERT_EQ(qzLightTable::Allocate(), i);
    EXPECT_EQ(qzLightTable::Allocate(), -1); // the 129th
    qzLightTable::SlotRef ref;
    const float color[4] = {1, 1, 1, 0};
    // With no slot left, Set reports failure and leaves the reference without one.
    EXPECT_FALSE(qzLightTable::Set(&ref, 1.0f, {}, color));
    EXPECT_EQ(ref.index, -1);

    // The lowest free slot comes back; the freed slot's place in the active list goes to the last.
    qzLightTable::Free(7);
    qzLightTable::Free(3);
    qzLightTable& table = qzLightTable::Get();
    // Freeing 7 moves the last entry, 127, to place 7. Freeing 3 then moves the new last entry,
    // 126, to place 3. The count goes from 128 to 126.
    EXPECT_EQ(table.activeCount, 126u);
    EXPECT_EQ(table.active[7], 127u);
    EXPECT_EQ(table.active[3], 126u);
    EXPECT_EQ(qzLightTable::Allocate(), 3);
    // The reused slot is appended at the end of the active list and does not return to its old
    // place.
    EXPECT_EQ(table.active[126], 3u);

    // Freeing a slot that is not active changes nothing.
    const uint32_t before = table.activeCount;
    // Slot 7 is still free from above, and -1 and 500 lie outside the table; none of them may
    // disturb the list.
    qzLightTable::Free(7);
    qzLightTable::Free(-1);
    qzLightTable::Free(500);
    EXPECT_EQ(table.activeCount, before);
    EXPECT_EQ(table.active[7], 127u);

    // The only active light freed empties the list.
    qzLightTable::Clear();
    ASSERT_EQ(qzLightTable::Allocate(), 0);
    // Here the freed slot is also the last entry, so there is nothing to move into its place.
    qzLightTable::Free(0);
    EXPECT_EQ(table.activeCount, 0u);
    EXPECT_EQ(table.flags[0], 0u);
    // Freed again with an empty list: the unsigned count must not wrap below 0.
    qzLightTable::Free(0);
    EXPECT_EQ(table.activeCount, 0u);
}

TEST_F(qzLightManagerTest, SetTakesASlotWhenAskedAndWritesACube) {
    qzLightTable::SlotRef ref;
    const float color[4] = {0.5f, 0.25f, 1.0f, 0.0f};
    ASSERT_TRUE(qzLightTable::Set(&ref, 2.0f, {1, 2, 3}, color));
    EXPECT_EQ(ref.index, 0);
    // A reference that already holds a slot is updated in place and takes no second one.
    ASSERT_TRUE(qzLightTable::Set(&ref, 3.0f, {4, 5, 6}, color));
    EXPECT_EQ(ref.index, 0); // kept
    // Asks for a new slot although one is held. Slot 0 stays allocated, so the next free one is 1,
    // and Set clears the request once it is served.
    ref.reallocate = 1;
    ASSERT_TRUE(qzLightTable::Set(&ref, 3.0f, {4, 5, 6}, color));
    EXPECT_EQ(ref.index, 1);
    EXPECT_EQ(ref.reallocate, 0u);
    const qzLightTable& table = qzLightTable::Get();
    EXPECT_EQ(table.flags[1], qzLightTable::kFlag_Allocated); // allocated, still off
    EXPECT_EQ(table.kindMask[1], 1u);
    EXPECT_EQ(table.bounds[1].centre, (Vec3{4, 5, 6}));
    // The bounds are a cube whose half size is the radius, and the radius is also stored in the
    // fourth position component.
    EXPECT_EQ(table.bounds[1].half, (Vec3{3, 3, 3}));
    EXPECT_EQ(table.shader[1].position[3], 3.0f);
    EXPECT_EQ(table.shader[1].color[2], 1.0f);
}

TEST_F(qzLightManagerTest, FrameConstants) {
    float* ambient = qzLightManager::AmbientColor();
    EXPECT_EQ(ambient[0] + ambient[1] + ambient[2] + ambient[3], 4.0f); // white after start
    ambient[1] = 0.5f;
    qzLightManager::DirectionalLight& first = qzLightManager::Directional(0);
    first.on = true;
    // Length 2 on purpose, since the constants hold a unit vector.
    first.direction = {0.0f, 0.0f, -2.0f};
    first.color[0] = 0.75f;
    // The view turns +z onto +x.
    Matrix4::RotationY(m_camera.view, 1.5707964f);
    Update();
    // One reference serves the whole test: later updates change the constants in place.
    const LightFrameConstants& constants = LightFrameConstants::Current();
    EXPECT_EQ(constants.vectors[0][1], 0.5f);
    // The view turns (0, 0, -2) into (-2, 0, 0), and the constant is (1, 0, 0): the direction is
    // negated and normalised, so it points towards the light. Vector 0 is the ambient colour, 1
    // and 2 the two directions, 3 and 4 their colours.
    EXPECT_NEAR(constants.vectors[1][0], 1.0f, 1e-6f);
    EXPECT_NEAR(constants.vectors[1][2], 0.0f, 1e-6f);
    EXPECT_EQ(constants.vectors[3][0], 0.75f);
    // The second is off: (1, 0, 0) and no colour.
    EXPECT_EQ(constants.vectors[2][0], 1.0f);
    EXPECT_EQ(constants.vectors[4][0] + constants.vectors[4][1] + constants.vectors[4][2], 0.0f);

    // Without a camera the frame keeps what it had.
    ambient[1] = 0.25f;
    qzLightManager::Update(nullptr);
    // Still the value of the last full update, although the ambient colour itself is now 0.25.
    EXPECT_EQ(constants.vectors[0][1], 0.5f);
}

TEST_F(qzLightManagerTest, VolumesOutsideTheLitAreaMoveToTheTailInOrder) {
    Drawable sprite({0, 0, 0});
    // The sprite and the eye make a lit area of -0.5 to 1 in x and -0.5 to 0.5 in y and z. The far
    // volumes start 49 units out in z or y, while near2 spans 0 to 2 in x and overlaps.
    qzLightVolume far1{{{0, 0, 50}, {1, 1, 1}}, {}}, near1{{{0, 0, 0}, {1, 1, 1}}, {}},
        far2{{{0, 50, 0}, {1, 1, 1}}, {}}, near2{{{1, 0, 0}, {1, 1, 1}}, {}};
    for (qzLightVolume* v : {&far1, &near1, &far2, &near2}) v->Link();
    near1.Link(); // already linked: stays once
    Update();
    std::vector<qzLightVolume*> order;
    for (auto* link = qzLightManager::Volumes().head; link; link = link->next) order.push_back(link->item);
    // Both groups keep the order in which they were linked: near1 before near2, far1 before far2.
    EXPECT_EQ(order, (std::vector<qzLightVolume*>{&near1, &near2, &far1, &far2}));
    qzLightManager::RemoveVolume(&near2);
    // The second removal finds nothing, so the count is 4 - 1 = 3 and not 2.
    qzLightManager::RemoveVolume(&near2);
    EXPECT_EQ(qzLightManager::Volumes().count, 3u);
}

TEST_F(qzLightManagerTest, WorkerCounts) {
    // Half the engine's workers, rounded down, but at least one: 5 gives 2, and 0 still gives 1.
    const uint32_t cases[][2] = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {5, 2}, {8, 4}, {12, 6}};
    for (const auto& c : cases) {
        // Called while workers from the previous round are running; the new count replaces the old
        // one without a Stop in between.
        qzLightManager::Start(c[0]);
        EXPECT_EQ(qzLightManager::WorkerCount(), c[1]) << c[0] << " engine workers";
        EXPECT_TRUE(qzLightManager::IsStarted());
    }
    qzLightManager::Stop();
    EXPECT_EQ(qzLightManager::WorkerCount(), 0u);
    EXPECT_FALSE(qzLightManager::IsStarted());
}

TEST_F(qzLightManagerTest, WorkersGiveTheSameLightsAsOneThread) {
    qzLightManager::Start(8);
    ASSERT_EQ(qzLightManager::WorkerCount(), 4u);
    // A fixed seed with a small linear congruential generator, so a failure can be repeated. Each
    // call takes 15 bits of the state and scales them to 0..range.
    uint32_t seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 214013u + 2531011u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f * range;
    };
    // Fills all 128 slots. Red is fixed at 0.5, so no light is black and dropped for that reason.
    for (int i = 0; i < 128; ++i)
        ASSERT_GE(AddLight({next(40.0f), next(20.0f), 0.0f}, 1.0f + next(4.0f), 0.5f, next(1.0f), 1.0f), 0);
    std::vector<std::unique_ptr<Drawable>> sprites;
    for (int i = 0; i < 4000; ++i) {
        sprites.push_back(std::make_unique<Drawable>(Vec3{next(40.0f), next(20.0f), 0.0f}, 0.25f));
        sprites.back()->receiver.mask = (i % 3 == 0) ? 2u : 1u;
    }
    // The 32 even slots below 64 reach both receiver masks; the others keep kind mask 1 and miss
    // every third sprite, which has mask 2.
    for (int i = 0; i < 64; i += 2) qzLightTable::Get().kindMask[i] = 3;

    for (int frame = 0; frame < 3; ++frame) {
        Update();
        ASSERT_EQ(qzLightManager::FrameReceiverCount(), 4000u);
        std::vector<qzLightReceiver> expected;
        std::vector<uint32_t> totals;
        // Saved now, because the single-threaded pass below writes its results into the same
        // receivers.
        for (auto& s : sprites) totals.push_back(s->receiver.totalCount);
        // The same receivers handed out again on this thread alone.
        std::vector<std::vector<float>> byWorkers;
        for (auto& s : sprites) {
            // Each light is eight floats in a row, four of position and four of colour. Only
            // lightCount of them are copied, since entries past the count may be left from an
            // earlier frame.
            const auto* words = &s->receiver.lights[0].position[0];
            byWorkers.emplace_back(words, words + 8 * s->receiver.lightCount);
            // A count that no assignment can produce, as four is the limit, so a receiver skipped
            // by the second pass is noticed.
            s->receiver.lightCount = 99;
        }
        // Reuses the receivers and visible lights gathered by the Update above, so the passes
        // differ only in how the work is divided.
        qzLightManager::AssignOnThisThread();
        uint32_t reached = 0;
        for (size_t i = 0; i < sprites.size(); ++i) {
            const qzLightReceiver& r = sprites[i]->receiver;
            ASSERT_EQ(r.totalCount, totals[i]) << i;
            const auto* words = &r.lights[0].position[0];
            // Exact equality is meant: both passes must pick the same lights in the same active
            // order, not merely similar ones.
            ASSERT_EQ(std::vector<float>(words, words + 8 * r.lightCount), byWorkers[i]) << i;
            reached += r.lightCount;
        }
        EXPECT_GT(reached, 1000u); // the scene really lights most receivers
    }
}

} // namespace
