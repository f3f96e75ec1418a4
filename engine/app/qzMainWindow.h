// The main window and its two modes: a bordered window at the user's position and size, or a
// borderless window covering one display. Everything here runs on the first thread.
#pragma once

#include <cstdint>

struct SDL_Window;

struct qzWindowRect {
    int32_t x, y, width, height;
};
// The window manager's frame around a bordered window's client area: title bar and edges.
struct qzWindowBorders {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
};

struct qzMainWindow {
    static constexpr const char* kTitle = "qzEngine";

    SDL_Window* window = nullptr;
    int32_t monitorIndex = 0; // display of the borderless mode ("monitorIdx")
    bool windowed = true;     // bordered window ("windowed")
    int32_t positionX = 0;    // last position of the bordered window
    int32_t positionY = 0;
    int32_t width = 1920; // size of the bordered window
    int32_t height = 1080;
    // The size the settings keep for the next start: the stored one until the user gives the window
    // another. A size asked for on the command line is for this run only.
    int32_t keptWidth = 1920;
    int32_t keptHeight = 1080;
    // Set just before the program moves or resizes the window, so that the move it causes is not
    // taken for the user's.
    bool ownMove = false;
    // The frame of the bordered window, as the window manager last gave it (none until it has).
    qzWindowBorders borders;
    bool bordersKnown = false;

    // The smallest bordered window the user can drag it to: the smallest the settings allow.
    static constexpr int32_t kMinWidth = 640;
    static constexpr int32_t kMinHeight = 480;

    static qzMainWindow& Get();

    // Creates the window titled kTitle (100 x 100, OpenGL, resizable, shown) and places it:
    // borderless on the monitor when not windowed and that display exists, else bordered at the
    // stored position and size, moved and shrunk as far as its frame needs to lie in the usable area
    // of its display. Null, with a log line, when SDL cannot make it.
    static SDL_Window* Create();
    static void Destroy();

    // Shows the title in the window and logs it; an empty one keeps the title it has (a window
    // without one is shown as unnamed).
    static void ShowTitle(const char* title);
    // A window event on the bordered window: once the window manager has told the frame around it,
    // the window is fitted again with it (at creation it may not have been known yet). True when it
    // moved or resized the window.
    static bool LearnBorders();
};

// The client rectangle of a bordered window asked for at `wanted` (client position and size) on a
// display whose usable area (what the desktop's panels and docks leave of it) is `usable`, with the
// frame `borders` around it: no larger than the area leaves inside the frame (never below 1 x 1),
// and moved in until its frame lies inside the area.
qzWindowRect FitWindowRect(const qzWindowRect& wanted, const qzWindowRect& usable,
                           const qzWindowBorders& borders);

// True when the point lies inside (or on the edge of) some display's bounds.
bool IsPositionOnDisplay(int32_t x, int32_t y);

// Pixels between the first window and the top-left corner of its display's usable area.
constexpr int32_t kFirstWindowInset = 25;
// The bordered window of a first run on a display whose usable area (what the desktop's panels and
// docks leave of it) is the given rectangle: kFirstWindowInset pixels in from its top-left corner and
// reaching its right and bottom edges, so that none of it hangs off the display; never below 1 x 1.
qzWindowRect FirstWindowRect(const qzWindowRect& usableArea);

// False when the display does not exist or its bounds cannot be read; else the window covers it
// without a border and the resolution becomes the display's size.
bool EnterBorderlessFullscreen(int32_t display);
// Border on, the stored position and the settings' size, fitted to the usable area as at creation.
void RestoreBorderedWindow();
// Alt+Return: windowed, the primary display, each further display in index order, windowed again.
void CycleFullscreenMonitor();
