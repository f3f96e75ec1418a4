// Running a menu screen's slide table through its own updates: showing it fully, then following an
// exit frame by frame against positions worked out from the slide rule.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/ui/MenuSlides.h"
#include "game/world/GameStateStack.h"

namespace menu_test {

// Updates the screen until every record of its table is on; the frames it took (at most limit).
template <typename Screen> int SlideInFully(Screen& screen, int limit = 400) {
    int frames = 0;
    while (!AllMenuSlidesIn(screen.Slides(), Screen::kSlideCount, MenuSlideRecord::kState_On) && frames < limit) {
        screen.UpdateState();
        ++frames;
    }
    EXPECT_LT(frames, limit) << "the slide-in never ended";
    return frames;
}

// Where one record stands after a number of frames of the exit.
struct SlideAt {
    int frame;
    size_t record;
    float x, y;
    int32_t state;
};

// Updates the screen once a frame after its exit was started, checking each record at its frame; the
// frame on which the game-state stack took a request, 0 when it took none within limit frames.
template <typename Screen> int FollowExit(Screen& screen, const std::vector<SlideAt>& checks, int limit = 200) {
    int requestedAt = 0;
    for (int frame = 1; frame <= limit; ++frame) {
        screen.UpdateState();
        if (!requestedAt && GameStateStack::Get().busy) requestedAt = frame;
        for (const SlideAt& c : checks) {
            if (c.frame != frame) continue;
            const MenuSlideRecord& r = screen.Slides()[c.record];
            EXPECT_FLOAT_EQ(r.x, c.x) << "record " << c.record << " frame " << frame;
            EXPECT_FLOAT_EQ(r.y, c.y) << "record " << c.record << " frame " << frame;
            EXPECT_EQ(r.state, c.state) << "record " << c.record << " frame " << frame;
        }
    }
    return requestedAt;
}

} // namespace menu_test
