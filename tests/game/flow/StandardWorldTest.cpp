/*
 * Builds worlds from small levels written in memory and checks how they start, pause and fail. The
 * slot's stored location chooses the level: a level index if one is set, otherwise the start of
 * the area, which is also the fallback for an index that gives no level. A world that could not
 * build its level stays alive without player or camera and asks for the title from its update.
 * Button presses become requests that a later update carries out, so the tests press first and
 * then run another tick. Progress, state stack, fade, pause and player form are global, and the
 * fixture resets them around each test.
 */
#include "game/flow/StandardWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/platform/GameSuspend.h"
#include "game/core/AssetNameTable.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzTestHeroine.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTypesetWriter.h"

namespace {

class StandardWorldTest : public ::testing::Test {
protected:
    // Declared before the resources and the world, so it is destroyed after both and the heroine's
    // forms outlast the player that uses them.
    TestHeroineScope testForms; // the levels' heroine
    void SetUp() override {
        // What follows is global state that a test before this one may have changed. The world
        // reads it while it is built, so it has to be in place before a test creates one.
        GameData::Get().MakeFresh();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        GameTick::Get().newlyPressed = 0;
        GamePaused = 0;
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerControlByte = 1;
        SetWindowHasFocus(true);
        ClearEngineSuspendFlags();
        // One playfield: room 0 the whole 256 x 256 px level, door 0 a marker.
        qzLayerWriter layer(1, 1);
        layer.AddRect8({0, 0, 255, 255});
        // The edges are inclusive, so 96 to 111 and 192 to 207 make a marker of 16 x 16 px.
        layer.AddRect16({96, 192, 111, 207, 1, 0, 0, 0});
        Add("cave_pf_1.lyr", layer.Write());
    }
    void TearDown() override {
        // The world goes first, while the resources it was built from and the global stack and
        // fade still exist.
        world.reset();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        GamePaused = 0;
        ClearEngineSuspendFlags();
    }
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) { resources.Add(name, bytes); }
    // Adds a scene with the fixture's playfield as its one layer. A scene refers to a layer by its
    // index in the asset name table and not by its name, so the layer file must be served under
    // exactly that name.
    void AddScene(const char* name) {
        qzSceneWriter scene;
        scene.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1.lyr")));
        Add(name, scene.Write());
    }
    static void SetArea(uint8_t area, uint8_t level) {
        // Changes a copy of the whole location, so the room and the playfield keep their values. A
        // level of 255 means that none is stored and the area decides.
        GameLocation l = GameData::Get().Location();
        l.stateNumber = area;
        l.levelIndex = level;
        GameData::Get().SetLocation(l);
    }
    // The buttons count as newly pressed for one update and are cleared afterwards, so the updates
    // a test runs next do not see a second press.
    void Press(uint16_t buttons) {
        GameTick::Get().newlyPressed = buttons;
        world->Update();
        GameTick::Get().newlyPressed = 0;
    }

    // Declared before the world and so destroyed after it.
    sprite_test::ResourceService resources;
    std::unique_ptr<StandardWorld> world;
};

TEST(StandardEnvAreaTest, AreasGiveTheirStarts) {
    const struct {
        uint32_t area;
        const char* prefix;
        uint8_t room, playfield;
    } cases[] = {{13, "layergym0_", 0, 0}, {19, "ocean0_", 2, 3}, {21, "intro_ambush_", 0, 1},
                 {23, "cave0_", 51, 2},    {39, "lab1_", 0, 2},   {47, "genieboss_", 0, 0}};
    // The list includes both ends of the range, 13 and 47. Their neighbours 12 and 48 must give a
    // null pointer, which callers have to check before they use the result.
    for (const auto& c : cases) {
        const StandardEnv::Area* area = StandardEnv::AreaStart(c.area);
        ASSERT_NE(area, nullptr) << c.area;
        EXPECT_STREQ(area->prefix, c.prefix);
        EXPECT_EQ(area->room, c.room) << c.area;
        EXPECT_EQ(area->playfield, c.playfield) << c.area;
    }
    EXPECT_EQ(StandardEnv::AreaStart(12), nullptr);
    EXPECT_EQ(StandardEnv::AreaStart(48), nullptr);
}

TEST_F(StandardWorldTest, AreaWithoutLevelIndexLoadsItsPrefixAtItsRoomAndPlayfield) {
    AddScene("cave0_0.scn");
    SetArea(23, 255);
    LogCapture log;
    world = std::make_unique<StandardWorld>(23);
    // The area's prefix "cave0_" was completed to a scene name, and the index of that scene is
    // written back to the slot in place of 255.
    EXPECT_EQ(GameData::Get().Location().levelIndex, AssetNameTable::Find("cave0_0.scn"));
    ASSERT_TRUE(world->Env()->Built());
    // Room 51 and playfield 2 were asked for; this level has neither, so both fall back to 0.
    EXPECT_TRUE(log.Contains("playfield 2 past the 1 playfields"));
    EXPECT_TRUE(log.Contains("room 51 past the 1 doors"));
    EXPECT_EQ(world->Env()->currentPlayfield, 0);
    EXPECT_EQ(GameData::Get().Location().room, 0);
}

TEST_F(StandardWorldTest, LevelIndexOverridesTheArea) {
    AddScene("lab3_1.scn");
    // Index 202 is the served lab3_1.scn. Area 23 alone would lead to the "cave0_" levels, so the
    // log line shows which of the two won.
    SetArea(23, 202);
    LogCapture log;
    world = std::make_unique<StandardWorld>(23);
    EXPECT_TRUE(log.Contains("level to load is: lab3_"));
    EXPECT_TRUE(world->Env()->Built());
    EXPECT_EQ(GameData::Get().Location().room, 0); // the area's room 51 was not applied
}

TEST_F(StandardWorldTest, AStoredLevelThatGivesNoLevelFallsBackToTheAreasStart) {
    AddScene("cave0_0.scn");
    const struct {
        const char* name;
        uint8_t level;
    } cases[] = {{"not a scene", 100},
                 {"a scene without files", uint8_t(AssetNameTable::Find("lab3_1.scn"))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fallback writes the area's level and room into the location, so each case needs
        // fresh progress.
        GameData::Get().MakeFresh();
        SetArea(23, c.level);
        GameLocation l = GameData::Get().Location();
        // The stored room 7 differs from the area's room 51. Both lie past the single door and
        // would end at room 0, so the number in the log is what tells them apart.
        l.room = 7;
        GameData::Get().SetLocation(l);
        LogCapture log;
        world = std::make_unique<StandardWorld>(23);
        EXPECT_TRUE(log.Contains("gives no level, the start of area 23 instead"));
        ASSERT_TRUE(world->Env()->Built());
        EXPECT_EQ(GameData::Get().Location().levelIndex, AssetNameTable::Find("cave0_0.scn"));
        EXPECT_TRUE(log.Contains("room 51 past the 1 doors")) << "the area's room, not the stored one";
        // An assignment from make_unique builds the new world before it destroys the old one; the
        // reset keeps two from existing at once.
        world.reset();
    }
}

TEST_F(StandardWorldTest, BadLocationsAskForTheTitleOnceTheSwitchIsOver) {
    const struct {
        uint8_t area, level;
    } cases[] = {{12, 255}, {48, 255}, {23, 255} /* no cave scene */, {23, 5} /* not a scene */};
    for (const auto& c : cases) {
        GameStateStack::Get().Reset();
        SetArea(c.area, c.level);
        LogCapture log;
        world = std::make_unique<StandardWorld>(c.area);
        EXPECT_FALSE(world->Env()->Built());
        EXPECT_FALSE(world->Env()->player);
        EXPECT_FALSE(world->Env()->camera);
        // While the stack is busy the failed world must hold its request back. The next update
        // after the switch may make it, and a further one must do no harm.
        GameStateStack::Get().busy = true; // the switch into the world still runs
        world->Update();
        EXPECT_FALSE(log.Contains("back to the title")) << int(c.area);
        GameStateStack::Get().busy = false;
        world->Update();
        world->Update();
        EXPECT_TRUE(log.Contains("back to the title")) << int(c.area);
        EXPECT_EQ(GameStateStack::Get().Top(), StandardWorld::kTitleState);
        EXPECT_TRUE(GameStateStack::Get().fadeOutPending);
    }
}

// A level whose only playfield cannot be read (cut, zeroed, missing) or whose tile-type set holds no
// usable type (zeroed) is not built: no heroine falls through it, no palette is asked for in a
// placeholder's name, the broken file is named and no line is said twice, the slot's location stays as
// it was, and the title is asked for once the switch is over.
TEST_F(StandardWorldTest, ALevelWhosePlayfieldOrTileTypesCannotBeReadIsNotBuilt) {
    qzLayerWriter writer(1, 1);
    writer.AddRect8({0, 0, 255, 255});
    writer.AddRect16({96, 192, 111, 207, 1, 0, 0, 0});
    writer.SetTileTypeAsset(uint16_t(AssetNameTable::Find("types.typ")));
    const std::vector<uint8_t> layer = writer.Write();
    qzTypesetWriter typeset;
    typeset.Add(qzTypesetWriter::Solid(7, 7));
    const std::vector<uint8_t> types = typeset.Write();
    // Keeps the first half of the bytes, so the file begins like a proper playfield and ends too
    // early.
    const std::vector<uint8_t> cut(layer.begin(), layer.begin() + std::ptrdiff_t(layer.size() / 2));
    const struct {
        // An empty layer stands for a file that does not exist, in contrast to one that exists and
        // cannot be read.
        const char* what;
        std::optional<std::vector<uint8_t>> layer;
        std::vector<uint8_t> types;
        const char* named; // none: the level is built
    } cases[] = {
        {"as written", layer, types, nullptr},
        {"playfield cut", cut, types, "cave_pf_1.lyr"},
        {"playfield zeroed", std::vector<uint8_t>(layer.size(), 0), types, "cave_pf_1.lyr"},
        {"playfield missing", std::nullopt, types, "cave_pf_1.lyr"},
        {"tile types zeroed", layer, std::vector<uint8_t>(types.size(), 0), "types.typ"},
    };
    const uint8_t level = uint8_t(AssetNameTable::Find("cave0_0.scn"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameStateStack::Get().Reset();
        // Each case serves its own files. The fixture's service already has a cave_pf_1.lyr, which
        // the case with the missing playfield must not find.
        sprite_test::ResourceService own;
        if (c.layer) own.Add("cave_pf_1.lyr", *c.layer);
        own.Add("types.typ", c.types);
        qzSceneWriter scene;
        scene.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1.lyr")));
        own.Add("cave0_0.scn", scene.Write());
        GameData::Get().MakeFresh();
        // The state the file select stores as it starts a slot: its area starts in another level, which
        // must not stand in for this one.
        SetArea(21, level);
        const GameLocation before = GameData::Get().Location();
        LogCapture log;
        world = std::make_unique<StandardWorld>(21);
        EXPECT_EQ(world->Env()->Built(), c.named == nullptr);
        if (c.named) {
            EXPECT_FALSE(world->Env()->player);
            // Counts the log lines that name the broken file. At least one must exist and no
            // identical line may come twice, while different lines about the same file are
            // allowed.
            std::map<std::string, int> naming;
            for (const std::string& line : log.Lines())
                if (line.find(c.named) != std::string::npos) ++naming[line];
            EXPECT_FALSE(naming.empty());
            for (const auto& [line, count] : naming) EXPECT_EQ(count, 1) << line;
            EXPECT_FALSE(log.Contains("no file")) << "a placeholder taken for a file name";
            const GameLocation after = GameData::Get().Location();
            EXPECT_EQ(after.levelIndex, before.levelIndex);
            EXPECT_EQ(after.room, before.room);
            EXPECT_EQ(after.playfield, before.playfield);
            // The stack is not busy here, so a single update is enough to ask for the title.
            world->Update();
            EXPECT_TRUE(log.Contains("back to the title"));
            EXPECT_EQ(GameStateStack::Get().Top(), StandardWorld::kTitleState);
        }
        world.reset(); // before its files go
    }
}

TEST_F(StandardWorldTest, PauseToggleOpensOnTheNextTickAndClosesWithTheSecondPress) {
    AddScene("cave0_0.scn");
    SetArea(23, 255);
    world = std::make_unique<StandardWorld>(23);
    ASSERT_TRUE(world->Env()->Built());
    // Escape in state 11 (dead) does nothing.
    world->Env()->player->form->state = 11;
    // Two updates, the one inside Press and one more, because a pause that was accepted would take
    // effect only on the second.
    Press(kButton_Cancel);
    world->Update();
    EXPECT_FALSE(GamePaused);
    EXPECT_EQ(world->pauseSounds, 0u);
    world->Env()->player->form->state = 0;

    Press(kButton_Pause);
    EXPECT_FALSE(GamePaused); // requested only
    world->Update();
    EXPECT_TRUE(GamePaused);
    // Mode 2 is the pause menu and mode 1, further down, the subscreen; 0 means that the game
    // runs.
    EXPECT_EQ(world->flags.pauseMode, 2);
    EXPECT_EQ(world->pauseMenu.opens, 1u);
    EXPECT_EQ(world->pauseSounds, 1u);
    // Taken after the pause has begun, so the differences below belong to paused ticks alone. The
    // letterbox counter stands for the level's own update.
    const uint32_t layerFrames = world->Env()->letterbox.updates, draws = world->Env()->drawCount;
    const uint32_t played = GameData::Get().PlayTime();
    world->Update();
    // The level waits and the play time stands; only the pause icon and the HUD's child run. The
    // level is still drawn under the pause menu.
    EXPECT_EQ(world->Env()->letterbox.updates, layerFrames);
    EXPECT_EQ(GameData::Get().PlayTime(), played);
    EXPECT_EQ(world->Env()->topHud.childUpdates, 1u);
    EXPECT_EQ(world->Env()->drawCount, draws + 1);
    EXPECT_GT(world->pauseMenu.updates, 0u);

    Press(kButton_Pause);
    world->Update();
    EXPECT_FALSE(GamePaused);
    EXPECT_EQ(world->flags.pauseMode, 0);
    EXPECT_EQ(world->pauseMenu.closes, 1u);
    EXPECT_EQ(world->pauseSounds, 2u);

    Press(kButton_Inventory);
    world->Update();
    EXPECT_EQ(world->flags.pauseMode, 1);
    EXPECT_EQ(world->subscreen.opens, 1u);
    world->Update();
    EXPECT_GT(world->subscreen.draws, 0u);
}

// A pause menu asking a question or showing its options keeps the pause buttons: neither P nor the
// back press that leaves the options resumes the game; back on its buttons, P resumes again.
TEST_F(StandardWorldTest, ABusyPauseMenuKeepsThePauseButtons) {
    AddScene("cave0_0.scn");
    SetArea(23, 255);
    world = std::make_unique<StandardWorld>(23);
    ASSERT_TRUE(world->Env()->Built());
    Press(kButton_Pause);
    world->Update();
    ASSERT_TRUE(GamePaused);
    // Set by hand in place of an open question or options page; the world only looks at this flag.
    world->pauseMenu.busy = 1;
    for (uint16_t buttons : {uint16_t(kButton_Pause), uint16_t(kButton_Cancel), uint16_t(kButton_Inventory)}) {
        Press(buttons);
        // The two extra ticks give a wrongly accepted request time to show, since a pause toggle
        // acts one update after the press.
        world->Update();
        world->Update();
        EXPECT_TRUE(GamePaused) << buttons;
        EXPECT_EQ(world->flags.pauseMode, 2) << buttons;
        EXPECT_EQ(world->pauseMenu.closes, 0u) << buttons;
    }
    world->pauseMenu.busy = 0;
    Press(kButton_Pause);
    world->Update();
    EXPECT_FALSE(GamePaused);
    EXPECT_EQ(world->pauseMenu.closes, 1u);
}

// Paused by either button, the level stands still but is drawn every tick, under the pause menu and
// under the subscreen in any of its modes, which draws over it; the second press lets it run again.
TEST_F(StandardWorldTest, APausedLevelStandsStillAndStaysDrawn) {
    AddScene("cave0_0.scn");
    SetArea(23, 255);
    world = std::make_unique<StandardWorld>(23);
    ASSERT_TRUE(world->Env()->Built());
    world->Env()->player->form->state = 0;
    const struct {
        uint16_t button;
        uint8_t mode;
        uint8_t subscreenMode;
    } cases[] = {{kButton_Pause, 2, 0}, {kButton_Inventory, 1, Subscreen::kModeBlank}, {kButton_Inventory, 1, 0},
                 {kButton_Inventory, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SCOPED_TRACE(int(c.subscreenMode));
        Press(c.button);
        world->Update();
        ASSERT_TRUE(GamePaused);
        ASSERT_EQ(world->flags.pauseMode, c.mode);
        // Set after the subscreen has opened, to try its modes without playing through them. It
        // goes back to 0 before the press that closes it.
        world->subscreen.mode = c.subscreenMode;
        const uint32_t frames = world->Env()->letterbox.updates, draws = world->Env()->drawCount;
        // Three ticks must add exactly three draws and no level update.
        for (int i = 0; i < 3; ++i) world->Update();
        EXPECT_EQ(world->Env()->letterbox.updates, frames) << "it stands still";
        EXPECT_EQ(world->Env()->drawCount, draws + 3) << "it is drawn";
        world->subscreen.mode = 0;
        Press(c.button);
        world->Update();
        EXPECT_FALSE(GamePaused);
        // The pause ended in the update before this one; a further tick gives the level the chance
        // to move its counter past the old value.
        world->Update();
        EXPECT_GT(world->Env()->letterbox.updates, frames);
    }
}

TEST_F(StandardWorldTest, ThePlayerWearsTheSlotsCostumeAndHerHumanFormOnlyWhenSheIsInIt) {
    AddScene("cave0_0.scn");
    const struct {
        uint32_t word;
        uint8_t form;
        uint8_t manager, human;
    } cases[] = {{1, 0, 1, 1}, {1, 2, 1, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SetArea(23, 255);
        // The costume is a four-byte word in the slot's part of the progress, and the slots lie 80
        // bytes apart: slot 1 has its word 80 bytes after slot 0.
        std::memcpy(GameData::Get().Block() + GameData::kCostumeOffset + 80 * GameData::Get().CurrentSlot(),
                    &c.word, 4);
        // The form has to be set before the world is built, because the player is created in it.
        // With word 1 and form 2 the manager must hold costume 1, and the form itself is not
        // asked.
        PlayerLiveForm = PlayerTargetForm = c.form;
        world = std::make_unique<StandardWorld>(23);
        ASSERT_TRUE(world->Env()->Built());
        EXPECT_EQ(world->subscreen.costume, c.word) << int(c.form);
        EXPECT_EQ(world->Env()->player->costume, c.manager) << int(c.form);
        ASSERT_NE(world->Env()->player->form, nullptr);
        // Another form keeps the choice in the manager until she is human again.
        if (c.form == 0) {
            EXPECT_EQ(PlayerFormManager::Factory().Costume(*world->Env()->player->form), c.human);
        }
        world.reset();
    }
    PlayerLiveForm = PlayerTargetForm = 0;
}

TEST_F(StandardWorldTest, TheManagerTakesTheSelectedSlotsItemWhenSheOwnsIt) {
    AddScene("cave0_0.scn");
    GameData& data = GameData::Get();
    // The block stores one selection byte per slot. Its 6 is a place in the inventory and not an
    // item number: it leads to item 10, and to 0 when that item is not owned.
    data.Block()[GameData::kSelectedItemOffset + data.CurrentSlot()] = 6; // the storm puff's slot
    for (bool owned : {false, true}) {
        SetArea(23, 255);
        data.SetItemBit(10, owned);
        world = std::make_unique<StandardWorld>(23);
        ASSERT_TRUE(world->Env()->Built());
        EXPECT_EQ(world->Env()->player->selectedItem, owned ? 10 : 0);
        world.reset();
    }
}

TEST_F(StandardWorldTest, SuspendedWorldsDrawButDoNotRun) {
    AddScene("cave0_0.scn");
    SetArea(23, 255);
    world = std::make_unique<StandardWorld>(23);
    ASSERT_TRUE(world->Env()->Built());
    // One ordinary update first, so the frame counter is above 0 and is known to move before the
    // test expects it to stop.
    world->Update();
    const uint32_t frames = world->Env()->frameCounter, draws = world->Env()->drawCount;
    EXPECT_GT(frames, 0u);
    // The flag is global and stays set until TearDown clears it, also when a check in this test
    // fails.
    SetEngineSuspendFlag(0, true);
    world->Update();
    world->Update();
    EXPECT_EQ(world->Env()->frameCounter, frames);
    EXPECT_EQ(world->Env()->drawCount, draws + 2);
}

} // namespace
