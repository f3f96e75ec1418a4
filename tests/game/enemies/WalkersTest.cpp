// The factory builds the bat, crab, mummy, naga, druid and mergirl from their record types once installed;
// without their sheets they still run (no boxes: nothing touches, nothing lands).
#include "game/enemies/Walkers.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/enemies/Bat.h"
#include "game/enemies/Casters.h"
#include "game/enemies/Crab.h"
#include "game/enemies/Druid.h"
#include "game/enemies/Mergirl.h"
#include "game/enemies/Mummy.h"
#include "game/enemies/Naga.h"
#include "game/world/EntityFactory.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// A plain test without the enemy fixture: it registers no sheets, so each enemy has to be built
// and updated without one.
TEST(WalkersTest, RecordTypesBuildTheirClassesAndRunWithoutSheets) {
    struct Case {
        uint16_t type;
        std::function<bool(GameEntity*)> isClass;
    };
    // The cast gives null for an unrelated class, so a record type wired to the wrong enemy fails
    // here.
    const Case cases[] = {
        {21, [](GameEntity* e) { return dynamic_cast<Bat*>(e) != nullptr; }},
        {24, [](GameEntity* e) { return dynamic_cast<Crab*>(e) != nullptr; }},
        {30, [](GameEntity* e) { return dynamic_cast<Mummy*>(e) != nullptr; }},
        {31, [](GameEntity* e) { return dynamic_cast<Naga*>(e) != nullptr; }},
        {26, [](GameEntity* e) { return dynamic_cast<Druid*>(e) != nullptr; }},
        {28, [](GameEntity* e) { return dynamic_cast<Mergirl*>(e) != nullptr; }},
    };
    // The fixed seed makes the enemies' random rolls the same on every run.
    GameSrand(5);
    // Both installs must come before the first CreateAtOnce, which finds its classes through the
    // factory's registry.
    Walkers::Install();
    Casters::Install();
    Room room(FloorRow());
    Env env;
    entity_test::BoxEntity heroine(&env, &room);
    heroine.Place(120, 159);
    env.heroine = &heroine;
    env.player = heroine.position;
    env.hasPlayer = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LevelObjectRecord record{};
        record.type = c.type;
        record.x = 100, record.y = 150;
        GameEntity* e = EntityFactory::CreateAtOnce(record, &env, &room, kEntityList_Enemies);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(c.isClass(e));
        EXPECT_EQ(e->ownerList, &room.lists[kEntityList_Enemies]);
        // The owner is checked before each update, so an enemy that has moved to the delete queue
        // is not updated again; one that stays gets 300 frames.
        for (int i = 0; i < 300 && e->ownerList != &env.deleteQueue; ++i) e->Update();
        room.lists[kEntityList_Enemies].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
    // Anything left in the other lists goes while env still exists, since env is declared after
    // room and so destroyed before it.
    for (EntityList2D& list : room.lists) list.DeleteAll();
    EntityFactory::ClearRegistry();
}

} // namespace
