/*
 * Tests the path from raw input to the state the engine reads: qzInputMap parses the controls
 * resource into button and key tables, qzInputManager tracks keys, and qzPointerInput turns
 * accumulated mouse data into values per update. Events are recorded as they arrive, while
 * released keys and pointer data normally take effect at the next Update. The controls may load
 * late, so the map tries on its updates until parsing has ended, with defaults if there is nothing
 * usable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/qzInputManager.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzResourceManager.h"
#include "tests/engine/core/ControlsFile.h"
#include "tests/support/LogCapture.h"

TEST(qzInputMap, ParsesTheControlsFile) {
    qzResourceManager resources;
    std::vector<uint8_t> file = ControlsFile({6, 5, 18, 40}, {13, 27, 65, 66}, 7, 9);
    // Placed in the manager beforehand, so the map finds the content already there and one Update
    // is enough.
    qzResourceHandle* held = resources.Acquire(qzInputMap::kControlsName, file.data(), uint32_t(file.size()));
    qzInputMap map(0, &resources);
    map.Update(1.0f / 60.0f);
    ASSERT_TRUE(map.IsParsed());
    EXPECT_EQ(map.ActionCount(), 4u);
    EXPECT_EQ(map.PadButton(0), 6u);
    EXPECT_EQ(map.PadButton(2), qzInputMap::kUnmappedButton);
    // A button index past the table reads as unmapped.
    EXPECT_EQ(map.PadButton(3), qzInputMap::kUnmappedButton);
    // Action 4 is one past the four in the file: its button reads as unmapped and its key, below,
    // as 0.
    EXPECT_EQ(map.PadButton(4), qzInputMap::kUnmappedButton);
    EXPECT_EQ(map.Key(1), 27);
    EXPECT_EQ(map.Key(3), 66);
    EXPECT_EQ(map.Key(4), 0);
    EXPECT_EQ(map.WordA(), 7u);
    EXPECT_EQ(map.WordB(), 9u);
    resources.Release(held);
}

TEST(qzInputMap, MissingOrBrokenControlsGiveTheDefaultsAndCountAsParsed) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool present;
    };
    // A well-formed file for three actions minus its last byte, so the content is shorter than its
    // count requires.
    std::vector<uint8_t> cut = ControlsFile({1, 2, 3}, {4, 5, 6}, 0, 0);
    cut.pop_back();
    // This file has its buttons and keys in full; it is the count of 19 that is refused.
    std::vector<uint8_t> tooMany =
        ControlsFile(std::vector<uint32_t>(19, 0), std::vector<uint8_t>(19, 0), 0, 0);
    const Case cases[] = {
        {"no file", {}, false},
        {"two bytes", {1, 0}, true},
        {"one byte short", cut, true},
        {"19 actions", tooMany, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        qzResourceManager resources; // no reader: a missing file completes at once without data
        std::vector<uint8_t> bytes = c.bytes;
        qzResourceHandle* held =
            c.present ? resources.Acquire(qzInputMap::kControlsName, bytes.data(), uint32_t(bytes.size()))
                      : nullptr;
        qzInputMap map(0, &resources);
        // The result is true although nothing could be bound: it says that the map is done with
        // the file, so it does not go on waiting for one.
        EXPECT_TRUE(map.ParseControls()) << c.what;
        EXPECT_TRUE(map.IsParsed()) << c.what;
        EXPECT_EQ(map.ActionCount(), 0u) << c.what;
        EXPECT_EQ(map.PadButton(0), qzInputMap::kUnmappedButton) << c.what;
        EXPECT_TRUE(log.Contains("no action is bound")) << c.what;
        if (held) resources.Release(held);
    }
}

TEST(qzInputMap, WaitsUntilTheControlsHaveLoaded) {
    // With a queue the manager posts a read request instead of completing at once, so the load
    // stays open until the test answers it.
    qzMessageQueue reads;
    qzResourceManager resources(&reads);
    qzInputMap map(0, &resources);
    map.Update(0.0f);
    EXPECT_FALSE(map.IsParsed());

    // Serve the read as the file reader would: the file is not there.
    qzMessage* request = reads.TryPop();
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->kind, kMsgReadWholeFile);
    auto* handle = reinterpret_cast<qzResourceHandle*>(request->arg0);
    // Completing the load without having set any data stands for a missing file. The handle is
    // needed for this call, so the request's reference is released only afterwards.
    resources.CompleteLoad(handle);
    resources.Release(handle);
    // Whoever takes the message frees the char array in arg1 and the message itself.
    delete[] reinterpret_cast<char*>(request->arg1);
    delete request;

    map.Update(0.0f);
    EXPECT_TRUE(map.IsParsed());
}

TEST(qzInputManager, ReleasedKeysGoUpAtTheNextUpdate) {
    qzResourceManager resources;
    qzInputManager input(&resources);
    input.PressKey(65);
    input.PressKey(66);
    input.ReleaseKey(65);
    EXPECT_EQ(input.KeyState(65), 1); // still down until the engine's frame
    EXPECT_EQ(input.ReleasedKeyCount(), 1u);
    input.Update(1.0f / 60.0f);
    EXPECT_EQ(input.KeyState(65), 0);
    EXPECT_EQ(input.KeyState(66), 1);
    EXPECT_EQ(input.ReleasedKeyCount(), 0u);
    EXPECT_TRUE(input.ControlsParsed());
}

TEST(qzInputManager, TheSixtyFourthReleaseClearsEveryKey) {
    qzResourceManager resources;
    qzInputManager input(&resources);
    // 63 releases without an Update stay pending, one short of the limit.
    for (uint8_t key = 1; key <= 63; ++key) {
        input.PressKey(key);
        input.ReleaseKey(key);
    }
    input.PressKey(200);
    EXPECT_EQ(input.ReleasedKeyCount(), 63u);
    EXPECT_EQ(input.KeyState(200), 1);
    // The 64th release empties the pending list and clears the key table at once, without waiting
    // for an Update.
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
    // Has to drop key states and pending releases together, so that no old release is left for the
    // next Update.
    input.ClearAllKeys();
    EXPECT_EQ(input.KeyState(32), 0);
    EXPECT_EQ(input.ReleasedKeyCount(), 0u);

    // With input disabled the pointer is not taken over; released keys still go up.
    input.SetInputDisabled(true);
    {
        // The inner scope ends the lock before Update runs.
        sys::Lock lock(input.Pointer().Lock());
        input.Pointer().accumulatedMotion[0] = 4.0f;
    }
    input.Update(0.0f);
    EXPECT_EQ(input.Pointer().Motion()[0], 0.0f);
    input.SetInputDisabled(false);
    // Motion gathered while input was disabled has stayed in the accumulator and is taken over
    // now.
    input.Update(0.0f);
    EXPECT_EQ(input.Pointer().Motion()[0], 4.0f);
}

TEST(qzPointerInput, TakesOverMotionAndWheelAndFindsButtonEdges) {
    qzPointerInput pointer;
    pointer.accumulatedMotion[0] = 3.0f;
    pointer.accumulatedMotion[1] = -2.0f;
    pointer.accumulatedWheel = 2;
    pointer.absolutePosition[0] = 100.0f;
    pointer.buttons = qzPointerInput::kButtonLeft;
    pointer.Update();
    EXPECT_EQ(pointer.Motion()[0], 3.0f);
    EXPECT_EQ(pointer.Motion()[1], -2.0f);
    EXPECT_EQ(pointer.Wheel(), 2);
    EXPECT_EQ(pointer.Position()[0], 100.0f);
    EXPECT_EQ(pointer.accumulatedMotion[0], 0.0f);
    EXPECT_EQ(pointer.accumulatedWheel, 0);
    // No button was down before this update, so the left one counts as newly pressed.
    EXPECT_EQ(pointer.Pressed(), qzPointerInput::kButtonLeft);

    // Left stays down and right joins it, so right is reported as pressed and left as held.
    pointer.buttons = qzPointerInput::kButtonLeft | qzPointerInput::kButtonRight;
    pointer.absolutePosition[0] = 110.0f;
    pointer.Update();
    // Motion comes from the accumulator, which the previous Update emptied; the absolute position
    // moving from 100 to 110 does not count as motion.
    EXPECT_EQ(pointer.Motion()[0], 0.0f);
    EXPECT_EQ(pointer.Wheel(), 0);
    EXPECT_EQ(pointer.LastPosition()[0], 100.0f);
    EXPECT_EQ(pointer.Pressed(), qzPointerInput::kButtonRight);
    EXPECT_EQ(pointer.Held(), qzPointerInput::kButtonLeft);

    pointer.buttons = 0;
    // Both buttons were down at the last update and are up now, so both are released and none is
    // held.
    pointer.Update();
    EXPECT_EQ(pointer.Released(), qzPointerInput::kButtonLeft | qzPointerInput::kButtonRight);
    EXPECT_EQ(pointer.Held(), 0);
}

TEST(ScancodeToVirtualKey, FollowsTheStandardCorrespondence) {
    struct Case {
        SDL_Scancode scancode;
        uint8_t virtualKey;
    };
    // SDL's order differs from the virtual keys in places: its digits run from 1 to 9 and then 0,
    // and F13 does not follow F12 directly, so both ends of such ranges are checked. Two scancodes
    // can share a key, as Return and keypad Enter do with 13, and 0 means that the scancode has no
    // virtual key here.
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
