/*
 * Exercises eyes that show one of two or four looks and keep the look in a level byte, so that it
 * outlasts the eye itself. A typical test plants the level bytes, flags or random seed first,
 * makes an eye from a record, runs Update, then checks setting, state, frame and stored byte. Hits
 * go in through ReceiveAttack and their result is read after the next Update. The hint eyes write
 * the combination into GameData, and the solved combination eye reads it back from there. The last
 * test checks the factory's makers.
 */
#include "game/doors/LabEyeball.h"

#include "game/doors/CombinationEyeball.h"
#include "game/doors/EyeballDoorPair.h"
#include "game/doors/EyeballPlatform.h"
#include "game/doors/EyeballSwitch.h"
#include "game/doors/EyeballVariant.h"
#include "game/doors/Eyeballs.h"
#include "tests/game/doors/EyeballTestSupport.h"

namespace lab_eyeball_test {

using namespace eyeball_test;

// The two slots index bank 0, where an eye stores its setting plus one, leaving 0 to mean nothing
// stored yet. The door number indexes bank 1, so the two kinds of entry cannot collide.
constexpr uint8_t kSlot = 40, kOtherSlot = 41, kDoor = 7;
constexpr int32_t kFlip = LabEyeball::kSoundFlip;

using EyeballTest = EyeballLevel;

TEST_F(EyeballTest, SwitchTakesItsSettingFromTheLevelByteOrElseFromTheRecord) {
    struct Case {
        uint8_t kept, recordSetting;
        uint8_t setting, entry;
    };
    // A nonzero kept byte wins over the record. The stray 6 gives 6 - 1 = 5, which is odd and so
    // shows setting 1, and the byte stays 6 instead of being rewritten as 2.
    const Case cases[] = {
        {0, 0, 0, 1},               // a first visit stores the record's setting
        {0, 1, 1, 2}, {2, 0, 1, 2}, // the level remembers what the last visit left
        {1, 1, 0, 1}, {6, 0, 1, 6}, // a stray byte still gives one of its two looks
    };
    for (const Case& c : cases) {
        env.levelBytes.Set(0, kSlot, c.kept);
        auto& eye = Make<EyeballSwitch>(Record(EyeballSwitch::kType, {0, c.recordSetting, kSlot}));
        eye.Update();
        EXPECT_EQ(eye.setting, c.setting) << int(c.kept) << " " << int(c.recordSetting);
        EXPECT_EQ(eye.state, 18 + c.setting);
        EXPECT_EQ(eye.frame, c.setting);
        EXPECT_EQ(Byte(0, kSlot), c.entry);
        EXPECT_EQ(eye.playing, 0) << "the clip must not step the shown frame";
    }
}

TEST_F(EyeballTest, SwitchHitTwiceIsBackAndItsEntryAlternates) {
    auto& eye = Make<EyeballSwitch>(Record(EyeballSwitch::kType, {0, 0, kSlot}));
    eye.Update();
    const uint8_t entries[] = {2, 1, 2};
    for (uint8_t expected : entries) {
        const uint8_t before = eye.setting;
        ASSERT_TRUE(eye.ReceiveAttack(Attack(AttackRecord::kKind_Fire)));
        eye.Update();
        EXPECT_EQ(eye.setting, 1 - before);
        EXPECT_EQ(eye.state, 18 + eye.setting);
        EXPECT_EQ(eye.frame, eye.setting);
        EXPECT_EQ(Byte(0, kSlot), expected);
        EXPECT_EQ(sounds.Take({kFlip}), std::vector<int32_t>{kFlip});
    }
}

// Byte 1 of the record gives the starting setting here, 2. Three hits take it through 3, 0 and 1,
// so the stored entries run 4, 1, 2: the wrap happens on the setting, before one is added.
TEST_F(EyeballTest, CombinationEyeTurnsAQuarterPerHitWhileUnsolved) {
    auto& eye = Make<CombinationEyeball>(Record(CombinationEyeball::kType, {0, 2, kSlot}));
    eye.Update();
    EXPECT_EQ(eye.setting, 2);
    EXPECT_EQ(Byte(0, kSlot), 3);
    const uint8_t settings[] = {3, 0, 1};
    for (uint8_t expected : settings) {
        ASSERT_TRUE(eye.ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
        eye.Update();
        EXPECT_EQ(eye.setting, expected);
        EXPECT_EQ(eye.state, 18 + expected);
        EXPECT_EQ(eye.frame, expected);
        EXPECT_EQ(Byte(0, kSlot), expected + 1);
    }
    EXPECT_EQ(sounds.Take({kFlip}).size(), 3u);
}

// The kept entry 4 would mean setting 3 and the record says 1, so a result of 2 can only come from
// the solution stored for eye 1.
TEST_F(EyeballTest, SolvedCombinationEyeShowsTheSolutionAndCannotBeHit) {
    LabEyeball::SetCombinationValue(1, 2);
    GameData::Get().SetFlag(LabEyeball::kCombinationList, LabEyeball::kSolvedBit, true);
    env.levelBytes.Set(0, kSlot, 4); // what the eye showed before the door opened
    auto& eye = Make<CombinationEyeball>(Record(CombinationEyeball::kType, {0, 1, kSlot}));
    eye.Update();
    EXPECT_EQ(eye.setting, 2);
    EXPECT_EQ(eye.frame, 2);
    EXPECT_FALSE(eye.ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
    eye.Update();
    EXPECT_EQ(eye.setting, 2);
    EXPECT_TRUE(sounds.Take({kFlip}).empty());
}

TEST_F(EyeballTest, CombinationEyeIndexStaysWithinTheFourEyes) {
    // Index 5 must not reach bits 12-13 or, as 4 would, the solved bit.
    LabEyeball::SetCombinationValue(1, 3);
    GameData::Get().SetFlag(LabEyeball::kCombinationList, LabEyeball::kSolvedBit, true);
    auto& eye = Make<CombinationEyeball>(Record(CombinationEyeball::kType, {0, 5, kSlot}));
    // 5 wraps to 5 mod 4 = 1, the eye whose value was set to 3 above. Both checks come before any
    // Update, so construction alone must settle index and setting.
    EXPECT_EQ(eye.index, 1);
    EXPECT_EQ(eye.setting, 3);
}

TEST_F(EyeballTest, DoorPairClosesAQuarterTurnApartAndOpensOtherwise) {
    struct Case {
        uint8_t setting, otherEntry, doorBefore, doorAfter;
    };
    // Door bytes read as 24 open, 28 opening, 29 closing and 30 closed. An odd difference between
    // the two settings closes: 3 against entry 1 is 3 - 0 = 3, so 29. An even one opens, as 0
    // against entry 3 is 2 apart, so 28.
    const Case cases[] = {
        {0, 2, 0, 29},  {0, 4, 0, 29},  // 1 and 3: (0 - 1) mod 4 is 3, entry 4
        {3, 1, 0, 29},  {1, 2, 0, 28},  // the same way
        {0, 3, 0, 28},                  // opposite
        {2, 0, 0, 28},                  // the other eye not yet made
        {1, 3, 30, 30}, {1, 3, 24, 29}, // closed stays closed; open starts closing
        {2, 3, 24, 24}, {2, 3, 30, 28}, // open stays open; closed starts opening
    };
    for (const Case& c : cases) {
        // The eye of the case before left its entry in kSlot, which would override the next
        // record's setting. Without the clear, the third case would start at 0 instead of 3 and
        // open the door.
        env.levelBytes.Clear();
        env.levelBytes.Set(0, kOtherSlot, c.otherEntry);
        env.levelBytes.Set(1, kDoor, c.doorBefore);
        auto& eye =
            Make<EyeballDoorPair>(Record(EyeballDoorPair::kType, {0, c.setting, kSlot, kOtherSlot, kDoor}));
        eye.Update();
        EXPECT_EQ(Byte(1, kDoor), c.doorAfter)
            << int(c.setting) << " against " << int(c.otherEntry) << " from " << int(c.doorBefore);
        EXPECT_EQ(eye.frame, c.setting);
        EXPECT_EQ(eye.ignoresSolids, 1);
    }
}

// Other slot 0 means there is no partner: the door byte keeps its 5, while the eye still stores
// its own entry.
TEST_F(EyeballTest, DoorPairWithoutAnOtherEyeLeavesTheDoorAlone) {
    env.levelBytes.Set(1, 0, 5);
    auto& eye = Make<EyeballDoorPair>(Record(EyeballDoorPair::kType, {0, 0, kSlot, 0, 0}));
    eye.Update();
    EXPECT_EQ(Byte(1, 0), 5);
    EXPECT_EQ(Byte(0, kSlot), 1);
    EXPECT_FALSE(Logged("other eye: 0, door: 0\n"));
}

TEST_F(EyeballTest, DoorPairTurnsOnlyForTheWhipAndDrivesTheDoorAtOnce) {
    env.levelBytes.Set(0, kOtherSlot, 1); // the other eye looks up
    // This 9 sits at the door's index in bank 0 and is the value the logged line shows, whereas
    // the door is driven through bank 1.
    env.levelBytes.Set(0, kDoor, 9);
    auto& eye = Make<EyeballDoorPair>(Record(EyeballDoorPair::kType, {0, 0, kSlot, kOtherSlot, kDoor}));
    eye.Update();
    EXPECT_EQ(Byte(1, kDoor), 28);
    EXPECT_TRUE(Logged("other eye: 1, door: 9\n"));
    EXPECT_FALSE(eye.ReceiveAttack(Attack(AttackRecord::kKind_Fire)));
    EXPECT_FALSE(eye.ReceiveAttack(Attack(AttackRecord::kKind_Elephant)));
    ASSERT_TRUE(eye.ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
    Log().clear();
    eye.Update();
    EXPECT_EQ(eye.setting, 1);
    EXPECT_EQ(eye.frame, 1);
    EXPECT_EQ(Byte(0, kSlot), 2);
    // Setting 1 against the other eye's 0 is a quarter turn, so the same Update that turns the eye
    // also swings the door from opening to closing.
    EXPECT_EQ(Byte(1, kDoor), 29);
    EXPECT_FALSE(Logged("other eye: 1, door: 9\n")) << "only the first look is logged";
    EXPECT_EQ(sounds.Take({kFlip}), std::vector<int32_t>{kFlip});
}

TEST_F(EyeballTest, HintEyeDrawsItsValueUntilTheCombinationIsFixed) {
    // Bits left from another draw are overwritten: the list holds what the eyes show.
    for (uint8_t eyeIndex = 0; eyeIndex < 4; ++eyeIndex) LabEyeball::SetCombinationValue(eyeIndex, 3);
    GameSrand(1234);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(GameRand() & 3));
    ASSERT_NE(expected, std::vector<uint8_t>(4, 3)) << "a seed whose draws differ from the old bits";
    // Reseeding replays the draws collected above. The lists match only if making and updating an
    // eye uses exactly one draw, taken in index order.
    GameSrand(1234);
    std::vector<uint8_t> drawn;
    for (uint8_t i = 0; i < 4; ++i) {
        auto& eye = Make<EyeballVariant>(Record(EyeballVariant::kType, {0, i}), kEntityList_Pickups);
        eye.Update();
        EXPECT_EQ(LabEyeball::CombinationValue(i), eye.setting);
        EXPECT_EQ(eye.frame, eye.setting);
        EXPECT_FALSE(eye.ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
        drawn.push_back(eye.setting);
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_FALSE(LabEyeball::CombinationFixed()) << "fixing it is the level script's";

    GameData::Get().SetFlag(LabEyeball::kCombinationList, LabEyeball::kFixedBit, true);
    // One eye that wrongly drew again would still match by luck one time in four; eight in a row
    // would do so only once in 65536.
    for (int round = 0; round < 8; ++round) {
        auto& eye = Make<EyeballVariant>(Record(EyeballVariant::kType, {0, 2}), kEntityList_Pickups);
        EXPECT_EQ(eye.setting, drawn[2]);
        EXPECT_EQ(LabEyeball::CombinationValue(2), drawn[2]);
    }
}

TEST_F(EyeballTest, InstallMakesEveryTypeThroughTheFactory) {
    // Emptied first so that the makers found below come from Install alone, and again at the end
    // so that later tests don't inherit them.
    EntityFactory::ClearRegistry();
    Eyeballs::Install();
    EXPECT_EQ(EntityFactory::Find("TwoStateEyeball"), EntityFactory::Find("CombinationEyeball"));
    struct Case {
        uint16_t type;
        bool (*is)(GameEntity*);
        const char* sheet;
    };
    const Case cases[] = {
        {223, [](GameEntity* e) { return dynamic_cast<CombinationEyeball*>(e) != nullptr; }, "eyeball.anm"},
        {224, [](GameEntity* e) { return dynamic_cast<EyeballVariant*>(e) != nullptr; }, "eyeball.anm"},
        {225, [](GameEntity* e) { return dynamic_cast<EyeballSwitch*>(e) != nullptr; }, "eyeball_switch.anm"},
        {226, [](GameEntity* e) { return dynamic_cast<EyeballDoorPair*>(e) != nullptr; }, "eyeball.anm"},
        {174, [](GameEntity* e) { return dynamic_cast<EyeballPlatform*>(e) != nullptr; },
         "eyeball_platform.anm"},
    };
    for (const Case& c : cases) {
        GameEntity* made =
            EntityFactory::CreateAtOnce(Record(c.type, {0, 0, kSlot}), &env, &layer, kEntityList_Enemies);
        ASSERT_NE(made, nullptr) << c.type;
        EXPECT_TRUE(c.is(made)) << c.type;
        EXPECT_EQ(made->objectType, c.type);
        ASSERT_NE(made->Sequence(), nullptr) << c.type;
        EXPECT_STREQ(made->Sequence()->fileName, c.sheet);
        EXPECT_EQ(made->Sequence()->paletteRow, 6u);
    }
    EntityFactory::ClearRegistry();
}

} // namespace lab_eyeball_test
