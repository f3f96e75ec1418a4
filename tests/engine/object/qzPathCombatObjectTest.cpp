// Path combat objects: the character body from the animation's "world_collision" box, built in view
// and kept two updates after the object has left 8 units.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/qzHash.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzKinematicMover.h"
#include "engine/object/qzLayerTable.h"
#include "engine/object/qzPathCombatObject.h"
#include "tests/engine/object/CombatTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/engine/render/AnimTestSupport.h"

namespace {

constexpr char kPathBank[] = "path_bank";

// Passes points whose x lies within the radius of the origin.
class XTester : public qzPointTester {
public:
    // The value is the radius the object asks about, and the edge counts as inside. The object
    // uses a smaller radius to build its body than the 8 units that keep it.
    bool Test(float x, float, float, float value, float, float) override { return std::fabs(x) <= value; }
};

class qzPathCombatObjectTest : public anim_test::AnimFixture {
protected:
    // The bank must be there before PlayByName looks it up, and the animation and contact damage
    // are in place before Start.
    void SetUp() override {
        AnimFixture::SetUp();
        qzAnimBankSource source = anim_test::PagesOf({0xFFFFFFFFu}, {});
        qzAnimAnimationSource animation = qzAnimBankWriter::Animation("walk", {0}, 0.1f);
        // The box of 128 by 64 becomes half extents of 1.0 and 0.5: 64 units make 1.0, and half of
        // each side is taken.
        animation.named = {AnimNamedBox("world_collision", 0, 0, 128, 64)};
        source.animations = {animation};
        ASSERT_NO_FATAL_FAILURE(AddBank(kPathBank, source));
        anim = new qzAnimInstance;
        anim->PlayByName(kPathBank, "walk", 1.0f);
        object = new qzPathCombatObject;
        object->AddComponent(anim);
        object->contactDamage = 8;
        object->Start();
    }
    void TearDown() override {
        // The object owns the animation component, so one delete is enough. The tester is a member
        // of the fixture, so the global pointer to it is cleared before the fixture goes.
        delete object;
        qzSetPointTester(nullptr);
        qzPhysicsCurrent = {};
        AnimFixture::TearDown();
    }
    void At(float x) {
        // A body, once built, carries the object, so the body is what has to be moved; before that
        // the position is set on the object itself.
        object->Character().HasBody() ? object->Character().SetPosition({x, 0, 0})
                                      : object->SetPosition({x, 0, 0});
        object->Update(kStep);
    }

    PhysicsTestWorld physics;
    XTester tester;
    qzAnimInstance* anim = nullptr;
    qzPathCombatObject* object = nullptr;
};

TEST_F(qzPathCombatObjectTest, OutOfViewWithoutATesterAndTakesNoHits) {
    // An x of 0 would pass the tester at these radii, so it is the lack of a tester that keeps the
    // body from being built.
    At(0);
    EXPECT_FALSE(object->Character().HasBody());
    EXPECT_EQ(object->ReceiveHit(qzHitRecord(1, 1, 0)), qzCombatObject::kRefused);
}

TEST_F(qzPathCombatObjectTest, BodyIsBuiltInViewAndKeptTwoUpdatesOutsideEightUnits) {
    qzSetPointTester(&tester);
    At(7); // between the radii: nothing yet
    EXPECT_FALSE(object->Character().HasBody());
    At(3);
    ASSERT_TRUE(object->Character().HasBody());
    EXPECT_EQ(object->GetBody(), &object->Character());
    const Vec3 half = object->Character().Mover()->HalfExtents();
    EXPECT_FLOAT_EQ(half.x, 1.0f);
    EXPECT_FLOAT_EQ(half.y, 0.5f);
    EXPECT_FLOAT_EQ(half.z, 5.0f);
    EXPECT_FLOAT_EQ(object->OutgoingHit().damage, 2.0f); // contact damage / 4
    EXPECT_FLOAT_EQ(object->OutgoingHit().guardTime, 2.0f);
    Vec3 p;
    object->GetPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 3.0f);

    At(7); // inside 8: kept
    EXPECT_EQ(object->Countdown(), 0);
    At(9); // left: filter off, two more updates
    // First of three updates outside: the body still exists, but its group is 0 and the attack has
    // let go of the animation. After the second the body is still there, after the third it is
    // gone.
    EXPECT_TRUE(object->Character().HasBody());
    EXPECT_EQ(object->Character().GetGroup(), 0u);
    EXPECT_EQ(object->Attack().AnimInstance(), nullptr);
    At(9);
    EXPECT_TRUE(object->Character().HasBody());
    At(9);
    EXPECT_FALSE(object->Character().HasBody());
    EXPECT_EQ(object->GetBody(), nullptr);
}

} // namespace
