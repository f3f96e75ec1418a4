// A cricket ambience in a real level with the real heroine: silent while she is far, heard as she walks
// up to it, and gone from the level a second after she has walked out of its reach again.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/qzEngineServices.h"
#include "game/core/PlayerGlobals.h"
#include "game/ambience/AmbientSfxLoop.h"
#include "game/ambience/AmbientSfxs.h"
#include "game/player/PlayerForms.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormTables.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/level/FloorRoomTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OneLayerLevel.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"

namespace ambient_sfx_in_level_test {

using floor_room_test::kFloorY;
constexpr int32_t kCricketsX = 240;
// Volume 20 at 1 px a volume step: the band reaches 40 px, silence 60 px.
constexpr uint8_t kVolume = 20, kRange = 1;
constexpr int32_t kReach = 60;

// Holds a one-room level and a recorder for its sounds. The test places one emitter, walks the
// heroine towards it and away again, and follows the emitter through its volume fields and its
// place in the effects list.
class AmbientSfxInLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHasFocus(true);
        level_test::ResetForLevel(12);
        PlayerForms::Install();
        AmbientSfxs::Install();
        AchievementTable::Init(nullptr, 0);
        // The demo files have to be in the room's resources before room.Start builds the level and
        // the heroine from them.
        for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files})
            for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
    }
    void TearDown() override {
        // The level goes first, while the form globals and the achievement table its entities may
        // use are still in place.
        room.env.reset();
        PlayerLiveForm = PlayerTargetForm = 0;
        AchievementTable::Shutdown();
    }
    // Compares addresses only and never reads through the entity pointer, so it can still be asked
    // about an entity that has already been removed and destroyed.
    static bool Holds(const EntityList2D& list, const Entity2D* entity) {
        for (const Entity2D* e = list.head; e; e = e->next)
            if (e == entity) return true;
        return false;
    }
    // Whole pixels from the heroine to the crickets, positive while she stands to their left.
    int32_t Distance() { return kCricketsX - FixedToInt(room.Her().position.x); }

    effects_test::SoundRecorder sounds; // outlives the level
    level_test::FloorRoom room;
};

TEST_F(AmbientSfxInLevelTest, HeardAsSheComesNearAndGoneASecondAfterSheLeaves) {
    LogCapture log;
    // The form is chosen before room.Start, so the heroine is in human form from the start.
    PlayerLiveForm = PlayerTargetForm = kForm_Human;
    ASSERT_TRUE(room.Start());
    // From x 60 she is 180 px away, three times the reach, so the test begins in silence.
    room.Stand(60);
    GameLayer& playfield = *room.env->GetCurrentPlayfield();
    LevelObjectRecord record{};
    record.type = 1, record.x = kCricketsX, record.y = int16_t(kFloorY);
    record.params[1] = kVolume, record.params[2] = kRange;
    auto* crickets = dynamic_cast<AmbientSfxLoop*>(
        EntityFactory::CreateAtOnce(record, room.env.get(), &playfield, EntityFactory::Row(1).list));
    ASSERT_NE(crickets, nullptr);
    EntityList2D& effects = playfield.lists[GameLayer::kList_Effects];
    ASSERT_TRUE(Holds(effects, crickets));
    EXPECT_TRUE(log.Contains("] AmbientSfxLoop - 1 20 4096\n"));

    for (int i = 0; i < 30; ++i) room.Tick();
    // currentVolume is the emitter's own loudness and stays at 20 although she hears nothing; what
    // reaches her is in loopSound.lastVolume and heard.
    EXPECT_EQ(crickets->currentVolume, kVolume);
    EXPECT_EQ(crickets->heard, 0) << "she stands " << Distance() << " px off";

    // The limit of 240 frames on both walks ends the loop if the sound never changes, and the
    // assertion after it then reports the failure.
    int frames = 0;
    while (crickets->loopSound.lastVolume == 0 && frames < 240) room.Tick(kButton_Right), ++frames;
    ASSERT_EQ(crickets->heard, 1) << "never heard walking up to it";
    // The emitter hears her position of the frame: at most a step's walk inside the reach.
    EXPECT_LE(Distance(), kReach);
    // Allows up to 4 px for the walking step that carried her over the edge, so the sound must
    // start right at the reach and not somewhere further in.
    EXPECT_GE(Distance(), kReach - 4);
    // She has to cover about 20 px more, from 60 to the 40 px band, where the volume no longer
    // falls with distance and the full 20 is expected.
    for (int i = 0; i < 20; ++i) room.Tick(kButton_Right);
    EXPECT_EQ(crickets->loopSound.lastVolume, kVolume) << "within the band";

    frames = 0;
    while (crickets->loopSound.lastVolume != 0 && frames < 240) room.Tick(kButton_Left), ++frames;
    ASSERT_EQ(crickets->loopSound.lastVolume, 0) << "still heard walking away";
    // The walk away ended on the first silent frame, so counting goes on from 2. The emitter must
    // stay in the list through silent frame 60 and leave on the next tick.
    for (int silent = 2; silent <= 60; ++silent) {
        room.Tick();
        ASSERT_TRUE(Holds(effects, crickets)) << "left on silent frame " << silent;
    }
    room.Tick();
    EXPECT_FALSE(Holds(effects, crickets));
    // The line logged on creation goes on with numbers after the name; here the line ends straight
    // after it, so the two cannot be mistaken for each other.
    EXPECT_TRUE(log.Contains("] AmbientSfxLoop\n"));
    // Leaving the list is not enough: the looping sound itself must have stopped too, or it would
    // play on with no entity left to control it.
    EXPECT_FALSE(
        GameSoundPlayer::Current()->effects.IsPlaying(AmbientSfxLoop::SoundOf(AmbientSfxLoop::kCrickets)));
}

} // namespace ambient_sfx_in_level_test
