/*
 * Checks the rule by which menu records slide between an off and an on position, and the states
 * they pass through. SlideMenuRecordsIn and SlideMenuRecordsOut only start a move; StepMenuSlides
 * then advances it by one frame, counting down the delay first. The expected positions are worked
 * out by hand from the rule.
 */
#include "game/ui/MenuSlides.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/gfx/GuiElement.h"

namespace {

// Off and on share the same y, so these records move along x alone. The sign of speedX must match
// the way from offX to onX: 532 to 272 needs -21.
MenuSlideRecord Record(float offX, float onX, float speedX, int32_t delayIn = 0, int32_t delayOut = 0) {
    MenuSlideRecord r;
    r.offX = offX;
    r.onX = onX;
    r.offY = r.onY = 7.0f;
    r.speedX = speedX;
    r.delayIn = delayIn;
    r.delayOut = delayOut;
    return r;
}

// x after each frame of a slide-in.
std::vector<float> SlideInPath(MenuSlideRecord r, int frames) {
    // The record is a copy, so the caller's case stays as it was written.
    SlideMenuRecordsIn(&r, 1);
    std::vector<float> path;
    for (int frame = 0; frame < frames; ++frame) {
        StepMenuSlides(&r, 1);
        path.push_back(r.x);
    }
    return path;
}

// From 0 to 100 the steps are 100/5 = 20, 80/5 = 16 and 64/5 = 12.8, giving 20, 36, 48.8. Over 250
// a fifth is 50, so the speed of 21 caps it. Over 3 a fifth is 0.6, raised to 1. Over 0.5 that
// step of 1 would overshoot, so the record is set on the target.
TEST(MenuSlidesTest, EachFrameMovesAFifthOfTheRestAtLeastOneAndAtMostTheSpeed) {
    struct Case {
        const char* what;
        MenuSlideRecord record;
        std::vector<float> path;
    } cases[] = {
        {"a fifth of the rest", Record(0, 100, 21), {20.0f, 36.0f, 48.8f}},
        {"capped by the speed", Record(0, 250, 21), {21.0f, 42.0f, 63.0f}},
        {"at least one", Record(0, 3, 21), {1.0f, 2.0f, 3.0f}},
        {"leftwards", Record(532, 272, -21), {511.0f, 490.0f, 469.0f}},
        {"lands on the target", Record(0, 0.5f, 21), {0.5f, 0.5f}},
        {"waits out its delay", Record(0, 100, 21, 2), {0.0f, 0.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<float> path = SlideInPath(c.record, int(c.path.size()));
        ASSERT_EQ(path.size(), c.path.size());
        for (size_t i = 0; i < path.size(); ++i)
            EXPECT_FLOAT_EQ(path[i], c.path[i]) << c.what << " frame " << i;
    }
}

TEST(MenuSlidesTest, ARecordTurnsOnWhenItArrivesAndOffWhenItIsBack) {
    MenuSlideRecord r = Record(0, 3, 21, 1, 2);
    SlideMenuRecordsIn(&r, 1);
    EXPECT_EQ(r.state, MenuSlideRecord::kState_SlidingIn);
    EXPECT_EQ(r.delayCounter, 1);
    // One frame of delay, then three steps of one.
    for (int frame = 0; frame < 3; ++frame) {
        StepMenuSlides(&r, 1);
        EXPECT_EQ(r.state, MenuSlideRecord::kState_SlidingIn) << frame;
    }
    // x goes from 2 to 3; the state changes in the same step that arrives, not one frame later.
    StepMenuSlides(&r, 1);
    EXPECT_EQ(r.state, MenuSlideRecord::kState_On);
    EXPECT_FLOAT_EQ(r.x, 3.0f);
    EXPECT_FLOAT_EQ(r.y, 7.0f);
    // On stays on.
    StepMenuSlides(&r, 1);
    EXPECT_FLOAT_EQ(r.x, 3.0f);

    SlideMenuRecordsOut(&r, 1);
    EXPECT_EQ(r.state, MenuSlideRecord::kState_SlidingOut);
    EXPECT_FLOAT_EQ(r.velocityX, -21.0f);
    int frames = 0;
    // The bound keeps a slide that never ends from hanging the test.
    while (r.state != MenuSlideRecord::kState_Off && frames < 100) {
        StepMenuSlides(&r, 1);
        ++frames;
    }
    EXPECT_EQ(frames, 2 + 3) << "two frames of delay, then back by ones";
    EXPECT_FLOAT_EQ(r.x, 0.0f);
}

TEST(MenuSlidesTest, ASlideOutFromHalfWayStartsWhereTheRecordStands) {
    MenuSlideRecord r = Record(0, 250, 21);
    SlideMenuRecordsIn(&r, 1);
    StepMenuSlides(&r, 1);
    StepMenuSlides(&r, 1);
    // x is 42 here after two capped steps. Starting the way back from onX instead would give 250 -
    // 21 = 229.
    SlideMenuRecordsOut(&r, 1);
    StepMenuSlides(&r, 1);
    EXPECT_FLOAT_EQ(r.x, 42.0f - 8.4f) << "a fifth of the 42 still to go";
}

TEST(MenuSlidesTest, AFollowingWidgetTakesTheTruncatedPosition) {
    GuiElement widget;
    MenuSlideRecord r = Record(-24.0f, 0.0f, 21);
    r.offY = 300.0f;
    r.onY = 0.0f;
    r.speedY = -21.0f;
    r.follower = &widget;
    SlideMenuRecordsIn(&r, 1);
    EXPECT_EQ(widget.x, -24);
    EXPECT_EQ(widget.y, 300);
    // x becomes -19.2, which the cast cuts towards zero to -19; rounding down would give -20.
    StepMenuSlides(&r, 1);
    // x: a fifth of 24 is 4.8; y: capped at 21.
    EXPECT_EQ(widget.x, int32_t(-24.0f + 4.8f));
    EXPECT_EQ(widget.y, 279);
}

TEST(MenuSlidesTest, AllInStateAsksEveryRecord) {
    MenuSlideRecord records[2] = {Record(0, 1, 21), Record(0, 50, 21)};
    EXPECT_TRUE(AllMenuSlidesIn(records, MenuSlideRecord::kState_Off));
    SlideMenuRecordsIn(records);
    // The first record has 1 to go and arrives at once; the second moves 50/5 = 10 and is still
    // sliding, so the two states differ.
    StepMenuSlides(records);
    EXPECT_EQ(records[0].state, MenuSlideRecord::kState_On);
    EXPECT_FALSE(AllMenuSlidesIn(records, MenuSlideRecord::kState_On));
    for (int frame = 0; frame < 100; ++frame) StepMenuSlides(records);
    EXPECT_TRUE(AllMenuSlidesIn(records, MenuSlideRecord::kState_On));
}

} // namespace
