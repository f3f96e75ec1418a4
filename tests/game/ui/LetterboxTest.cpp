/*
 * Follows a pair of screen bars through four states: none, sliding in, shown and sliding out. Show
 * creates the bars or reuses those that exist, Hide sends them off, and Update moves them and
 * changes the state once they rest or are gone. Every wait is bounded, so bars that never settle
 * fail a check instead of hanging the run.
 */
#include "game/ui/Letterbox.h"

#include <gtest/gtest.h>

#include "tests/game/ui/HudTestSupport.h"

namespace letterbox_test {

using hud_test::Px;

using hud::Letterbox;

// Updates until the state leaves from, with a bound; the frames taken.
int RunWhile(Letterbox& bars, uint8_t from) {
    int frames = 0;
    // A return of 400 means the state never changed, so callers expect less.
    while (bars.state == from && frames < 400) {
        bars.Update();
        ++frames;
    }
    return frames;
}

TEST(LetterboxTest, ShowSlidesTheBarsInAndTheyComeToRest) {
    Letterbox bars(nullptr);
    bars.Show();
    ASSERT_TRUE(bars.top && bars.bottom);
    EXPECT_EQ(bars.state, Letterbox::kState_SlidingIn);
    EXPECT_EQ(bars.top->position.y, Px(-60));
    EXPECT_EQ(bars.bottom->position.y, Px(230));
    EXPECT_EQ(bars.top->velocity.y, Px(6));
    EXPECT_EQ(bars.bottom->velocity.y, -Px(6));
    EXPECT_EQ(bars.top->depth, Letterbox::kDepth);
    // The top bar falls at full speed until it reaches the screen's edge.
    for (int i = 0; i < 9; ++i) bars.Update();
    EXPECT_EQ(bars.top->position.y, Px(-6));
    EXPECT_EQ(bars.top->velocity.y, Px(6));
    EXPECT_LT(RunWhile(bars, Letterbox::kState_SlidingIn), 400);
    EXPECT_EQ(bars.state, Letterbox::kState_Shown);
    EXPECT_EQ(bars.top->velocity.y, 0);
    EXPECT_EQ(bars.bottom->velocity.y, 0);
    EXPECT_GE(bars.top->position.y, 0);
    EXPECT_LE(bars.bottom->position.y, Px(230));
}

TEST(LetterboxTest, ShowWhileShownKeepsTheBarsWhereTheyRest) {
    Letterbox bars(nullptr);
    bars.Show();
    RunWhile(bars, Letterbox::kState_SlidingIn);
    const ScreenSprite* top = bars.top.get();
    // A copy, so it keeps the resting position even if the bar moves afterwards.
    const FixedVec2 rest = top->position;
    bars.Show();
    EXPECT_EQ(bars.top.get(), top);
    // Show goes back through the sliding state even for resting bars; one update finds them in
    // place and returns to shown.
    EXPECT_EQ(bars.state, Letterbox::kState_SlidingIn);
    bars.Update();
    EXPECT_EQ(bars.state, Letterbox::kState_Shown);
    EXPECT_EQ(bars.top->position, rest);
}

TEST(LetterboxTest, HideSlidesTheBarsOutAcceleratingUntilBothAreGone) {
    Letterbox bars(nullptr);
    // Without bars Hide does nothing.
    bars.Hide();
    EXPECT_EQ(bars.state, Letterbox::kState_None);
    bars.Show();
    RunWhile(bars, Letterbox::kState_SlidingIn);
    bars.Hide();
    EXPECT_EQ(bars.state, Letterbox::kState_SlidingOut);
    // Half a pixel a frame, 2048, is the starting speed out; one update makes it 2048 + 512 + 128
    // = 2688.
    EXPECT_EQ(bars.top->velocity.y, -kFixedOne / 2);
    EXPECT_EQ(bars.bottom->velocity.y, kFixedOne / 2);
    bars.Update();
    // v + v / 4 -/+ 128, after the move.
    EXPECT_EQ(bars.top->velocity.y, -2048 - 512 - 128);
    EXPECT_EQ(bars.bottom->velocity.y, 2048 + 512 + 128);
    EXPECT_LT(RunWhile(bars, Letterbox::kState_SlidingOut), 400);
    EXPECT_EQ(bars.state, Letterbox::kState_None);
    // The bars are destroyed at the end of the slide, so the next Show starts again from -60.
    EXPECT_EQ(bars.top, nullptr);
    EXPECT_EQ(bars.bottom, nullptr);
    // And again from nothing.
    bars.Show();
    EXPECT_EQ(bars.top->position.y, Px(-60));
    EXPECT_LT(RunWhile(bars, Letterbox::kState_SlidingIn), 400);
    EXPECT_EQ(bars.state, Letterbox::kState_Shown);
}

TEST(LetterboxTest, ShowDuringTheSlideOutTurnsTheBarsBackSoTheySettle) {
    Letterbox bars(nullptr);
    bars.Show();
    RunWhile(bars, Letterbox::kState_SlidingIn);
    bars.Hide();
    // Three updates leave the bars moving out but still alive, which the assertion below confirms
    // before Show reverses them.
    for (int i = 0; i < 3; ++i) bars.Update();
    ASSERT_TRUE(bars.top && bars.bottom);
    bars.Show();
    // The direction changes in Show itself, before any update runs.
    EXPECT_GT(bars.top->velocity.y, 0);
    EXPECT_LT(bars.bottom->velocity.y, 0);
    EXPECT_LT(RunWhile(bars, Letterbox::kState_SlidingIn), 400);
    EXPECT_EQ(bars.state, Letterbox::kState_Shown);
    EXPECT_GE(bars.top->position.y, 0);
}

} // namespace letterbox_test
