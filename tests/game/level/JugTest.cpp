#include "game/level/Jug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/effects/JugShards.h"
#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/level/Jugs.h"
#include "game/pickups/MagicRefill.h"
#include "game/pickups/TimeBonusPickup.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/pickups/PickupTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"

namespace jug_test {

using pickup_test::Boxed;
using pickup_test::EffectLayer;

// On the test layer's floor, clear of its water and its wall.
constexpr int32_t kRecordX = 120, kRecordY = 159;

// Box 0 spans 9 x 9 px above the position, so shards start 4 px above the jug's feet.
using TestJug = Boxed<Jug>;

// What came out, in a form that compares: the class and its size (a time bonus: its frames).
struct Drop {
    char what; // 'g' gem, 'h' heart, 't' time bonus, 'm' magic
    int32_t size;
    bool operator<(const Drop& o) const { return what != o.what ? what < o.what : size < o.size; }
    bool operator==(const Drop& o) const { return what == o.what && size == o.size; }
};
std::string Describe(const std::vector<Drop>& drops) {
    std::string out;
    for (const Drop& d : drops) out += std::string(1, d.what) + std::to_string(d.size) + " ";
    return out;
}

class JugTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSrand(17);
        sounds.Take(kShatterSounds);
    }
    void TearDown() override {
        EntityFactory::ClearRegistry();
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        layer.objects.DeleteAll();
        level.ProcessDeleteQueue();
    }

    static LevelObjectRecord Record(uint16_t type, uint8_t dropKind, uint8_t parameter = 0,
                                    uint16_t count = 0, uint8_t byte6 = 0) {
        LevelObjectRecord record{};
        record.params[1] = dropKind;
        record.params[2] = parameter;
        record.params[4] = uint8_t(count), record.params[5] = uint8_t(count >> 8);
        record.params[6] = byte6;
        record.type = type;
        record.x = kRecordX, record.y = kRecordY;
        return record;
    }
    static uint16_t TypeOf(int32_t kind) {
        return kind == 2   ? Jug::kTypeSmall
               : kind == 3 ? Jug::kTypeMedium
               : kind == 4 ? Jug::kTypeLarge
                           : Jug::kTypeHuge;
    }
    // A jug of kind in the enemy list, moved dx px off its record position (nothing moves a jug, but
    // it tells drops placed on it from drops placed by the record).
    Jug& Make(int32_t kind, const LevelObjectRecord& record, int32_t dx = 0) {
        auto* jug = new TestJug(&level, &layer, kind, record, nullptr);
        jug->position.x += FixedFromInt(dx);
        jug->previousPosition = jug->position;
        layer.lists[kEntityList_Enemies].Append(jug);
        return *jug;
    }
    static AttackRecord Attack(uint32_t kind) {
        return AttackRecord(kind, 1, FixedFromInt(kRecordX - 20), FixedFromInt(kRecordY), kFixedOne, 0, 0, 0,
                            FixedFromInt(kRecordX), FixedFromInt(kRecordY - 4), 0);
    }
    // Hit by a whip and updated once.
    void Break(Jug& jug) {
        ASSERT_TRUE(jug.ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
        jug.Update();
        ASSERT_TRUE(Removed(jug));
    }
    bool Removed(const Entity2D& e) const { return e.ownerList == &level.deleteQueue; }

    std::vector<GameEntity*> Drops() {
        std::vector<GameEntity*> out;
        for (Entity2D* e = layer.objects.head; e; e = e->next) out.push_back(static_cast<GameEntity*>(e));
        return out;
    }
    std::vector<JugShards*> Shards() {
        std::vector<JugShards*> out;
        for (Entity2D* e = layer.lists[kEntityList_Effects].head; e; e = e->next)
            if (auto* shard = dynamic_cast<JugShards*>(e)) out.push_back(shard);
        return out;
    }
    static Drop Classify(GameEntity* e) {
        if (auto* gem = dynamic_cast<Gem*>(e)) return {'g', gem->size};
        if (auto* heart = dynamic_cast<HealthPickup*>(e)) return {'h', heart->size};
        if (auto* bonus = dynamic_cast<TimeBonusPickup*>(e)) return {'t', bonus->bonusFrames};
        if (auto* magic = dynamic_cast<MagicRefill*>(e)) return {'m', magic->size};
        return {'?', 0};
    }
    std::vector<Drop> Sorted() {
        std::vector<Drop> out;
        for (GameEntity* e : Drops()) out.push_back(Classify(e));
        std::sort(out.begin(), out.end());
        return out;
    }
    void Clear() {
        layer.objects.DeleteAll();
        layer.lists[kEntityList_Effects].DeleteAll();
        level.ProcessDeleteQueue();
    }

    const std::vector<int32_t> kShatterSounds{Jug::kSoundRubble, 34, 35, 36};
    effects_test::SoundRecorder sounds;
    LevelWorldFlags flags;
    EnvBase level{&flags};
    EffectLayer layer;
};

// The factory makes each type the kind of its row, in the enemy list, looking as the kind does; once
// broken, the jug's spawn is disarmed so it does not come back.
TEST_F(JugTest, EachTypeIsItsKindInTheEnemyList) {
    Jugs::Install();
    const struct {
        uint16_t type;
        int32_t kind;
        int16_t firstFrame;
    } kCases[] = {{166, 2, 8}, {160, 3, 4}, {159, 4, 0}, {167, 5, 12}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        LevelObjectSpawn spawn(&level, &layer, Record(c.type, Jug::kDrop_Gems));
        GameEntity* made = EntityFactory::Create(spawn, &level, &layer);
        auto* jug = dynamic_cast<Jug*>(made);
        ASSERT_NE(jug, nullptr);
        EXPECT_EQ(jug->ownerList, &layer.lists[kEntityList_Enemies]);
        EXPECT_EQ(jug->jugKind, c.kind);
        EXPECT_EQ(jug->position, (FixedVec2{FixedFromInt(kRecordX), FixedFromInt(kRecordY)}));
        ASSERT_NE(jug->Sequence(), nullptr);
        EXPECT_STREQ(jug->Sequence()->fileName, "jug.anm");
        EXPECT_EQ(jug->Sequence()->paletteRow, 8u);
        ASSERT_EQ(jug->Sequence()->stepCount, 5u);
        for (int16_t i = 0; i < 4; ++i) {
            EXPECT_EQ(jug->Sequence()->steps[i].code, 6);
            EXPECT_EQ(jug->Sequence()->steps[i].value, c.firstFrame + i);
        }
        EXPECT_EQ(jug->Sequence()->steps[4].code, kAnimStep_Loop);
        EXPECT_EQ(jug->depthBias, 2);
        EXPECT_EQ(jug->health, 1);
        EXPECT_EQ(jug->acceleration.y, 0);
        EXPECT_EQ(jug->ignoreShade, 1);
        ASSERT_TRUE(jug->ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
        jug->Update();
        EXPECT_TRUE(Removed(*jug));
        EXPECT_EQ(spawn.armed, 0);
        Clear();
    }
}

// Whatever hits it, it breaks in that frame and spills its contents.
TEST_F(JugTest, EveryAttackKindShattersIt) {
    const uint32_t kKinds[] = {AttackRecord::kKind_HairWhip,     AttackRecord::kKind_PikeBall,
                               AttackRecord::kKind_Fire,         AttackRecord::kKind_Lightning,
                               AttackRecord::kKind_PlayerBubble, AttackRecord::kKind_Elephant};
    for (uint32_t kind : kKinds) {
        SCOPED_TRACE(kind);
        Jug& jug = Make(2, Record(Jug::kTypeSmall, Jug::kDrop_Gems));
        ASSERT_TRUE(jug.ReceiveAttack(Attack(kind)));
        jug.Update();
        EXPECT_TRUE(Removed(jug));
        EXPECT_EQ(Drops().size(), 1u);
        EXPECT_EQ(Shards().size(), 3u);
        Clear();
    }
}

// Two attacks landing in the same frame break it once: one set of drops, one set of shards.
TEST_F(JugTest, TwoHitsInOneFrameBreakItOnce) {
    Jug& jug = Make(3, Record(Jug::kTypeMedium, Jug::kDrop_Hearts, 2, 2));
    ASSERT_TRUE(jug.ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
    ASSERT_TRUE(jug.ReceiveAttack(Attack(AttackRecord::kKind_Fire)));
    jug.Update();
    EXPECT_TRUE(Removed(jug));
    EXPECT_EQ(Drops().size(), 2u);
    EXPECT_EQ(Shards().size(), 4u);
    EXPECT_EQ(sounds.Take(kShatterSounds).size(), 1u);
}

// Kind + 1 shards, each at the jug's x and the middle of its body, spawning inside that body, at the
// jug's depth, looping one of the five eight-frame groups of the shard sheet.
TEST_F(JugTest, ShardsPerKindStartInsideTheBody) {
    std::set<int32_t> groups;
    for (int round = 0; round < 3; ++round)
        for (int32_t kind = 2; kind <= 5; ++kind) {
            SCOPED_TRACE(kind);
            Jug& jug = Make(kind, Record(TypeOf(kind), 9), 6);
            const Fixed x = jug.position.x;
            const uint32_t depth = jug.depth;
            Break(jug);
            const std::vector<JugShards*> shards = Shards();
            ASSERT_EQ(shards.size(), size_t(kind + 1));
            for (JugShards* s : shards) {
                EXPECT_EQ(s->position, (FixedVec2{x, FixedFromInt(kRecordY - 4)}));
                EXPECT_EQ(s->depth, depth);
                EXPECT_EQ(s->particles->depthKeyMin, uint8_t(depth));
                const Fixed box[4] = {FixedFromInt(-4), FixedFromInt(-8), FixedFromInt(4), 0};
                for (int i = 0; i < 4; ++i) EXPECT_EQ(s->particles->spawnBox[i], box[i]) << i;
                const Particles2D& set = *s->particles;
                EXPECT_EQ(set.firstFrame % 8, 0);
                EXPECT_LE(set.firstFrame, 32);
                EXPECT_EQ(set.lastFrame, set.firstFrame + 7);
                groups.insert(set.firstFrame / 8);
            }
            Clear();
        }
    EXPECT_EQ(groups.size(), 5u) << "every group is thrown";
}

// The first roll of the hit picks the sound: the rubble on an even value, the kind's own on an odd one.
TEST_F(JugTest, ShatterSoundFollowsTheRollsParity) {
    const int32_t kOwn[] = {36, 35, 34, 34}; // kinds 2..5
    std::set<bool> seen;
    for (uint32_t seed = 1; seed <= 12; ++seed)
        for (int32_t kind = 2; kind <= 5; ++kind) {
            SCOPED_TRACE(std::to_string(seed) + " kind " + std::to_string(kind));
            GameSrand(seed);
            const bool even = (GameRand() & 1) == 0;
            seen.insert(even);
            GameSrand(seed);
            Break(Make(kind, Record(TypeOf(kind), 9)));
            EXPECT_EQ(sounds.Take(kShatterSounds),
                      std::vector<int32_t>{even ? Jug::kSoundRubble : kOwn[kind - 2]});
            Clear();
        }
    EXPECT_EQ(seen.size(), 2u);
}

// Record byte 1 = 0: the kind's table, by the roll after the sound's. Hearts and the small jug's gem
// appear on the jug; the other gems stand where the record put the jug; several at once spread out.
TEST_F(JugTest, RandomContentsFollowTheKindsTable) {
    const std::vector<Drop> kFiveSmall(5, Drop{'g', 2}), kTwelveSmall(12, Drop{'g', 2});
    std::vector<Drop> kSevenAndMedium(7, Drop{'g', 2});
    kSevenAndMedium.push_back({'g', 3});
    const struct {
        int32_t kind, modulus;
        std::vector<std::vector<Drop>> byRoll;
    } kCases[] = {
        {2, 2, {{{'h', 2}}, {{'g', 2}}}},
        {3, 3, {kFiveSmall, {{'g', 3}}, {{'h', 2}}}},
        {4, 3, {kFiveSmall, {{'g', 3}}, {{'h', 2}}}},
        {5, 3, {{{'g', 2}, {'g', 2}, {'g', 3}, {'g', 3}}, kSevenAndMedium, kTwelveSmall}},
    };
    const Fixed jugX = FixedFromInt(kRecordX + 20);
    const FixedVec2 recordPlace{FixedFromInt(kRecordX), FixedFromInt(kRecordY)};
    for (const auto& c : kCases) {
        std::set<int> rolls;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + " seed " + std::to_string(seed));
            GameSrand(seed);
            GameRand(); // the sound
            const int roll = GameRand() % c.modulus;
            rolls.insert(roll);
            GameSrand(seed);
            Break(Make(c.kind, Record(TypeOf(c.kind), Jug::kDrop_Random), 20));
            std::vector<Drop> expected = c.byRoll[size_t(roll)];
            std::sort(expected.begin(), expected.end());
            const std::vector<Drop> got = Sorted();
            EXPECT_EQ(got, expected) << "roll " << roll << ": " << Describe(got);
            int32_t value = 0;
            for (GameEntity* e : Drops()) {
                EXPECT_EQ(e->depth, 1u);
                const bool heart = dynamic_cast<HealthPickup*>(e) != nullptr;
                if (auto* gem = dynamic_cast<Gem*>(e)) {
                    value += gem->value;
                    EXPECT_GE(gem->colour, 0);
                    EXPECT_LE(gem->colour, 4);
                }
                const bool onJug = heart || c.kind == 2;
                const FixedVec2 place = onJug ? FixedVec2{jugX, recordPlace.y} : recordPlace;
                EXPECT_EQ(e->position, place);
                if (got.size() > 1) {
                    EXPECT_GE(e->velocity.x, -4096);
                    EXPECT_LT(e->velocity.x, 4096);
                } else {
                    EXPECT_EQ(e->velocity.x, 0);
                }
                if (heart) {
                    EXPECT_EQ(e->velocity.y, HealthPickup::kLaunch);
                    EXPECT_EQ(e->depthBias, 4);
                }
            }
            if (c.kind == 5) {
                EXPECT_EQ(value, 12);
            }
            Clear();
        }
        EXPECT_EQ(rolls.size(), size_t(c.modulus)) << "kind " << c.kind << ": every roll came up";
    }
}

// Record bytes 1, 2 and 4-5 choose what comes out and how many; every item starts on the jug at depth 1,
// spread sideways when there are several.
TEST_F(JugTest, RecordChoosesTheContents) {
    const struct {
        const char* name;
        int32_t kind;
        uint8_t dropKind, parameter;
        uint16_t count;
        std::vector<Drop> drops;
    } kCases[] = {
        {"three gems of the kind's size", 3, 1, 0, 3, {{'g', 3}, {'g', 3}, {'g', 3}}},
        {"a gem of byte 2's size, count 0 as 1", 2, 1, 4, 0, {{'g', 4}}},
        {"not a gem size: the kind's", 5, 1, 7, 1, {{'g', 4}}},
        {"small jug gems", 2, 1, 1, 2, {{'g', 2}, {'g', 2}}},
        {"two large hearts", 2, 2, 4, 2, {{'h', 4}, {'h', 4}}},
        {"a small heart", 4, 2, 0, 1, {{'h', 2}}},
        {"a large time bonus", 3, 3, 1, 1, {{'t', 1200}}},
        {"a small time bonus", 3, 3, 0, 1, {{'t', 600}}},
        {"small magic", 2, 4, 0, 1, {{'m', 2}}},
        {"large magic, twice", 4, 4, 0, 2, {{'m', 4}, {'m', 4}}},
        {"large magic from the huge jug", 5, 4, 0, 1, {{'m', 4}}},
        {"an unknown kind drops nothing", 3, 5, 2, 4, {}},
        {"nor does 255", 5, 255, 2, 4, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Jug& jug = Make(c.kind, Record(TypeOf(c.kind), c.dropKind, c.parameter, c.count), 12);
        const FixedVec2 at = jug.position;
        Break(jug);
        EXPECT_EQ(Sorted(), c.drops) << Describe(Sorted());
        bool moving = false;
        for (GameEntity* e : Drops()) {
            EXPECT_EQ(e->position, at);
            EXPECT_EQ(e->depth, 1u);
            EXPECT_GE(e->velocity.x, -4096);
            EXPECT_LT(e->velocity.x, 4096);
            moving = moving || e->velocity.x != 0;
            if (auto* bonus = dynamic_cast<TimeBonusPickup*>(e)) {
                EXPECT_EQ(Pickup::AnimationAssetOf(bonus->record), c.parameter ? 130 : 131);
                EXPECT_EQ(bonus->record.params[1], c.parameter);
            }
            if (auto* magic = dynamic_cast<MagicRefill*>(e)) {
                EXPECT_EQ(magic->amount, magic->size == 2 ? 20 : 50);
            }
        }
        EXPECT_EQ(moving, c.drops.size() > 1) << "several spread, one does not";
        Clear();
    }
}

// With record byte 6 bit 5 set, gems keep their record place 15 px lower (falling); the items that have
// no place of their own start on the jug.
TEST_F(JugTest, FlipBitLeavesGemsAtTheRecordPlace) {
    const struct {
        uint8_t dropKind, parameter;
        bool onJug;
    } kCases[] = {{1, 2, false}, {2, 2, true}, {3, 1, true}, {4, 0, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.dropKind));
        Jug& jug = Make(4, Record(Jug::kTypeLarge, c.dropKind, c.parameter, 1, 0x20), -16);
        const FixedVec2 at = jug.position;
        Break(jug);
        const std::vector<GameEntity*> drops = Drops();
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0]->position,
                  c.onJug ? at : (FixedVec2{FixedFromInt(kRecordX), FixedFromInt(kRecordY + 15)}));
        if (!c.onJug) {
            EXPECT_GE(drops[0]->velocity.y, 0) << "a gem so placed falls";
        }
        Clear();
    }
}

} // namespace jug_test
