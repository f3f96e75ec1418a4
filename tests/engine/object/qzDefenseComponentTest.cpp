// Defense volumes: shapes from frame entries, resizing in place against replacing, the replaced
// shape's extra update, the filter with and without an entry, placement, and the hit history.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/object/qzDefenseComponent.h"
#include "engine/object/qzEntity.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/object/CombatTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/qzAnimBankWriter.h"

namespace {

// The two values share no bit, so a read-back group can't be confused with the mask.
const uint32_t kGroup = 0x10, kMask = 0x20;

// The cast is unchecked, so call this only once the kind is known to be kBox. Bullet stores a
// box's extents with its margin taken off; this getter adds it back and so gives the size the box
// was made with.
btVector3 BoxHalf(const btCollisionShape* shape) {
    return static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
}

// Each test gets a component started in a fresh physics world, with a group and mask of its own.
// Tests feed it frame entries through Frame() and then read the actor's shape, filter or position.
class qzDefenseComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A level left on the stack by an earlier test would shift the volume.
        qzTransformStack::Reset();
        defense.group = kGroup;
        defense.mask = kMask;
        defense.Start();
    }
    void TearDown() override { qzPhysicsCurrent = {}; }
    // Shows entry (none for null) and runs one update.
    void Frame(const qzAnimNamedEntrySource* source) {
        // The bytes must outlive the update, as the component is handed a bare pointer to them.
        // When entries grows, the inner vectors are moved, not copied, so earlier pointers stay
        // good.
        entries.push_back(source ? EntryData(*source) : std::vector<uint8_t>());
        defense.frameEntryOverride = source ? entries.back().data() : nullptr;
        defense.Update(1.0f / 60);
    }
    uint64_t Group() {
        uint64_t g = 0, m = 0;
        defense.Actor().GetFilter(&g, &m);
        return g;
    }

    // Members are destroyed in reverse order: the component goes before its owner, and both go
    // before the world.
    PhysicsTestWorld physics;
    qzEntity owner;
    qzDefenseComponent defense{&owner};
    std::vector<std::vector<uint8_t>> entries;
};

TEST_F(qzDefenseComponentTest, StartGivesAKinematicBodyInTheCombatWorld) {
    ASSERT_TRUE(defense.Actor().HasBody());
    EXPECT_TRUE(defense.Actor().Body()->isKinematicObject());
    EXPECT_EQ(defense.Actor().container, &defense);
    EXPECT_EQ(defense.ShapeKindNow(), qzDefenseComponent::kNoShape);
}

TEST_F(qzDefenseComponentTest, BoxEntryGivesHalfExtentsAndDefaultDepth) {
    // 64 units make one world unit, so a width of 64 gives a half extent of 64 / 64 / 2 = 0.5 and
    // a height of 32 gives 0.25. The z half extent is the depth itself, not half of it.
    const auto box = AnimNamedBox("defense_collision", 0, 0, 64, 32);
    Frame(&box);
    EXPECT_EQ(defense.ShapeKindNow(), qzDefenseComponent::kBox);
    const btVector3 half = BoxHalf(defense.Actor().Shape());
    EXPECT_NEAR(half.x(), 0.5f, 1e-5f);
    EXPECT_NEAR(half.y(), 0.25f, 1e-5f);
    EXPECT_NEAR(half.z(), 4.0f, 1e-5f);
    defense.depth = 2;
    const auto wide = AnimNamedBox("defense_collision", 0, 0, -128, 32); // negative sizes count by size
    const btCollisionShape* before = defense.Actor().Shape();
    Frame(&wide);
    EXPECT_EQ(defense.Actor().Shape(), before); // same kind: resized in place
    EXPECT_EQ(defense.OldShape(), nullptr);
    // Read through the old pointer, to show that the same object now has the new size: 128 / 64 /
    // 2 = 1.
    EXPECT_NEAR(BoxHalf(before).x(), 1.0f, 1e-5f);
    EXPECT_NEAR(BoxHalf(before).z(), 2.0f, 1e-5f);
}

TEST_F(qzDefenseComponentTest, AnotherKindReplacesTheShapeWhichLivesOneMoreUpdate) {
    const auto box = AnimNamedBox("defense_collision", 0, 0, 64, 64);
    const auto circle = AnimNamedCircle("defense_collision", 0, 0, 32);
    const auto point = AnimNamedPoint("defense_collision", 0, 0);
    Frame(&box);
    const btCollisionShape* boxShape = defense.Actor().Shape();
    Frame(&circle);
    EXPECT_EQ(defense.ShapeKindNow(), qzDefenseComponent::kSphere);
    EXPECT_EQ(defense.OldShape(), boxShape); // not deleted yet
    // The body must already use the new shape here, because the old one is gone after the next
    // update.
    EXPECT_EQ(defense.Actor().Body()->getCollisionShape(), defense.Actor().Shape());
    EXPECT_NEAR(static_cast<const btSphereShape*>(defense.Actor().Shape())->getRadius(), 0.5f, 1e-5f);
    const btCollisionShape* sphere = defense.Actor().Shape();
    Frame(&point); // a kind with no volume leaves the sphere
    EXPECT_EQ(defense.OldShape(), nullptr);
    EXPECT_EQ(defense.Actor().Shape(), sphere);
    EXPECT_EQ(defense.ShapeKindNow(), qzDefenseComponent::kSphere);
}

TEST_F(qzDefenseComponentTest, FilterFollowsWhetherAnEntryWasFound) {
    struct Case {
        const char* name;
        bool entry;
        uint8_t keepFilter;
        uint64_t group;
    };
    const Case cases[] = {
        {"entry", true, 0, kGroup},
        {"no entry", false, 0, 0},
        {"no entry, kept", false, 1, kGroup},
    };
    const auto box = AnimNamedBox("defense_collision", 0, 0, 64, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A shape has to exist first, since the filter is handled differently before any shape was
        // made.
        Frame(&box);
        defense.keepFilter = c.keepFilter;
        Frame(c.entry ? &box : nullptr);
        EXPECT_EQ(Group(), c.group);
        // Otherwise the next case's first frame would run with the flag of this one.
        defense.keepFilter = 0;
    }
    // Before any shape the filter is left alone unless always-filter is set.
    qzEntity other;
    qzDefenseComponent fresh(&other);
    fresh.group = kGroup;
    fresh.Start();
    // 7 is neither the component's group nor 0, so any write by the update would show.
    fresh.Actor().SetFilter(7, 7);
    fresh.Update(0.1f);
    uint64_t g = 0, m = 0;
    fresh.Actor().GetFilter(&g, &m);
    EXPECT_EQ(g, 7u);
    fresh.alwaysFilter = 1;
    fresh.Update(0.1f);
    fresh.Actor().GetFilter(&g, &m);
    EXPECT_EQ(g, 0u);
}

TEST_F(qzDefenseComponentTest, VolumeIsPlacedUnderThePushedTransformAndStaysWithoutAnEntry) {
    const auto box = AnimNamedBox("defense_collision", 64, 32, 64, 64);
    defense.offsetX = 1;
    // Pushed around the update alone, because placement reads the stack at that time. In x the sum
    // is 5 from the stack, 1 from offsetX and 64 / 64 from the entry, which makes 7; y is 32 / 64
    // = 0.5.
    qzTransformStack::Push({5, 0, 0}, kIdentityQuat, {1, 1, 1}, 7, qzTransformStack::kSceneStack);
    Frame(&box);
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    Vec3 p;
    defense.Actor().GetPosition(&p);
    EXPECT_NEAR(p.x, 7.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-5f);
    // The pushed level is gone by now, so a volume placed anew would no longer be at 7.
    Frame(nullptr);
    defense.Actor().GetPosition(&p);
    EXPECT_NEAR(p.x, 7.0f, 1e-5f);
}

TEST(qzDefenseHistoryTest, ExpiredEntriesGoAndTheMovedEntryIsTickedInTheSamePass) {
    qzPhysicsCurrent = {};
    qzDefenseComponent defense;
    defense.Start(); // no world: no body, the history still works
    EXPECT_FALSE(defense.Actor().HasBody());
    defense.RememberHit(0.5f, 1);
    defense.RememberHit(2.0f, 2);
    defense.RememberHit(0.5f, 3); // moves into slot 0 when 1 runs out, and must run out too
    defense.Update(1.0f);
    ASSERT_EQ(defense.HistoryCount(), 1u);
    EXPECT_EQ(defense.FindHit(1), nullptr);
    EXPECT_EQ(defense.FindHit(3), nullptr);
    ASSERT_NE(defense.FindHit(2), nullptr);
    // Exactly one tick: 2 - 1 = 1. This entry is moved as well, once 3 has run out of slot 0, and
    // a second tick would have removed it.
    EXPECT_FLOAT_EQ(defense.FindHit(2)->timeLeft, 1.0f);
}

TEST(qzDefenseHistoryTest, ThirtySecondHitOverwritesTheEntryNearestToExpiry) {
    qzDefenseComponent defense;
    // Times run upwards from 6 with the id, except for id 17 at 0.25. The smallest time thus sits
    // in the middle of the table, where replacing the first or last slot would not hit it.
    for (uint32_t id = 1; id <= qzDefenseComponent::kHistorySize; ++id)
        defense.RememberHit(id == 17 ? 0.25f : 5.0f + float(id), id);
    EXPECT_EQ(defense.HistoryCount(), qzDefenseComponent::kHistorySize);
    defense.RememberHit(9.0f, 100);
    EXPECT_EQ(defense.HistoryCount(), qzDefenseComponent::kHistorySize);
    EXPECT_EQ(defense.FindHit(17), nullptr);
    ASSERT_NE(defense.FindHit(100), nullptr);
    EXPECT_NE(defense.FindHit(1), nullptr);
    EXPECT_NE(defense.FindHit(31), nullptr);
}

} // namespace
