/*
 * Exercises the entity base class, the entity list with its scene's delete queue, and sprite
 * animation with collision boxes. Probe and RecordingScene log the virtual calls they receive, and
 * FakeSprite stands in for a graphic by recording the frames set on it and serving a hand-written
 * frame record. Entities are driven by Update, Move, UpdateAll or StepAnimation, and the tests
 * then compare the recorded order with the expected one. Positions and velocities are fixed-point
 * with 4096 units to the pixel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/gfx/AnimatedEntity2D.h"
#include "game/gfx/Entity2D.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/Scene2D.h"
#include "tests/support/LogCapture.h"

namespace {

// Probes log here only while it is set. It points at a vector local to one test, which has to
// clear it before that vector goes.
std::vector<std::string>* g_events = nullptr;

class Probe : public Entity2D {
public:
    Probe(Scene2D* scene, std::string name, bool destroySelf = false)
        : Entity2D(scene), name(std::move(name)), destroySelf(destroySelf) {}
    ~Probe() override {
        if (g_events) g_events->push_back("delete " + name);
    }
    // enteredState still holds the state being left when this is called, which is how the test
    // learns where the entity came from.
    void EnterState() override { ++enters, lastEnterFrom = enteredState; }
    void UpdateState() override {
        if (g_events) g_events->push_back("update " + name);
        // Destroying itself in the middle of its own update is legal because the entity is only
        // moved to the scene's delete queue; the object stays alive until the scene updates.
        if (destroySelf) Destroy();
    }
    void OnBeforeDelete() override {
        if (g_events) g_events->push_back("before " + name);
    }
    std::string name;
    bool destroySelf;
    int enters = 0;
    // Starts at a value the test does not expect, so that an entry from state 0 can be told from
    // no entry.
    uint8_t lastEnterFrom = 0xFF;
};

class RecordingScene : public Scene2D {
public:
    void OnEntityDeleted(uint32_t objectType) override { deleted.push_back(objectType); }
    std::vector<uint32_t> deleted;
};

// A sprite with one frame record whose boxes and extent the test writes.
class FakeSprite : public SpriteGraphicBase {
public:
    FakeSprite() : record(64, 0) {}
    void Draw(const FixedMat22&, const FixedVec2&, uint32_t, uint32_t, int32_t, uint32_t) override {
        ++draws;
    }
    bool Load(const char*, bool, uint32_t row) override {
        loadedRow = row;
        return true;
    }
    bool LoadDefault(const char*) override { return true; }
    uint32_t GetFrameCount() const override { return 100; }
    void Unload() override {}
    void SetFrame(uint32_t frameIndex) override { frames.push_back(int(frameIndex)); }
    const uint8_t* GetFrameData() const override { return record.data(); }
    void SetBox(uint32_t n, int16_t l, int16_t r, int16_t t, int16_t b) {
        const int16_t v[4] = {l, r, t, b};
        // The record holds four rows of six 16-bit values, one row each for left, right, top and
        // bottom, with the box number as the column. Box 1 therefore goes to bytes 2, 14, 26 and
        // 38. n must stay below 6, or the value lands in the next row.
        for (int i = 0; i < 4; ++i) std::memcpy(record.data() + 12 * i + 2 * n, &v[i], 2);
    }
    std::vector<uint8_t> record;
    std::vector<int> frames;
    uint32_t loadedRow = 99;
    int draws = 0;
};

TEST(Entity2DTest, FirstUpdateEntersStateOneOnce) {
    Probe probe(nullptr, "p");
    probe.Update();
    EXPECT_EQ(probe.enters, 1);
    EXPECT_EQ(probe.lastEnterFrom, 0);
    EXPECT_EQ(probe.enteredState, 1);
    EXPECT_EQ(probe.framesInState, 1u);
    probe.Update();
    EXPECT_EQ(probe.enters, 1);
    EXPECT_EQ(probe.framesInState, 2u);
    // Only a difference between state and enteredState triggers an entry, and entering restarts
    // the frame count: it reads 1 again after this update.
    probe.state = 5;
    probe.Update();
    EXPECT_EQ(probe.enters, 2);
    EXPECT_EQ(probe.lastEnterFrom, 1);
    EXPECT_EQ(probe.framesInState, 1u);
    // Forces an entry although the state is unchanged. The flag is consumed by the update, so it
    // works once.
    probe.forceEnter = 1;
    probe.Update();
    EXPECT_EQ(probe.enters, 3);
    EXPECT_EQ(probe.forceEnter, 0);
}

TEST(Entity2DTest, MoveClampsOnlyVelocitiesInsideTheLimits) {
    Probe probe(nullptr, "p");
    probe.maxVelocity = {8 * 4096, 8 * 4096};
    probe.minVelocity = {-8 * 4096, -8 * 4096};
    probe.acceleration = {4096, 4096};
    // x goes from 7.5 to 8.5 and is cut to the limit of 8. y is already beyond its limit, so it
    // keeps 20 and gets no acceleration.
    probe.velocity = {7 * 4096 + 2048, 20 * 4096}; // y set beyond the limit by game code
    probe.Move();
    EXPECT_EQ(probe.velocity.x, 8 * 4096);
    EXPECT_EQ(probe.velocity.y, 20 * 4096);
    EXPECT_EQ(probe.position.x, 8 * 4096);
    EXPECT_EQ(probe.position.y, 20 * 4096);
    EXPECT_EQ(probe.previousPosition.x, 0);
}

TEST(Entity2DTest, DestroyDuringUpdateAllDeletesAtTheQueueStage) {
    std::vector<std::string> events;
    g_events = &events;
    {
        RecordingScene scene;
        // Declared after the scene and so destroyed before it, which keeps the scene alive while
        // the list deletes entities that refer to it.
        EntityList2D list;
        auto* a = new Probe(&scene, "a");
        auto* b = new Probe(&scene, "b", true);
        auto* c = new Probe(&scene, "c");
        b->objectType = 42;
        list.Append(a);
        list.Append(b);
        list.Append(c);
        // b leaves the list during its own update, yet the walk must still reach c.
        list.UpdateAll();
        EXPECT_EQ(events, (std::vector<std::string>{"update a", "update b", "update c"}));
        EXPECT_EQ(list.count, 2);
        EXPECT_EQ(scene.deleteQueue.count, 1);
        EXPECT_EQ(b->ownerList, &scene.deleteQueue);
        EXPECT_EQ(a->next, c);
        events.clear();
        // The deletion happens here: OnBeforeDelete first, then the destructor, and the scene is
        // told the object type.
        scene.Update();
        EXPECT_EQ(events, (std::vector<std::string>{"before b", "delete b"}));
        EXPECT_EQ(scene.deleted, (std::vector<uint32_t>{42}));
        EXPECT_EQ(scene.frameCounter, 1u);
        // Leaves only the destructor's events for the check below. The list deletes its entities
        // without calling OnBeforeDelete.
        events.clear();
    }
    // The list deletes what it still holds.
    EXPECT_EQ(events, (std::vector<std::string>{"delete a", "delete c"}));
    g_events = nullptr;
}

TEST(Entity2DTest, StepListsPlayFramesMarkersJumpsAndEnds) {
    struct Case {
        const char* name;
        std::vector<AnimFrameStep> steps;
        int ticks;
        std::vector<int> frames;  // SetFrame calls over the ticks
        std::vector<int> markers; // Marker() after each tick
        bool ended;
    };
    // A step with a first value of 0 or more shows the frame in its second value; negative ones
    // are control steps that run without using up a tick. In the loop row a value of 2 keeps the
    // frame for two ticks, so frame 5 is set on ticks 0, 2 and 4. In the jump row the list returns
    // to step 1 and sets frame 2 again each tick.
    const std::vector<Case> cases = {
        {"leading marker", {{-9, 7}, {1, 3}, {0, 4}, {-1, 0}}, 4, {3, 4}, {7, 0, 0, 0}, true},
        {"end keeps the last frame", {{0, 1}, {-1, 0}}, 3, {1}, {0, 0, 0}, true},
        {"jump", {{0, 1}, {0, 2}, {-10, 1}}, 4, {1, 2, 2, 2}, {0, 0, 0, 0}, false},
        {"loop", {{2, 5}, {-2, 0}}, 5, {5, 5, 5}, {0, 0, 0, 0, 0}, false},
        // Control steps only: ended with a log line instead of spinning.
        {"jump to itself", {{-10, 0}}, 2, {}, {0, 0}, true},
    };
    LogCapture log;
    for (const Case& c : cases) {
        AnimatedEntity2D entity(nullptr);
        auto* sprite = new FakeSprite;
        // The entity takes ownership; the raw pointer stays usable as long as the entity lives.
        entity.sprite.reset(sprite);
        const AnimSequenceDesc sequence{"seq.an4", 3, c.steps.data(), uint32_t(c.steps.size())};
        ASSERT_TRUE(entity.PlayAnimation(&sequence, false)) << c.name;
        // Setting the sequence that is already playing is refused and does not restart it, or the
        // recorded frames would show an extra call.
        EXPECT_FALSE(entity.SetAnimation(&sequence, false)) << c.name;
        EXPECT_EQ(sprite->loadedRow, 3u);
        std::vector<int> markers = {entity.Marker()};
        // PlayAnimation has already run tick 0, so counting starts at 1.
        for (int t = 1; t < c.ticks; ++t) {
            entity.StepAnimation();
            markers.push_back(entity.Marker());
        }
        EXPECT_EQ(sprite->frames, c.frames) << c.name;
        EXPECT_EQ(markers, c.markers) << c.name;
        EXPECT_EQ(entity.Ended(), c.ended) << c.name;
    }
    EXPECT_TRUE(log.Contains("no playable step"));
}

TEST(Entity2DTest, CollisionBoxFlipsMirrorAroundThePixel) {
    AnimatedEntity2D entity(nullptr);
    auto* sprite = new FakeSprite;
    entity.sprite.reset(sprite);
    sprite->SetBox(1, 0, 9, 0, 9);
    // The extra 100 units check the rounding to whole pixels: rounding down would turn the
    // negative x into -11 instead of -10.
    entity.position = {-10 * 4096 - 100, 20 * 4096 + 100};
    struct Case {
        uint32_t flags;
        int16_t left, right, top, bottom;
    };
    // Flipping x maps a column c to -c - 1, so 0 to 9 becomes -10 to -1. Flipping y maps a row r
    // to -r, so 0 to 9 becomes -9 to 0.
    const Case cases[] = {
        {0, 0, 9, 0, 9},
        {Entity2D::kFlag_FlipX, -10, -1, 0, 9},
        {Entity2D::kFlag_FlipY, 0, 9, -9, 0},
        {Entity2D::kFlag_FlipX | Entity2D::kFlag_FlipY, -10, -1, -9, 0},
    };
    for (const Case& c : cases) {
        entity.flags = c.flags;
        CollisionBox box;
        entity.GetCollisionBox(box, 1);
        EXPECT_EQ(box.left, c.left) << c.flags;
        EXPECT_EQ(box.right, c.right) << c.flags;
        EXPECT_EQ(box.top, c.top) << c.flags;
        EXPECT_EQ(box.bottom, c.bottom) << c.flags;
        EXPECT_EQ(box.x, -10); // truncated towards zero
        EXPECT_EQ(box.y, 20);
    }
    // The bounds add the pixel after the flip.
    sprite->record[48] = 0xFE, sprite->record[49] = 0xFF; // minX -2
    sprite->record[50] = 5;                               // maxX 5
    entity.position = {0, 0};
    entity.flags = Entity2D::kFlag_FlipX;
    Rect bounds;
    // The extent -2 to 5 mirrors to -5 to 2, and the added pixel makes the right edge 3.
    entity.GetBounds(bounds);
    EXPECT_EQ(bounds.left, -5 * 4096);
    EXPECT_EQ(bounds.right, 3 * 4096);
}

} // namespace
