/*
 * Drives the input manager frame by frame. Key events go in through PressKey and ReleaseKey: a
 * press shows in the key table at once, while a release waits in a list until the next Update.
 * Update also brings the pointer and the four player maps up to date, unless input is disabled.
 * The maps take their bindings from a controls file in the resource manager. A last test checks
 * the table that turns SDL scancodes into virtual key codes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/qzInputManager.h"
#include "engine/resource/qzResourceManager.h"
#include "tools/qzControlsWriter.h"

TEST(qzInputManager, ReleasedKeysGoUpAtTheNextUpdate) {
    qzResourceManager resources;
    qzInputManager input(&resources);
    input.PressKey(65);
    input.PressKey(66);
    input.Update(1.0f / 60.0f);
    input.ReleaseKey(65);
    EXPECT_EQ(input.KeyState(65), 1); // still down until the engine's frame
    EXPECT_EQ(input.ReleasedKeyCount(), 1u);
    input.Update(1.0f / 60.0f);
    EXPECT_EQ(input.KeyState(65), 0);
    EXPECT_EQ(input.KeyState(66), 1);
    EXPECT_EQ(input.ReleasedKeyCount(), 0u);
    // No controls file is registered, so the maps settle on the built-in controls, which counts as
    // parsed.
    EXPECT_TRUE(input.ControlsParsed());
}

TEST(qzInputManager, TheSixtyFourthReleaseClearsEveryKey) {
    qzResourceManager resources;
    qzInputManager input(&resources);
    // 63 releases fill the list to one short of the limit; the keys in it stay down until an
    // update.
    for (uint8_t key = 1; key <= 63; ++key) {
        input.PressKey(key);
        input.ReleaseKey(key);
    }
    input.PressKey(200);
    EXPECT_EQ(input.ReleasedKeyCount(), 63u);
    EXPECT_EQ(input.KeyState(200), 1);
    // The 64th release is not queued: it empties the list and the whole key table on the spot,
    // without an Update.
    input.ReleaseKey(200);
    EXPECT_EQ(input.ReleasedKeyCount(), 0u);
    EXPECT_EQ(input.KeyState(200), 0);
    EXPECT_EQ(input.KeyState(1), 0);
}

TEST(qzInputManager, ClearKeysAndDisabledInput) {
    qzResourceManager resources;
    qzInputManager input(&resources);
    input.PressKey(32);
    input.ReleaseKey(33);
    input.ClearAllKeys();
    EXPECT_EQ(input.KeyState(32), 0);
    EXPECT_EQ(input.ReleasedKeyCount(), 0u);

    // With input disabled neither the maps nor the pointer take anything over; released keys still
    // go up.
    input.SetInputDisabled(true);
    {
        sys::Lock lock(input.Pointer().Lock());
        input.Pointer().accumulatedMotion[0] = 4.0f;
    }
    input.PressKey(66);
    input.Update(0.0f);
    input.PressKey(65);
    input.ReleaseKey(66);
    input.Update(0.0f);
    EXPECT_EQ(input.Pointer().Motion()[0], 0.0f);
    EXPECT_FALSE(input.Map(0).IsKeyHeld(65));
    EXPECT_EQ(input.KeyState(66), 0);
    input.SetInputDisabled(false);
    // The motion of 4 was kept, not dropped, while input was disabled, and key 65 is still down in
    // the table, so both arrive now.
    input.Update(0.0f);
    EXPECT_EQ(input.Pointer().Motion()[0], 4.0f);
    EXPECT_TRUE(input.Map(0).IsKeyHeld(65));
}

TEST(qzInputManager, FourPlayersMapsComeFromTheControlsFile) {
    qzResourceManager resources;
    std::vector<uint8_t> file = qzControlsWriter({6, 5, 18}, {90, 88, 32}, 1, 2).Write();
    // The file is registered before the manager is made, so that its maps find it under this name;
    // the handle is given back only after they are gone.
    qzResourceHandle* held = resources.Acquire(qzInputMap::kControlsName, file.data(), uint32_t(file.size()));
    {
        qzInputManager input(&resources);
        input.Update(0.0f);
        ASSERT_TRUE(input.ControlsParsed());
        for (uint32_t player = 0; player < qzInputManager::kPlayerCount; ++player) {
            qzInputMap& map = input.Map(player);
            EXPECT_EQ(map.Slot(), player);
            EXPECT_TRUE(map.IsParsed()) << player;
            ASSERT_EQ(map.ActionCount(), 3u) << player;
            EXPECT_EQ(map.PadButton(0), 6u) << player;
            EXPECT_EQ(map.PadButton(2), qzInputMap::kUnmappedButton) << player;
            EXPECT_EQ(map.Key(1), 88) << player;
            EXPECT_EQ(map.WordB(), 2u) << player;
            EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Pad) << player;
            EXPECT_EQ(map.CapturedCode(), -1) << player;
        }
        // Each map reads its own slot of the manager's controllers.
        input.Controllers().buttons[3][6] = 1.0f;
        input.Map(3).Update(0.0f);
        input.Map(1).Update(0.0f);
        EXPECT_EQ(input.Map(3).GetActionPressed(0), 1.0f);
        EXPECT_EQ(input.Map(1).GetActionPressed(0), 0.0f);
    }
    resources.Release(held);
}

TEST(ScancodeToVirtualKey, FollowsTheStandardCorrespondence) {
    struct Case {
        SDL_Scancode scancode;
        uint8_t virtualKey;
    };
    // Neither side is a plain offset of the other. SDL puts 0 after 9 and leaves a gap between F12
    // and F13, while the virtual codes run from 48 to 57 for 0 to 9 and from 112 to 135 for F1 to
    // F24. Scancodes the table leaves out give 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, 65},        {SDL_SCANCODE_Z, 90},          {SDL_SCANCODE_1, 49},
        {SDL_SCANCODE_9, 57},        {SDL_SCANCODE_0, 48},          {SDL_SCANCODE_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_ESCAPE, 27},     {SDL_SCANCODE_NONUSHASH, 220},
        {SDL_SCANCODE_F1, 112},      {SDL_SCANCODE_F12, 123},       {SDL_SCANCODE_F13, 124},
        {SDL_SCANCODE_F24, 135},     {SDL_SCANCODE_KP_1, 97},       {SDL_SCANCODE_KP_9, 105},
        {SDL_SCANCODE_KP_0, 96},     {SDL_SCANCODE_KP_PERIOD, 110}, {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_RSHIFT, 161},  {SDL_SCANCODE_RGUI, 92},       {SDL_SCANCODE_NUMLOCKCLEAR, 144},
        {SDL_SCANCODE_MUTE, 0},      {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScancodeToVirtualKey(c.scancode), c.virtualKey) << int(c.scancode);
}
