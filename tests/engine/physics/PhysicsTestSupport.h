// Physics worlds for tests: nothing in the program makes one, so the fixture does what a world's maker
// must: a world and its query context entered in a set, and the current slots pointed at them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/qzPhysicsWorld.h"
#include "engine/physics/qzPhysicsWorldSet.h"

// Owns one box body and records its contacts.
class TestActor : public qzBodyOwner {
public:
    TestActor(uint64_t g, uint64_t m) : group(g), mask(m) {}
    ~TestActor() override { qzDestroyBoxBody(world, &parts); }
    uint64_t GetGroup() const override { return group; }
    uint64_t GetMask() const override { return mask; }
    void OnContact(const qzContactInfo* contact) override { contacts.push_back(*contact); }

    uint64_t group;
    uint64_t mask;
    qzBoxBodyParts parts;
    btDiscreteDynamicsWorld* world = nullptr;
    std::vector<qzContactInfo> contacts;
};

class PhysicsTestWorld {
public:
    PhysicsTestWorld() {
        world = new qzPhysicsWorld(0.04f);
        world->DynamicsWorld()->setGravity(btVector3(0, 0, 0));
        context = new qzCollisionQueryContext(world);
        const int i = set.count;
        set.world[i] = world;
        set.queries[i] = context;
        set.present[i] = set.enabled[i] = 1;
        ++set.count;
        qzPhysicsCurrent.combatWorld = world;
        qzPhysicsCurrent.bodyWorld = world;
        qzPhysicsCurrent.combatQueries = context;
    }
    ~PhysicsTestWorld() {
        actors.clear();
        set.Release();
    }

    // A static box (mass 0) owned by a new actor.
    TestActor* AddStaticBox(const btVector3& centre, const btVector3& half, uint64_t group, uint64_t mask) {
        auto& actor = actors.emplace_back(std::make_unique<TestActor>(group, mask));
        auto* shape = new btBoxShape(half);
        auto* motion = new qzMotionState();
        btTransform at;
        at.setIdentity();
        at.setOrigin(centre);
        motion->setWorldTransform(at);
        auto* body = new btRigidBody(0.0f, motion, shape);
        body->setUserPointer(actor.get());
        world->DynamicsWorld()->addRigidBody(body, -1, -1);
        actor->parts = {body, shape, motion};
        actor->world = world->DynamicsWorld();
        return actor.get();
    }
    // A mass-1 box from qzCreateBoxBody, placed at centre.
    TestActor* AddBoxBody(const btVector3& centre, const btVector3& half, uint64_t group, uint64_t mask) {
        auto& actor = actors.emplace_back(std::make_unique<TestActor>(group, mask));
        if (!qzCreateBoxBody(actor.get(), half.x(), half.y(), half.z(), &actor->parts)) return nullptr;
        actor->world = world->DynamicsWorld();
        btTransform at;
        at.setIdentity();
        at.setOrigin(centre);
        actor->parts.body->setWorldTransform(at);
        actor->parts.motionState->setWorldTransform(at);
        return actor.get();
    }

    qzPhysicsWorldSet set;
    qzPhysicsWorld* world;
    qzCollisionQueryContext* context;
    std::vector<std::unique_ptr<TestActor>> actors;
};
