/*
 * Builds the HUD on a bare level, steps it with chosen inputs and reads back the positions, sprite
 * frames and banner it arrived at. The level owns the GUI manager that the banner is placed in, so
 * the HUD is made after the level and dropped before it. Save data, the pause flag, the player's
 * form and the achievement table are global, and the fixture puts them in a known state. Area
 * titles follow from the scene in the save and the level's current room, which must both be
 * written before the title is asked for.
 */
#include "game/ui/TopHud.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gfx/GuiImage.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/ui/Letterbox.h"
#include "game/world/GameStateStack.h"
#include "game/world/LevelScreenRegistry.h"
#include "game/world/PlayerFormManager.h"
#include "tests/game/ui/HudTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"

namespace {

using hud_test::Px;

// Holds a level and, once Make is called, a HUD on it. The last test leaves the HUD pointer empty
// and uses the one the level makes.
class TopHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        hud_test::FreshSave();
        hud_test::SetHolders(3);
        AchievementTable::Init(nullptr, 0);
        GamePaused = 0;
        // Cleared here because a test can leave it set: the ocean test ends with the form at 3.
        PlayerTargetForm = 0;
        level = std::make_unique<EnvBase>(&flags);
    }
    // The HUD points into the level and takes its banner out of the level's manager when it goes,
    // so it has to go first.
    void TearDown() override {
        view.reset();
        level.reset();
        GamePaused = 0;
        AchievementTable::Shutdown();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
    }
    // Kept out of SetUp because the constructor reads the story flag, which a test may want to set
    // beforehand.
    void Make() { view = std::make_unique<hud::TopHud>(level.get()); }
    // The default inputs have control accepted and no pause, so plain Frames(n) lets the HUD slide
    // in and the banner count down.
    void Frames(int n, hud::TopHud::Inputs in = {}) {
        for (int i = 0; i < n; ++i) view->UpdateItemIcons(in);
    }
    static void SetPlace(uint8_t scene) {
        // The location is copied, changed and written back whole, so its other fields keep their
        // values.
        GameLocation l = GameData::Get().Location();
        l.levelIndex = scene;
        GameData::Get().SetLocation(l);
    }
    // Scene and room are stored before the call, which takes no arguments and picks its banner
    // from them.
    void Enter(uint8_t scene, int32_t room) {
        SetPlace(scene);
        level->currentRoom = room;
        view->ShowAreaTitle();
    }
    // Looked up afresh on each call, since entering another place can replace the element. The
    // result is null while there is no banner.
    GuiImage* Banner() const { return dynamic_cast<GuiImage*>(level->gui.Element(hud::TopHud::kBannerId)); }
    // Every piece at its home place.
    void ExpectHome() const {
        // Hearts run to the right 12 pixels apart, so the fourth is at x 66. Keys run to the left
        // by 20, so the second is at 225, and the three digits stand at 242, 246 and 250.
        for (uint32_t k = 0; k < hud::TopHud::kHearts; ++k)
            EXPECT_EQ(view->hearts[k]->position, (FixedVec2{Px(30 + 12 * int32_t(k)), Px(11)}));
        for (uint32_t i = 0; i < hud::TopHud::kKeys; ++i)
            EXPECT_EQ(view->keys[i]->position, (FixedVec2{Px(245 - 20 * int32_t(i)), Px(190)}));
        for (uint32_t i = 0; i < hud::TopHud::kDigits; ++i)
            EXPECT_EQ(view->digits[i]->position, (FixedVec2{Px(242 + 4 * int32_t(i)), Px(4)}));
        EXPECT_EQ(view->gemIcon->position, (FixedVec2{Px(253), 4}));
        for (const auto* sprite : {view->meter.get(), view->itemFrame.get(), view->icon.get()})
            EXPECT_EQ(sprite->position, (FixedVec2{Px(12), Px(22)}));
        EXPECT_EQ(view->notice->position, (FixedVec2{Px(256), Px(192)}));
    }

    // Members die in reverse order, so the flags, which the level is given by address, and the
    // resources outlast the level and the HUD.
    sprite_test::ResourceService resources;
    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> level;
    std::unique_ptr<hud::TopHud> view;
};

// A heart holds four quarters and its frame is 17 less the quarters in it. Health 7 over three
// holders splits into 4, 3 and 0, which gives frames 13, 14 and 17.
TEST_F(TopHudTest, HeartsFillByQuartersForEachHolder) {
    const struct {
        uint8_t holders, health;
        std::vector<uint8_t> frames;
    } cases[] = {
        {3, 10, {13, 13, 15}}, // full, full, half
        {3, 0, {17, 17, 17}},
        {3, 7, {13, 14, 17}},
        {5, 13, {13, 13, 13, 16, 17}}, // a quarter, then empty
        {7, 28, {13, 13, 13, 13, 13, 13, 13}},
    };
    Make();
    for (const auto& c : cases) {
        // Holders and health change after the HUD is made, so a single update has to pick both up.
        // Only the first holders entries are compared.
        hud_test::SetHolders(c.holders);
        hud_test::SetHealth(c.health);
        Frames(1);
        EXPECT_EQ(std::vector<uint8_t>(view->heartFrame, view->heartFrame + c.holders), c.frames)
            << int(c.holders) << " holders, health " << int(c.health);
    }
}

TEST_F(TopHudTest, GemDigitsMeterAndItemIcon) {
    const struct {
        uint32_t gems;
        uint8_t hundreds, tens, units;
    } gemCases[] = {{999, 9, 9, 9}, {7, 0, 0, 7}, {120, 1, 2, 0}, {1500, 9, 9, 9}};
    Make();
    for (const auto& c : gemCases) {
        GameData::Get().SetGems(c.gems);
        Frames(1);
        // A digit's frame is its value plus one, as 0 has a frame of its own: 7 gems show as 007
        // with frames 1, 1 and 8. Amounts over 999 show as 999, as the 1500 case checks.
        EXPECT_EQ(view->digitFrame[0], c.hundreds + 1) << c.gems;
        EXPECT_EQ(view->digitFrame[1], c.tens + 1) << c.gems;
        EXPECT_EQ(view->digitFrame[2], c.units + 1) << c.gems;
    }
    const struct {
        uint8_t item;
        uint16_t magic;
        uint8_t icon, row, meter;
    } cases[] = {
        {1, 100, 6, 15, 19}, {2, 0, 7, 15, 69},   {4, 51, 3, 13, 44},
        {6, 1, 5, 13, 69},   {7, 99, 8, 10, 20},  {9, 50, 10, 5, 44},
        {12, 2, 2, 13, 68},  {3, 10, 18, 15, 64}, {13, 10, 18, 15, 64}, // no icon: the HUD sheet's blank
    };
    for (const auto& c : cases) {
        hud::TopHud::Inputs in;
        in.selectedItem = c.item;
        in.magic = c.magic;
        Frames(1, in);
        EXPECT_EQ(view->iconFrame, c.icon) << int(c.item);
        EXPECT_EQ(view->iconRow, c.row) << int(c.item);
        EXPECT_EQ(view->iconFromItemSheet, c.icon != hud::TopHud::kNoIconFrame);
        // The meter frame is 69 less half the magic, rounded down: 100 gives 19, and 51 gives 69 -
        // 25 = 44, the same as 50.
        EXPECT_EQ(view->meterFrame, c.meter) << c.magic;
    }
}

TEST_F(TopHudTest, WithoutTheStoryFlagTheHudSlidesInOverThirtyFrames) {
    Make();
    // Thirty steps out means 30 pixels on both axes, towards the piece's own corner: the first
    // heart goes from (30, 11) to (0, -19), the first key from (245, 190) to (275, 220).
    EXPECT_EQ(view->slideSteps, 30);
    EXPECT_EQ(view->hearts[0]->position, (FixedVec2{Px(0), Px(-19)}));
    EXPECT_EQ(view->keys[0]->position, (FixedVec2{Px(275), Px(220)}));
    Frames(29);
    EXPECT_EQ(view->slideSteps, 1);
    EXPECT_NE(view->hearts[0]->position, (FixedVec2{Px(30), Px(11)}));
    Frames(1);
    EXPECT_EQ(view->slideSteps, 0);
    ExpectHome();
    // Without control it slides out a pixel a frame, 30 at most.
    hud::TopHud::Inputs noControl;
    noControl.controlAccepted = false;
    // Ten frames more than the slide is long, so a count that ran past 30 would show. The last
    // digit ends at (250 + 30, 4 - 30).
    Frames(40, noControl);
    EXPECT_EQ(view->slideSteps, 30);
    EXPECT_EQ(view->digits[2]->position, (FixedVec2{Px(280), Px(-26)}));
}

TEST_F(TopHudTest, WithTheStoryFlagTheHudStartsInPlace) {
    GameData::Get().SetFlag(hud::TopHud::kStoryList, hud::TopHud::kStoryHudInPlace, true);
    Make();
    EXPECT_EQ(view->slideSteps, 0);
    ExpectHome();
}

TEST_F(TopHudTest, APauseMidSlideHoldsItAndTheSlideEndsAtHomeAfter) {
    Make();
    Frames(10);
    const FixedVec2 heart = view->hearts[3]->position;
    hud::TopHud::Inputs paused;
    paused.paused = true;
    // Ten of the thirty steps are done, and five paused frames must use up none of the remaining
    // twenty. A step lost or doubled by the pause would leave the pieces off their home places at
    // the end.
    Frames(5, paused);
    EXPECT_EQ(view->slideSteps, 20);
    EXPECT_EQ(view->hearts[3]->position, heart);
    Frames(20);
    EXPECT_EQ(view->slideSteps, 0);
    ExpectHome();
}

TEST_F(TopHudTest, FirstVisitsShowTheirBannerOnce) {
    const struct {
        uint8_t scene;
        int32_t room;
        uint8_t list, bit;
        uint32_t banner;
    } cases[] = {
        {188, 2, 5, 25, 7}, {189, 6, 5, 24, 6},  {193, 1, 3, 19, 4}, {204, 9, 4, 42, 9}, {214, 1, 4, 38, 0},
        {214, 6, 4, 40, 8}, {214, 12, 4, 39, 5}, {216, 1, 5, 23, 3}, {216, 8, 5, 22, 2}, {217, 0, 4, 41, 1},
    };
    Make();
    for (const auto& c : cases) {
        view->bannerTimer = 0;
        // The neighbouring room is used, except that room 10 is swapped for 3, which happens for
        // scene 204 with its room 9.
        Enter(c.scene, c.room + 1 == 10 ? 3 : c.room + 1); // a room without a banner of its own
        // These two scenes are left out because their flag may already be set by the first entry;
        // the fade test, for one, gets its banner from room 1 of scene 217.
        if (c.scene != 204 && c.scene != 217) {
            EXPECT_FALSE(GameData::Get().TestFlag(c.list, c.bit));
        }
        Enter(c.scene, c.room);
        EXPECT_TRUE(GameData::Get().TestFlag(c.list, c.bit)) << int(c.scene) << " room " << c.room;
        ASSERT_NE(Banner(), nullptr);
        EXPECT_EQ(Banner()->textureName, hud::TopHud::BannerTexture(c.banner));
        EXPECT_EQ(view->bannerTimer, hud::TopHud::kBannerFrames);
        // Again: the flag is set, no banner starts.
        view->bannerTimer = 0;
        Enter(c.scene, c.room);
        EXPECT_EQ(view->bannerTimer, 0) << int(c.scene) << " room " << c.room;
    }
    // One banner at a time in the manager.
    EXPECT_EQ(level->gui.ElementCount(), 1u);
    view.reset();
    EXPECT_EQ(level->gui.ElementCount(), 0u);
}

TEST_F(TopHudTest, TheBannerFadesInHoldsFadesOutAndHidesWhilePaused) {
    Make();
    Enter(217, 1);
    ASSERT_NE(Banner(), nullptr);
    // Centred less 112 px, through the widget's own x (which keeps it 128 px further right).
    GuiImage placed(0, 0, 0, 0, 2, nullptr, false, 1.0f, 1.0f);
    // The same x is sent through another image's SetX, so the expected value carries the widget's
    // own offset. A width of 256 gives (480 - 256) / 2 - 112 = 0 before that offset is added.
    placed.SetX((480 - Banner()->width) / 2 - 112);
    EXPECT_EQ(Banner()->x, placed.x);
    // The alpha after the update that leaves t frames.
    const struct {
        uint8_t t;
        float alpha;
        uint8_t blended;
    } steps[] = {{209, 1.0f / 31, 1}, {149, 1.0f, 0},    {148, 1.0f, 0}, {31, 1.0f, 0},
                 {30, 30.0f / 31, 1}, {1, 1.0f / 31, 1}, {0, 0.0f, 1}};
    for (const auto& s : steps) {
        while (view->bannerTimer > s.t) Frames(1);
        // On the way out the alpha is t / 31: 30 frames left give 30/31, and 31 still give full.
        // Blending is on just while the alpha is below one, including at zero.
        EXPECT_NEAR(view->bannerAlpha, s.alpha, 1e-6) << int(s.t);
        EXPECT_NEAR(Banner()->alpha, s.alpha, 1e-6) << int(s.t);
        EXPECT_EQ(view->bannerBlended, s.blended) << int(s.t);
        EXPECT_TRUE(Banner()->visible);
        if (s.t == 148) {
            // Paused: hidden and held.
            hud::TopHud::Inputs paused;
            paused.paused = true;
            Frames(7, paused);
            EXPECT_FALSE(Banner()->visible);
            EXPECT_EQ(view->bannerTimer, 148);
            Frames(1);
            EXPECT_TRUE(Banner()->visible);
            EXPECT_EQ(view->bannerTimer, 147);
        }
    }
    // At zero frames left the banner is still marked visible with alpha 0; it takes one more
    // update to hide it.
    Frames(1);
    EXPECT_FALSE(Banner()->visible);
}

TEST_F(TopHudTest, TheOceanLatchAwardsGrimletcideOnceFromRoomTwo) {
    LogCapture log;
    const auto awards = [&] {
        int n = 0;
        for (const std::string& line : log.Lines())
            n += line.find("Acquired Achievement") != std::string::npos;
        return n;
    };
    // The latch is kept on the level, not in the HUD: room 12 sets it to 1 or 2 by the form the
    // player has there, and room 2 awards only on 2. Repeating room 2 must not log a second award.
    Make();
    // Entered as a human: latch 1, room 2 gives nothing.
    Enter(hud::TopHud::kOceanScene, 12);
    EXPECT_EQ(level->topHud.mermaidRun, 1);
    Enter(hud::TopHud::kOceanScene, 2);
    EXPECT_FALSE(IsAchievementUnlocked(hud::TopHud::kGrimletcide));
    // As the mermaid, with room 12's flag already set: the latch is set all the same.
    PlayerTargetForm = 3;
    Enter(hud::TopHud::kOceanScene, 12);
    EXPECT_EQ(level->topHud.mermaidRun, 2);
    Enter(hud::TopHud::kOceanScene, 2);
    EXPECT_TRUE(IsAchievementUnlocked(hud::TopHud::kGrimletcide));
    EXPECT_EQ(awards(), 1);
    // Cleared before the last entry so that a banner started by room 2 would show up in the timer.
    view->bannerTimer = 0;
    Enter(hud::TopHud::kOceanScene, 2);
    EXPECT_EQ(awards(), 1);
    // Room 2 shows no banner of its own.
    EXPECT_EQ(view->bannerTimer, 0);
}

TEST_F(TopHudTest, TheLevelMakesTheInstalledHudAndBarsAndDropsThemFirst) {
    LevelScreenRegistry& screens = LevelScreenRegistry::Get();
    // The registry is a singleton, so a copy is kept and put back at the end; later tests then
    // build levels without the installed screens.
    const LevelScreenRegistry saved = screens;
    hud::Install();
    // Levels make their screens as they are constructed, so the one from SetUp is no use here and
    // a new one is built after Install.
    level.reset();
    level = std::make_unique<EnvBase>(&flags);
    ASSERT_NE(level->topHud.view, nullptr);
    ASSERT_NE(level->letterbox.view, nullptr);
    SetPlace(217);
    level->currentRoom = 0;
    level->topHud.ShowAreaTitle();
    EXPECT_NE(Banner(), nullptr);
    // The stand-in keeps counting and forwards.
    EXPECT_EQ(level->topHud.areaTitles, 1u);
    level.reset();
    screens = saved;
}

} // namespace
