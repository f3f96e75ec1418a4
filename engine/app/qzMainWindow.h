// The main window and its two modes: a bordered window at the user's position and size, or a
// borderless window covering one display. Everything here runs on the first thread.
#pragma once

#include <cstdint>

struct SDL_Window;

struct qzMainWindow {
    static constexpr const char* kTitle = "qzEngine";

    SDL_Window* window = nullptr;
    int32_t monitorIndex = 0; // display of the borderless mode ("monitorIdx")
    bool windowed = true;     // bordered window ("windowed")
    int32_t positionX = 0;    // last position of the bordered window
    int32_t positionY = 0;
    int32_t width = 1920; // size of the bordered window
    int32_t height = 1080;
    // Set just before the program moves or resizes the window, so that the move it causes is not
    // taken for the user's.
    bool ownMove = false;

    static qzMainWindow& Get();

    // Creates the window titled kTitle (100 x 100, OpenGL, shown) and places it: borderless on the
    // monitor when not windowed and that display exists, else bordered at the stored position and
    // size. Null, with a log line, when SDL cannot make it.
    static SDL_Window* Create();
    static void Destroy();
};

// True when the point lies inside (or on the edge of) some display's bounds.
bool IsPositionOnDisplay(int32_t x, int32_t y);

struct qzWindowRect {
    int32_t x, y, width, height;
};
// Pixels between the first window and the top-left corner of its display's usable area.
constexpr int32_t kFirstWindowInset = 25;
// The bordered window of a first run on a display whose usable area (what the desktop's panels and
// docks leave of it) is the given rectangle: kFirstWindowInset pixels in from its top-left corner and
// reaching its right and bottom edges, so that none of it hangs off the display; never below 1 x 1.
qzWindowRect FirstWindowRect(const qzWindowRect& usableArea);

// False when the display does not exist or its bounds cannot be read; else the window covers it
// without a border and the resolution becomes the display's size.
bool EnterBorderlessFullscreen(int32_t display);
// Border on, the stored position and the settings' size.
void RestoreBorderedWindow();
// Alt+Return: windowed, the primary display, each further display in index order, windowed again.
void CycleFullscreenMonitor();
