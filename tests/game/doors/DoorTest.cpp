/*
 * Drives a Door frame by frame and checks its state, its sequence and what it leaves behind in the
 * game data, the level bytes and the heroine. A door is built from a level object record, takes
 * its first state from the record, a game flag or its level byte entry, and enters it on the first
 * Update. From then on Update reacts to the entry, to Up pressed in the door's box and to its
 * running sequence, and mirrors its state back into the entry. Game data, buttons and level bytes
 * are shared, so tests that build several doors clear what would carry over.
 */
#include "game/doors/Door.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/Wobble2D.h"
#include "game/effects/PopcornExplosion.h"
#include "game/doors/Doors.h"
#include "game/world/GameTick.h"
#include "game/world/LevelCamera.h"
#include "game/world/LevelScreens.h"
#include "tests/game/pickups/PickupTestSupport.h"

namespace door_test {

using pickup_test::PickupLevel;

constexpr int32_t kDoorX = 100, kDoorY = 160;
// The id picks the door's entry in the level byte banks; the target is the number handed over when
// she walks in.
constexpr uint8_t kId = 7, kTarget = 3;

// Box 0 (the body) and box 2 (where she stands to use it) span 16 x 32 px above the position; the
// sprite sheets are not loaded here.
class BoxedDoor : public Door {
public:
    using Door::Door;
    // The sides are offsets from the door's position. Boxes other than 0 and 2 stay zeroed. The
    // right and bottom edges belong to the box: a heroine 8 pixels to the right is in it, one 9
    // pixels away or one pixel below is not.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        if (n == 0 || n == 2) out.left = -8, out.right = 8, out.top = -32, out.bottom = 0;
    }
};

// Records the door index each walk-in hands over, as the human form keeps it.
class RecordingForms : public TestHeroineForms {
public:
    bool WalkIntoDoor(GameEntity& form, uint32_t door) override {
        (void)form;
        doors.push_back(door);
        return true;
    }
    std::vector<uint32_t> doors;
};

// The record fields that decide a door's first state. The tests fill it by position, so the order
// of the members must not change. List 0 with index 0 stands for a door without a flag.
struct DoorSpec {
    uint16_t type = Door::kType_LabDoorway;
    uint8_t id = kId;
    uint8_t recordState = 0;
    uint8_t flagIndex = 0;
    uint8_t flagList = 0;
};

class DoorTest : public PickupLevel {
protected:
    void SetUp() override {
        PickupLevel::SetUp();
        // The forms object is a fixture member, so the factory pointer is valid for the whole test
        // and must be withdrawn in TearDown before the fixture is destroyed.
        PlayerFormManager::InstallFactory(&forms);
        env.subscreen = &subscreen;
        env.camera = std::make_unique<LevelCamera>();
        env.levelBytes.Clear();
        // The buttons are global; an Up left by an earlier test would work the door on its first
        // frames.
        GameTick::Get().held = GameTick::Get().newlyPressed = 0;
    }
    void TearDown() override {
        GameTick::Get().held = GameTick::Get().newlyPressed = 0;
        PickupLevel::TearDown();
        PlayerFormManager::InstallFactory(nullptr);
    }

    static LevelObjectRecord Record(const DoorSpec& spec) {
        LevelObjectRecord r{};
        r.params[0] = spec.id;
        r.params[1] = kTarget;
        r.params[2] = spec.recordState;
        r.params[3] = spec.flagIndex;
        r.params[4] = spec.flagList;
        const uint32_t asset = AssetNameTable::Find("lab_doorway.anm");
        // The asset index is split over two parameter bytes, low byte first.
        r.params[12] = uint8_t(asset), r.params[13] = uint8_t(asset >> 8);
        r.type = spec.type;
        r.x = kDoorX, r.y = kDoorY;
        return r;
    }
    BoxedDoor& MakeDoor(const DoorSpec& spec) {
        return File(new BoxedDoor(&env, &layer, Record(spec), nullptr));
    }
    // No flag is named, so the requested state holds as long as the door's entry is 0 or the same
    // state. An entry left by an earlier door with this id would win over it.
    BoxedDoor& DoorIn(uint8_t state, uint16_t type = Door::kType_LabDoorway) {
        BoxedDoor& door = MakeDoor({type, kId, state, 0, 0});
        door.Update(); // enters its state
        return door;
    }
    // Up stays both held and newly pressed until ReleaseUp, so several Updates in a row each see a
    // fresh press.
    void PressUp() { GameTick::Get().held = GameTick::Get().newlyPressed = kButton_Up; }
    void ReleaseUp() { GameTick::Get().held = GameTick::Get().newlyPressed = 0; }
    // One byte per save slot. It is returned by reference so that GiveKeys can write it and tests
    // can read what a door took.
    uint8_t& Keys() { return GameData::Get().Block()[GameData::kKeysOffset + GameData::Get().CurrentSlot()]; }
    void GiveKeys(uint8_t n) {
        Keys() = n;
        // The form manager has its own key flag beside the count, so both are set together to
        // agree.
        manager->hasKey = n != 0;
    }
    uint8_t Entry(uint32_t bank = Door::kStateBank) const { return env.levelBytes.Get(bank, kId); }
    // Runs the door until its state leaves from, at most limit frames; the frames run.
    static uint32_t RunWhile(Door& door, uint8_t from, uint32_t limit = 400) {
        uint32_t n = 0;
        while (door.state == from && n < limit) door.Update(), ++n;
        // A return value equal to the limit can mean that the door never left the state, so
        // callers check the state as well.
        return n;
    }

    RecordingForms forms;
    Subscreen subscreen;
};

TEST_F(DoorTest, ConstructionTakesItsStateFromTheRecordFlagsAndEntry) {
    struct Case {
        const char* what;
        DoorSpec spec;
        bool taken;
        uint8_t entry;
        uint8_t state;
    };
    // The cases follow the order of precedence. Without an id, byte 2 decides, and 0 or a value
    // outside 18 to 30 becomes 18. A boss doorway with an id starts at 19 whatever its flag and
    // entry say. A flag that counts gives 18 when set and 20 when clear, over an entry of 22.
    // Without one the entry wins if it is a door state; 0, 17, 31 and 255 leave byte 2 in force.
    const Case cases[] = {
        {"byte 2 zero", {Door::kType_LabDoorway, 0, 0, 0, 0}, false, 0, 18},
        {"byte 2 without an id", {Door::kType_LabDoorway, 0, 27, 0, 0}, false, 0, 27},
        {"byte 2 not a door's state", {Door::kType_LabDoorway, 0, 31, 0, 0}, false, 0, 18},
        {"boss doorway with an id", {Door::kType_BossDoorway, kId, 24, 5, 1}, true, 22, 19},
        {"boss doorway without an id", {Door::kType_BossDoorway, 0, 24, 0, 0}, false, 0, 24},
        {"flag clear locks", {Door::kType_LabDoorway, kId, 0, 5, 1}, false, 22, 20},
        {"flag set opens", {Door::kType_LabDoorway, kId, 20, 5, 1}, true, 22, 18},
        {"flag 11 keeps byte 2", {Door::kType_LabDoorway, kId, 25, 11, 1}, false, 0, 25},
        {"list 2 keeps byte 2", {Door::kType_LabDoorway, kId, 26, 5, 2}, false, 0, 26},
        {"no flag takes the entry", {Door::kType_Gate, kId, 20, 0, 0}, false, 30, 30},
        {"an entry of 0 keeps byte 2", {Door::kType_Gate, kId, 20, 0, 0}, false, 0, 20},
        {"entry 17 ignored", {Door::kType_CaveEntrance, kId, 20, 0, 0}, false, 17, 20},
        {"entry 31 ignored", {Door::kType_CaveEntrance, kId, 20, 0, 0}, false, 31, 20},
        {"entry 255 ignored", {Door::kType_CaveEntrance, kId, 20, 0, 0}, false, 255, 20},
    };
    for (const Case& c : cases) {
        // The slot, flag and entry are all put in place before the door is made, because the
        // constructor reads them.
        GameData::Get().ClearSlot(0);
        GameData::Get().SetFlag(c.spec.flagList, c.spec.flagIndex, c.taken);
        env.levelBytes.Set(Door::kStateBank, kId, c.entry);
        BoxedDoor& door = MakeDoor(c.spec);
        EXPECT_EQ(door.state, c.state) << c.what;
        EXPECT_EQ(door.objectType, c.spec.type) << c.what;
        EXPECT_EQ(door.doorTarget, kTarget) << c.what;
        EXPECT_EQ(int16_t(door.depthBias), c.spec.type == Door::kType_Gate ? -1 : 1) << c.what;
        EXPECT_TRUE(door.ignoresSolids) << c.what;
        EXPECT_EQ(door.Sequence(), &Door::SequenceOf(c.spec.type, Door::SequenceForState(c.state))) << c.what;
    }
}

TEST_F(DoorTest, TheEntranceGateDrawsBehindItsLayerAndTheOtherDoorsInFront) {
    // Turns the layer's depth into the units of the depth field. The door's bias is subtracted
    // from it: the gate's -1 gives layerDepth + 1, the other doors' 1 gives layerDepth - 1.
    const int32_t layerDepth = layer.GetLayerDepth() / -4096;
    const std::pair<uint16_t, int32_t> cases[] = {
        {Door::kType_Gate, layerDepth + 1},
        {Door::kType_CaveEntrance, layerDepth - 1},
        {Door::kType_LabDoorway, layerDepth - 1},
        {Door::kType_BossDoorway, layerDepth - 1},
    };
    for (const auto& [type, depth] : cases) {
        BoxedDoor& door = MakeDoor({type, 0, 0, 0, 0});
        door.UpdateDrawDepth();
        EXPECT_EQ(int32_t(door.depth), depth) << "type " << type;
    }
}

TEST_F(DoorTest, EachStateShowsItsSequence) {
    // Indexed by state - 18, so state 22 reads element 4 and shows sequence 4. Several states
    // share a sequence: 19, 25, 26 and 30 all show sequence 1.
    const uint32_t expected[] = {0, 1, 2, 3, 4, 0, 0, 1, 1, 2, 3, 4, 1}; // states 18-30
    for (uint8_t s = Door::kFirstState; s <= Door::kLastState; ++s)
        EXPECT_EQ(Door::SequenceForState(s), expected[s - Door::kFirstState]) << int(s);
}

// The frames and sound markers of a sequence, markers as negative sound ids.
std::vector<int> Walk(const AnimSequenceDesc& d) {
    // Flattens a sequence into one list so that a test can compare the frame order and the places
    // of the sounds together. A frame 13 followed by a marker for sound 209 becomes 13, -209.
    std::vector<int> out;
    for (uint32_t i = 0; i < d.stepCount && d.steps[i].code != kAnimStep_End; ++i) {
        EXPECT_TRUE(d.steps[i].code == kAnimStep_Marker || d.steps[i].code == 6)
            << d.fileName << " step " << i;
        out.push_back(d.steps[i].code == kAnimStep_Marker ? -d.steps[i].value : d.steps[i].value);
    }
    // The loop also stops at stepCount, so this makes sure that the table is closed by an end
    // step. It needs at least one step.
    EXPECT_EQ(d.steps[d.stepCount - 1].code, kAnimStep_End) << d.fileName;
    return out;
}

TEST_F(DoorTest, MovingSequencesRunTheirFramesWithTheGrateSounds) {
    // Opening sounds 209 right after the first frame and 208 after frame 7. Closing has just the
    // one 209, after frame 7.
    const std::vector<int> labOpen = {13, -209, 12, 11, 10, 9, 8, 7, -208, 6, 5, 4, 3, 2, 1, 0};
    const std::vector<int> labClose = {0, 1, 2, 3, 4, 5, 6, 7, -209, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(Walk(Door::SequenceOf(Door::kType_LabDoorway, 3)), labOpen);
    EXPECT_EQ(Walk(Door::SequenceOf(Door::kType_LabDoorway, 4)), labClose);
    // The gate's frames are numbered the other way round: it opens from 0 to 13 where the lab
    // doorway opens from 13 to 0.
    const std::vector<int> gateOpen = {0, -209, 1, 2, 3, 4, 5, 6, 7, -208, 8, 9, 10, 11, 12, 13};
    const std::vector<int> gateClose = {13, 12, 11, 10, 9, 8, 7, -209, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(Walk(Door::SequenceOf(Door::kType_Gate, 3)), gateOpen);
    EXPECT_EQ(Walk(Door::SequenceOf(Door::kType_Gate, 4)), gateClose);
    EXPECT_EQ(Walk(Door::SequenceOf(Door::kType_BossDoorway, 3)).size(), 17u); // 15 frames, 2 markers
    EXPECT_STREQ(Door::SequenceOf(Door::kType_BossDoorway, 0).fileName, "lab_doorway_boss.anm");
    EXPECT_EQ(Door::SequenceOf(Door::kType_CaveEntrance, 3).paletteRow, 4u);
    EXPECT_EQ(Door::SequenceOf(Door::kType_Gate, 4).paletteRow, 1u);
}

TEST_F(DoorTest, ALockedDoorWithoutAKeyStaysLockedAndSilent) {
    GameEntity& her = Heroine(0, kDoorX, kDoorY);
    GiveKeys(0);
    BoxedDoor& door = DoorIn(Door::kState_Locked);
    // She stands in the box and presses Up, so the lack of a key is all that keeps the door shut.
    PressUp();
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Locked);
    EXPECT_EQ(door.keySprite, nullptr);
    EXPECT_EQ(her.state, 2);
    EXPECT_TRUE(sounds.Take({Door::kSoundUseKey}).empty());
}

TEST_F(DoorTest, AKeyRisesForThirtyOneFramesThenTheDoorOpensAndSheWalksIn) {
    GameEntity& her = Heroine(0, kDoorX + 4, kDoorY);
    GiveKeys(2);
    // Flag 6 of list 1 is still clear, so the door starts locked although byte 2 is 0.
    BoxedDoor& door = MakeDoor({Door::kType_LabDoorway, kId, 0, 6, 1});
    door.Update();
    ASSERT_EQ(door.state, Door::kState_Locked);
    PressUp();
    door.Update();
    // Up is let go before the key rises, so the walk-in at the end comes from the unlocking itself
    // and not from another press.
    ReleaseUp();
    EXPECT_EQ(Keys(), 1);
    EXPECT_EQ(sounds.Take({Door::kSoundUseKey}), std::vector<int32_t>{Door::kSoundUseKey});
    EXPECT_EQ(door.state, Door::kState_Unlocking);
    EXPECT_EQ(Entry(), Door::kState_Unlocking);
    // The flag is set as the key is used, not when the door stands open, so a door built again
    // from this record in the meantime would start at 18 and ask for no second key.
    EXPECT_TRUE(GameData::Get().TestFlag(1, 6));
    EXPECT_EQ(her.state, 52);
    EXPECT_FALSE(manager->IsControlEnabled());
    ASSERT_NE(door.keySprite, nullptr);
    EXPECT_STREQ(door.keySprite->Sequence()->fileName, "key.anm");
    EXPECT_EQ(door.keySprite->paletteRow, Door::kKeyRow);
    EXPECT_EQ(door.keySprite->depthBias, Door::kKeyDepthBias);
    const Fixed keyStart = door.keySprite->position.y;
    EXPECT_EQ(keyStart, FixedFromInt(kDoorY - 20));

    // The key starts 20 pixels above the door's position and rises by kKeyRise in each of these 31
    // Updates. The 32nd removes it, opens the door, gives control back and starts the walk-in, all
    // in one frame.
    for (int frame = 0; frame < 31; ++frame) door.Update();
    EXPECT_EQ(door.state, Door::kState_Unlocking);
    ASSERT_NE(door.keySprite, nullptr);
    EXPECT_EQ(door.keySprite->position.y, keyStart - 31 * Door::kKeyRise);
    // The key rises over the door's own x, not over hers, which is 4 pixels to the right.
    EXPECT_EQ(door.keySprite->position.x, door.position.x);
    EXPECT_TRUE(forms.doors.empty());

    door.Update();
    EXPECT_EQ(door.state, Door::kState_Open);
    EXPECT_EQ(Entry(), Door::kState_Open);
    EXPECT_EQ(door.keySprite, nullptr);
    EXPECT_EQ(her.state, 45);
    EXPECT_TRUE(manager->IsControlEnabled());
    EXPECT_EQ(forms.doors, std::vector<uint32_t>{kTarget});
}

TEST_F(DoorTest, AForestDoorTakesOnlyTheForestKey) {
    Heroine(0, kDoorX, kDoorY);
    // Ordinary keys are in hand, so the refusal shows that this door does not count them.
    GiveKeys(3);
    BoxedDoor& door = MakeDoor({Door::kType_CaveEntrance, kId, 0, 4, Door::kForestList});
    door.Update();
    ASSERT_EQ(door.state, Door::kState_Locked);
    PressUp();
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Locked);
    EXPECT_EQ(Keys(), 3);
    EXPECT_TRUE(subscreen.calls.empty());

    // Up is still pressed from before, so the next Update tries the door again, now with the item.
    // The item is used up and removed from the subscreen, while the ordinary key count stays at 3.
    GameData::Get().SetItemBit(Door::kForestKeyItem, true);
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Unlocking);
    EXPECT_EQ(Keys(), 3);
    EXPECT_FALSE(GameData::Get().TestFlag(6, Door::kForestKeyItem));
    EXPECT_TRUE(GameData::Get().TestList3Bit(Door::kForestDoorBit));
    EXPECT_TRUE(GameData::Get().TestFlag(Door::kForestList, 4));
    EXPECT_EQ(subscreen.calls,
              (std::vector<Subscreen::Call>{{Subscreen::kCall_RemoveItem, Door::kForestKeyItem}}));
    EXPECT_EQ(sounds.Take({Door::kSoundUseKey}), std::vector<int32_t>{Door::kSoundUseKey});
    ASSERT_NE(door.keySprite, nullptr);
    EXPECT_STREQ(door.keySprite->Sequence()->fileName, "key_forest.an4");
}

TEST_F(DoorTest, OnlyTheHeroineInTheBoxWithControlAndAStandingStateIsAtTheDoor) {
    struct Case {
        const char* what;
        uint8_t form;
        int32_t dx, dy;
        uint8_t state;
        bool control;
        bool otherLayer;
        bool at;
    };
    // In form 0 the states 2, 3 and 25 count as standing, while 5, 14, 45 and 46 do not. Form 1
    // passes even in state 5. Place, layer and control must be right as well: 8 pixels to the side
    // is still in the box, 9 is out.
    const Case cases[] = {
        {"standing", 0, 0, 0, 2, true, false, true},
        {"on the right edge", 0, 8, 0, 3, true, false, true},
        {"a pixel past it", 0, 9, 0, 2, true, false, false},
        {"below the box", 0, 0, 1, 2, true, false, false},
        {"state 25", 0, 0, 0, 25, true, false, true},
        {"jumping", 0, 0, 0, 5, true, false, false},
        {"held by a script", 0, 0, 0, 14, true, false, false},
        {"walking in", 0, 0, 0, 45, true, false, false},
        {"walking out", 0, 0, 0, 46, true, false, false},
        {"without control", 0, 0, 0, 2, false, false, false},
        {"on another layer", 0, 0, 0, 2, true, true, false},
        {"the monkey in any state", 1, 0, 0, 5, true, false, true},
        {"the elephant outside", 2, 12, 0, 2, true, false, false},
    };
    BoxedDoor& door = DoorIn(Door::kState_Open);
    for (const Case& c : cases) {
        GameEntity& her = Heroine(c.form, kDoorX + c.dx, kDoorY + c.dy, c.otherLayer ? &other : nullptr);
        her.state = c.state;
        // Set for every case, since the one without control would otherwise spoil those after it.
        manager->SetControlEnabled(c.control);
        EXPECT_EQ(door.IsPlayerAtDoor(), c.at) << c.what;
    }
}

TEST_F(DoorTest, UpAtAnOpenDoorLinesHerUpAPixelAFrameAndWalksIn) {
    GameEntity& her = Heroine(0, kDoorX - 3, kDoorY);
    BoxedDoor& door = DoorIn(Door::kState_Open, Door::kType_Gate);
    door.Update();
    EXPECT_EQ(her.state, 2); // no Up, no walk
    PressUp();
    door.Update();
    // The gate has its own walk-in state, 68, where the lab doorway puts her in 45.
    EXPECT_EQ(her.state, 68);
    EXPECT_EQ(forms.doors, std::vector<uint32_t>{kTarget});
    // The gate's walk-in state is not lined up: she walks from where she stands, and nothing is left
    // pending to walk her in again when she next stands there.
    EXPECT_EQ(her.position.x, FixedFromInt(kDoorX - 3));
    EXPECT_EQ(door.walkInPending, 0);
    ReleaseUp();
    // Puts her back in a standing state at the same place without Up; a walk-in left pending would
    // show as a change of state here.
    her.state = 2;
    door.Update();
    EXPECT_EQ(her.state, 2);

    // From either side she comes a pixel a frame to within a pixel of the door's x, then stops.
    struct Case {
        int32_t start;
        std::vector<int32_t> path;
    };
    // The first step falls in the same Update as the press: from -4 she is at -3 after one frame.
    // The last position is given twice to show that she stops a pixel short of the centre.
    for (const Case& c : {Case{-4, {-3, -2, -1, -1}}, Case{3, {2, 1, 1}}}) {
        GameEntity& human = Heroine(0, kDoorX + c.start, kDoorY);
        ReleaseUp();
        BoxedDoor& doorway = DoorIn(Door::kState_Open);
        PressUp();
        for (int32_t want : c.path) {
            doorway.Update();
            // Up is let go after the first frame, so the rest of the path runs on the pending
            // walk-in alone.
            ReleaseUp();
            EXPECT_EQ(human.state, 45);
            EXPECT_EQ(human.position.x, FixedFromInt(kDoorX + want)) << c.start;
        }
        EXPECT_EQ(doorway.walkInPending, 0) << c.start;
    }
}

TEST_F(DoorTest, TheMonkeyAtAnOpenDoorOnlyTurnsBack) {
    GameEntity& monkey = Heroine(1, kDoorX, kDoorY);
    BoxedDoor& door = DoorIn(Door::kState_Open);
    PressUp();
    door.Update();
    // Up makes the form manager begin the change back to form 0. The door hands over no target and
    // keeps nothing pending, so the walk-in does not follow by itself.
    EXPECT_EQ(manager->phase, PlayerFormManager::kPhase_FadeOut);
    EXPECT_EQ(PlayerTargetForm, 0);
    EXPECT_NE(monkey.state, 45);
    EXPECT_EQ(door.walkInPending, 0);
    EXPECT_TRUE(forms.doors.empty());
}

TEST_F(DoorTest, AScriptsEntryDrivesTheDoorNextFrame) {
    BoxedDoor& door = DoorIn(Door::kState_Open);
    // Written the way a script would do it. The door takes the new state over in its next Update
    // and, once the sequence has run out, writes its resting state back to the same entry.
    env.levelBytes.Set(Door::kStateBank, kId, Door::kState_Opening);
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Opening);
    EXPECT_EQ(door.Sequence(), &Door::SequenceOf(Door::kType_LabDoorway, 3));
    const uint32_t frames = RunWhile(door, Door::kState_Opening);
    EXPECT_EQ(door.state, Door::kState_Open);
    EXPECT_EQ(Entry(), Door::kState_Open);
    // The opening sequence has 14 frames of 6 Updates each, so it cannot end before 84.
    EXPECT_GE(frames, 14u * 6u);

    for (uint8_t bad : {17, 31, 255}) {
        env.levelBytes.Set(Door::kStateBank, kId, bad);
        door.Update();
        EXPECT_EQ(door.state, Door::kState_Open) << int(bad);
    }
}

TEST_F(DoorTest, ScriptedMovesMirrorIntoBothBanks) {
    struct Case {
        uint8_t move, rest;
    };
    for (const Case c : {Case{Door::kState_ScriptOpening, Door::kState_ScriptOpen},
                         Case{Door::kState_ScriptClosing, Door::kState_ScriptClosed}}) {
        // The first case leaves its resting state in the entry, and the second door would start
        // from that instead of the locked state.
        env.levelBytes.Clear();
        BoxedDoor& door = DoorIn(Door::kState_ScriptLocked);
        env.levelBytes.Set(Door::kStateBank, kId, c.move);
        // It takes two Updates: the first takes the state from the entry, the second enters it and
        // writes it to the move bank.
        door.Update();
        door.Update(); // enters it
        EXPECT_EQ(Entry(Door::kMoveBank), c.move);
        RunWhile(door, c.move);
        EXPECT_EQ(door.state, c.rest);
        EXPECT_EQ(Entry(Door::kStateBank), c.rest);
        EXPECT_EQ(Entry(Door::kMoveBank), c.rest);
    }
}

TEST_F(DoorTest, TheCombinationDoorOpensOnlyWhenAllFourEntriesMatch) {
    // List-2 bits 2-9 in pairs give 2, 1, 3, 0.
    struct Case {
        const char* what;
        bool armed;
        uint8_t entries[4];
        bool opens;
    };
    // Each entry holds its value plus one, so 2, 1, 3, 0 must be entered as 3, 2, 4, 1. That
    // leaves 0 for an entry not yet set, which is why the plain values do not open the door.
    const Case cases[] = {
        {"all match", true, {3, 2, 4, 1}, true},
        {"not armed", false, {3, 2, 4, 1}, false},
        {"one entry unset", true, {3, 2, 4, 0}, false},
        {"one off by one", true, {3, 2, 3, 1}, false},
        {"the values themselves", true, {2, 1, 3, 0}, false},
    };
    for (const Case& c : cases) {
        GameData& data = GameData::Get();
        data.ClearSlot(0);
        // The first bit of a pair counts 2 and the second 1. Bit 2 alone gives 2, bit 5 alone
        // gives 1, bits 6 and 7 together give 3, and bits 8 and 9, both clear, give 0.
        data.SetList2Bit(2, true), data.SetList2Bit(5, true), data.SetList2Bit(6, true);
        data.SetList2Bit(7, true);
        data.SetList2Bit(Door::kCombinationArmedBit, c.armed);
        env.levelBytes.Clear();
        for (uint32_t i = 0; i < 4; ++i)
            env.levelBytes.Set(Door::kCombinationBank, Door::kCombinationEntry + i, c.entries[i]);
        BoxedDoor& door = DoorIn(Door::kState_Combination);
        door.Update();
        EXPECT_EQ(door.state, c.opens ? Door::kState_Opening : Door::kState_Combination) << c.what;
        EXPECT_EQ(data.TestList2Bit(Door::kCombinationSolvedBit), c.opens) << c.what;
    }
    // Once solved, a combination door stands open.
    GameData::Get().SetList2Bit(Door::kCombinationSolvedBit, true);
    BoxedDoor& door = DoorIn(Door::kState_Combination);
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Open);
}

TEST_F(DoorTest, TheShakingDoorBurstsShakesTheCameraAndOpensOnce) {
    BoxedDoor& door = DoorIn(Door::kState_Shaking);
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Shaking); // its entry is still 0
    EXPECT_EQ(env.camera->shake, nullptr);

    // Being in the shaking state is not enough: the burst waits until the entry holds that state
    // too.
    env.levelBytes.Set(Door::kStateBank, kId, Door::kState_Shaking);
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Opening);
    EXPECT_TRUE(GameData::Get().TestList2Bit(Door::kShakenBit));
    ASSERT_NE(env.camera->shake, nullptr);
    const Wobble2D& shake = *env.camera->shake;
    EXPECT_EQ(shake.duration, 60);
    EXPECT_EQ(shake.amplitude.x, 20480);
    EXPECT_EQ(shake.amplitude.y, 0);
    EXPECT_EQ(shake.step[0], 3);
    EXPECT_EQ(shake.decay.x, kFixedOne);
    // The burst is found by walking the layer's object list, since the door offers no pointer to
    // it here.
    PopcornExplosion* burst = nullptr;
    for (Entity2D* e = layer.objects.head; e; e = e->next)
        if (auto* p = dynamic_cast<PopcornExplosion*>(e)) burst = p;
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->position.x, door.position.x);
    EXPECT_EQ(burst->position.y, door.position.y);
    EXPECT_EQ(burst->particles->rate, 2048);
    EXPECT_EQ(burst->particles->emissionCount, 60);
    EXPECT_EQ(burst->particles->paletteRow, 1);
    EXPECT_EQ(burst->particles->spawnBox[1], FixedFromInt(-32));

    // Its own step is mirrored, so the entry does not pull it back into another shake.
    const Wobble2D* first = env.camera->shake;
    door.Update();
    EXPECT_EQ(door.state, Door::kState_Opening);
    EXPECT_EQ(env.camera->shake, first);
}

TEST_F(DoorTest, TheBossDoorwayOpensWhenSheComesNearUnlessItsFlagIsSet) {
    struct Case {
        int32_t dx, dy;
        bool flag;
        uint8_t state;
    };
    // The reach is under 48 pixels to either side and under 16 up or down: 47 and 15 open the
    // door, 48 or 16 leave it closed.
    const Case cases[] = {
        {47, 15, false, Door::kState_Opening}, {-47, -15, false, Door::kState_Opening},
        {48, 0, false, Door::kState_Closed},   {0, 16, false, Door::kState_Closed},
        {0, 0, true, Door::kState_Closed},
    };
    // A bare level that only reports where she is.
    entity_test::TestEnv bare;
    bare.hasPlayer = true;
    for (const Case& c : cases) {
        GameData::Get().ClearSlot(0);
        // The list comes first: this is flag 0 of list 4, apart from flag 4 of list 1 that the
        // record names. Set, it keeps the door closed even with her right at it.
        GameData::Get().SetFlag(4, 0, c.flag);
        LevelObjectRecord r = Record({Door::kType_BossDoorway, kId, 0, 4, 1});
        BoxedDoor& door = File(new BoxedDoor(&bare, &layer, r, nullptr));
        ASSERT_EQ(door.state, Door::kState_Closed);
        bare.player = FixedVec2{FixedFromInt(kDoorX + c.dx), FixedFromInt(kDoorY + c.dy)};
        door.Update();
        EXPECT_EQ(door.state, c.state) << c.dx << "," << c.dy << " flag " << c.flag;
    }
}

TEST_F(DoorTest, WhateverTheDataSaysTheDoorStaysInItsOwnStates) {
    // Record byte 2 and the entry scripts write take every kind of value while she presses Up at it.
    const uint8_t values[] = {0, 1, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 200, 255};
    const size_t n = std::size(values);
    for (uint16_t type :
         {Door::kType_CaveEntrance, Door::kType_LabDoorway, Door::kType_BossDoorway, Door::kType_Gate}) {
        for (size_t v = 0; v < n; ++v) {
            GameData::Get().ClearSlot(0);
            env.levelBytes.Clear();
            Heroine(0, kDoorX, kDoorY);
            GiveKeys(1);
            // Every third value gets flag 6 of list 1, which is clear, so those doors, boss
            // doorways aside, start locked and can use the one key. The others start from byte 2.
            BoxedDoor& door = MakeDoor({type, kId, values[v], uint8_t(v % 3 == 0 ? 6 : 0), 1});
            uint32_t outside = 0;
            for (uint32_t frame = 0; frame < 150; ++frame) {
                // A new entry every 10 frames, beginning with the door's own byte 2 value and
                // wrapping at the end of the list: 15 entries in 150 frames, many of them landing
                // in the middle of a move.
                if (frame % 10 == 0) env.levelBytes.Set(Door::kStateBank, kId, values[(v + frame / 10) % n]);
                if (frame % 7 == 0) PressUp();
                door.Update();
                ReleaseUp();
                // Puts her back to standing after each frame; otherwise the first walk-in would
                // leave her in a state the door ignores and later presses would do nothing.
                manager->form->state = 2;
                // Counted and checked once per door, so a door that goes astray gives one failure
                // and not one for each frame.
                if (!Door::IsDoorState(door.state)) ++outside;
            }
            EXPECT_EQ(outside, 0u) << "type " << type << " byte 2 " << int(values[v]);
        }
    }
}

TEST_F(DoorTest, InstallRegistersTheDoorClass) {
    // Starts from an empty registry so that the class found below can only come from Install, and
    // it is emptied again at the end for the tests that follow.
    EntityFactory::ClearRegistry();
    Doors::Install();
    EXPECT_EQ(EntityFactory::Find("Door"), &Door::Construct);
    // The four door types share one class; the type number in the record tells them apart.
    for (uint32_t type : {89u, 102u, 103u, 104u}) EXPECT_STREQ(EntityFactory::Row(type).className, "Door");
    EntityFactory::ClearRegistry();
}

} // namespace door_test
