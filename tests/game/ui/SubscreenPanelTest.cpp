// The inventory panel on a save of its own: items into slots or the carousel, removal, drinks, the
// cursor grid, confirming a slot, the map switch and the rebuild on every opening.
#include "game/ui/SubscreenPanel.h"

#include <gtest/gtest.h>

#include "tests/game/ui/SubscreenTestSupport.h"

namespace {

using subscreen_test::Fixture;
using P = SubscreenPanel;

class SubscreenPanelTest : public Fixture {};

// Instance follows the panel's lifetime: null before one is made, its address while it exists and
// null again once it is destroyed.
TEST_F(SubscreenPanelTest, ThePointerLivesWithThePanel) {
    EXPECT_EQ(SubscreenPanel::Instance(), nullptr);
    SubscreenPanel& made = Make();
    EXPECT_EQ(SubscreenPanel::Instance(), &made);
    panel.reset();
    EXPECT_EQ(SubscreenPanel::Instance(), nullptr);
}

// Items 4 to 12 belong in slot item - 4, and items 1, 2 and 3 in slots 9, 10 and 11. Items 40 and
// 41 share slots 9 and 10 and are shown there as items 1 and 2, though the list bit that is set is
// their own. The frame is twice the slot number, so item 12 in slot 8 has frame 16.
TEST_F(SubscreenPanelTest, ItemsGoToTheirSlotWithTheirIcon) {
    const struct {
        uint8_t added, slot, shownItem, frame;
    } cases[] = {
        {4, 0, 4, 0},  {5, 1, 5, 2},   {6, 2, 6, 4},   {9, 5, 9, 10},   {12, 8, 12, 16},
        {1, 9, 1, 18}, {40, 9, 1, 18}, {2, 10, 2, 20}, {41, 10, 2, 20}, {3, 11, 3, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.added));
        // Each case starts again from SetUp and a new panel, so no slot filled by the case before
        // can make this one pass.
        SetUp();
        Make();
        panel->AddItem(c.added);
        EXPECT_TRUE(panel->slots[c.slot].shown);
        EXPECT_EQ(panel->slots[c.slot].item, c.shownItem);
        EXPECT_EQ(panel->slots[c.slot].frame, c.frame);
        EXPECT_EQ(panel->slots[c.slot].paletteRow, 0);
        EXPECT_TRUE(data.TestList6Bit(c.added));
        // A count of -1 means that the carousel has no entry for the item, which is different from
        // an entry that stands at zero.
        EXPECT_EQ(carousel->Count(c.added), -1) << "slot items stay out of the carousel";
    }
}

// The highlighted frame follows directly after the plain one: item 4 has 0 and 1, and item 3 has
// 22 and 23. Item 41 has a frame of its own here, 26, although AddItem shows it in its slot as
// item 2 with frame 20. Items without a slot picture give -1.
TEST_F(SubscreenPanelTest, SlotFramesHighlightOneOnAndUnknownItemsShowTheEmptySlot) {
    const struct {
        uint8_t item;
        bool on;
        int32_t frame;
    } cases[] = {{4, false, 0},  {4, true, 1},   {3, true, 23},  {41, false, 26},
                 {21, true, 35}, {0, false, -1}, {15, true, -1}, {39, false, -1}};
    for (const auto& c : cases) EXPECT_EQ(P::SlotFrame(c.item, c.on), c.frame) << int(c.item) << " " << c.on;
}

// Adding item 40 sets bit 27 of list 5, but the two potions already in the save stay two.
TEST_F(SubscreenPanelTest, PotionPackMarksPotionsSeenButLeavesTheCount) {
    Make();
    data.SetPotions(2);
    panel->AddItem(40);
    EXPECT_TRUE(data.TestList5Bit(27));
    EXPECT_EQ(data.Potions(), 2);
}

// The item is added twice, yet the achievement message may be printed just once.
TEST_F(SubscreenPanelTest, TheMapAwardsItsAchievementOnce) {
    Make();
    panel->AddItem(3);
    panel->AddItem(3);
    EXPECT_EQ(PrintedCount("Acquired Achievement"), 1);
    EXPECT_TRUE(IsAchievementUnlocked(6));
}

// RemoveItem returns true when the last one goes. With two held, the first removal returns false
// and keeps the list bit; the second returns true, clears the bit and takes the entry out of the
// carousel.
TEST_F(SubscreenPanelTest, KeyItemsCountInTheCarouselAndLeaveAtZero) {
    Make();
    panel->AddItem(24);
    panel->AddItem(24);
    EXPECT_EQ(carousel->Count(24), 2);
    EXPECT_FALSE(panel->RemoveItem(24));
    EXPECT_TRUE(data.TestList6Bit(24));
    EXPECT_TRUE(panel->RemoveItem(24));
    EXPECT_FALSE(data.TestList6Bit(24));
    EXPECT_EQ(carousel->Count(24), -1);
}

// Item 15 is the exception to leaving at zero: removing the last one returns false, and both the
// entry, now at 0, and the list bit remain.
TEST_F(SubscreenPanelTest, MagicJamsStayAtZero) {
    Make();
    panel->AddItem(15);
    EXPECT_FALSE(panel->RemoveItem(15));
    EXPECT_EQ(carousel->Count(15), 0);
    EXPECT_TRUE(data.TestList6Bit(15));
}

TEST_F(SubscreenPanelTest, TheFirstHalfKeyMissingClearsBothHalves) {
    Make();
    data.SetItemBit(37, true);
    data.SetItemBit(38, true);
    // The save still has both bits while the carousel no longer has either item, so RemoveItem
    // finds no count to lower. It then clears bit 37 and bit 38 together and returns false.
    carousel->counts.clear();
    EXPECT_FALSE(panel->RemoveItem(37));
    EXPECT_FALSE(data.TestList6Bit(37));
    EXPECT_FALSE(data.TestList6Bit(38));
}

// Kind 1 takes a potion and kind 2 a vial, and each leaves the other count alone. Kind 3 changes
// neither. A count of 0 stays 0 and does not wrap round to a large unsigned value.
TEST_F(SubscreenPanelTest, DrinkingLowersTheRightCountAndNeverBelowZero) {
    const struct {
        uint8_t kind, potions, vials, potionsAfter, vialsAfter;
    } cases[] = {{1, 2, 3, 1, 3}, {2, 2, 3, 2, 2}, {1, 0, 3, 0, 3}, {2, 4, 0, 4, 0}, {3, 2, 2, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SetUp();
        Make();
        data.SetPotions(c.potions);
        data.SetVials(c.vials);
        panel->UseRecoveryItem(c.kind);
        EXPECT_EQ(data.Potions(), c.potionsAfter);
        EXPECT_EQ(data.Vials(), c.vialsAfter);
    }
}

TEST_F(SubscreenPanelTest, TheSaveFillsTheCarouselByItsCounts) {
    // The save is filled before Make, because the new panel takes its contents from it. Item 15
    // gets its count from the magic jams, item 25 counts as one, and item 14 is there although no
    // bit is set for it here. Item 1 goes to slot 9 instead of the carousel.
    data.SetItemBit(15, true);
    data.SetMagicJams(3);
    data.SetItemBit(1, true);
    data.SetPotions(4);
    data.SetItemBit(25, true);
    Make();
    EXPECT_EQ(carousel->Count(15), 3);
    EXPECT_EQ(carousel->Count(25), 1);
    EXPECT_EQ(carousel->Count(14), 1);
    EXPECT_TRUE(panel->slots[9].shown);
}

TEST_F(SubscreenPanelTest, ReopeningRebuildsOneCarousel) {
    data.SetItemBit(15, true);
    data.SetMagicJams(2);
    Make();
    for (int open = 1; open <= 2; ++open) {
        panel->OpenPanel();
        // One clear for each opening keeps the entries from adding up: without it the second
        // opening could show 4 of item 15 instead of 2.
        EXPECT_EQ(carousel->clears, open);
        EXPECT_EQ(carousel->Count(15), 2);
        EXPECT_EQ(carousel->Count(14), 1);
        panel->ClosePanel();
    }
    EXPECT_EQ(GuiManager::Current(), nullptr);
}

// Positions 0 to 11 form two rows of six, and 13 is the carousel row below them. Down from 0 leads
// to 6 and from 7 to 13. Sound 119 goes with a move and 167 with a press that leads off the edge.
// Left and right on the carousel row neither move this cursor nor make a sound here.
TEST_F(SubscreenPanelTest, TheCursorMovesOverTheGridAndTheCarouselRow) {
    const struct {
        uint8_t from, previous;
        uint16_t press;
        uint8_t to;
        int32_t sound; // 0: none
    } cases[] = {
        {0, 0, P::kButton_Down, 6, 119},   {7, 0, P::kButton_Down, 13, 119},
        {13, 0, P::kButton_Down, 13, 167}, {0, 0, P::kButton_Left, 0, 167},
        {6, 0, P::kButton_Left, 6, 167},   {13, 0, P::kButton_Left, 13, 0},
        {4, 0, P::kButton_Left, 3, 119},   {13, 9, P::kButton_Up, 9, 119},
        {3, 0, P::kButton_Up, 3, 167},     {8, 0, P::kButton_Up, 2, 119},
        {5, 0, P::kButton_Right, 5, 167},  {11, 0, P::kButton_Right, 11, 167},
        {13, 0, P::kButton_Right, 13, 0},  {6, 0, P::kButton_Right, 7, 119},
    };
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.from) << " by " << c.press);
        panel->cursor = c.from;
        // Up from the carousel row returns to this position, as in the case that goes from 13 to
        // 9.
        panel->previous = c.previous;
        host.sounds.clear();
        panel->MoveCursor(c.press);
        EXPECT_EQ(panel->cursor, c.to);
        if (c.sound)
            EXPECT_EQ(host.sounds, std::vector<int32_t>{c.sound});
        else
            EXPECT_TRUE(host.sounds.empty());
    }
}

// Here MoveCursor has to store the position itself; the table above sets it by hand.
TEST_F(SubscreenPanelTest, GoingDownToTheRowRemembersTheWayBack) {
    Make();
    panel->cursor = 10;
    panel->MoveCursor(P::kButton_Down);
    panel->MoveCursor(P::kButton_Up);
    EXPECT_EQ(panel->cursor, 10);
}

// Confirming needs an item in the slot under the cursor. The map in slot 11 does not confirm even
// when it is held, since its slot opens the map screen instead.
TEST_F(SubscreenPanelTest, OnlyAUsableItemConfirmsItsSlot) {
    const struct {
        uint8_t item; // 0: the slot stays empty
        uint8_t position;
        bool confirms;
    } cases[] = {{4, 0, true}, {1, 9, true}, {12, 8, true}, {0, 3, false}, {3, 11, false}, {0, 11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.item));
        SetUp();
        Make();
        if (c.item) panel->AddItem(c.item);
        panel->cursor = c.position;
        // Cleared after the item is added, so whatever is recorded from here on comes from the
        // press.
        host.selected.clear();
        Press(P::kButton_Interact);
        EXPECT_EQ(!host.selected.empty(), c.confirms);
        if (c.confirms) {
            EXPECT_EQ(host.selected.back(), c.item);
            // The save keeps the slot's position while the host is told the item. For item 12
            // these are 8 and 12, and the slot changes from frame 16 to the highlighted 17.
            EXPECT_EQ(data.Block()[GameData::kSelectedItemOffset], c.position);
            EXPECT_EQ(panel->confirmed, c.position);
            EXPECT_EQ(panel->slots[c.position].frame, P::SlotFrame(c.item, true));
        }
    }
}

TEST_F(SubscreenPanelTest, TheMapSlotOpensTheMapOnlyWithTheMap) {
    Make();
    panel->cursor = 11;
    Press(P::kButton_Interact);
    EXPECT_EQ(panel->mode, P::kMode_Inventory);

    panel->AddItem(3);
    Press(P::kButton_Interact); // the switch is asked for and its scene loaded in the same frame
    EXPECT_EQ(panel->mode, P::kMode_SwitchSettling);
    EXPECT_EQ(panel->sceneName, "mapscreen.scn");
    // A frame without keys lets the switch settle; the new mode holds from then on.
    Press(0);
    EXPECT_EQ(panel->mode, P::kMode_Map);

    // On the map, Back leads to the inventory and does not ask to close the panel, so closeRequest
    // is still 0 at the end.
    Press(P::kButton_Back);
    EXPECT_EQ(panel->mode, P::kMode_SwitchSettling);
    Press(0);
    EXPECT_EQ(panel->mode, P::kMode_Inventory);
    EXPECT_EQ(panel->sceneName, "hud_bg.scn");
    EXPECT_EQ(panel->closeRequest, 0);
}

TEST_F(SubscreenPanelTest, BackOrTheSubscreenButtonAsksToClose) {
    for (uint16_t press : {uint16_t(P::kButton_Back), uint16_t(P::kButton_Subscreen)}) {
        SetUp();
        Make();
        Press(press);
        EXPECT_EQ(panel->closeRequest, 1);
    }
    SetUp();
    Make();
    host.paused = false;
    Press(P::kButton_Back);
    EXPECT_EQ(panel->closeRequest, 0) << "unpaused, the panel takes no keys";
}

// The digits are refreshed by a frame, hence the empty press. Counts above nine are held at 9, so
// 12 potions and 15 vials both show 9.
TEST_F(SubscreenPanelTest, CountersShowAtMostNine) {
    const struct {
        uint8_t potions, vials, potionDigit, vialDigit;
    } cases[] = {{0, 0, 0, 0}, {9, 3, 9, 3}, {12, 15, 9, 9}};
    Make();
    for (const auto& c : cases) {
        data.SetPotions(c.potions);
        data.SetVials(c.vials);
        Press(0);
        EXPECT_EQ(panel->potionDigit, c.potionDigit);
        EXPECT_EQ(panel->vialDigit, c.vialDigit);
    }
}

TEST_F(SubscreenPanelTest, TheStoryFlagBlanksThePanelAndUnknownModesFallToTheGrid) {
    // The flag has to be set before Make, because the panel chooses its first mode and scene while
    // it is being made.
    data.SetList4Bit(44, true);
    Make();
    EXPECT_EQ(panel->mode, P::kMode_Blank);
    EXPECT_EQ(panel->sceneName, "gameover_bottom.scn");
    for (uint8_t m : {2, 3, 6, 9}) {
        panel->SetMode(m);
        EXPECT_EQ(panel->mode, P::kMode_Inventory) << int(m);
    }
}

TEST_F(SubscreenPanelTest, TheCarouselTakesKeysOnlyOnItsRow) {
    Make();
    panel->cursor = 2;
    Press(0);
    panel->cursor = 13;
    Press(0);
    // The carousel is stepped in both frames and is told each time whether it may take keys: false
    // with the cursor at 2, true at 13.
    EXPECT_EQ(carousel->steps, (std::vector<bool>{false, true}));
}

} // namespace

namespace {

class SubscreenDrawTest : public subscreen_test::Fixture {};

// The first frame sets the text and puts it at 490. The next two move it 2 to the left each,
// giving 486, and the element's whole-number x follows.
TEST_F(SubscreenDrawTest, TheMarqueeTakesTheCurrentNameThenScrolls) {
    Make();
    panel->OpenPanel();
    Press(0);
    EXPECT_EQ(Text(P::kId_ItemName), "text of hearts");
    EXPECT_EQ(panel->marqueeX, 490.0f);
    Press(0);
    Press(0);
    EXPECT_EQ(panel->marqueeX, 486.0f);
    EXPECT_EQ(panel->Gui()->Element(P::kId_ItemName)->x, 486);
}

// Neither GUI pass draws the whole-screen backdrop and map (the drawing side puts them between the level
// and the sprites); buttons and the marquee stay above the sprites.
TEST_F(SubscreenDrawTest, TheBackdropAndTheMapAreLeftToTheDrawingSide) {
    Make();
    panel->OpenPanel();
    const struct {
        uint32_t id;
        int8_t layer;
    } cases[] = {{P::kId_Background, GuiElement::kLayerOwnerDrawn}, {P::kId_MapImage, GuiElement::kLayerOwnerDrawn},
                 {P::kId_ItemName, 0}, {P::kId_MapButton, 0},
                 {P::kId_Exit, 0}};
    for (const auto& c : cases) {
        const GuiElement* element = panel->Gui()->Element(int32_t(c.id));
        ASSERT_NE(element, nullptr) << c.id;
        EXPECT_EQ(element->layer, c.layer) << c.id;
    }
}

// The mark is drawn in the first half of every 60 frames and hidden in the second: 89 is 29 into
// its period and drawn, 90 is 30 into it and hidden, and 121 starts the next period drawn.
TEST_F(SubscreenDrawTest, TheMapMarkBlinksEachSecondAndIsPlacedAgain) {
    Make();
    GameLocation location = data.Location();
    location.levelIndex = 196; // one spot for the whole level
    data.SetLocation(location);
    panel->ShowMap();
    // ShowMap asks for the switch outside a frame, so two frames are needed: one to load the scene
    // and one to settle.
    Press(0);
    Press(0);
    ASSERT_EQ(panel->mode, P::kMode_Map);
    const struct {
        uint32_t frame;
        bool drawn;
    } cases[] = {{61, true}, {89, true}, {90, false}, {119, false}, {121, true}};
    for (const auto& c : cases) {
        // The counter is set by hand and Draw called directly, which tests single frames without
        // running those between them.
        panel->frameCounter = c.frame;
        panel->Draw();
        EXPECT_EQ(panel->drawMapMarker, c.drawn) << c.frame;
    }
    // The mark is wiped so that its position can come from nowhere but the next Draw. Frame 120 is
    // a multiple of 60, where the mark is placed again, with x in fixed point.
    panel->mapMarker = {};
    panel->frameCounter = 120;
    panel->Draw();
    EXPECT_EQ(panel->mapMarker.x, 180 * kFixedOne);
    EXPECT_TRUE(panel->mapMarker.shown);
}

} // namespace
