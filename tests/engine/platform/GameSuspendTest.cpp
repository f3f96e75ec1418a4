/*
 * Shows and hides the local Steam backend's overlay and checks that the overlay flag and the
 * game's suspension change only once RunCallbacks delivers the event.
 */
#include <gtest/gtest.h>

#include "engine/platform/GameSuspend.h"
#include "tests/engine/platform/PlatformTestSupport.h"

namespace {

TEST_F(PlatformTest, TheOverlayFlagFollowsTheOverlayCallbackAndPausesTheGame) {
    RegisterOverlayCallback();
    ClearEngineSuspendFlags();
    StartSteam();
    sys::steam::local::ShowOverlay(true);
    EXPECT_FALSE(SteamOverlayActive()) << "only the pump delivers";
    sys::steam::RunCallbacks();
    EXPECT_TRUE(SteamOverlayActive());
    EXPECT_TRUE(IsGameSuspended());
    sys::steam::RunCallbacks();
    EXPECT_TRUE(SteamOverlayActive()) << "until the overlay goes away";
    sys::steam::local::ShowOverlay(false);
    sys::steam::RunCallbacks();
    EXPECT_FALSE(SteamOverlayActive());
    EXPECT_FALSE(IsGameSuspended());

    // The overlay is shown while the callback is still registered but pumped after its removal, so
    // the flag stays false.
    sys::steam::local::ShowOverlay(true);
    UnregisterOverlayCallback();
    sys::steam::RunCallbacks();
    EXPECT_FALSE(SteamOverlayActive()) << "not listening any more";
}

} // namespace
