// Attack and defense volumes from a model's named shapes: the "shape" value scaled by the owner, the
// "active" value switching the attack off.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/object/qzAttackComponent.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzDefenseComponent.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzModel.h"
#include "tests/engine/object/ModelTestFixture.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using namespace model_test;

// The value is stored as its four raw bytes, so the byte vector has to be sized to 4 before memcpy
// writes into it.
qzModelPropertySpec IntegerProperty(const char* name, uint32_t value) {
    qzModelPropertySpec p;
    p.key = Hash(name);
    p.type = 3;
    p.elements.resize(4);
    std::memcpy(p.elements.data(), &value, 4);
    return p;
}

// A shape entry centred at (1, 2, 0) with half extents (0.5, 1, 2).
qzModelPropertyGroupSpec ShapeGroup(const char* name, int active) {
    qzModelPropertyGroupSpec group{Hash(name), {FloatProperty("shape", {1, 2, 0, 0.5f, 1, 2}, {})}};
    // A negative active leaves the property out altogether, so a test can tell a missing value
    // from a stored 0. The cast to unsigned is only reached with 0 or more.
    if (active >= 0) group.properties.push_back(IntegerProperty("active", uint32_t(active)));
    return group;
}

class qzCombatModelTest : public ModelFixture {
protected:
    void TearDown() override {
        owner.reset(); // its models go before the fixture counts the GPU handles
        qzPhysicsCurrent = {};
        ModelFixture::TearDown();
    }
    // Registers a one-triangle model under the path before constructing a qzModel from that same
    // path. The owner then holds the model, so the returned pointer is borrowed: it is good until
    // the owner is reset or the model is removed and deleted by hand.
    qzModel* Load(const char* path, std::vector<qzModelPropertyGroupSpec> groups) {
        AddModel(path, Triangle(std::move(groups)));
        auto* model = new qzModel(path, nullptr, nullptr);
        owner->AddComponent(model);
        return model;
    }

    PhysicsTestWorld physics;
    // Declared after the physics world, so the world outlives the owner even without the explicit
    // reset in TearDown.
    std::unique_ptr<qzEntity> owner = std::make_unique<qzEntity>();
};

TEST_F(qzCombatModelTest, AttackShapeIsScaledByTheOwnerAndOffWhenInactive) {
    struct Case {
        const char* name;
        int active; // -1: no "active" value
        uint32_t queries;
    };
    const Case cases[] = {{"active", 1, 1}, {"no active value", -1, 1}, {"inactive", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzEntity entity;
        entity.SetPosition({3, 0, 0});
        entity.SetLocalScale({2, 1, 1});
        AddModel(c.name, Triangle({ShapeGroup("attack_collision", c.active)}));
        entity.AddComponent(new qzModel(c.name, nullptr, nullptr));
        qzAttackComponent attack(&entity);
        attack.group = 1;
        attack.Start();
        ASSERT_NE(attack.Model(), nullptr);
        attack.Update(1.0f / 60);
        // The inactive case must leave no query at all, so head is only read for the cases that
        // expect one.
        ASSERT_EQ(attack.BoxSet()->Current().count, c.queries);
        if (!c.queries) continue;
        // Only x is scaled by 2, so half extents (0.5, 1, 2) become (1, 1, 2). The entry's own
        // centre plays no part in x: an offset of 1 would have given 4, or 5 if scaled.
        const float* s = attack.BoxSet()->Current().head->shape;
        EXPECT_FLOAT_EQ(s[0], 3.0f); // centred on the owner
        EXPECT_FLOAT_EQ(s[3], 1.0f); // 0.5 x 2
        EXPECT_FLOAT_EQ(s[4], 1.0f);
        EXPECT_FLOAT_EQ(s[5], 2.0f);
    }
}

TEST_F(qzCombatModelTest, DefenseBoxFromTheModelAndNoEntryDropsTheFilter) {
    qzModel* model = Load("m:defense.qz3d", {ShapeGroup("defense_collision", 1)});
    // The model's scale enlarges the half extents, 0.5 to 1 and 2 to 4, but the expected position
    // stays at the entry's centre (1, 2) instead of moving to (2, 4).
    model->scale = {2, 2, 2};
    auto* defense = new qzDefenseComponent;
    defense->group = 0x40;
    owner->AddComponent(defense);
    defense->Start();
    defense->Update(1.0f / 60);
    ASSERT_EQ(defense->ShapeKindNow(), qzDefenseComponent::kBox);
    // The cast is valid only because the shape kind was just asserted to be a box. Bullet keeps
    // box extents without their margin, so the margin has to be included to get the full size.
    const btVector3 half =
        static_cast<const btBoxShape*>(defense->Actor().Shape())->getHalfExtentsWithMargin();
    EXPECT_NEAR(half.x(), 1.0f, 1e-5f);
    EXPECT_NEAR(half.z(), 4.0f, 1e-5f);
    Vec3 p;
    defense->Actor().GetPosition(&p);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_EQ(defense->Actor().GetGroup(), 0x40u);

    // No group is called "missing" and the second model has no groups, so the lookup must fail.
    // The old model is removed from the owner before it is deleted, and Start runs again so the
    // component does not keep using it.
    std::strcpy(defense->name, "missing");
    qzModel* other = Load("m:other.qz3d", {});
    owner->RemoveComponent(model);
    delete model;
    defense->Start(); // finds the other model
    ASSERT_NE(other, nullptr);
    defense->Update(1.0f / 60);
    // The component's own group is still 0x40; it is the actor's that falls to 0, a value that
    // shares no bit with any mask.
    EXPECT_EQ(defense->Actor().GetGroup(), 0u);
}

} // namespace
