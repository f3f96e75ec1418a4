// The stone dragon head: only the elephant breaks it (a blow of 3 earns the achievement), it breathes in
// its rhythm, it leaves the solids the frame it breaks, and she can stand on it but not jump up through.
#include "game/enemies/DragonHead.h"

#include <gtest/gtest.h>

#include "game/enemies/DragonHeadAi.h"
#include "game/enemies/Projectile.h"
#include "game/pickups/Gem.h"
#include "game/progress/AchievementTable.h"
#include "game/world/GameLayer.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

class DragonHeadTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("dragonhead.anm", BoxedSheet(16));
        Register("bashblock_pieces.anm", BoxedSheet(4));
        AchievementTable::Init(nullptr, 0);
        solidRoom = MakeRoomOf<SolidRoom>();
        RemoveHeroine();
    }
    void TearDown() override {
        EnemyWorld::TearDown();
        AchievementTable::Shutdown();
    }
    static bool Awarded() {
        const AchievementRecord* record = GetAchievementRecord(DragonHead::kFireBreathAchievement);
        return record && (record->flags & AchievementRecord::kFlag_Completed) != 0;
    }
    int Gems() const {
        int n = 0;
        for (Entity2D* e = room->lists[kEntityList_Pickups].head; e; e = e->next)
            n += dynamic_cast<Gem*>(e) != nullptr;
        return n;
    }
    SolidRoom* solidRoom = nullptr;
};

TEST_F(DragonHeadTest, OnlyTheElephantBreaksItAndABlowOfThreeEarnsTheAchievement) {
    struct Case {
        uint8_t kind;
        uint16_t damage;
        bool breaks;
        bool awarded;
    } const cases[] = {
        {AttackRecord::kKind_HairWhip, 3, false, false}, {AttackRecord::kKind_PikeBall, 3, false, false},
        {AttackRecord::kKind_Fire, 3, false, false},     {AttackRecord::kKind_Lightning, 3, false, false},
        {AttackRecord::kKind_Elephant, 1, true, false},  {AttackRecord::kKind_Elephant, 2, true, false},
        {AttackRecord::kKind_Elephant, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.damage);
        AchievementTable::Shutdown();
        AchievementTable::Init(nullptr, 0);
        DragonHead& head = Spawn<DragonHead>(100, 120);
        EXPECT_EQ(solidRoom->solids, 1);
        Frames(head, 3);
        Hit(head, c.damage, c.kind);
        Frames(head, 1);
        EXPECT_EQ(head.health, c.breaks ? 0 : 1);
        EXPECT_EQ(head.state == EnemyBase::kState_Dead, c.breaks);
        // It leaves the solids in the very frame it breaks.
        EXPECT_EQ(solidRoom->solids, c.breaks ? 0 : 1);
        EXPECT_EQ(Awarded(), c.awarded);
        const int ran = Frames(head, 5);
        EXPECT_EQ(Gone(head), c.breaks);
        // Gone on the second frame of the break, the hit's frame being the first.
        EXPECT_EQ(ran, c.breaks ? 1 : 5);
        EXPECT_EQ(Gems(), c.breaks ? 1 : 0);
        room->lists[kEntityList_Enemies].DeleteAll();
        room->lists[kEntityList_Pickups].DeleteAll();
        room->lists[kEntityList_Projectiles].DeleteAll();
        EXPECT_EQ(solidRoom->solids, 0);
    }
}

// Three quick breaths, a long pause, one breath, a medium pause, again and again; each breath sends one
// fireball straight ahead from the mouth, on its eighth frame. With her within 120 px a breath ends as
// soon as its clip has.
TEST_F(DragonHeadTest, BreathesFireInItsRhythm) {
    struct Case {
        bool facingLeft;
        int heroineDx; // 0: no heroine
    } const cases[] = {{false, 0}, {true, 0}, {false, 130}, {true, -130}, {false, 110}, {true, -110}};
    for (const Case& c : cases) {
        const bool facingLeft = c.facingLeft;
        SCOPED_TRACE(testing::Message() << facingLeft << " " << c.heroineDx);
        if (c.heroineDx != 0)
            PlaceHeroine(100 + c.heroineDx, 120);
        else
            RemoveHeroine();
        const bool near = c.heroineDx == 110 || c.heroineDx == -110;
        DragonHead& head = Spawn<DragonHead>(100, 120, facingLeft);
        std::vector<int> shotFrames;
        EntityList2D& shots = room->lists[kEntityList_Projectiles];
        for (int f = 0; f < 2 * 500; ++f) {
            const uint16_t before = shots.count;
            head.Update();
            if (shots.count > before) {
                shotFrames.push_back(f);
                auto* fire = static_cast<Projectile*>(shots.tail);
                EXPECT_EQ(FixedToInt(fire->position.x), facingLeft ? 68 : 132);
                EXPECT_EQ(FixedToInt(fire->position.y), 123);
                EXPECT_EQ(fire->velocity.x, facingLeft ? -DragonHead::kFireSpeed : DragonHead::kFireSpeed);
                EXPECT_EQ(fire->velocity.y, 0);
                EXPECT_EQ(fire->ignoresSolids, 1);
                EXPECT_NE(fire->trail, nullptr);
                EXPECT_EQ(fire->depth, head.depth - 1);
            }
            shots.DeleteAll();
        }
        // The rhythm: breaths of 30 frames, pauses of 5, 5, 240, 120; a state of n frames runs n + 1,
        // its first frame twice.
        ASSERT_GE(shotFrames.size(), 6u);
        std::vector<int> gaps;
        for (size_t i = 1; i < 6; ++i) gaps.push_back(shotFrames[i] - shotFrames[i - 1]);
        constexpr int kBreath = 30 + 1;
        if (near) {
            // The clip of four frames of four ticks ends well before the 30 frames.
            EXPECT_LT(gaps[0], kBreath + 6);
            EXPECT_GE(gaps[0], 16 + 6);
            EXPECT_EQ(gaps[2] - gaps[0], 235);
        } else {
            EXPECT_EQ(gaps, (std::vector<int>{kBreath + 6, kBreath + 6, kBreath + 241, kBreath + 121,
                                              kBreath + 6}));
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// On a real layer: she stands on top; the break takes the head out of the solids at once, so she drops
// through where it was; from below she bumps her head and cannot pass.
class DragonHeadSolidTest : public DragonHeadTest {
protected:
    void SetUp() override {
        DragonHeadTest::SetUp();
        layer = std::make_unique<GameLayer>("test_pf0.lyr", nullptr, false);
        her.layer = layer.get();
        info = LayerPlayerInfo{&her, &her.position, 0};
        layer->playerInfo = &info;
        LevelObjectRecord record{};
        record.type = DragonHead::kType;
        record.x = 100, record.y = 100;
        head = new DragonHead(&env, layer.get(), record, nullptr);
        layer->lists[GameLayer::kList_Enemies].Append(head);
        env.heroine = &her;
        env.hasPlayer = true;
    }
    void TearDown() override {
        layer.reset();
        env.deleteQueue.DeleteAll();
        DragonHeadTest::TearDown();
    }
    // Her feet at y, coming from prevY; then the layer's frame.
    void Move(int32_t y, int32_t prevY, Fixed vy) {
        her.Place(100, y);
        her.previousPosition.y = FixedFromInt(prevY);
        her.velocity.y = vy;
        env.player = her.position;
        layer->Update();
    }
    std::unique_ptr<GameLayer> layer;
    LayerPlayerInfo info;
    entity_test::BoxEntity her{nullptr, nullptr};
    DragonHead* head = nullptr;
};

TEST_F(DragonHeadSolidTest, SheStandsOnItCannotJumpThroughAndFallsWhenItBreaks) {
    EXPECT_EQ(layer->solidCount, 1);
    // Sinking 3 px into its top, she is put back on it.
    Move(87, 84, FixedFromInt(1));
    EXPECT_LE(FixedToInt(her.position.y), 84);
    EXPECT_NE(her.solidContacts, 0);
    // Jumping from below into it, she is held under it and her rise stops.
    Move(110, 120, -FixedFromInt(8));
    EXPECT_GE(FixedToInt(her.position.y) - 16, 100);
    EXPECT_EQ(her.velocity.y, 0);
    // The elephant breaks it: out of the solids in the break frame.
    AttackRecord blow(AttackRecord::kKind_Elephant, 2, 0, 0, 0, 0, 0, 1, 0, 0, 1);
    head->ReceiveAttack(blow);
    Move(84, 84, 0);
    EXPECT_EQ(head->state, EnemyBase::kState_Dead);
    EXPECT_EQ(layer->solidCount, 0);
    Move(87, 84, FixedFromInt(1));
    EXPECT_EQ(FixedToInt(her.position.y), 87) << "nothing holds her up";
}

} // namespace
