#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/sound/qzSoundSystem.h"
#include "game/core/GameSoundPlayer.h"
#include "game/ambience/AmbientSfxLoop.h"
#include "game/ambience/AmbientSfxPeriodic.h"
#include "game/ambience/AmbientSfxs.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ambient_sfx_test {

constexpr int32_t kX = 300, kY = 100; // where the records put the objects
constexpr int32_t kFar = 1000;        // px to the side: silent for every loop but the surf

constexpr int32_t kCrickets = 3, kSurf = 8, kBells = 4;

LevelObjectRecord Record(uint16_t type, uint8_t volume = 0, uint8_t range = 0, uint8_t period = 0,
                         int16_t x = kX, int16_t y = kY) {
    LevelObjectRecord record{};
    record.type = type;
    record.params[1] = volume;
    record.params[2] = range;
    record.params[3] = period;
    record.x = x, record.y = y;
    return record;
}

class AmbientSfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHasFocus(true);
        GameTick::Get().frameCounter = 0;
        AmbientSfxs::Install();
        layer.effectsApart = true;
    }
    void TearDown() override {
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.ProcessDeleteQueue();
        EntityFactory::ClearRegistry();
    }

    GameEntity* Make(const LevelObjectRecord& record) {
        return EntityFactory::CreateAtOnce(record, &env, &layer, EntityFactory::Row(record.type).list);
    }
    AmbientSfxLoop& Loop(const LevelObjectRecord& record) {
        auto* loop = dynamic_cast<AmbientSfxLoop*>(Make(record));
        EXPECT_NE(loop, nullptr);
        return *loop;
    }
    AmbientSfxPeriodic& Periodic(const LevelObjectRecord& record) {
        auto* periodic = dynamic_cast<AmbientSfxPeriodic*>(Make(record));
        EXPECT_NE(periodic, nullptr);
        return *periodic;
    }
    // The heroine dx, dy px from the objects' spot.
    void PlaceHer(int32_t dx, int32_t dy = 0) {
        env.hasPlayer = true;
        env.player = FixedVec2{FixedFromInt(kX + dx), FixedFromInt(kY + dy)};
    }
    void Run(GameEntity& entity, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) entity.Update();
    }
    // Out of its list and deleted, as the level's removal does.
    static void Drop(Entity2D& entity) {
        if (entity.ownerList) entity.ownerList->Remove(&entity);
        delete &entity;
    }
    bool Removed(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    static GameSoundPlayer& Player() { return *GameSoundPlayer::Current(); }
    static float PlayingVolume(int32_t id) {
        TrackedEvent* record = Player().effects.Get(id);
        if (!record) return -1.0f;
        const float volume = record->event ? record->event->Volume() : -1.0f;
        --record->useCount;
        return volume;
    }

    effects_test::SoundRecorder sounds;
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
};

// Each type builds its class and kind into its list; loops start their cue at once with the emitter
// at volume 1, periodic sounds wait for their first update. Neither can be hit.
TEST_F(AmbientSfxTest, TypesBuildTheirKindsAndStartTheirLoops) {
    const struct {
        uint16_t type;
        bool loop;
        uint8_t kind;
        uint32_t list;
        int32_t sound; // -1: none yet
        int32_t minimum;
    } kCases[] = {
        {5, true, 0, kEntityList_Effects, kSurf, 65}, {1, true, 1, kEntityList_Effects, kCrickets, 0},
        {3, true, 2, kEntityList_Npcs, 9, 0},         {6, true, 3, kEntityList_Effects, 10, 0},
        {7, true, 4, kEntityList_Effects, 11, 0},     {2, false, 0, kEntityList_Effects, -1, 0},
        {4, false, 1, kEntityList_Effects, -1, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        LevelObjectRecord record = Record(c.type);
        record.params[6] = 0x30;
        GameEntity* made = Make(record);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ownerList, &layer.lists[c.list]);
        EXPECT_EQ(made->flags & (Entity2D::kFlag_FlipX | Entity2D::kFlag_FlipY), 3u);
        EXPECT_EQ(made->position, (FixedVec2{FixedFromInt(kX), FixedFromInt(kY)}));
        EXPECT_EQ(made->depthBias, 2);
        EXPECT_EQ(made->health, 1);
        EXPECT_EQ(made->maxHealth, 1);
        EXPECT_EQ(made->tileProbe.filter.value, 0u);
        EXPECT_FALSE(made->CanBeHit(AttackRecord{}));
        EXPECT_EQ(made->loopSound.minimum, c.minimum);
        EXPECT_EQ(made->loopSound.range, 8192);
        EXPECT_EQ(made->loopSound.vertical, 1);
        EXPECT_EQ(made->loopSound.maximum, 1);
        if (c.loop) {
            auto* loop = dynamic_cast<AmbientSfxLoop*>(made);
            ASSERT_NE(loop, nullptr);
            EXPECT_EQ(loop->kind, c.kind);
            EXPECT_EQ(made->loopSound.id, c.sound);
            EXPECT_TRUE(Player().effects.IsPlaying(c.sound));
            EXPECT_EQ(Player().loopCounts[c.sound], 1);
        } else {
            auto* periodic = dynamic_cast<AmbientSfxPeriodic*>(made);
            ASSERT_NE(periodic, nullptr);
            EXPECT_EQ(periodic->kind, c.kind);
            EXPECT_EQ(made->loopSound.id, 0);
            EXPECT_EQ(Player().effects.PlayingCount(), 0);
            EXPECT_EQ(periodic->playCount, kX + kY);
            EXPECT_EQ(periodic->countdown, 0);
        }
        layer.lists[c.list].DeleteAll();
        EXPECT_EQ(Player().effects.PlayingCount(), 0) << "the last reference stops the loop";
    }
}

// Record bytes 1-3: 0 gives the defaults (127, or 107 for crickets and the machine room; range 2.0;
// period 120); crickets and machine room lose 20 only above 20; nothing plays louder than 127.
TEST_F(AmbientSfxTest, RecordBytesAndTheirDefaults) {
    const struct {
        uint16_t type;
        uint8_t volumeByte, rangeByte, periodByte;
        uint8_t maxVolume;
        Fixed range;
        uint16_t period; // 0: a loop
    } kCases[] = {
        {5, 0, 0, 0, 127, 8192, 0},   {1, 0, 0, 0, 107, 8192, 0},   {3, 0, 0, 0, 107, 8192, 0},
        {6, 0, 0, 0, 127, 8192, 0},   {7, 0, 0, 0, 127, 8192, 0},   {2, 0, 0, 0, 127, 8192, 120},
        {4, 0, 0, 0, 127, 8192, 120}, {1, 20, 1, 0, 20, 4096, 0},   {1, 21, 3, 0, 1, 12288, 0},
        {3, 90, 0, 0, 70, 8192, 0},   {6, 90, 0, 0, 90, 8192, 0},   {5, 200, 0, 0, 127, 8192, 0},
        {1, 255, 0, 0, 127, 8192, 0}, {2, 40, 5, 1, 40, 20480, 30}, {4, 30, 0, 255, 30, 8192, 7650},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << int(c.volumeByte));
        GameEntity* made = Make(Record(c.type, c.volumeByte, c.rangeByte, c.periodByte));
        auto* ambience = dynamic_cast<AmbientSfxEntity*>(made);
        ASSERT_NE(ambience, nullptr);
        EXPECT_EQ(ambience->maxVolume, c.maxVolume);
        EXPECT_EQ(ambience->range, c.range);
        EXPECT_EQ(made->loopSound.range, c.range);
        if (c.period) {
            EXPECT_EQ(dynamic_cast<AmbientSfxPeriodic&>(*made).period, c.period);
        }
        for (EntityList2D& list : layer.lists) list.DeleteAll();
    }
}

// Two cricket objects share one running cue: the first starts it, the second only counts; the cue
// plays on until both are gone. Its volume is set by whichever emitter updated last.
TEST_F(AmbientSfxTest, TwoCricketsShareOneCueUntilBothEnd) {
    AmbientSfxLoop& nearOne = Loop(Record(1, 10));
    AmbientSfxLoop& farOne = Loop(Record(1, 10, 0, 0, kX + 120, kY));
    EXPECT_EQ(Player().loopCounts[kCrickets], 2);
    EXPECT_EQ(Player().effects.PlayingCount(), 1);
    PlaceHer(0);
    Run(nearOne, 12);
    Run(farOne, 12);
    // 120 px off with 2 px a step lies 20 steps past the band.
    EXPECT_EQ(nearOne.loopSound.lastVolume, 10);
    EXPECT_EQ(farOne.loopSound.lastVolume, 0);
    EXPECT_FLOAT_EQ(PlayingVolume(kCrickets), 0.0f);
    nearOne.Update();
    EXPECT_FLOAT_EQ(PlayingVolume(kCrickets), 10.0f / 127.0f);

    Drop(nearOne);
    EXPECT_EQ(Player().loopCounts[kCrickets], 1);
    EXPECT_TRUE(Player().effects.IsPlaying(kCrickets));
    Drop(farOne);
    EXPECT_EQ(Player().loopCounts[kCrickets], 0);
    EXPECT_FALSE(Player().effects.IsPlaying(kCrickets));
}

// The distance rule with 2 px a volume step (range 2.0) and a band of 40 steps either side: the full
// volume inside it, one step less per step outside, vertical distance beyond the band lowering it
// further, never below the emitter's minimum. The playing cue takes the same volume.
TEST_F(AmbientSfxTest, VolumeFollowsTheDistanceRule) {
    const struct {
        uint16_t type;
        uint8_t rangeByte;
        int32_t dx, dy; // her offset from the object
        int32_t volume;
    } kCases[] = {
        {6, 0, 0, 0, 100},     {6, 0, -80, 0, 100},  {6, 0, -82, 0, 99},  {6, 0, 81, 0, 100},
        {6, 0, 83, 0, 99},     {6, 0, -100, 0, 90},  {6, 0, 0, 100, 90},  {6, 0, 0, -100, 90},
        {6, 0, -100, 100, 80}, {6, 0, 0, 80, 100},   {6, 4, -200, 0, 90}, {6, 0, -kFar, 0, 0},
        {6, 0, 0, kFar, 0},    {5, 0, -kFar, 0, 65}, {5, 0, 0, kFar, 65}, {5, 0, 0, 0, 100},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.dx << "," << c.dy);
        AmbientSfxLoop& loop = Loop(Record(c.type, 100, c.rangeByte));
        PlaceHer(c.dx, c.dy);
        Run(loop, 100); // ramped up to 100
        EXPECT_EQ(loop.currentVolume, 100);
        EXPECT_EQ(loop.loopSound.lastVolume, c.volume);
        EXPECT_FLOAT_EQ(PlayingVolume(loop.loopSound.id), float(c.volume) / 127.0f);
        Drop(loop);
    }
}

// The volume rises by one a frame from 1 to its maximum; with her out of reach nothing is heard.
TEST_F(AmbientSfxTest, VolumeRampsUpOneAFrame) {
    AmbientSfxLoop& loop = Loop(Record(7, 5));
    PlaceHer(0);
    for (int32_t frame = 1; frame <= 8; ++frame) {
        loop.Update();
        // The emitter heard the volume of the frame before.
        EXPECT_EQ(loop.loopSound.lastVolume, std::min(frame, 5)) << frame;
        EXPECT_EQ(loop.currentVolume, std::min(frame + 1, 5)) << frame;
        EXPECT_EQ(loop.loopSound.maximum, loop.currentVolume);
    }
}

// Once heard, an object that stays silent is removed on the 61st silent frame, counted only after its
// volume has finished ramping up; one never heard stays, and so does surf, which never falls silent.
TEST_F(AmbientSfxTest, HeardThenSilentObjectsLeaveAfterASecond) {
    const struct {
        uint16_t type;
        uint8_t volumeByte;
        int32_t nearFrames; // frames she stands beside it first
        int32_t removedOn;  // the silent frame it leaves on; 0 never
    } kCases[] = {
        {1, 5, 10, 61},  // ramped up while she was near
        {6, 50, 1, 108}, // 48 frames of ramp to go once she left: they count as one
        {1, 5, 0, 0},    // never heard
        {5, 5, 10, 0},   // surf
        {2, 5, 10, 61},  // a periodic one keeps the same rule
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.nearFrames);
        GameEntity* made = Make(Record(c.type, c.volumeByte));
        ASSERT_NE(made, nullptr);
        PlaceHer(0);
        Run(*made, c.nearFrames);
        EXPECT_EQ((made->flags & Entity2D::kFlag_Persistent) != 0, c.nearFrames > 0);
        PlaceHer(kFar);
        const int32_t frames = c.removedOn ? c.removedOn : 400;
        for (int32_t frame = 1; frame <= frames; ++frame) {
            ASSERT_FALSE(Removed(*made)) << frame;
            made->Update();
        }
        EXPECT_EQ(Removed(*made), c.removedOn != 0);
        env.ProcessDeleteQueue();
        for (EntityList2D& list : layer.lists) list.DeleteAll();
    }
}

// With the default period of 120 the waits run from 90 to 149 frames, the deviation drawn from the
// frame counter modulo the play count; the first sound plays on the first update.
TEST_F(AmbientSfxTest, PeriodicWaitsAreThePeriodGiveOrTakeAQuarter) {
    // A seed of 400; frame counters chosen for remainders 0, 59, 30 and 1 of 60.
    const struct {
        uint32_t frameCounter;
        int32_t wait;
    } kCases[] = {{0, 90}, {459, 149}, {30, 120}, {400 * 7 + 61, 91}};
    PlaceHer(0);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frameCounter);
        AmbientSfxPeriodic& bells = Periodic(Record(2, 0, 0, 0, 150, 250));
        ASSERT_EQ(bells.playCount, 400);
        GameTick::Get().frameCounter = c.frameCounter;
        bells.Update();
        EXPECT_EQ(bells.playCount, 401);
        EXPECT_EQ(sounds.Take({kBells}), std::vector<int32_t>{kBells});
        EXPECT_EQ(bells.loopSound.id, kBells);
        int32_t wait = 0;
        while (bells.playCount == 401 && wait < 400) bells.Update(), ++wait;
        EXPECT_EQ(wait, c.wait);
        EXPECT_EQ(sounds.Take({kBells}), std::vector<int32_t>{kBells});
        Drop(bells);
    }
}

// A record whose x + y makes 65536 seeds a play count of 0: the first wait is exactly the period, with
// no remainder drawn. The seagulls pick their three calls by period / 4 + jitter + count.
TEST_F(AmbientSfxTest, PlayCountZeroWaitsExactlyThePeriod) {
    AmbientSfxPeriodic& gulls = Periodic(Record(4, 0, 0, 2, int16_t(-1), 1));
    ASSERT_EQ(gulls.playCount, 0);
    EXPECT_EQ(gulls.jitter, -15);
    PlaceHer(0);
    GameTick::Get().frameCounter = 12345;
    std::vector<int32_t> heard;
    std::vector<int32_t> playedOn;
    for (int32_t frame = 1; frame <= 60 + 15 + 40; ++frame) {
        gulls.Update();
        for (int32_t id : sounds.Take({5, 6, 7})) heard.push_back(id), playedOn.push_back(frame);
    }
    // Waits: the period (60), then counts 1 and 2 give remainder 0, so 60 - 15 each.
    EXPECT_EQ(playedOn, (std::vector<int32_t>{1, 61, 106}));
    // (15 - 15 + 0) % 3, (15 + 0 + 1) % 3, (15 - 15 + 2) % 3.
    EXPECT_EQ(heard, (std::vector<int32_t>{5, 6, 7}));
}

// The log names objects by a creation number, which differs between objects and repeats in no
// address; start lines give kind, volume and range, end lines the class (and the periodic kind).
TEST_F(AmbientSfxTest, LogLinesNameTheCreationNumber) {
    LogCapture log;
    AmbientSfxLoop& crickets = Loop(Record(1));
    AmbientSfxPeriodic& gulls = Periodic(Record(4, 30, 3));
    EXPECT_EQ(gulls.creationNumber, crickets.creationNumber + 1);
    char first[16], second[16];
    std::snprintf(first, sizeof first, "%x", crickets.creationNumber);
    std::snprintf(second, sizeof second, "%x", gulls.creationNumber);
    Drop(crickets);
    Drop(gulls);
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
        if (line.find("AmbientSfx") != std::string::npos) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         std::string("[START ") + first + "] AmbientSfxLoop - 1 107 8192\n",
                         std::string("[START ") + second + "] AmbientSfxPeriodic - 1 30 12288\n",
                         std::string("[END   ") + first + "] AmbientSfxLoop\n",
                         std::string("[END   ") + second + "] AmbientSfxPeriodic - 1\n",
                     }));
}

} // namespace ambient_sfx_test
