// 512 sphere queries through a query set (queued, run as the physics step runs them, then given back
// by the next, empty frame) against the same spheres handed one by one to the rigid-body library's own
// contact test.
#include <memory>
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/physics/qzPhysicsWorld.h"
#include "engine/physics/qzPhysicsWorldSet.h"

namespace {

constexpr int kQueries = 512;
constexpr float kRadius = 0.3f;
constexpr int kGrid = 40; // boxes per side: 1,600 static boxes
const uint64_t kBodyGroup = 1ull << 40;
const uint64_t kQueryGroup = 1ull << 3;

// The owner the filter reads; every box carries one.
class BoxOwner : public qzBodyOwner {
public:
    uint64_t GetGroup() const override { return kBodyGroup; }
    uint64_t GetMask() const override { return 0; }
    void OnContact(const qzContactInfo*) override {}
};

// A grid of unit boxes 2 apart in x and y, and the spheres' centres spread over it.
struct Scene {
    Scene() : world(0.04f), context(&world) {
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                auto* body = new btRigidBody(0.0f, nullptr, &shape);
                btTransform at;
                at.setIdentity();
                at.setOrigin(btVector3(2.0f * i, 2.0f * j, 0));
                body->setWorldTransform(at);
                body->setUserPointer(&owner);
                world.DynamicsWorld()->addRigidBody(body, -1, -1);
                bodies.emplace_back(body);
            }
        // Every other sphere rests on one box, the rest touch nothing.
        for (int k = 0; k < kQueries; ++k)
            centres.push_back(
                btVector3(2.0f * ((k * 37) % kGrid), 2.0f * ((k * 53) % kGrid), k % 2 ? 3.0f : 0.6f));
    }
    ~Scene() {
        for (auto& body : bodies) world.DynamicsWorld()->removeRigidBody(body.get());
    }

    qzPhysicsWorld world;
    qzCollisionQueryContext context;
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    BoxOwner owner;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btVector3> centres;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void QuerySet512Spheres(benchmark::State& state) {
    Scene& scene = TheScene();
    qzCollisionQuerySet set(nullptr, &scene.context);
    uint64_t hits = 0;
    for (auto _ : state) {
        for (const btVector3& c : scene.centres) {
            const float centre[3] = {c.x(), c.y(), c.z()};
            set.AddSphere(centre, kRadius, kQueryGroup, kBodyGroup);
        }
        set.Dispatch();
        hits = 0;
        for (const qzCollisionQuery* q = set.Previous().head; q; q = q->next) hits += q->count;
        // The pools hold one frame of 512: a frame without queries gives them back.
        set.Dispatch();
        if (hits != kQueries / 2) {
            state.SkipWithError(("hits dropped or missed: " + std::to_string(hits)).c_str());
            break;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

// Counts the touches, the least a caller of the library's test must do with them.
struct CountContacts : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        ++count;
        return 0;
    }
    uint64_t count = 0;
};

void ContactTest512Spheres(benchmark::State& state) {
    Scene& scene = TheScene();
    CountContacts callback;
    for (auto _ : state) {
        callback.count = 0;
        for (const btVector3& c : scene.centres) {
            btSphereShape sphere(kRadius);
            btCollisionObject object;
            object.setCollisionShape(&sphere);
            btTransform at;
            at.setIdentity();
            at.setOrigin(c);
            object.setWorldTransform(at);
            scene.world.DynamicsWorld()->contactTest(&object, callback);
        }
        if (callback.count != kQueries / 2) {
            state.SkipWithError("contacts missed");
            break;
        }
    }
    benchmark::DoNotOptimize(callback.count);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

} // namespace

BENCHMARK(QuerySet512Spheres)->UseRealTime();
BENCHMARK(ContactTest512Spheres)->UseRealTime();

QZ_FIGURE(querySetSpheres, "query-set-512-spheres-vs-contact-test", "QuerySet512Spheres/real_time",
          "ContactTest512Spheres/real_time", "<=1.25", "btCollisionWorld::contactTest");
