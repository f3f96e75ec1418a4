// Spawn zones on a real layer under a fixed camera, with stand-in enemy classes registered for the
// crab and bat types: the side by the view's place, the interval and the maximum alive, the weighted
// pick, placement, record types that make nothing, deferred requests and tearing a layer down.
#include "game/world/SpawnZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameLayer.h"
#include "tests/game/world/WorldUnits.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"

namespace spawn_zone_test {

using world_test::kPx;
// The camera's view: x 1000..1256, y 500..692.
constexpr int32_t kViewL = 1000, kViewR = 1256, kViewB = 692;

class ZoneEnemy : public EnemyBase {
public:
    ZoneEnemy(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record)
        : EnemyBase(env, layer, record, 0, 0, nullptr) {}
    static GameEntity* Make(const EntityConstructArgs& a) {
        return new ZoneEnemy(a.environment, a.layer, a.record);
    }
};

// A class registered under an enemy's name that is no enemy.
class NotAnEnemy : public GameEntity {
public:
    using GameEntity::GameEntity;
    static GameEntity* Make(const EntityConstructArgs& a) { return new NotAnEnemy(a.environment, a.layer); }
};

LevelObjectRecord ZoneRecord(uint16_t type, uint8_t weight) {
    LevelObjectRecord r{};
    r.params[1] = weight;
    r.type = type;
    return r;
}

// A zone's words from pixel edges and its maximum alive and delay.
std::array<uint64_t, 3> Words(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t max,
                              uint16_t delay) {
    // Each edge goes through uint32_t before it is widened: a negative one, such as -20 px, would
    // otherwise spread its sign bits over the upper half and spoil the edge packed there. The
    // third word holds the kind 2 at the bottom, the maximum from bit 32 and the delay from bit
    // 48.
    return {uint64_t(uint32_t(left * kPx)) | uint64_t(uint32_t(top * kPx)) << 32,
            uint64_t(uint32_t(right * kPx)) | uint64_t(uint32_t(bottom * kPx)) << 32,
            2u | uint64_t(max) << 32 | uint64_t(delay) << 48};
}

// An environment with a list of pending spawns: it accepts each request, notes its layer and type,
// and creates nothing.
class RecordingEnv : public entity_test::TestEnv {
public:
    bool AddPendingSpawn(EntityLayer* layer, const LevelObjectRecord& record) override {
        pending.push_back({layer, record.type});
        return true;
    }
    std::vector<std::pair<EntityLayer*, uint16_t>> pending;
};

class SpawnZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSrand(77);
        env.camera.position = FixedVec2{kViewL * kPx, 500 * kPx};
        EntityFactory::Register("Crab", &ZoneEnemy::Make);
        EntityFactory::Register("Bat", &ZoneEnemy::Make);
    }
    void TearDown() override {
        layer.reset();
        EntityFactory::Register("Crab", nullptr);
        EntityFactory::Register("Bat", nullptr);
    }
    // Fills a single zone, as the records share one key, and returns it; the layer keeps
    // ownership. The vertical edges are fixed at 560 and 660, inside the view's 500 to 692, so
    // only the horizontal edges decide overlap and side.
    SpawnZone* Zone(int32_t left, int32_t right, uint8_t max, uint16_t delay,
                    std::initializer_list<LevelObjectRecord> records = {ZoneRecord(24, 1)},
                    uint32_t key = 0) {
        const auto w = Words(left, 560, right, 660, max, delay);
        for (const LevelObjectRecord& r : records) layer->AddObjectToZone(&env, key, w.data(), r);
        return layer->FindZone(key);
    }
    EntityList2D& Enemies() { return layer->lists[GameLayer::kList_Enemies]; }
    std::vector<EnemyBase*> Alive() {
        std::vector<EnemyBase*> out;
        for (Entity2D* e = Enemies().head; e; e = e->next) out.push_back(static_cast<EnemyBase*>(e));
        return out;
    }
    // Unlinks before deleting, so the list never holds a freed enemy. Afterwards the enemy no
    // longer counts in its zone's alive, which makes room for another spawn.
    void Kill(EnemyBase* e) {
        Enemies().Remove(e);
        delete e;
    }

    // Declared before the layer and so destroyed after it: zones and enemies are given this
    // address.
    RecordingEnv env;
    std::unique_ptr<GameLayer> layer = std::make_unique<GameLayer>("test_pf0.lyr", nullptr, false);
};

// An enemy appears 30 px outside the view, at x 970 or 1286, and only on a side where the zone
// reaches strictly past the view's edge. A zone from 500 to 1200 gives 970 alone; one from exactly
// 1000 to 1256 gives nothing.
TEST_F(SpawnZoneTest, TheSideFollowsWhereTheZoneReachesPastTheView) {
    struct Case {
        const char* name;
        int32_t left, right;
        bool expectLeft, expectRight;
    };
    const Case cases[] = {
        {"past both sides", 500, 2000, true, true},
        {"past the left only", 500, 1200, true, false},
        {"past the right only", 1100, 2000, false, true},
        {"within the view's width", 1050, 1200, false, false},
        {"touching the view's edges", kViewL, kViewR, false, false},
        {"left of the view", 100, 999, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer = std::make_unique<GameLayer>("test_pf0.lyr", nullptr, false);
        // The maximum of 200 is well above the 40 attempts, so the cap cannot hide one.
        Zone(c.left, c.right, 200, 0);
        std::set<int32_t> xs;
        for (int frame = 0; frame < 40; ++frame) layer->Update();
        for (EnemyBase* e : Alive()) xs.insert(FixedToInt(e->position.x));
        std::set<int32_t> want;
        if (c.expectLeft) want.insert(kViewL - 30);
        if (c.expectRight) want.insert(kViewR + 30);
        EXPECT_EQ(xs, want);
        // Delay 0: an attempt every frame.
        EXPECT_EQ(Alive().size(), want.empty() ? 0u : 40u);
    }
}

TEST_F(SpawnZoneTest, ARandomSideFollowsTheParityOfTheDraw) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        layer = std::make_unique<GameLayer>("test_pf0.lyr", nullptr, false);
        Zone(500, 2000, 1, 0);
        GameSrand(seed);
        // Looks ahead at the first draw: even means right, odd means left. The seed is then set
        // again so that Update() draws the same number, which relies on the side coming from the
        // first draw of the frame.
        const bool right = (GameRand() & 1) == 0;
        GameSrand(seed);
        layer->Update(); // the countdown of 0 runs out at once
        ASSERT_EQ(Alive().size(), 1u);
        EXPECT_EQ(FixedToInt(Alive()[0]->position.x), right ? kViewR + 30 : kViewL - 30);
    }
}

// The countdown starts at 60 and the attempt comes on the frame after it has reached 0, which
// makes 61 frames a round. It keeps running while the zone is full: frames 133 to 140 count too,
// or the third spawn would come later than 132 + 61 = 193.
TEST_F(SpawnZoneTest, MaximumAndDelayGiveAnEnemyEverySixtyOneFramesOfOverlapUntilFull) {
    SpawnZone* zone = Zone(500, 1200, 2, 60);
    std::vector<int> spawnFrames;
    EnemyBase* removed = nullptr;
    for (int frame = 1; frame <= 250; ++frame) {
        const size_t before = Alive().size();
        if (frame == 20) {
            // The camera leaves: the countdown waits, shifting everything by ten frames.
            env.camera.position.x = 5000 * kPx;
        } else if (frame == 30) {
            env.camera.position.x = kViewL * kPx;
        }
        layer->Update();
        if (Alive().size() > before) spawnFrames.push_back(frame);
        if (frame == 140) {
            removed = Alive()[0];
            Kill(removed);
            EXPECT_EQ(zone->alive, 1);
        }
    }
    // Overlapping frames 1-19 and 30 on: the 61st and 122nd frames of overlap are 71 and 132, full at
    // 193, the first attempt after the removal at frame 140.
    EXPECT_EQ(spawnFrames, (std::vector<int>{71, 132, 193}));
    EXPECT_EQ(zone->alive, 2);
    EXPECT_EQ(Alive().size(), 2u);
    for (EnemyBase* e : Alive()) EXPECT_EQ(e->spawner, zone);
}

// The value is taken modulo the sum of the weights, and the record whose slice holds the remainder
// wins. With 3, 0, 5 the total is 8: 9 leaves 1, inside the first slice, while 3 passes the empty
// second slice and gives index 2. Fifteen weights of 200 make 3000; cut to a byte that would be
// 184, and 2999 would leave 55 and pick record 0 instead of 14. With all weights 0 there is no
// total to divide by, and the answer is index 0.
TEST_F(SpawnZoneTest, ThePickFollowsTheRandomValueOverTheWeights) {
    struct Case {
        const char* name;
        std::vector<uint8_t> weights;
        uint32_t value;
        uint32_t expect;
    };
    const Case cases[] = {
        {"first slice", {3, 0, 5}, 0, 0},
        {"end of the first slice", {3, 0, 5}, 2, 0},
        {"a zero weight is skipped", {3, 0, 5}, 3, 2},
        {"the total wraps the value", {3, 0, 5}, 8 + 1, 0},
        {"all weights 0", {0, 0, 0}, 12345, 0},
        {"one record", {7}, 32767, 0},
        {"a total past 255 is summed whole", std::vector<uint8_t>(15, 200), 2999, 14},
        {"the same past 255, low value", std::vector<uint8_t>(15, 200), 3000 + 199, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = Words(0, 0, 10, 10, 1, 0);
        SpawnZone zone(&env, layer.get(), 0, w.data());
        for (uint8_t weight : c.weights) zone.AddRecord(ZoneRecord(24, weight));
        EXPECT_EQ(zone.PickRecord(c.value), c.expect);
    }
}

// Heights are measured up from the zone's bottom at 660: type 24 is placed at y 659, type 21 at
// 629. Types that make nothing must leave alive at 0, or empty attempts would use up the maximum.
TEST_F(SpawnZoneTest, PlacementAndTypesThatMakeNothing) {
    struct Case {
        const char* name;
        uint16_t type;
        bool made;
        int32_t yAboveBottom;
    };
    const Case cases[] = {
        {"crab", 24, true, 1},
        {"bat", 21, true, 31},
        {"biter fish", 22, false, 0},
        {"skeleton 38", 38, false, 0},
        {"grimlet runner", 41, false, 0},
        {"grimlet walker", 42, false, 0},
        {"knight, not registered", 23, false, 0},
        {"a chest", 90, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Registering the factory's class names for the types without an enemy here changes nothing.
        EntityFactory::Register("BiterFish", &ZoneEnemy::Make);
        EntityFactory::Register("Skeleton", &ZoneEnemy::Make);
        layer = std::make_unique<GameLayer>("test_pf0.lyr", nullptr, false);
        SpawnZone* zone = Zone(500, 1200, 3, 0, {ZoneRecord(c.type, 1)});
        layer->Update();
        EXPECT_EQ(zone->countdown, 0) << "the countdown restarts at the delay either way";
        ASSERT_EQ(Alive().size(), c.made ? 1u : 0u);
        EXPECT_EQ(zone->alive, c.made ? 1 : 0);
        if (c.made) {
            EXPECT_EQ(Alive()[0]->position.y, (660 - c.yAboveBottom) * kPx);
            EXPECT_EQ(Alive()[0]->objectType, c.type);
        }
        EntityFactory::Register("BiterFish", nullptr);
        EntityFactory::Register("Skeleton", nullptr);
    }
}

// The factory creates whatever class is registered under the name, so the object's type has to be
// checked before it is used as an EnemyBase.
TEST_F(SpawnZoneTest, ARegisteredClassThatIsNoEnemyIsRefused) {
    EntityFactory::Register("Crab", &NotAnEnemy::Make);
    LogCapture log;
    EXPECT_EQ(SpawnEnemyFromRecord(ZoneRecord(24, 1), &env, layer.get(), false), nullptr);
    EXPECT_TRUE(log.Contains("is no enemy"));
}

// A null result does not mean failure here: a deferred call returns null even when the environment
// has accepted the request.
TEST_F(SpawnZoneTest, ADeferredRequestMakesNothingNowAndNeedsAPendingList) {
    EXPECT_EQ(SpawnEnemyFromRecord(ZoneRecord(24, 1), &env, layer.get(), true), nullptr);
    ASSERT_EQ(env.pending.size(), 1u);
    EXPECT_EQ(env.pending[0].first, layer.get());
    EXPECT_EQ(env.pending[0].second, 24);
    EXPECT_EQ(Alive().size(), 0u);
    // Without a list of pending spawns nothing is made at all.
    entity_test::TestEnv plain;
    EXPECT_EQ(SpawnEnemyFromRecord(ZoneRecord(24, 1), &plain, layer.get(), true), nullptr);
    EXPECT_EQ(SpawnEnemyFromRecord(ZoneRecord(24, 1), nullptr, layer.get(), true), nullptr);
    EXPECT_EQ(env.pending.size(), 1u);
}

TEST_F(SpawnZoneTest, FifteenRecordsAreKeptAndLaterOnesIgnoredWithALogLine) {
    LogCapture log;
    for (uint16_t i = 0; i < 17; ++i) {
        LevelObjectRecord r = ZoneRecord(24, 1);
        // x numbers the records, so records[14].x == 14 shows that the first fifteen stayed in
        // order and that 15 and 16 were dropped, with one log line each.
        r.x = int16_t(i);
        layer->AddObjectToZone(&env, 4, Words(0, 0, 10, 10, 1, 0).data(), r);
    }
    const SpawnZone* zone = layer->FindZone(4);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->RecordCount(), 15u);
    EXPECT_EQ(zone->records[14].x, 14);
    size_t lines = 0;
    for (const std::string& line : log.Lines()) lines += line.find("is ignored") != std::string::npos;
    EXPECT_EQ(lines, 2u);
}

// The keys arrive as 5, 3, 9 to show that the list keeps the order of arrival and does not sort. A
// new zone's countdown holds the whole delay, so its first attempt waits as long as later ones.
TEST_F(SpawnZoneTest, ZonesAreAddedAndUpdatedInOrderWithTheRectanglesFields) {
    const auto w = Words(-20, 30, 400, 500, 0x0305, 90);
    for (uint32_t key : {5u, 3u, 9u}) layer->AddObjectToZone(&env, key, w.data(), ZoneRecord(24, 1));
    std::vector<uint32_t> keys;
    for (SpawnZone* z = layer->zones.head; z; z = z->next) keys.push_back(z->key);
    EXPECT_EQ(keys, (std::vector<uint32_t>{5, 3, 9}));
    EXPECT_EQ(layer->zones.tail->key, 9u);
    EXPECT_EQ(layer->zones.count, 3u);
    const SpawnZone& z = *layer->zones.head;
    EXPECT_EQ(z.left, -20 * kPx);
    EXPECT_EQ(z.top, 30 * kPx);
    EXPECT_EQ(z.right, 400 * kPx);
    EXPECT_EQ(z.bottom, 500 * kPx);
    EXPECT_EQ(z.kind, 2);
    EXPECT_EQ(z.maxAlive, 5) << "the low byte of the value word";
    EXPECT_EQ(z.countdown, 90);
    // Removing the middle zone keeps the order of the others.
    SpawnZone* middle = layer->FindZone(3);
    layer->zones.Remove(middle);
    delete middle;
    EXPECT_EQ(layer->zones.head->next, layer->zones.tail);
    EXPECT_EQ(layer->zones.tail->previous, layer->zones.head);
    EXPECT_EQ(layer->zones.count, 2u);
}

// An enemy's spawner points at its zone, and the enemy's end lowers that zone's count. Either may
// go first, so a dying zone has to set the spawner of its living enemies to null, or deleting an
// enemy later would write into freed memory.
TEST_F(SpawnZoneTest, ALayerTornDownWithLiveEnemiesAndAZoneDeletedFirst) {
    SpawnZone* zone = Zone(500, 1200, 3, 0);
    for (int frame = 0; frame < 6; ++frame) layer->Update();
    ASSERT_EQ(Alive().size(), 3u);
    // The layer goes with its enemies alive: the enemies go first (the sanitizers watch).
    layer.reset();

    layer = std::make_unique<GameLayer>("test_pf0.lyr", nullptr, false);
    zone = Zone(500, 1200, 2, 0);
    for (int frame = 0; frame < 4; ++frame) layer->Update();
    const std::vector<EnemyBase*> enemies = Alive();
    ASSERT_EQ(enemies.size(), 2u);
    layer->zones.Remove(zone);
    delete zone;
    for (EnemyBase* e : enemies) EXPECT_EQ(e->spawner, nullptr);
    // The second enemy stays in the list and goes with the layer in TearDown().
    Kill(enemies[0]); // no zone to count out of
}

} // namespace spawn_zone_test
