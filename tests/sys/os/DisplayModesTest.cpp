#include "sys/os/DisplayModes.h"

#include <gtest/gtest.h>

#include <SDL.h>

// Asking for modes must not start SDL's video system behind the program's back: before the window
// exists there is nothing to report.
TEST(DisplayModesTest, WithoutVideoNothingIsReportedAndVideoIsNotStarted) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    sys::DisplayMode mode;
    mode.width = 7;
    EXPECT_FALSE(sys::DisplayModes::System().Mode(0, mode));
    EXPECT_EQ(mode.width, 7) << "an unanswered query leaves the mode as it was";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}
