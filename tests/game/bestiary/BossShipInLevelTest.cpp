// The walking ship's first fight in its own level with the real heroine, run through the level's tick:
// walking into the start rect sends the ship in; a blow lands on the barrel each time it holds one, and
// the ship sinks with its health gone and the fight's result written; then the arena's seal shows, is
// armed, and her touch takes it, which marks the fight won. The level builds the ship as it loads,
// whatever the camera sees.
#include <gtest/gtest.h>

#include "game/core/PlayerGlobals.h"
#include "game/bosses/ship/BossShip.h"
#include "game/bestiary/Enemies.h"
#include "game/level/LevelObjects.h"
#include "game/player/PlayerForms.h"
#include "game/progress/AchievementTable.h"
#include "game/script/ScriptMachine.h"
#include "game/core/AttackRecord.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormTables.h"
#include "game/world/ScriptManager.h"
#include "tests/support/OneLayerLevel.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"

namespace {

using S = BossShip::State;

class BossShipInLevelTest : public ::testing::Test {
protected:
    static constexpr uint8_t kHealth = 12;

    void SetUp() override {
        level_test::ResetForLevel(kHealth);
        GameLocation at = GameData::Get().Location();
        at.room = demo_ship_arena::kArrival;
        at.playfield = 0;
        at.x = at.y = GameData::kUnsetCoordinate;
        GameData::Get().SetLocation(at);
        PlayerForms::Install();
        LevelObjects::Install();
        Enemies::Install();
        ScriptMachine::Install();
        AchievementTable::Init(nullptr, 0);
        for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files, &demo_enemies::Files,
                           &demo_level::Files, &demo_ship_arena::Files})
            for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        room.env = std::make_unique<EnvBase>(&room.flags, &room.music);
        room.env->AddScenes("lab3_boss_");
        ASSERT_TRUE(room.env->BuildRoomsAndRegions());
        scripts = ScriptManager::Create(nullptr, room.env.get());
        for (int i = 0; i < 60 && room.env->fadeState != EnvBase::kFade_Idle; ++i) room.Tick();
        ASSERT_NE(room.env->GetCurrentPlayfield(), nullptr);
    }
    void TearDown() override {
        scripts.reset();
        ScriptManager::InstallMaker(nullptr);
        room.env.reset();
        PlayerLiveForm = PlayerTargetForm = 0;
        AchievementTable::Shutdown();
    }
    BossShip* Ship() {
        EntityList2D& enemies = room.env->GetCurrentPlayfield()->lists[GameLayer::kList_Enemies];
        for (Entity2D* e = enemies.head; e; e = e->next)
            if (auto* ship = dynamic_cast<BossShip*>(e)) return ship;
        return nullptr;
    }
    // The world's frame: the level's scripts, then the level. She is kept whole: the test follows the
    // ship, not her dodging.
    void Tick(uint16_t held = 0) {
        GameData::Get().Block()[GameData::kHealthOffset] = kHealth;
        PlayerSharedHealth = kHealth;
        GameTick::Get().held = held;
        GameTick::Get().newlyPressed = 0;
        if (scripts) scripts->Update();
        level_test::Tick(*room.env);
    }
    uint8_t Byte(uint8_t index) const { return room.env->levelBytes.Get(0, index); }

    level_test::FloorRoom room;
    std::unique_ptr<ScriptManager> scripts;
};

TEST_F(BossShipInLevelTest, TheStartSendsTheShipInBlowsOnTheHeldBarrelSinkItAndItsSealIsTaken) {
    BossShip* ship = Ship();
    ASSERT_NE(ship, nullptr) << "built as the level loads";
    EXPECT_EQ(ship->state, S::kState_Wait);
    EXPECT_EQ(ship->variant, 0);
    const GameEntityHandle alive(ship);

    // Waiting until she walks into the start rect, then sent into its walk-in.
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(ship->state, S::kState_Wait) << "nothing starts it before she arrives";
    // Both places came while it waited, the second through the relay.
    using demo_ship_arena::kShipMarkers;
    EXPECT_EQ(ship->pointA.x, FixedFromInt(kShipMarkers[0].first.x));
    EXPECT_EQ(ship->pointB.x, FixedFromInt(kShipMarkers[1].first.x));
    int frames = 0;
    while (ship->state != S::kState_WalkIn && frames < 240) Tick(kButton_Left), ++frames;
    ASSERT_EQ(ship->state, S::kState_WalkIn) << "the start never fired";
    while (ship->state == S::kState_WalkIn && frames < 480) Tick(), ++frames;
    EXPECT_EQ(ship->position.x, ship->pointB.x) << "the walk-in ends on the second place";

    // A blow on the barrel in each hold, until the ship sinks.
    int blows = 0, hurts = 0;
    bool struck = false;
    uint8_t before = ship->state;
    for (frames = 0; frames < 30000 && alive.Get() && ship->state != S::kState_Sink; ++frames) {
        Tick();
        if (!alive.Get()) break;
        const bool holding = ship->state == S::kState_Hold || ship->state == S::kState_HoldWithDrips;
        if (holding && !struck && ship->framesInState > 4) {
            AttackRecord blow(AttackRecord::kKind_PikeBall, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
            EXPECT_TRUE(ship->ReceiveAttack(blow)) << "frame " << frames;
            struck = true;
            ++blows;
        }
        if (!holding) struck = false;
        if (ship->state == S::kState_Hurt && before != S::kState_Hurt) ++hurts;
        before = ship->state;
    }
    ASSERT_NE(alive.Get(), nullptr);
    EXPECT_EQ(ship->state, S::kState_Sink) << "after " << frames << " frames and " << blows << " blows";
    EXPECT_EQ(ship->health, 0);
    EXPECT_EQ(blows, 3) << "the first fight takes three";
    EXPECT_EQ(hurts, blows) << "every blow shows";
    EXPECT_NE(Byte(BossShip::kLevelByteResult), 0);

    // Sunk, the ship stops answering the arena's script, which shows the seal: hidden until then.
    GameEntity* seal = nullptr;
    for (Entity2D* e = room.env->GetCurrentPlayfield()->lists[GameLayer::kList_Scripted].head; e; e = e->next)
        if (auto* actor = dynamic_cast<GameEntity*>(e); actor && actor->scriptObjectId == demo_ship_arena::kSealId)
            seal = actor;
    ASSERT_NE(seal, nullptr);
    EXPECT_NE(seal->flags & Entity2D::kFlag_Hidden, 0u) << "hidden while the ship sinks";
    int shown = 0;
    for (frames = 0; frames < 600 && !shown; ++frames) {
        Tick();
        if (!(seal->flags & Entity2D::kFlag_Hidden)) shown = frames;
    }
    ASSERT_GT(shown, 0) << "the seal never showed; ship state " << int(ship->state);

    // She walks to it and past it; taking it marks the fight won.
    using demo_ship_arena::kBeatenBit;
    EXPECT_FALSE(GameData::Get().TestFlag(demo_ship_arena::kBeatenList, kBeatenBit));
    for (frames = 0; frames < 600 && !GameData::Get().TestFlag(demo_ship_arena::kBeatenList, kBeatenBit); ++frames)
        Tick(room.env->player->form->position.x < FixedFromInt(demo_ship_arena::kSeal.x) ? kButton_Right
                                                                                          : kButton_Left);
    EXPECT_TRUE(GameData::Get().TestFlag(demo_ship_arena::kBeatenList, kBeatenBit))
        << "seal at x " << FixedToInt(seal->position.x) << " y " << FixedToInt(seal->position.y) << " state "
        << int(seal->state) << ", she at " << FixedToInt(room.env->player->form->position.x) << " "
        << FixedToInt(room.env->player->form->position.y);
}

} // namespace
