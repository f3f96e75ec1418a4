/*
 * Tests how the human form's selected item is checked, used, stopped and restored, covering
 * drinks, casts, flames, pike balls and puffs. Most tests build her directly on a fake host, set
 * the magic, costume, drink counts and selected item by hand, then compare her state with what the
 * host was told. Her flames and pike ball are entities in the layer's object list that she points
 * to, while puffs go into the enemy list, so the tests look at those lists as well as at her. The
 * pike ball level also lives in a byte of the shared save slot, which is why the fixtures clear
 * slot data around each test. The last group runs the same restore and layer moves through the
 * form manager, where the slot must be filled before the manager is built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/player/CrushPuff.h"
#include "game/player/FlamethrowerFlames.h"
#include "game/player/PikeBall.h"
#include "game/player/PlayerForms.h"
#include "game/player/StormPuff.h"
#include "game/world/EntityFactory.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/HumanStateTestSupport.h"

namespace player_human_items_test {

using namespace human_test;

// Returns a reference into the game data block, at the form offset plus the current slot number,
// so assigning to it changes the slot itself.
uint8_t& SlotPikeBallByte() {
    GameData& data = GameData::Get();
    return data.Block()[GameData::kFormOffset + data.CurrentSlot()];
}

// The byte carries other bits beside the level, so comparisons go through the mask: 0xF0 | 3
// counts as level 3.
uint8_t SlotPikeBallLevel() {
    return SlotPikeBallByte() & SlotBits::kPikeBallLevelMask;
}

// Walks the list by its next links and compares addresses, so it finds this very entity and not an
// equal one. An empty list gives false.
bool Holds(const EntityList2D& list, const Entity2D* entity) {
    for (const Entity2D* e = list.head; e; e = e->next)
        if (e == entity) return true;
    return false;
}

// The game data is one shared object, so a level left by one test would reach the next. The byte
// is therefore cleared both before and after each test.
class PlayerHumanItemsTest : public HumanStateTest {
protected:
    void SetUp() override {
        HumanStateTest::SetUp();
        SlotPikeBallByte() = 0;
    }
    void TearDown() override {
        // Puffs stay in the enemy list when a test ends, as the tests do not remove the last ones
        // themselves.
        layer.lists[kEntityList_Enemies].DeleteAll();
        SlotPikeBallByte() = 0;
    }
};

// Her spells stand in the layer's effect list from the start, both off.
TEST_F(PlayerHumanItemsTest, SheIsBuiltWithHerFlamesAndPikeBallOff) {
    auto h = Make();
    ASSERT_NE(h->flames, nullptr);
    ASSERT_NE(h->pikeBall, nullptr);
    EXPECT_EQ(h->flames->ownerList, &layer.objects);
    EXPECT_EQ(h->pikeBall->ownerList, &layer.objects);
    EXPECT_FALSE(h->flames->IsSpraying());
    EXPECT_EQ(h->pikeBall->active, 0);
    EXPECT_EQ(h->flames->layer, &layer);
    EXPECT_EQ(h->pikeBall->layer, &layer);
    EXPECT_EQ(h->selectedItem, 0);
    EXPECT_EQ(host.drain, 0);
}

// The table's needs by item, magic, costume and live puffs; the summer costume keeps the thresholds.
TEST_F(PlayerHumanItemsTest, CanUseSelectedItemFollowsTheTable) {
    // The magic needed for a puff is one more than its full cost: item 10 costs 10 and needs 11.
    // Summer halves the cost to 5 but 10 magic is still refused. Three live puffs block items 10
    // to 12 and leave the pike ball of item 7 usable.
    struct Case {
        uint8_t item;
        uint16_t magic;
        bool summer;
        uint8_t puffs;
        bool can;
    } const cases[] = {
        {1, 0, false, 0, true},     {40, 0, false, 0, true},    {2, 0, false, 0, true},
        {41, 0, true, 0, true},     {0, 100, false, 0, false},  {3, 100, false, 0, false},
        {13, 100, false, 0, false}, {39, 100, false, 0, false}, {42, 100, false, 0, false},
        {4, 7, false, 0, false},    {4, 8, false, 0, true},     {4, 7, true, 0, false},
        {4, 8, true, 0, true},      {5, 15, false, 0, false},   {5, 16, false, 0, true},
        {5, 15, true, 0, false},    {6, 5, false, 0, false},    {6, 6, false, 0, true},
        {6, 5, true, 0, false},     {7, 0, false, 0, false},    {7, 1, false, 0, true},
        {8, 1, true, 0, true},      {9, 1, false, 0, true},     {10, 10, false, 0, false},
        {10, 11, false, 0, true},   {10, 11, false, 2, true},   {10, 100, false, 3, false},
        {10, 10, true, 0, false},   {11, 12, false, 0, false},  {11, 13, false, 0, true},
        {11, 100, true, 3, false},  {12, 20, false, 0, false},  {12, 21, false, 0, true},
        {12, 21, true, 2, true},    {12, 100, false, 3, false}, {7, 100, false, 3, true},
    };
    // One player serves all rows, so every row has to set all four inputs again, including the
    // ones it expects not to matter.
    auto h = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << int(c.item) << " magic " << c.magic << " summer "
                                        << c.summer << " puffs " << int(c.puffs));
        h->selectedItem = c.item;
        host.magic = c.magic;
        host.summer = c.summer;
        h->puffCount = c.puffs;
        EXPECT_EQ(h->CanUseSelectedItem(), c.can);
    }
}

TEST_F(PlayerHumanItemsTest, FlamesAndPikeBallAreNeededForTheirItems) {
    auto h = Make();
    // Plenty for both items, so a refusal below can only come from the missing spell object.
    host.magic = 100;
    delete h->flames; // leaves its list
    // She reads this pointer when asked about item 6, so it must not keep pointing at the deleted
    // emitter.
    h->flames = nullptr;
    h->selectedItem = 6;
    EXPECT_FALSE(h->CanUseSelectedItem());
    // Gives up the pike ball as well; the object list is empty afterwards, as the last check
    // shows.
    h->ReleaseSpells();
    h->selectedItem = 8;
    EXPECT_FALSE(h->CanUseSelectedItem());
    h->UseSelectedItem();
    EXPECT_EQ(host.drain, 0);
    EXPECT_EQ(layer.objects.count, 0u);
}

// The state each item starts, and when a drink is refused: in the air, or none left in the slot.
TEST_F(PlayerHumanItemsTest, UseSelectedItemEntersTheItemsState) {
    // State 2 is where each row starts, so 2 in the state column means the use was refused.
    // Potions serve items 1 and 40, vials 2 and 41, and neither stands in for the other: item 1
    // with no potions and 5 vials is refused. Only items 4 and 5, which share state 37, record
    // themselves in castItem.
    struct Case {
        uint8_t item;
        uint16_t magic;
        bool grounded;
        uint8_t potions, vials;
        uint8_t state;
        uint8_t castItem;
    } const cases[] = {
        {1, 0, true, 1, 0, 42, 0},  {40, 0, true, 3, 0, 42, 0}, {1, 0, true, 0, 5, 2, 0},
        {1, 0, false, 1, 0, 2, 0},  {2, 0, true, 0, 1, 77, 0},  {41, 0, true, 0, 2, 77, 0},
        {2, 0, true, 4, 0, 2, 0},   {41, 0, false, 0, 1, 2, 0}, {4, 8, true, 0, 0, 37, 4},
        {4, 8, false, 0, 0, 37, 4}, {5, 16, true, 0, 0, 37, 5}, {4, 7, true, 0, 0, 2, 0},
        {5, 15, true, 0, 0, 2, 0},  {6, 6, true, 0, 0, 62, 0},  {6, 5, true, 0, 0, 2, 0},
        {3, 100, true, 1, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "item " << int(c.item) << " magic " << c.magic << " grounded " << c.grounded);
        auto h = Make();
        ASSERT_EQ(h->state, 2);
        host.magic = c.magic;
        host.potions = c.potions;
        host.vials = c.vials;
        h->selectedItem = c.item;
        // Clearing both contact masks puts her in the air without moving her. That refuses drinks,
        // but item 4 still casts.
        if (!c.grounded) h->tileContacts = h->solidContacts = 0;
        h->UseSelectedItem();
        EXPECT_EQ(h->state, c.state);
        EXPECT_EQ(h->castItem, c.castItem);
        // The drink and cast states take what they use themselves.
        EXPECT_EQ(host.magic, c.magic);
        // Using the item only starts the drink state; no recovery may have been asked of the host
        // yet.
        EXPECT_TRUE(host.recoveryUses.empty());
    }
}

// Levels 1-3: that many balls, the drain 60, 30 or 20 frames a point, the level kept in the slot.
TEST_F(PlayerHumanItemsTest, ThePikeBallDrainsByLevel) {
    struct Case {
        uint8_t item;
        uint8_t drain;
    } const cases[] = {{7, 60}, {8, 30}, {9, 20}};
    // The same player goes from level to level without a stop between, so casting a higher level
    // must replace the ball count, slot level and drain of the one before.
    auto h = Make();
    // One point is the least that items 7 to 9 accept.
    host.magic = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.item));
        h->selectedItem = c.item;
        h->UseSelectedItem();
        EXPECT_EQ(h->pikeBall->active, 1);
        // Items 7, 8 and 9 map to levels 1, 2 and 3 by subtracting 6, both for the balls and for
        // the slot.
        EXPECT_EQ(h->pikeBall->ballCount, c.item - 6);
        EXPECT_EQ(SlotPikeBallLevel(), c.item - 6);
        EXPECT_EQ(host.drain, c.drain);
        EXPECT_EQ(h->state, 2) << "she casts it standing";
        EXPECT_EQ(host.magic, 1) << "the drain takes the magic";
    }
    host.magic = 0;
    host.drain = 0;
    // Item 9's ball is still on here. It has to be off first, or the check after the refused cast
    // would see the old one.
    h->StopSpells();
    h->UseSelectedItem();
    EXPECT_EQ(h->pikeBall->active, 0) << "no magic, no ball";
    EXPECT_EQ(host.drain, 0);
}

// Each puff takes its cost (halved toward zero in summer), one live puff more, its sounds, and stands in
// the enemy list; a fourth is refused while three are alive.
TEST_F(PlayerHumanItemsTest, PuffsTakeTheirCostAndAtMostThreeLive) {
    // Every row starts from 50 magic. Item 11 costs 12 and leaves 38; in summer it costs 6 and
    // leaves 44.
    struct Case {
        uint8_t item;
        bool summer;
        uint16_t after;
        bool mega;
    } const cases[] = {
        {10, false, 40, false}, {10, true, 45, false}, {11, false, 38, false},
        {11, true, 44, false},  {12, false, 30, true}, {12, true, 40, true},
    };
    effects_test::SoundRecorder sounds;
    EntityList2D& enemies = layer.lists[kEntityList_Enemies];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << int(c.item) << " summer " << c.summer);
        // Puffs of the row before are still in this list and would spoil the count of 1 below.
        enemies.DeleteAll();
        auto h = Make();
        host.magic = 50;
        host.summer = c.summer;
        h->selectedItem = c.item;
        h->UseSelectedItem();
        EXPECT_EQ(host.magic, c.after);
        EXPECT_EQ(h->puffCount, 1);
        EXPECT_EQ(sounds.Take({173, 193}), (std::vector<int32_t>{173, 193}));
        ASSERT_EQ(enemies.count, 1u);
        if (c.item == 10) {
            EXPECT_NE(dynamic_cast<StormPuff*>(enemies.head), nullptr);
        } else {
            auto* crush = dynamic_cast<CrushPuff*>(enemies.head);
            ASSERT_NE(crush, nullptr);
            EXPECT_EQ(crush->mega, c.mega ? 1 : 0);
        }
        EXPECT_EQ(h->state, 2);
        // Refilled so that only the puff count can refuse the fourth cast. Even the dearest, item
        // 12 at 20 points, leaves 60 after two more casts, well over the 21 it needs.
        host.magic = 100;
        h->UseSelectedItem();
        h->UseSelectedItem();
        EXPECT_EQ(h->puffCount, 3);
        const uint16_t magic = host.magic;
        h->UseSelectedItem();
        EXPECT_EQ(h->puffCount, 3) << "a fourth is refused";
        EXPECT_EQ(host.magic, magic);
        EXPECT_EQ(enemies.count, 3u);
        // Takes the sounds of the extra casts out of the recorder, so the next row compares only
        // its own.
        sounds.Take({173, 193});
    }
}

// Crouched, the spells that leave her crouching work under a ceiling; the ones that stand her up do not.
TEST_F(PlayerHumanItemsTest, CrouchedUseUnderACeiling) {
    // Items 3 and 13 have no use at all, so they are refused even with free space above her.
    struct Case {
        uint8_t item;
        bool ceiling;
        bool used;
    } const cases[] = {
        {7, true, true},  {9, false, true},  {10, true, true},  {12, true, true},
        {4, true, false}, {4, false, true},  {5, true, false},  {6, true, false},
        {6, false, true}, {1, true, false},  {1, false, true},  {40, true, false},
        {2, true, false}, {41, false, true}, {3, false, false}, {13, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << int(c.item) << " ceiling " << c.ceiling);
        // Removes the crate of the row before. This must happen before she is built, because her
        // new flames and pike ball join this same list and would be deleted while she still points
        // to them.
        layer.objects.DeleteAll();
        layer.lists[kEntityList_Enemies].DeleteAll();
        auto h = Make(100);
        host.magic = 100;
        host.drain = 0;
        host.potions = host.vials = 1;
        if (c.ceiling) {
            // A solid crate just above her head.
            auto* crate = new entity_test::BoxEntity(&env, &layer);
            crate->objectType = 25;
            crate->solidMode = 1;
            crate->Place(100, 125);
            layer.objects.Append(crate);
        }
        // Confirms that the crate, or its absence, really gives the ceiling this row is about.
        ASSERT_EQ(h->IsCeilingAbove(), c.ceiling);
        h->variant = 0;
        h->selectedItem = c.item;
        h->UseSelectedItemCrouched();
        // Each kind of item shows its use in a different place: drinks, casts and flames change
        // the state, the ball becomes active and puffs raise the count.
        const bool used = h->state != 2 || h->pikeBall->active || h->puffCount != 0;
        EXPECT_EQ(used, c.used);
        // A successful crouched use leaves variant 7, whichever item it was; a refused one must
        // not touch it.
        EXPECT_EQ(h->variant, c.used ? 7 : 0);
        // Clears the ball, its drain and its level in the slot before the next row.
        h->StopSpells();
    }
}

TEST_F(PlayerHumanItemsTest, StopSpellsEndsTheBallTheFlamesAndTheDrain) {
    auto h = Make();
    host.magic = 50;
    h->selectedItem = 8;
    h->UseSelectedItem();
    // Opens the emitter directly, without going through the flame state, so the ball and the
    // flames are on together.
    h->flames->SetSpawnRate(FlamethrowerFlames::kSprayRate);
    ASSERT_EQ(host.drain, 30);
    ASSERT_EQ(SlotPikeBallLevel(), 2);
    h->StopSpells();
    EXPECT_EQ(h->pikeBall->active, 0);
    EXPECT_FALSE(h->flames->IsSpraying());
    EXPECT_EQ(host.drain, 0);
    EXPECT_EQ(SlotPikeBallLevel(), 0);
    // Stopping neither costs magic nor gives any back.
    EXPECT_EQ(host.magic, 50);
}

// A pike ball left on in the slot comes back once her host answers; other levels and no magic bring none.
TEST_F(PlayerHumanItemsTest, ASavedPikeBallLevelIsCastAgain) {
    // A saved level selects the item 6 above it, so level 2 gives item 8. With level 3 and no
    // magic, item 9 is still selected but the ball stays off.
    struct Case {
        uint8_t saved;
        uint16_t magic;
        uint8_t item;
        bool on;
        uint8_t drain;
    } const cases[] = {
        {1, 10, 7, true, 60}, {2, 10, 8, true, 30}, {3, 10, 9, true, 20},
        {0, 10, 5, false, 0}, {3, 0, 9, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.saved));
        auto h = Make();
        host.drain = 0;
        host.magic = c.magic;
        host.savedPikeBall = c.saved;
        // Item 5 is no pike ball, so finding it unchanged shows that level 0 left the selection
        // alone.
        h->selectedItem = 5;
        h->RestoreSpells();
        EXPECT_EQ(h->selectedItem, c.item);
        EXPECT_EQ(h->pikeBall->active, c.on ? 1 : 0);
        // A ball that was not cast keeps the count of 1 it was built with.
        EXPECT_EQ(h->pikeBall->ballCount, c.on ? c.saved : 1);
        EXPECT_EQ(host.drain, c.drain);
    }
}

TEST_F(PlayerHumanItemsTest, HerSpellsMoveToHerNewLayer) {
    RoomLayer other;
    auto h = Make();
    h->MoveSpellsToLayer(&other);
    // The casts give both pointers one type, which the braced list needs for the loop.
    for (Entity2D* spell : {static_cast<Entity2D*>(h->flames), static_cast<Entity2D*>(h->pikeBall)}) {
        EXPECT_EQ(spell->ownerList, &other.objects);
        EXPECT_FALSE(Holds(layer.objects, spell));
    }
    EXPECT_EQ(h->flames->layer, &other);
    // The proxy attacker and the tile probe hold layer pointers of their own. Moving only the
    // spells would leave them working against the old layer.
    EXPECT_EQ(h->flames->proxyAttacker->layer, &other);
    EXPECT_EQ(h->pikeBall->layer, &other);
    EXPECT_EQ(h->pikeBall->tileProbe.layer, &other.collision);
    // Nowhere: both leave their list and stay hers.
    h->MoveSpellsToLayer(nullptr);
    EXPECT_EQ(h->flames->ownerList, nullptr);
    EXPECT_EQ(h->pikeBall->ownerList, nullptr);
    EXPECT_EQ(other.objects.count, 0u);
}

// The emitter sits 20 px above her and sprays the way she faces; her frames move it along, and it
// closes when her magic runs out.
TEST_F(PlayerHumanItemsTest, TheFlamesFollowHerAndStopAtNoMagic) {
    auto h = Make(120);
    // Below the 6 points needed to start the flames, yet enough to keep them going: once open, the
    // emitter closes only at 0.
    host.magic = 5;
    h->flames->SetSpawnRate(FlamethrowerFlames::kSprayRate);
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left);
        h->SetFlipX(left);
        h->UpdateFlamethrowerPosition();
        EXPECT_EQ(h->flames->position, (FixedVec2{h->position.x, h->position.y - FixedFromInt(20)}));
        // Entries 0 and 2 bound the horizontal speed from low to high, 1 and 3 the vertical. With
        // 4096 to a pixel, facing right gives 2 to 3 px per frame; facing left mirrors this to -3
        // to -2, so the two bounds also change places.
        const Fixed* box = h->flames->particles->velocityBox;
        EXPECT_EQ(box[0], left ? -12288 : 8192);
        EXPECT_EQ(box[2], left ? -8192 : 12288);
        EXPECT_EQ(box[1], 0);
        EXPECT_EQ(box[3], 0);
        EXPECT_TRUE(h->flames->IsSpraying());
    }
    // Her frame places it before her tile collision: where gravity took her, up to a pixel lower.
    h->Place(140, 159);
    h->Frame(0);
    ASSERT_EQ(h->state, 2);
    EXPECT_EQ(h->flames->position.x, h->position.x);
    EXPECT_NEAR(h->flames->position.y, h->position.y - FixedFromInt(20), kFixedOne);
    EXPECT_TRUE(h->flames->IsSpraying());
    host.magic = 0;
    h->Frame(0);
    EXPECT_FALSE(h->flames->IsSpraying());
}

// At her end the pike ball goes with her; flames still in the air burn out before their emitter goes.
TEST_F(PlayerHumanItemsTest, HerFlamesBurnOutAfterHer) {
    auto h = Make();
    // Kept apart from her, because the emitter is still examined after she is destroyed.
    FlamethrowerFlames* flames = h->flames;
    flames->SetSpawnRate(FlamethrowerFlames::kSprayRate);
    // At this rate each update lets out one flame, so five updates give five.
    for (int i = 0; i < 5; ++i) flames->Update();
    ASSERT_EQ(flames->particles->LiveCount(), 5);
    h.reset();
    // Only the emitter is left; the pike ball went with her at once.
    EXPECT_EQ(layer.objects.count, 1u);
    EXPECT_EQ(layer.objects.head, flames);
    EXPECT_FALSE(flames->IsSpraying());
    int frames = 0;
    // The bound keeps the test from hanging if the emitter never leaves the list.
    while (flames->ownerList == &layer.objects && frames < 100) {
        flames->Update();
        ++frames;
        // While it is still listed it must have a flame alive, so it leaves in the same update in
        // which the last one dies.
        if (flames->ownerList == &layer.objects) {
            EXPECT_GT(flames->particles->LiveCount(), 0);
        }
    }
    // Queued and not yet deleted, so it can still be read here. After the queue is processed the
    // pointer must not be used.
    EXPECT_EQ(flames->ownerList, &env.deleteQueue);
    EXPECT_GE(frames, 30) << "the flames already out lived on";
    env.ProcessDeleteQueue();
    EXPECT_EQ(layer.objects.count, 0u);
}

// Through the form manager: the slot's pike ball comes back with her, and a layer change takes her
// spells along.
class PlayerHumanItemsFormsTest : public ::testing::Test {
protected:
    class Host : public PlayerFormHost {
    public:
        EntityEnvironment* Environment() override { return &env; }
        entity_test::TestEnv env;
    };
    // The live form, target form, health and entry code are globals that outlast a test. The
    // factory has to be installed before a manager is made, since the manager gets its forms from
    // it.
    void SetUp() override {
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 0;
        PlayerEntryCode = 0;
        GameData::Get().ClearSlot(0);
        PlayerForms::Install();
    }
    void TearDown() override {
        PlayerFormManager::InstallFactory(nullptr);
        GameData::Get().ClearSlot(0);
    }
    // Building the manager also builds her and restores the ball, so slot bytes must be written
    // before this call.
    std::unique_ptr<PlayerFormManager> Make() {
        return std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(100), FixedFromInt(159));
    }
    Host host;
    entity_test::TestLayer layer;
};

TEST_F(PlayerHumanItemsFormsTest, TheSlotsPikeBallComesBackWithHer) {
    uint8_t* block = GameData::Get().Block();
    block[GameData::kMagicOffset] = 40;
    // Level 3 with the upper four bits set, to show that restoring the ball does not write over
    // them.
    block[GameData::kFormOffset] = 0xF0 | 3;
    auto m = Make();
    // A cast to a reference throws if the live form is not the human one, so the test fails there
    // instead of reading a wrong object.
    auto& her = dynamic_cast<PlayerHumanForm&>(*m->form);
    EXPECT_EQ(her.selectedItem, 9);
    EXPECT_EQ(m->selectedItem, 9);
    EXPECT_EQ(her.pikeBall->active, 1);
    EXPECT_EQ(her.pikeBall->ballCount, 3);
    EXPECT_EQ(m->magicDrain, 20);
    EXPECT_EQ(block[GameData::kFormOffset], 0xF0 | 3) << "the slot's other bits stay";
}

TEST_F(PlayerHumanItemsFormsTest, BackFromAnAnimalInSummerTheBallDrainsAtHalfSpeed) {
    uint8_t* block = GameData::Get().Block();
    block[GameData::kMagicOffset] = 40;
    block[GameData::kFormOffset] = 2;
    auto m = Make();
    m->SetCostume(SlotBits::kCostumeSummer);
    // The slot's level must outlast her time as an animal, as the new human form can only learn of
    // the ball from there.
    m->CreateForm(1);
    m->PostUpdate();
    m->CreateForm(0);
    auto& her = dynamic_cast<PlayerHumanForm&>(*m->form);
    EXPECT_EQ(her.pikeBall->active, 1);
    EXPECT_EQ(m->magicDrain, 60) << "30 frames a point, doubled";
    m->PostUpdate();
}

TEST_F(PlayerHumanItemsFormsTest, NoSavedBallNoDrain) {
    // There is magic enough for a ball, so its absence comes from the empty level alone.
    GameData::Get().Block()[GameData::kMagicOffset] = 40;
    auto m = Make();
    auto& her = dynamic_cast<PlayerHumanForm&>(*m->form);
    EXPECT_EQ(her.selectedItem, 0);
    EXPECT_EQ(her.pikeBall->active, 0);
    EXPECT_EQ(m->magicDrain, 0);
}

TEST_F(PlayerHumanItemsFormsTest, ALayerChangeTakesHerSpellsAlong) {
    entity_test::TestLayer other;
    auto m = Make();
    auto& her = dynamic_cast<PlayerHumanForm&>(*m->form);
    // This changes only her own layer. The manager notices in TrackLayer, which takes over the
    // layer and moves her spells.
    her.SetLayer(&other);
    m->TrackLayer();
    EXPECT_EQ(m->layer, &other);
    EXPECT_EQ(her.pikeBall->ownerList, &other.objects);
    EXPECT_EQ(her.flames->ownerList, &other.objects);
    EXPECT_EQ(her.flames->layer, &other);
    EXPECT_EQ(layer.objects.count, 0u);
    // The way back must work too, and leave nothing behind in the other layer.
    her.SetLayer(&layer);
    m->TrackLayer();
    EXPECT_EQ(her.pikeBall->ownerList, &layer.objects);
    EXPECT_EQ(her.flames->ownerList, &layer.objects);
    EXPECT_EQ(other.objects.count, 0u);
}

} // namespace player_human_items_test
