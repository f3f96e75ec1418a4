// The probe's lines for the enemies and shots of a playfield layer.
#include "game/flow/LevelProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/enemies/Knight.h"
#include "game/enemies/KnightAi.h"
#include "game/enemies/Projectile.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EntityFactory.h"
#include "tests/support/GameEntityTestSupport.h"

namespace {

// The empty layer is asked first: with nothing on its lists the result is an empty string, not a
// line saying so. Later the lines are compared as one whole string, so their order and each field
// count.
TEST(EnemyProbe, OneLinePerEnemyThenPerShot) {
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    EXPECT_EQ(LevelProbe::EnemyLines(3, layer), "");

    struct Case {
        uint16_t type;
        int16_t x, y;
        uint8_t state;
        uint16_t health;
        uint8_t mode;
    } const enemies[] = {{27, 100, 159, 22, 5, 4}, {23, -12, 40, 11, 0, 0}};
    // Appended in table order, which is the order the expected lines have: type 27 first, then 23.
    for (const Case& c : enemies) {
        LevelObjectRecord r{};
        r.type = c.type;
        r.x = c.x, r.y = c.y;
        auto* k = new Knight(&env, &layer, r, nullptr);
        k->state = c.state;
        k->health = c.health;
        k->ai->SetMode(c.mode);
        layer.lists[kEntityList_Enemies].Append(k);
    }
    auto* shot = new Projectile(&env, &layer, 38, 336, nullptr, 6, false);
    // Both parts carry a fraction of a pixel, 2048 being half of the 4096 sub-pixels and 4095 the
    // last one: the line still has to say 130 and 150.
    shot->position = FixedVec2{FixedFromInt(130) + 2048, FixedFromInt(150) + 4095};
    shot->state = 4;
    layer.lists[kEntityList_Projectiles].Append(shot);
    // Something on another list is not an enemy.
    layer.lists[kEntityList_Pickups].Append(new entity_test::BoxEntity(&env, &layer));

    auto* dropped = new entity_test::BoxEntity(&env, &layer);
    dropped->objectType = 154;
    dropped->state = 1;
    // Minus 7 plus half a pixel is -6.5, printed as -7: the probe rounds down, where cutting
    // towards zero would give -6.
    dropped->position = FixedVec2{FixedFromInt(-7) + 2048, FixedFromInt(186)};
    layer.lists[kEntityList_Pickups].Append(dropped);
    // The pickup list has lines of its own, the enemy list none.
    const std::string pickups = LevelProbe::PickupLines(812, layer);
    EXPECT_EQ(std::count(pickups.begin(), pickups.end(), '\n'), 2);
    EXPECT_NE(pickups.find("PickupProbe: frame 812 type 154 state 1 x -7 y 186\n"), std::string::npos)
        << pickups;
    EXPECT_EQ(LevelProbe::EnemyLines(812, layer),
              "EnemyProbe: frame 812 list E type 27 state 22 health 5 mode 4 x 100 y 159\n"
              "EnemyProbe: frame 812 list E type 23 state 11 health 0 mode 0 x -12 y 40\n"
              "EnemyProbe: frame 812 list P type 0 state 4 health 0 mode 0 x 130 y 150\n");
    // The entities came from new, and their env and layer are locals of this body, so they go
    // before it ends.
    for (EntityList2D& list : layer.lists) list.DeleteAll();
    Knight::ResetAttackClip();
}

} // namespace
