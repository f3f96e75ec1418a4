/*
 * Checks three level services built on null pointers: a dialogue manager stays idle and refuses a
 * button, a script manager counts its updates without scripts, and a spawn zone keeps its records
 * in order beside its words.
 */
#include <gtest/gtest.h>

#include "game/world/DialogueManager.h"
#include "game/world/ScriptManager.h"
#include "game/world/SpawnZone.h"

namespace {

TEST(LevelServicesTest, IdleDialogueScriptlessManagerAndRecordKeepingZones) {
    DialogueManager dialogue(nullptr);
    dialogue.Update(0);
    EXPECT_TRUE(dialogue.IsIdle());
    EXPECT_FALSE(dialogue.OnButton(1001));
    EXPECT_EQ(dialogue.tookControl, 0);

    ScriptManager scripts(nullptr);
    scripts.Update();
    scripts.Update();
    EXPECT_EQ(scripts.frames, 2u);
    EXPECT_EQ(scripts.ScriptCount(), 0u);

    const uint64_t words[3] = {1, 2, 3};
    SpawnZone zone(nullptr, nullptr, 7, words);
    for (uint16_t type : {21, 24, 39}) {
        LevelObjectRecord record{};
        record.type = type;
        // Twice the type: 39 must come back as 78 at index 2.
        record.x = int16_t(type * 2);
        zone.AddRecord(record);
    }
    ASSERT_EQ(zone.RecordCount(), 3u);
    EXPECT_EQ(zone.records[1].type, 24);
    EXPECT_EQ(zone.records[2].x, 78);
    EXPECT_EQ(zone.words[2], 3u);
}

} // namespace
