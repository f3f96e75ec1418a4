// One dynamics step of a world of 2,000 boxes stacked on a ground, with the engine's 64-bit either-side
// filter on the pair cache (owners on every body, groups above bit 31), against the same world left to
// the library's stock 32-bit group and mask test. Both step the dynamics world alone, so the
// difference is the filter.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "engine/physics/qzPhysicsWorld.h"

namespace {

constexpr int kColumnsX = 20;
constexpr int kColumnsZ = 10;
constexpr int kHeight = 10; // 2,000 boxes
constexpr float kStep = 1.0f / 60.0f;

class BenchOwner : public qzBodyOwner {
public:
    BenchOwner(uint64_t group, uint64_t mask) : m_group(group), m_mask(mask) {}
    uint64_t GetGroup() const override { return m_group; }
    uint64_t GetMask() const override { return m_mask; }
    void OnContact(const qzContactInfo*) override {}

private:
    uint64_t m_group, m_mask;
};

class BoxStacks {
public:
    explicit BoxStacks(bool wideFilter) : m_world(0.04f) {
        btDiscreteDynamicsWorld* world = m_world.DynamicsWorld();
        world->setGravity(btVector3(0, -10, 0));
        if (!wideFilter) world->getPairCache()->setOverlapFilterCallback(nullptr);
        m_shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        m_groundShape = std::make_unique<btBoxShape>(btVector3(50, 1, 50));
        // The wide values carry bits above 31 too; their low bits give the stock test the same pairs.
        Add(m_groundShape.get(), 0.0f, btVector3(0, -1, 0), wideFilter, (1ull << 40) | 2, (1ull << 41) | 1);
        for (int x = 0; x < kColumnsX; ++x)
            for (int z = 0; z < kColumnsZ; ++z)
                for (int y = 0; y < kHeight; ++y)
                    Add(m_shape.get(), 1.0f, btVector3(x * 1.0f, 0.5f + y * 1.0f, z * 1.0f), wideFilter,
                        (1ull << 41) | 1, (1ull << 40) | 3);
        // Settle the stacks first: the timed steps are the world at rest with every body awake.
        for (int i = 0; i < 60; ++i) Step();
    }
    ~BoxStacks() {
        btDiscreteDynamicsWorld* world = m_world.DynamicsWorld();
        for (auto& body : m_bodies) world->removeRigidBody(body.get());
    }
    void Step() { m_world.DynamicsWorld()->stepSimulation(kStep, 1, kStep); }
    int Pairs() { return m_world.DynamicsWorld()->getPairCache()->getNumOverlappingPairs(); }

private:
    btRigidBody* Add(btBoxShape* shape, float mass, const btVector3& at, bool wideFilter, uint64_t group,
                     uint64_t mask) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        auto& motion = m_motions.emplace_back(std::make_unique<qzMotionState>());
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        motion->setWorldTransform(t);
        auto& body = m_bodies.emplace_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, motion.get(), shape, inertia)));
        body->setActivationState(DISABLE_DEACTIVATION);
        if (wideFilter) {
            auto& owner = m_owners.emplace_back(std::make_unique<BenchOwner>(group, mask));
            body->setUserPointer(owner.get());
            m_world.DynamicsWorld()->addRigidBody(body.get(), -1, -1);
        } else {
            // The stock test compares the low 32 bits of the same values.
            m_world.DynamicsWorld()->addRigidBody(body.get(), static_cast<int>(group & 0x7fffffff),
                                                  static_cast<int>(mask & 0x7fffffff));
        }
        return body.get();
    }

    qzPhysicsWorld m_world;
    std::unique_ptr<btBoxShape> m_shape, m_groundShape;
    std::vector<std::unique_ptr<qzMotionState>> m_motions;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    std::vector<std::unique_ptr<BenchOwner>> m_owners;
};

void StepBoxes(benchmark::State& state, bool wideFilter) {
    BoxStacks stacks(wideFilter);
    for (auto _ : state) stacks.Step();
    state.counters["pairs"] = stacks.Pairs();
}

void PhysicsStep64BitFilter(benchmark::State& state) {
    StepBoxes(state, true);
}

void PhysicsStepStockFilter(benchmark::State& state) {
    StepBoxes(state, false);
}

} // namespace

BENCHMARK(PhysicsStep64BitFilter)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsStepStockFilter)->UseRealTime()->Unit(benchmark::kMillisecond);
QZ_FIGURE(physicsFilter, "physics-step-64bit-filter-vs-stock", "PhysicsStep64BitFilter/real_time",
          "PhysicsStepStockFilter/real_time", "<=1.10", "the library's stock 32-bit filtering");
