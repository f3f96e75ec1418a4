/*
 * Fills the pointer's public accumulators by hand and checks what one Update makes of them. Update
 * takes motion and wheel over and resets them, finds button edges against the last frame, scales
 * the motion by a script global and maps the position onto the window's client area. The script
 * global and the main window are shared by the whole program, so the tests that change them tidy
 * up at the end.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/app/qzMainWindow.h"
#include "engine/input/qzPointerInput.h"
#include "engine/script/qzScript.h"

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
    EXPECT_EQ(pointer.Pressed(), qzPointerInput::kButtonLeft);

    pointer.buttons = qzPointerInput::kButtonLeft | qzPointerInput::kButtonRight;
    pointer.absolutePosition[0] = 110.0f;
    pointer.Update();
    EXPECT_EQ(pointer.Motion()[0], 0.0f);
    EXPECT_EQ(pointer.Wheel(), 0);
    EXPECT_EQ(pointer.LastPosition()[0], 100.0f);
    // Edges compare with the last frame's buttons: left, then left plus right, makes right pressed
    // and left held. Unlike a key in an input map, a button is not held on the frame it goes down.
    EXPECT_EQ(pointer.Pressed(), qzPointerInput::kButtonRight);
    EXPECT_EQ(pointer.Held(), qzPointerInput::kButtonLeft);

    pointer.buttons = 0;
    pointer.Update();
    EXPECT_EQ(pointer.Released(), qzPointerInput::kButtonLeft | qzPointerInput::kButtonRight);
    EXPECT_EQ(pointer.Held(), 0);
    EXPECT_EQ(pointer.Pressed(), 0);
}

TEST(qzPointerInput, MotionIsScaledByTheSensitivityGlobal) {
    ClearScriptGlobal("sensitivity");
    qzPointerInput pointer; // sets the global to 1
    EXPECT_EQ(GetScriptSensitivity(), 1.0f);

    struct Case {
        bool number;
        double sensitivity;
        float expected;
    };
    // A motion of 4 at 2.5 gives 10. The last case has no number to scale by, so its motion comes
    // out as 0.
    const Case cases[] = {{true, 2.5, 10.0f}, {true, 0.5, 2.0f}, {true, 1.0, 4.0f}, {false, 0.0, 0.0f}};
    for (const Case& c : cases) {
        if (c.number)
            SetScriptSensitivity(c.sensitivity);
        else
            ClearScriptGlobal("sensitivity"); // not a number: reads as 0
        pointer.accumulatedMotion[0] = 4.0f;
        pointer.accumulatedMotion[1] = -4.0f;
        pointer.Update();
        EXPECT_FLOAT_EQ(pointer.Motion()[0], c.expected) << c.sensitivity;
        EXPECT_FLOAT_EQ(pointer.Motion()[1], -c.expected) << c.sensitivity;
    }
    SetScriptSensitivity(1.0);
}

TEST(qzPointerInput, PositionIsNormalisedOverTheWindowsClientArea) {
    // The driver has to be chosen before video starts; the offscreen one needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    qzMainWindow& w = qzMainWindow::Get();
    w.window = SDL_CreateWindow("pointer", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(w.window, nullptr) << SDL_GetError();

    qzPointerInput pointer;
    struct Case {
        float x, y;
        float nx, ny;
    };
    // x runs from -1 at the left to 1 at the right, y from 1 at the top to -1 at the bottom: (160,
    // 360) gives 2 * 160 / 640 - 1 = -0.5 and 1 - 2 * 360 / 480 = -0.5.
    const Case cases[] = {
        {320, 240, 0.0f, 0.0f},
        {0, 0, -1.0f, 1.0f},
        {640, 480, 1.0f, -1.0f},
        {160, 360, -0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        pointer.absolutePosition[0] = c.x;
        pointer.absolutePosition[1] = c.y;
        pointer.Update();
        EXPECT_FLOAT_EQ(pointer.NormalisedPosition()[0], c.nx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(pointer.NormalisedPosition()[1], c.ny) << c.x << "," << c.y;
    }

    // Without a window the last normalised position stays.
    qzMainWindow::Destroy();
    pointer.absolutePosition[0] = 0;
    pointer.Update();
    // The -0.5 comes from the last case above, while the plain position still follows to 0.
    EXPECT_FLOAT_EQ(pointer.NormalisedPosition()[0], -0.5f);
    EXPECT_EQ(pointer.Position()[0], 0.0f);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
