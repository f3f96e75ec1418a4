// The path solids in a real level with the real heroine: she rides a path platform along its path, a
// flat flipper hurts her once and lets her drop to the floor until it turns solid again, a top spike
// hurts her and stays solid.
#include <gtest/gtest.h>

#include "game/core/AssetNameTable.h"
#include "game/core/PlayerGlobals.h"
#include "game/platforms/Flipper.h"
#include "game/platforms/PathPlatform.h"
#include "game/platforms/PathPlatforms.h"
#include "game/platforms/TopSpike.h"
#include "game/player/PlayerForms.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/PlayerFormTables.h"
#include "tests/game/level/FloorRoomTestSupport.h"
#include "tests/support/OneLayerLevel.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzSpriteSheetWriter.h"

namespace path_platform_in_level_test {

using floor_room_test::kFloorY;
// The line from cell (3, 9) to (9, 9): a solid 32 px wide sits on it from x 64 to 144, its top at y 152.
constexpr int32_t kStartX = 64, kEndX = 144, kPathY = 160, kTopY = 152;
const char* const kPlatformSheet = "elevator.anm";

qzTileTypeGrid Drawn() {
    qzTileTypeGrid grid(1, 1);
    grid.Draw(3, 9, {"a-----c"});
    return grid;
}

// One frame whose boxes are 32 x 8 px above the position.
std::vector<uint8_t> SolidSheet() {
    qzSpriteSheetWriter writer;
    qzSpriteFrameSet set;
    for (uint32_t b = 0; b < 3; ++b)
        set.boxes[0][b] = -16, set.boxes[1][b] = 15, set.boxes[2][b] = -8, set.boxes[3][b] = -1;
    set.bounds[0] = -16, set.bounds[1] = 16, set.bounds[2] = -8, set.bounds[3] = 0;
    writer.Add(set);
    return writer.Write();
}

class PathPlatformInLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_test::ResetForLevel(12);
        PlayerSharedHealth = 12; // a hurt of an earlier test stays in the shared health
        PlayerForms::Install();
        AchievementTable::Init(nullptr, 0);
        for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files})
            for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
        for (const char* sheet : {kPlatformSheet, "flipper.anm", "topspike.anm"})
            room.resources.Add(sheet, SolidSheet());
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        EXPECT_TRUE(room.Start());
        room.Stand(200);
        PathPlatforms::Install();
    }
    void TearDown() override {
        room.env.reset();
        PlayerLiveForm = PlayerTargetForm = 0;
        AchievementTable::Shutdown();
    }
    GameLayer& Playfield() { return *room.env->GetCurrentPlayfield(); }
    GameEntity& Her() { return room.Her(); }
    uint8_t Health() const { return GameData::Get().Block()[GameData::kHealthOffset]; }
    // Built by the factory at the start of the line, moving right at speed hundredths of a pixel.
    template <class T> T& Place(uint16_t type, uint16_t speed) {
        LevelObjectRecord r{};
        r.type = type, r.x = kStartX, r.y = kPathY;
        r.params[4] = uint8_t(speed), r.params[5] = uint8_t(speed >> 8);
        const auto asset = uint16_t(AssetNameTable::Find(kPlatformSheet));
        r.params[12] = uint8_t(asset), r.params[13] = uint8_t(asset >> 8);
        GameEntity* made =
            EntityFactory::CreateAtOnce(r, room.env.get(), &Playfield(), EntityFactory::Row(type).list);
        EXPECT_NE(dynamic_cast<T*>(made), nullptr);
        return *static_cast<T*>(made);
    }
    // She is dropped from above the solid and falls until something holds her.
    int DropOnto(const GameEntity& solid) {
        Her().position = Her().previousPosition = FixedVec2{solid.position.x, FixedFromInt(kTopY - 30)};
        int frames = 0;
        do room.Tick(), ++frames;
        while (!((Her().solidContacts | Her().tileContacts) & GameEntity::kContact_Bottom) && frames < 120);
        return frames;
    }
    bool OnFloor() {
        return (Her().tileContacts & GameEntity::kContact_Bottom) && FixedToInt(Her().position.y) >= kFloorY;
    }

    qzTileTypeGrid drawn = Drawn();
    level_test::FloorRoom room{&drawn};
};

TEST_F(PathPlatformInLevelTest, SheRidesAPathPlatformAlongItsPath) {
    auto& p = Place<PathPlatform>(PathPlatform::kType, 100);
    ASSERT_EQ(p.pointCount, 2);
    EXPECT_EQ(p.position, (FixedVec2{FixedFromInt(kStartX), FixedFromInt(kPathY)}));
    ASSERT_LT(DropOnto(p), 120);
    ASSERT_TRUE(Her().solidContacts & GameEntity::kContact_Bottom) << "she landed on the platform";
    const Fixed gap = Her().position.x - p.position.x;
    const Fixed standing = Her().position.y;
    EXPECT_EQ(FixedToInt(standing), kTopY - 1) << "on its top";
    for (int i = 0; i < 40; ++i) {
        room.Tick();
        ASSERT_EQ(Her().position.y, standing) << "frame " << i;
    }
    EXPECT_GE(p.position.x, FixedFromInt(kStartX + 40));
    // Carried: she keeps her place on it within a pixel.
    EXPECT_LE(std::abs((Her().position.x - p.position.x) - gap), kFixedOne);
    EXPECT_EQ(Health(), 12);
}

TEST_F(PathPlatformInLevelTest, AFlatFlipperHurtsHerOnceAndDropsHerUntilItIsSolidAgain) {
    auto& f = Place<Flipper>(Flipper::kType, 0);
    ASSERT_EQ(f.ownerList, &Playfield().lists[GameLayer::kList_Enemies]);
    ASSERT_LT(DropOnto(f), 120);
    int frames = 0;
    while (f.solidMode != 0 && frames < 10) room.Tick(), ++frames;
    ASSERT_EQ(f.solidMode, 0) << "standing on it never struck her";
    int off = 0;
    bool reachedFloor = false;
    while (f.solidMode == 0 && off < 300) {
        room.Tick(), ++off;
        reachedFloor = reachedFloor || OnFloor();
    }
    EXPECT_EQ(off, 179);
    EXPECT_TRUE(reachedFloor) << "she dropped through it";
    EXPECT_EQ(Health(), 11) << "one hurt";
    EXPECT_EQ(f.state, Flipper::kState_Flat);
}

TEST_F(PathPlatformInLevelTest, ATopSpikeHurtsHerAndStaysSolid) {
    auto& s = Place<TopSpike>(TopSpike::kType, 1); // a hundredth of a pixel a frame: she falls back on it
    ASSERT_LT(DropOnto(s), 120);
    for (int i = 0; i < 60; ++i) room.Tick();
    EXPECT_EQ(Health(), 11);
    EXPECT_EQ(s.solidMode, 1);
    EXPECT_FALSE(OnFloor());
    EXPECT_TRUE(Her().solidContacts & GameEntity::kContact_Bottom) << "knocked up, she lands on it again";
}

} // namespace path_platform_in_level_test
