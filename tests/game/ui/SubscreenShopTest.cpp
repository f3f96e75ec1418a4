// The shop and the warp list as modes of the panel: what is listed and can be bought, what a purchase
// takes and gives, the question, and the warp list's focus and answers.
#include "game/ui/SubscreenPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/ui/SubscreenTestSupport.h"

namespace {

using P = SubscreenPanel;

// Drives the shop through whole panel updates: a test sets up the save data, builds the panel,
// opens the shop and presses keys, then reads both the panel's fields and the save data.
class SubscreenShopTest : public subscreen_test::Fixture {
protected:
    // Builds a panel only when none exists, so save data must be set before this call, and a loop
    // over cases must call Make itself or it would reopen the previous case's panel. The host
    // starts out paused and a paused host makes OpenShopPanel do nothing, so the flag is cleared
    // first.
    void OpenShop() {
        if (!panel) Make();
        host.paused = false;
        panel->OpenShopPanel();
    }
    // listedRows holds row numbers of kShopTable, not item numbers, and just its first listedCount
    // entries count. The result keeps the order on screen.
    std::vector<uint8_t> ListedItems() const {
        std::vector<uint8_t> items;
        for (uint8_t k = 0; k < panel->listedCount; ++k)
            items.push_back(P::kShopTable[panel->listedRows[k]].item);
        return items;
    }
    bool Listed(uint8_t item) const {
        const auto items = ListedItems();
        return std::find(items.begin(), items.end(), item) != items.end();
    }
    // shopFocus is a position in the list, not an item number. It is written directly rather than
    // through keys, so ShowShopEntry has to follow to bring the shown entry and buyEnabled up to
    // date. A failed ASSERT leaves only this helper; the calling test goes on.
    void Focus(uint8_t item) {
        const auto items = ListedItems();
        const auto it = std::find(items.begin(), items.end(), item);
        ASSERT_NE(it, items.end()) << int(item) << " is not listed";
        panel->shopFocus = uint8_t(it - items.begin());
        panel->ShowShopEntry();
    }
    // Interact twice: ask, then yes.
    void BuyFocused() {
        // The first press opens the question only if the focused item can be bought. Yes is
        // already selected then, so the second press completes the purchase.
        Press(P::kButton_Interact);
        Press(P::kButton_Interact);
    }
};

TEST_F(SubscreenShopTest, OpeningPausesListsAndSavesTheSlots) {
    data.SetItemBit(4, true); // owned before the world began: never offered
    Make();
    OpenShop();
    EXPECT_EQ(host.pauseEntries, 1);
    EXPECT_EQ(panel->mode, P::kMode_Shop);
    EXPECT_EQ(panel->sceneName, "gameover_bottom.scn");
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_EQ(panel->shopDone, 0);
    // The order is the list's own, not numeric. Item 5 is here because item 4 is owned; without it
    // 5 stays off the list.
    EXPECT_EQ(ListedItems(), (std::vector<uint8_t>{1, 40, 2, 41, 5, 7, 10, 20, 21, 22, 3}));
    EXPECT_TRUE(Shown(P::kId_Ask));
    EXPECT_FALSE(Shown(P::kId_Exit));
    EXPECT_EQ(Text(P::kId_Name), "Potion");
    EXPECT_EQ(Text(P::kId_Price), "10");
    // The listed items fill the grid from slot 0 without gaps, so eleven items show slots 0 to 10
    // and hide the rest.
    for (uint8_t k = 0; k < P::kSlotCount; ++k) EXPECT_EQ(panel->slots[k].shown, k < 11) << int(k);
}

TEST_F(SubscreenShopTest, OpeningWhilePausedDoesNothing) {
    Make();
    host.paused = true;
    panel->OpenShopPanel();
    EXPECT_EQ(panel->mode, P::kMode_Inventory);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_EQ(host.pauseEntries, 0);
}

// Each case sits on one side of a limit. Item 40 gives three potions and the cap is 9, so 6 held
// is accepted (6 + 3 = 9) and 7 is refused. Item 41 does the same with vials. Item 1 costs 10, so
// 9 gems are too few, and item 20 needs a magic jam besides its 100 gems.
TEST_F(SubscreenShopTest, CapsAndPricesDecideTheBuyButton) {
    const struct {
        uint8_t item;
        uint16_t gems;
        uint8_t jams, potions, vials;
        bool enabled;
    } cases[] = {
        {1, 10, 0, 8, 0, true},    {1, 10, 0, 9, 0, false},   {1, 9, 0, 0, 0, false},
        {40, 25, 0, 6, 0, true},   {40, 25, 0, 7, 0, false},  {2, 15, 0, 0, 9, false},
        {41, 40, 0, 0, 7, false},  {41, 40, 0, 0, 6, true},   {20, 100, 1, 0, 0, true},
        {20, 100, 0, 0, 0, false}, {22, 999, 2, 0, 0, false}, {3, 20, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.item) << " gems " << c.gems << " potions " << int(c.potions));
        // Starts the save data afresh for each case. The host is not reset by this, and the old
        // panel stays until Make replaces it.
        SetUp();
        data.SetGems(c.gems);
        data.SetMagicJams(c.jams);
        data.SetPotions(c.potions);
        data.SetVials(c.vials);
        Make();
        OpenShop();
        Focus(c.item);
        EXPECT_EQ(panel->buyEnabled, c.enabled);
        // The host is shared by all cases, so earlier sounds are dropped to leave just the one
        // from the press below.
        host.sounds.clear();
        // A refused press still makes a sound, 167 instead of 119, but opens no question.
        Press(P::kButton_Interact);
        EXPECT_EQ(panel->confirmation, c.enabled ? 1 : 0);
        EXPECT_EQ(host.sounds, std::vector<int32_t>{c.enabled ? 119 : 167});
    }
}

TEST_F(SubscreenShopTest, BuyingFireballListsSpitfireAndGivesItOnClose) {
    data.SetGems(100);
    Make();
    OpenShop();
    EXPECT_FALSE(Listed(5));
    Focus(4);
    BuyFocused();
    // The fireball costs 30: 100 - 30 = 70. Gems and the list bit change at once, while the grid
    // slot waits in pending until the shop closes.
    EXPECT_EQ(data.Gems(), 70);
    EXPECT_TRUE(data.TestList6Bit(4));
    EXPECT_FALSE(Listed(4)) << "a bought weapon is not offered again";
    EXPECT_TRUE(Listed(5));
    EXPECT_EQ(panel->pending, std::vector<uint8_t>{4});
    EXPECT_EQ(panel->slots[0].item, 1) << "the grid shows the shop until it closes";

    // With no question open, Back closes the shop. Closing restores the saved slots first in
    // effect: slot 0 receives the pending item 4, and slot 9, which the eleven listed items had
    // filled, is hidden again.
    Press(P::kButton_Back);
    EXPECT_EQ(panel->shopDone, 1);
    EXPECT_EQ(panel->closeRequest, 1);
    EXPECT_EQ(panel->mode, P::kMode_Inventory);
    EXPECT_TRUE(panel->pending.empty());
    EXPECT_EQ(panel->slots[0].item, 4);
    EXPECT_TRUE(panel->slots[0].shown);
    EXPECT_FALSE(panel->slots[9].shown) << "slots come back as they were";
}

// Item 6 is bought with items 4 and 5 owned and exactly its price in hand, so both gems and jams
// must end at zero and not below.
TEST_F(SubscreenShopTest, FlamethrowerTakesGemsAndTwoJamsThatStayInTheCarousel) {
    data.SetGems(300);
    data.SetItemBit(4, true);
    data.SetItemBit(5, true);
    data.SetItemBit(15, true);
    data.SetMagicJams(2);
    Make();
    OpenShop();
    // Item 15 stands in the carousel once per magic jam, so two jams give a count of 2.
    EXPECT_EQ(carousel->Count(15), 2);
    Focus(6);
    BuyFocused();
    EXPECT_EQ(data.Gems(), 0);
    EXPECT_EQ(data.MagicJams(), 0);
    // A count of 0 means that the entry is still in the row with none left; an item that had left
    // would give -1.
    EXPECT_EQ(carousel->Count(15), 0);
    EXPECT_EQ(Text(P::kId_GemCount), "0");
    Press(P::kButton_Back);
    EXPECT_EQ(panel->slots[2].item, 6);
    EXPECT_TRUE(panel->slots[2].shown);
}

// Each case starts with no potions or vials, so the expected totals are also what one purchase
// gives: items 1 and 2 give one, items 40 and 41 give three.
TEST_F(SubscreenShopTest, PotionsCountUpAndStayOnTheList) {
    const struct { uint8_t item, potions, vials; } cases[] = {{1, 1, 0}, {40, 3, 0}, {2, 0, 1}, {41, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.item));
        SetUp();
        data.SetGems(999);
        Make();
        OpenShop();
        Focus(c.item);
        BuyFocused();
        EXPECT_EQ(data.Potions(), c.potions);
        EXPECT_EQ(data.Vials(), c.vials);
        EXPECT_TRUE(Listed(c.item));
    }
}

TEST_F(SubscreenShopTest, TheQuestionAnswersOneKeyAFrameAndBackSaysNo) {
    data.SetGems(999);
    Make();
    OpenShop();
    Press(P::kButton_Interact);
    ASSERT_EQ(panel->confirmation, 1);
    EXPECT_EQ(Text(P::kId_Name), "Buy this item?");
    EXPECT_TRUE(Shown(P::kId_Answer));
    EXPECT_FALSE(Shown(P::kId_Price));

    // While the question is open Back answers it and goes no further, so the shop stays open,
    // nothing is paid and the entry's name replaces the question.
    Press(P::kButton_Back);
    EXPECT_EQ(panel->confirmation, 0);
    EXPECT_EQ(panel->mode, P::kMode_Shop);
    EXPECT_EQ(panel->closeRequest, 0);
    EXPECT_EQ(data.Gems(), 999);
    EXPECT_EQ(Text(P::kId_Name), "Potion");

    // Ask again and move from yes to no. The last press holds two keys at once: if both were
    // handled in one frame, Interact would answer no and Back would then close the shop.
    Press(P::kButton_Interact);
    Press(P::kButton_Right);
    Press(P::kButton_Interact | P::kButton_Back); // no, once
    EXPECT_EQ(panel->confirmation, 0);
    EXPECT_EQ(data.Gems(), 999);
    EXPECT_EQ(panel->mode, P::kMode_Shop);
}

// Eleven items make a row of 0 to 5 and a row of 6 to 10. Down adds 6 and up takes 6 away, so 0
// goes to 6 and 7 to 1, but 5 stays because 11 is past the list. Left and right do not wrap
// between rows: 6 does not go back to 5, nor 5 on to 6.
TEST_F(SubscreenShopTest, FocusMovesInTheSixWideGrid) {
    const struct {
        uint8_t from;
        uint16_t press;
        uint8_t to;
    } cases[] = {{0, P::kButton_Down, 6},  {5, P::kButton_Down, 5},  {6, P::kButton_Left, 6},
                 {3, P::kButton_Left, 2},  {5, P::kButton_Right, 5}, {10, P::kButton_Right, 10},
                 {8, P::kButton_Right, 9}, {7, P::kButton_Up, 1},    {4, P::kButton_Up, 4}};
    Make();
    OpenShop();
    // Potions, vials, fireball, pike ball, storm puff, the two magics, the creme and the map.
    ASSERT_EQ(panel->listedCount, 11);
    for (const auto& c : cases) {
        panel->shopFocus = c.from;
        Press(c.press);
        EXPECT_EQ(panel->shopFocus, c.to) << int(c.from) << " by " << c.press;
    }
}

class SubscreenWarpTest : public subscreen_test::Fixture {
protected:
    // Bit k of unlocked opens warp entry k. Flags are only set here, never cleared, so a test that
    // opens the list repeatedly must call SetUp in between.
    void OpenWarp(uint8_t unlocked, uint8_t start) {
        for (uint8_t k = 0; k < 8; ++k)
            if (unlocked >> k & 1) data.SetFlag(GameData::kList_Warp, k, true);
        Make();
        host.paused = false;
        panel->OpenWarpPanel(start);
    }
};

// The focus starts on the first unlocked entry other than the start, and moves over locked ones.
// With 0b10100100 and start 2, entries 2, 5 and 7 are open: 2 is passed over, the focus is 5, down
// goes to 7 and up returns to 5. If only the start is open, the focus is 0 and the keys leave it
// there.
TEST_F(SubscreenWarpTest, FocusFollowsTheUnlockPattern) {
    const struct {
        uint8_t unlocked, start;
        int32_t focus, afterDown, afterUp;
    } cases[] = {
        {0xFF, 3, 0, 1, 0},       {0xFF, 0, 1, 2, 1},       {0b10100100, 2, 5, 7, 5},
        {0b10010110, 1, 2, 4, 2}, {0b00000001, 0, 0, 0, 0}, {0b00001000, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unlocked " << int(c.unlocked) << " start " << int(c.start));
        SetUp();
        OpenWarp(c.unlocked, c.start);
        EXPECT_EQ(panel->mode, P::kMode_Warp);
        EXPECT_EQ(panel->warpFocus, c.focus);
        Press(P::kButton_Down);
        EXPECT_EQ(panel->warpFocus, c.afterDown);
        Press(P::kButton_Up);
        EXPECT_EQ(panel->warpFocus, c.afterUp);
    }
}

TEST_F(SubscreenWarpTest, LockedEntriesShowQuestionMarks) {
    // Entries 0 and 2 are unlocked. Entry 0 is also the start, and still shows its name.
    OpenWarp(0b00000101, 0);
    const char* expected[8] = {"Lilac Fields", "???", "Seaside Retreat", "???", "???", "???", "???", "???"};
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(Text(P::kId_FirstWarpText + k), expected[k]) << k;
    EXPECT_TRUE(Shown(P::kId_MapImage));
    EXPECT_FALSE(Shown(P::kId_Background));
}

TEST_F(SubscreenWarpTest, ChoosingAnEntryStoresIt) {
    OpenWarp(0xFF, 0);
    // The focus begins at 1 because the start, 0, is passed over, so six steps reach 7.
    for (int i = 0; i < 6; ++i) Press(P::kButton_Down);
    ASSERT_EQ(panel->warpFocus, 7);
    Press(P::kButton_Interact);
    EXPECT_EQ(data.result, 7);
    EXPECT_EQ(panel->warpDone, 1);
    EXPECT_EQ(panel->warpChosen, 1);
    EXPECT_EQ(panel->closeRequest, 1);
    EXPECT_EQ(panel->mode, P::kMode_Inventory);
}

// Back is given as a held key here and still closes the list. In the second case the start is the
// one unlocked entry, so Interact has no destination and the list stays open.
TEST_F(SubscreenWarpTest, BackOrNothingToChooseLeavesChosenAtZero) {
    const struct {
        uint8_t unlocked, start;
        uint16_t pressed, held;
        uint8_t done;
    } cases[] = {{0xFF, 2, 0, P::kButton_Back, 1},
                 {0b00000100, 2, P::kButton_Interact, 0, 0},
                 {0b00000100, 2, 0, P::kButton_Back, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.unlocked));
        SetUp();
        // 9 is no entry's number, so it shows whether the result was written. It is set after
        // SetUp, which makes the save data fresh.
        data.result = 9;
        OpenWarp(c.unlocked, c.start);
        Press(c.pressed, c.held);
        EXPECT_EQ(panel->warpChosen, 0);
        EXPECT_EQ(panel->warpDone, c.done);
        EXPECT_EQ(panel->closeRequest, c.done);
        EXPECT_EQ(data.result, 9);
    }
}

TEST_F(SubscreenWarpTest, TheSelectionMarksTheFocusedDestination) {
    OpenWarp(0xFF, 0);
    // The focus is on entry 1. The marker's position is in fixed point, here 184 and 61 whole
    // units, and is worked out by this call, which is therefore repeated after the focus moves.
    panel->PlaceMapMarker(panel->selectionMarker, true);
    EXPECT_EQ(panel->selectionMarker.x, (186 - 2) * kFixedOne);
    EXPECT_EQ(panel->selectionMarker.y, (76 - 15) * kFixedOne);
    EXPECT_TRUE(panel->selectionMarker.shown);
    for (int i = 0; i < 5; ++i) Press(P::kButton_Down);
    panel->PlaceMapMarker(panel->selectionMarker, true);
    EXPECT_FALSE(panel->selectionMarker.shown) << "entry 6 has no spot";
}

} // namespace
