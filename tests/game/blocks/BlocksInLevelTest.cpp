// The blocks in a real level, with the real heroine and the demo's sheets: the elephant's charge breaks a
// bash block and she rebounds; her lash breaks the whip block it reaches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/DebrisBurst.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/blocks/BashBlock.h"
#include "game/blocks/ColourBlock.h"
#include "game/player/PlayerForms.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormTables.h"
#include "tests/game/level/FloorRoomTestSupport.h"
#include "tests/support/OneLayerLevel.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoScriptObjects.h"

namespace blocks_in_level_test {

using floor_room_test::kFloorY;

// One floor room with the real heroine and the demo sheets. SetUp only prepares the globals and
// fills the room's resources. The level itself is started by each test through Start, which must
// come before Her(), Tick or any block is used.
class BlocksInLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_test::ResetForLevel(12);
        PlayerForms::Install();
        AchievementTable::Init(nullptr, 0);
        for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files,
                           &demo_blocks::Files, &demo_script_objects::Files, &demo_items::Palettes})
            for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
    }
    void TearDown() override {
        // The level goes first, while the achievement table still stands; the table is shut down
        // only after nothing in the room can reach it.
        room.env.reset();
        PlayerLiveForm = PlayerTargetForm = 0;
        AchievementTable::Shutdown();
    }
    void Tick(uint16_t held = 0, uint16_t pressed = 0) { room.Tick(held, pressed); }
    GameEntity& Her() { return room.Her(); }
    // The level with her in form, standing at x facing right.
    GameLayer& Start(uint8_t form, int32_t x) {
        // Both form globals are set before the room starts, so that she is in the wanted form from
        // the first frame; the charge test confirms this by her object type.
        PlayerLiveForm = PlayerTargetForm = form;
        EXPECT_TRUE(room.Start());
        room.Stand(x);
        // The tests walk and attack at once, so she has to be on the floor already and not still
        // falling onto it.
        EXPECT_TRUE(Her().tileContacts & GameEntity::kContact_Bottom);
        return *room.env->GetCurrentPlayfield();
    }
    // A record of type standing on the floor at x, drawn from the demo sheet.
    static LevelObjectRecord Record(uint16_t type, int16_t x, const char* sheet) {
        LevelObjectRecord r{};
        const auto asset = uint16_t(AssetNameTable::Find(sheet));
        // The asset number of the sheet goes into two bytes, low byte first: 0x0123 is stored as
        // 0x23 in params[12] and 0x01 in params[13].
        r.params[12] = uint8_t(asset), r.params[13] = uint8_t(asset >> 8);
        r.type = type, r.x = x, r.y = int16_t(kFloorY + 1);
        return r;
    }
    // Compares addresses only and never looks inside entity, so a test may go on asking about a
    // block that the level has already deleted.
    static bool Holds(const EntityList2D& list, const Entity2D* entity) {
        for (const Entity2D* e = list.head; e; e = e->next)
            if (e == entity) return true;
        return false;
    }

    level_test::FloorRoom room;
};

TEST_F(BlocksInLevelTest, TheChargeBreaksABashBlockAndSheRebounds) {
    GameLayer& playfield = Start(kForm_Elephant, 60);
    ASSERT_EQ(Her().objectType, uint32_t(kObjectType_Elephant));
    LevelObjectRecord record = Record(BashBlock::kTypeBlock, 150, "bashblock.anm");
    // Flag index 5 in flag list 2. The taken flag checked at the end names the same flag with the
    // list first: TestFlag(2, 5).
    record.params[3] = 5, record.params[4] = 2;
    auto* block = new BashBlock(room.env.get(), &playfield, record, nullptr);
    EntityList2D& enemies = playfield.lists[GameLayer::kList_Enemies];
    // From here the enemy list owns the block, and the pointer kept in the test must not be
    // followed once the block has left the list.
    enemies.Append(block);
    // Standing, she cannot walk through it.
    for (int i = 0; i < 60; ++i) Tick(kButton_Right);
    ASSERT_TRUE(Holds(enemies, block));
    EXPECT_LT(FixedToInt(Her().position.x), 150 - 16) << "held off by the block";
    // She backs off for 30 frames to gain a run-up, turns round with two frames to the right, then
    // gets 20 frames without input, so that the charge starts from rest and facing the block.
    for (int i = 0; i < 30; ++i) Tick(kButton_Left);
    for (int i = 0; i < 2; ++i) Tick(kButton_Right); // facing it again
    for (int i = 0; i < 20; ++i) Tick();
    // Held and pressed are separate arguments; the attack is given as both for this one frame, and
    // the ticks after it hold nothing.
    Tick(kButton_Attack, kButton_Attack);
    ASSERT_EQ(Her().state, 22) << "charging";
    // The wait is capped at 60 frames, so a charge that misses ends in the failure below and not
    // in an endless loop.
    int frames = 0;
    while (Holds(enemies, block) && frames < 60) Tick(), ++frames;
    ASSERT_FALSE(Holds(enemies, block)) << "the charge did not break it";
    // Her state is read straight after the frame in which the block left the list, so the rebound
    // has to start by that same frame.
    EXPECT_EQ(Her().state, 23) << "she rebounds";
    EXPECT_TRUE(GameData::Get().TestFlag(2, 5));
    EXPECT_EQ(room.env->spreeCount, 1);
    // The burst is looked for by its class among all effects, since the charge may file other
    // effects into the same list.
    bool rubble = false;
    for (Entity2D* e = playfield.lists[GameLayer::kList_Effects].head; e; e = e->next)
        rubble = rubble || dynamic_cast<DebrisBurst*>(e) != nullptr;
    EXPECT_TRUE(rubble);
}

// A column of two whip blocks across the way: her lash reaches the upper one, which shrinks away; the
// lower one still bars the way.
TEST_F(BlocksInLevelTest, HerLashBreaksTheWhipBlockItReaches) {
    GameLayer& playfield = Start(kForm_Human, 100);
    EntityList2D& enemies = playfield.lists[GameLayer::kList_Enemies];
    auto* lower = new ColourBlock(room.env.get(), &playfield,
                                  Record(ColourBlock::kTypeWhip, 130, "whipblock.anm"), nullptr);
    LevelObjectRecord above = Record(ColourBlock::kTypeWhip, 130, "whipblock.anm");
    // y grows downwards, so taking 16 off puts the second block directly above the first, which
    // stands on the floor line.
    above.y = int16_t(above.y - 16);
    auto* upper = new ColourBlock(room.env.get(), &playfield, above, nullptr);
    enemies.Append(lower);
    enemies.Append(upper);
    for (int i = 0; i < 40; ++i) Tick(kButton_Right);
    // Where the column stopped her is kept as the mark for the last check, when only the lower
    // block is left.
    const int32_t heldAt = FixedToInt(Her().position.x);
    EXPECT_LT(heldAt, 130 - 8) << "held off by the column";
    for (int i = 0; i < 10; ++i) Tick();
    Tick(kButton_Attack, kButton_Attack);
    int frames = 0;
    while (Holds(enemies, upper) && frames < 60) Tick(), ++frames;
    ASSERT_FALSE(Holds(enemies, upper)) << "the lash did not break it";
    // The block stays in the list while it shrinks, which takes 30 frames, so a count below 30
    // would mean it was deleted without shrinking.
    EXPECT_GE(frames, 30) << "it shrank away first";
    ASSERT_TRUE(Holds(enemies, lower));
    // The lash must have touched the upper block alone; a lower block that was also hit would be
    // vanishing and no longer solid.
    EXPECT_EQ(lower->state, ColourBlock::kState_Standing);
    for (int i = 0; i < 30; ++i) Tick(kButton_Right);
    // One pixel of slack is allowed against the first stop. Had the way opened, 30 frames of
    // walking would carry her well past it.
    EXPECT_LE(FixedToInt(Her().position.x), heldAt + 1) << "the lower block still bars the way";
}

// Each block's sprite draws with the scene palette of its type: the boulder, the bubble and the burn
// blocks swap theirs in; the others keep the palette they were built with.
TEST_F(BlocksInLevelTest, EachBlockDrawsWithThePaletteOfItsType) {
    GameLayer& playfield = Start(kForm_Human, 60);
    const struct {
        uint16_t type;
        const char* sheet;
        const char* palette;
    } cases[] = {
        {82, "bashblock.anm", "master_global_palette_1.scn"},
        {83, "bashboulder.anm", "master_global_palette_1.scn"},
        {85, "bubbleblock.anm", "master_enemy_palette_1.scn"},
        {86, "burnblock.anm", "master_global_palette_2.scn"},
        {87, "burnblock.anm", "master_global_palette_2.scn"},
        {135, "whipblock.anm", "master_uncommon_palette_1.scn"},
        {138, "whipblock.anm", "master_uncommon_palette_1.scn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const LevelObjectRecord record = Record(c.type, 160, c.sheet);
        // These blocks are filed into no list, so the pointer owns each one and deletes it at the
        // end of its pass. Types up to kTypeBoulder are bash blocks and the others colour blocks;
        // the cast gives both branches one pointer type.
        std::unique_ptr<GameEntity> block(
            c.type <= BashBlock::kTypeBoulder
                ? static_cast<GameEntity*>(new BashBlock(room.env.get(), &playfield, record, nullptr))
                : new ColourBlock(room.env.get(), &playfield, record, nullptr));
        auto* graphic = dynamic_cast<SpriteGraphic*>(block->sprite.get());
        ASSERT_NE(graphic, nullptr);
        // Asking for the palette by name must yield the very node the sprite holds, so the
        // pointers are compared. The reference taken here is given back by Drop once the
        // comparison is done.
        ScenePaletteNode* expected = nullptr;
        ASSERT_TRUE(AcquirePaletteByName(expected, c.palette));
        EXPECT_EQ(graphic->scenePalette, expected);
        expected->Drop();
        EXPECT_GT(block->GetFrameCount(), 0u) << "its sheet is loaded";
    }
}

} // namespace blocks_in_level_test
