// The game-state hash: FNV-1a over a fixed byte order; what it covers changes it, a level played the
// same way twice gives the same value.
#include "game/flow/StateHash.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/qzEngineServices.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/PlayerForms.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameLayer.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/OneLayerLevel.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"

namespace {

TEST(StateHash, FnvOverBytesAndWordsInLittleEndianOrder) {
    StateHash::Hasher empty;
    // With no bytes fed in, the value is the 64-bit FNV-1a starting basis.
    EXPECT_EQ(empty.Value(), 0xcbf29ce484222325ull);
    StateHash::Hasher a;
    a.Bytes("a", 1);
    EXPECT_EQ(a.Value(), 0xaf63dc4c8601ec8cull);
    StateHash::Hasher word, bytes;
    // A word goes in lowest byte first, so 0x01020304 counts as 4, 3, 2, 1 whatever the machine's
    // own byte order.
    word.Word(0x01020304u);
    const uint8_t little[4] = {4, 3, 2, 1};
    bytes.Bytes(little, 4);
    EXPECT_EQ(word.Value(), bytes.Value());
    // The value is padded to 16 hex digits, so the leading zeros stay.
    EXPECT_EQ(StateHash::Line(120, 0x00ab00000000cd01ull), "StateHash: frame 120 hash 00ab00000000cd01\n");
}

TEST(StateHash, WithoutALevelTheProgressBlockAlone) {
    GameData::Get().MakeFresh();
    const uint64_t fresh = StateHash::Of(nullptr);
    EXPECT_EQ(StateHash::Of(nullptr), fresh);
    // Flipping one bit of the last byte shows that the hash runs to the end of the block.
    // MakeFresh then undoes it, since GameData is shared and the change would otherwise remain.
    GameData::Get().Block()[GameData::kBlockSize - 1] ^= 1;
    EXPECT_NE(StateHash::Of(nullptr), fresh) << "the block's last byte counts";
    GameData::Get().MakeFresh();
    EXPECT_EQ(StateHash::Of(nullptr), fresh);
}

class StateHashInLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHasFocus(true);
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override {
        PlayerLiveForm = PlayerTargetForm = 0;
        AchievementTable::Shutdown();
    }
    // A fresh room, she stands at x 100; the hash after the given frames.
    static uint64_t Played(int frames, int32_t nudgeX = 0) {
        // Two plays in one process can match only if the global state starts out equal, so the
        // level, the random seed and the form globals are set again before the room starts.
        level_test::ResetForLevel(12);
        GameSrand(1); // as the program starts
        level_test::FloorRoom room;
        PlayerForms::Install(); // the last room's end cleared the factories
        for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files})
            for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        EXPECT_TRUE(room.Start());
        room.Stand(100);
        for (int i = 0; i < frames; ++i) room.Tick();
        // The nudge comes after the last tick, so the plays differ in her position alone and not
        // in anything the simulation made of it.
        room.Her().position.x += FixedFromInt(nudgeX);
        return StateHash::Of(room.env.get());
    }
};

TEST_F(StateHashInLevelTest, TheSamePlayGivesTheSameHashWhatItCoversChangesIt) {
    const uint64_t once = Played(30);
    EXPECT_EQ(Played(30), once) << "a second play of the same frames";
    EXPECT_NE(Played(30, 1), once) << "her position";
    EXPECT_NE(once, StateHash::Of(nullptr)) << "the level counts beside the block";

    // An entity on a list of the level's layer: its type, state and position count.
    level_test::ResetForLevel(12);
    level_test::FloorRoom room;
    PlayerForms::Install();
    for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files})
        for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
    PlayerLiveForm = PlayerTargetForm = kForm_Human;
    ASSERT_TRUE(room.Start());
    auto* layer = dynamic_cast<GameLayer*>(room.Her().layer);
    ASSERT_NE(layer, nullptr);
    const uint64_t before = StateHash::Of(room.env.get());
    // The box gets an environment of its own and is put on the room's layer by hand, so the hash
    // has to find it by way of that layer.
    entity_test::TestEnv env;
    auto* box = new entity_test::BoxEntity(&env, layer);
    layer->GetList(kEntityList_Pickups)->Append(box);
    const uint64_t withBox = StateHash::Of(room.env.get());
    EXPECT_NE(withBox, before);
    // Compared with the hash just before it, not with the first one, so the state must count by
    // itself.
    box->state = 3;
    const uint64_t stateChanged = StateHash::Of(room.env.get());
    EXPECT_NE(stateChanged, withBox);
    // One raw fixed-point unit, far less than FixedFromInt(1), so the fraction has to count too.
    box->position.y += 1;
    EXPECT_NE(StateHash::Of(room.env.get()), stateChanged);
    // Removed before the delete, so the list never holds a pointer to a deleted box. The room has
    // not ticked since `before`, so the hash must return to that value.
    layer->GetList(kEntityList_Pickups)->Remove(box);
    delete box;
    EXPECT_EQ(StateHash::Of(room.env.get()), before);
}

} // namespace
