/*
 * Checks what the script actions have in common: creation from a record's type, the rule for
 * running away from their layer, pixel positions, taking a press, rects, colours and finding
 * actors. Most checks call static functions directly; where a script or an environment is needed,
 * a level with one playfield is built. The action registry and GameTick are shared state, so the
 * order of steps matters in the tests that change them.
 */
#include "game/script/ScriptAction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/LayerFile.h"
#include "game/script/ScriptActionConversation.h"
#include "game/script/ScriptActionInteractRect.h"
#include "game/script/ScriptActionsStory.h"
#include "game/script/ScriptColourTable.h"
#include "game/script/ScriptRect.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/LogCapture.h"

namespace script_action_test {

using namespace script_test;

// All other fields are zero, so the type alone decides what the factory makes.
LevelObjectRecord Record(uint16_t type) {
    LevelObjectRecord record{};
    record.type = type;
    return record;
}

// Which record types make an action: 180-222 but 200, 206 and 213; a type whose class has not landed
// makes nothing and says so once.
TEST(ScriptActionFactoryTest, TypesMakeTheirActionsOrNothing) {
    ScriptLevel level;
    level.AddPlayfield("cave_pf_1.lyr", FakeLayer({{0, 'a', 1}}).Write());
    ScriptMachine& machine = level.Start();
    LevelScript* script = machine.slots[0];
    // 179 and 223 lie just outside the range, while 200, 206 and 213 are the gaps within it.
    const struct {
        uint16_t type;
        const char* made; // "184", "199", "212", "fake", "other" (another built-in class) or none
    } cases[] = {
        {179, nullptr}, {180, "other"}, {184, "184"},  {199, "199"},   {200, nullptr}, {206, nullptr},
        {212, "212"},   {213, nullptr}, {221, "fake"}, {222, "other"}, {223, nullptr}, {55, nullptr},
    };
    LogCapture log;
    for (const auto& c : cases) {
        // The caller owns what CreateAction returns; the smart pointer deletes it after each case.
        std::unique_ptr<ScriptAction> action(ScriptMachine::CreateAction(Record(c.type), script));
        // The first cast that succeeds names the class, so "other" means that an action was made
        // but is none of the four classes tested for.
        const char* made = !action                                                 ? nullptr
                           : dynamic_cast<ScriptActionConversation*>(action.get()) ? "184"
                           : dynamic_cast<ScriptActionInteractRect*>(action.get()) ? "212"
                           : dynamic_cast<ScriptActionJump*>(action.get())         ? "199"
                           : dynamic_cast<FakeAction*>(action.get())               ? "fake"
                                                                                   : "other";
        EXPECT_STREQ(made ? made : "none", c.made ? c.made : "none") << c.type;
        if (action) {
            EXPECT_EQ(action->script, script);
            EXPECT_EQ(action->env, level.env.get());
        }
    }
    // Unregistered, a type has no class and makes nothing, logged once.
    ScriptMachine::RegisterAction(199, nullptr);
    EXPECT_EQ(std::unique_ptr<ScriptAction>(ScriptMachine::CreateAction(Record(199), script)), nullptr);
    // The second attempt is there for the log: two failures for one type must leave a single line.
    std::unique_ptr<ScriptAction>(ScriptMachine::CreateAction(Record(199), script));
    EXPECT_EQ(CountLines(log.Lines(), "type 199 has no class yet"), 1u);
    // Type 200 was already tried in the loop above under this same capture, so a message would
    // show up here.
    EXPECT_EQ(CountLines(log.Lines(), "type 200"), 0u) << "an actor type is no action";
    EXPECT_EQ(CountLines(log.Lines(), "type 213"), 0u);
    // A registered class replaces nothing built in once the registry is cleared.
    ScriptMachine::RegisterAction(199, &MakeFake);
    EXPECT_NE(std::unique_ptr<ScriptAction>(ScriptMachine::CreateAction(Record(199), script)), nullptr);
    // Registering a class does not turn a gap into an action type: 200 still makes nothing.
    ScriptMachine::RegisterAction(200, &MakeFake);
    EXPECT_EQ(std::unique_ptr<ScriptAction>(ScriptMachine::CreateAction(Record(200), script)), nullptr);
}

TEST(ScriptActionTest, OnlyRectAndActorBoxWaitsStayOnTheirLayer) {
    const std::vector<uint16_t> local = {210, 212, 214, 215, 216, 217, 219, 222};
    for (uint16_t type = 180; type <= 222; ++type) {
        // A type missing from the list is expected to run everywhere: 180 gives true, 212 gives
        // false.
        const bool expected = std::find(local.begin(), local.end(), type) == local.end();
        EXPECT_EQ(ScriptAction::RunsEverywhere(type), expected) << type;
    }
}

TEST(ScriptActionTest, PixelPositionsAreCutTowardZero) {
    // A pixel is 4096 units. Division drops the fraction toward zero, so -4095 gives 0 and -8191
    // gives -1; an arithmetic shift would give -1 and -2.
    EXPECT_EQ(ScriptAction::PixelOf(-4095), 0);
    EXPECT_EQ(ScriptAction::PixelOf(-4096), -1);
    EXPECT_EQ(ScriptAction::PixelOf(-8191), -1);
    EXPECT_EQ(ScriptAction::PixelOf(4095), 0);
    EXPECT_EQ(ScriptAction::PixelOf(FixedFromInt(300) + 4095), 300);
    ScriptLevel level;
    GameLayer* layer = level.AddPlayfield("cave_pf_1.lyr", FakeLayer({{0, 'a', 1}}).Write());
    int32_t x = 7, y = 7;
    EXPECT_FALSE(ScriptAction::PlayerPixelPosition(level.env.get(), &x, &y)) << "no heroine";
    level.PlacePlayer(layer, 0, 0);
    // The position is set directly because PlacePlayer takes whole pixels. The y value is -8192 +
    // 1 = -8191, which is cut to -1.
    level.env->player->form->position = FixedVec2{-4095, FixedFromInt(-2) + 1};
    ASSERT_TRUE(ScriptAction::PlayerPixelPosition(level.env.get(), &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -1);
}

TEST(ScriptActionTest, AnAcceptedPressTakesConfirmJumpAttackAndDanceOnly) {
    GameTick::Get().newlyPressed = 0xFFFF;
    EXPECT_TRUE(ScriptAction::InteractPressed());
    ScriptAction::ConsumeInteractPress();
    // The four bits add up to 0x4046, so 0xBFB9 remains; the twelve other buttons do not count as
    // an interact press.
    EXPECT_EQ(GameTick::Get().newlyPressed, 0xFFFF & ~(0x4000 | 0x40 | 0x04 | 0x02));
    EXPECT_FALSE(ScriptAction::InteractPressed());
    // Clears the shared buttons so that no press leaks into a later test.
    GameTick::Get().newlyPressed = 0;
}

TEST(ScriptActionTest, RectsAreInclusivePixelsAndAnIndexPastTheTableIsRefused) {
    qzLayerWriter writer(2, 1);
    writer.AddActionRecord(212, 0, 1);
    // This 8-byte entry lies between the records and the script rects, so the reader has to skip
    // it to find rect 0.
    writer.AddRect8({1, 2, 3, 4});
    writer.AddScriptRect(10, 20, 30, 40);
    // The largest 16-bit value must come back as 65535; read as signed it would be -1.
    writer.AddScriptRect(65535, 65535, 65535, 65535);
    const std::vector<uint8_t> bytes = writer.Write();
    LayerFile file;
    ASSERT_TRUE(file.Open(bytes.data(), uint32_t(bytes.size()), "r.lyr"));
    // Where the rects lie: after the map, the records and the 8-byte entries.
    const size_t at = 20 + 6 * 2 + 20 + 8;
    EXPECT_EQ(bytes[at], 10);
    // A rect is four 16-bit values with the low byte first, so bottom, the fourth, starts at
    // offset 6.
    EXPECT_EQ(bytes[at + 6], 40);
    ScriptRect rect;
    ASSERT_TRUE(ScriptRect::Read(file, 0, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 30);
    EXPECT_EQ(rect.bottom, 40);
    // Both corners belong to the rect; one pixel further, x = 31 or y = 19, is outside.
    EXPECT_TRUE(rect.Contains(10, 20));
    EXPECT_TRUE(rect.Contains(30, 40));
    EXPECT_FALSE(rect.Contains(31, 40));
    EXPECT_FALSE(rect.Contains(10, 19));
    ASSERT_TRUE(ScriptRect::Read(file, 1, &rect));
    EXPECT_EQ(rect.right, 65535);
    // With two rects in the table, index 2 is the first one refused.
    EXPECT_FALSE(ScriptRect::Read(file, 2, &rect));
}

TEST(ScriptActionTest, ColourTable) {
    const uint32_t expected[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
                                 0x00FFFF, 0x007FFF, 0x7F00FF, 0xFF007F, 0xFF7F00, 0x7FFF00, 0x00FF7F};
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(ScriptColourTable::Colour(i), expected[i]) << i;
    // The table has 14 entries; an index past its end gives white instead of reading beyond it.
    EXPECT_EQ(ScriptColourTable::Colour(14), 0xFFFFFFu);
    EXPECT_EQ(ScriptColourTable::Colour(255), 0xFFFFFFu);
}

// The script object list, then the actor list, then the enemy list; the first match of a list wins.
TEST(ScriptActionTest, ActorsAreFoundByScriptObjectIdInListOrder) {
    ScriptLevel level;
    GameLayer* layer = level.AddPlayfield("cave_pf_1.lyr", FakeLayer({{0, 'a', 1}}).Write());
    ScriptMachine& machine = level.Start();
    auto add = [&](uint32_t list, uint8_t id) {
        auto* e = new GameEntity(level.env.get(), layer);
        e->scriptObjectId = id;
        layer->lists[list].Append(e);
        return e;
    };
    // The enemy is added first but loses to the NPC with the same id, so the order of the lists
    // decides, not the order of creation.
    GameEntity* enemy = add(GameLayer::kList_Enemies, 5);
    GameEntity* npc = add(GameLayer::kList_Npcs, 5);
    GameEntity* npc6 = add(GameLayer::kList_Npcs, 6);
    // A second actor with id 6, further back in the same list, must not be returned.
    add(GameLayer::kList_Npcs, 6);
    GameEntity* effect = add(GameLayer::kList_Effects, 8);
    ScriptAction action(level.env.get(), machine.slots[0]);
    EXPECT_EQ(action.FindActor(5), npc);
    EXPECT_EQ(action.FindActor(6), npc6);
    EXPECT_EQ(action.FindActor(8), nullptr) << "the effect list is not searched";
    // The static lookup searches exactly the list it is given, so it finds the effect that
    // FindActor passes over.
    EXPECT_EQ(ScriptAction::FindActorById(layer->lists[GameLayer::kList_Effects], 8), effect);
    EXPECT_EQ(ScriptAction::FindActorById(layer->lists[GameLayer::kList_Enemies], 5), enemy);
    // The script object list is searched first, so a new entry there hides the NPC found until
    // now.
    add(GameLayer::kList_Scripted, 5);
    EXPECT_NE(action.FindActor(5), npc);
}

} // namespace script_action_test
