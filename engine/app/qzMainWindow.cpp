/*
 * Creates the game's one SDL window and moves it between a bordered window and a borderless one
 * that covers a whole display. The functions here share the single record behind
 * qzMainWindow::Get(), which holds the window handle, the stored position and size, the frame
 * borders and the current mode. Create picks the first mode from that record, so the settings must
 * be in it beforehand. Bordered placement goes through PlaceBordered, which fits the stored
 * rectangle and its frame into the display's usable area.
 */
#include "engine/app/qzMainWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/app/DisplaySettings.h"
#include "engine/app/qzIni.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "sys/gpu/gpu.h"

// The record is built on first use, so the static initialiser below can already take the address
// of its window member.
qzMainWindow& qzMainWindow::Get() {
    static qzMainWindow state;
    return state;
}

namespace {

// The layers below find the window through the services record.
[[maybe_unused]] const bool g_windowPublished =
    (qzEngineServices::Get().mainWindow = &qzMainWindow::Get().window, true);

// The usable area of the display that holds the point, else of the primary display.
bool UsableAreaAt(int32_t x, int32_t y, qzWindowRect* area) {
    int display = -1;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count && display < 0; ++i) {
        SDL_Rect b;
        // Right and bottom edges are exclusive: with a 1920 wide display at 0, x = 1920 belongs to
        // the neighbour.
        if (SDL_GetDisplayBounds(i, &b) == 0 && x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h)
            display = i;
    }
    if (display < 0) display = GetPrimaryDisplayIndex();
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 && SDL_GetDisplayBounds(display, &r) != 0) return false;
    *area = {r.x, r.y, r.w, r.h};
    return true;
}

// The frame the window manager has put around the window, when it has told it.
void ReadBorders(qzMainWindow& w) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!w.window || SDL_GetWindowBordersSize(w.window, &top, &left, &bottom, &right) != 0) return;
    // All zeros counts as not told yet, so bordersKnown stays false and LearnBorders can ask
    // again.
    if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
    w.borders = {top, left, bottom, right};
    w.bordersKnown = true;
}

// Border on; the stored position and size, fitted with the frame into the usable area.
void PlaceBordered(qzMainWindow& w) {
    w.ownMove = true;
    if (!w.window) return;
    SDL_SetWindowBordered(w.window, SDL_TRUE);
    ReadBorders(w);
    qzWindowRect rect{w.positionX, w.positionY, w.width, w.height};
    qzWindowRect area;
    if (UsableAreaAt(rect.x, rect.y, &area)) rect = FitWindowRect(rect, area, w.borders);
    // SDL holds a window to its minimum size, so the minimum drops first when the fitted size is
    // smaller.
    SDL_SetWindowMinimumSize(w.window, std::min(qzMainWindow::kMinWidth, rect.width),
                             std::min(qzMainWindow::kMinHeight, rect.height));
    SDL_SetWindowPosition(w.window, rect.x, rect.y);
    SDL_SetWindowSize(w.window, rect.width, rect.height);
}

} // namespace

SDL_Window* qzMainWindow::Create() {
    qzMainWindow& w = Get();
    sys::gpu::RequestWindowFormat();
    // The 100 by 100 size is provisional; the placement below sets the real one.
    w.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 100, 100,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!w.window) {
        qzPrintf("qzApplication: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (w.windowed || !EnterBorderlessFullscreen(w.monitorIndex)) PlaceBordered(w);
    return w.window;
}

void qzMainWindow::ShowTitle(const char* title) {
    qzMainWindow& w = Get();
    if (!w.window || !title || !*title || std::strcmp(SDL_GetWindowTitle(w.window), title) == 0) return;
    SDL_SetWindowTitle(w.window, title);
    qzPrintf("qzApplication: the window is titled \"%s\"\n", title);
}

// Gives true only on the call that first learns the frame, after placing the window again with it.
// Until then, and afterwards, a call changes no placement.
bool qzMainWindow::LearnBorders() {
    qzMainWindow& w = Get();
    if (!w.window || !w.windowed || w.bordersKnown) return false;
    ReadBorders(w);
    if (!w.bordersKnown) return false;
    PlaceBordered(w);
    return true;
}

// Positions are those of the client area, with the frame outside it. For a usable area of 1920 by
// 1040 at 0,0 and borders of 30 on top and 8 elsewhere, a wanted 800 by 600 at 1500,500 moves to
// 1112,432.
qzWindowRect FitWindowRect(const qzWindowRect& wanted, const qzWindowRect& usable,
                           const qzWindowBorders& borders) {
    // The inner max keeps the upper limit at 1 or more, as std::clamp needs a limit not below its
    // minimum.
    const int32_t width =
        std::clamp(wanted.width, 1, std::max(usable.width - borders.left - borders.right, 1));
    const int32_t height =
        std::clamp(wanted.height, 1, std::max(usable.height - borders.top - borders.bottom, 1));
    const int32_t left = usable.x + borders.left, top = usable.y + borders.top;
    // The outer max comes last, so the left and top edges win when the window cannot fit.
    const int32_t x = std::max(std::min(wanted.x, usable.x + usable.width - borders.right - width), left);
    const int32_t y = std::max(std::min(wanted.y, usable.y + usable.height - borders.bottom - height), top);
    return {x, y, width, height};
}

void qzMainWindow::Destroy() {
    qzMainWindow& w = Get();
    if (w.window) SDL_DestroyWindow(w.window);
    w.window = nullptr;
}

bool IsPositionOnDisplay(int32_t x, int32_t y) {
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h) return true;
    }
    return false;
}

// The inset is taken off once, so the rectangle still ends at the area's right and bottom edges.
qzWindowRect FirstWindowRect(const qzWindowRect& usableArea) {
    const int32_t inset = kFirstWindowInset;
    return {usableArea.x + inset, usableArea.y + inset, std::max(usableArea.width - inset, 1),
            std::max(usableArea.height - inset, 1)};
}

// The display is checked before anything changes, so false leaves the record as it was. The
// windowed flag is left to the caller.
bool EnterBorderlessFullscreen(int32_t display) {
    qzMainWindow& w = qzMainWindow::Get();
    SDL_Rect bounds;
    if (display < 0 || display >= SDL_GetNumVideoDisplays() || SDL_GetDisplayBounds(display, &bounds) != 0)
        return false;
    w.monitorIndex = display;
    DisplaySettings::SetResolution(bounds.w, bounds.h);
    qzPrintf("qzApplication: full screen on display %d\n", display);
    w.ownMove = true;
    if (w.window) {
        SDL_SetWindowBordered(w.window, SDL_FALSE);
        SDL_SetWindowPosition(w.window, bounds.x, bounds.y);
        SDL_SetWindowSize(w.window, bounds.w, bounds.h);
    }
    return true;
}

void RestoreBorderedWindow() {
    PlaceBordered(qzMainWindow::Get());
}

// With three displays and primary 1, repeated calls go from bordered to 1, 2, 0 and back to
// bordered.
void CycleFullscreenMonitor() {
    qzMainWindow& w = qzMainWindow::Get();
    int32_t primary = GetPrimaryDisplayIndex();
    if (w.windowed) {
        // Read before the move to full screen, so that RestoreBorderedWindow can return to this
        // position.
        if (w.window) SDL_GetWindowPosition(w.window, &w.positionX, &w.positionY);
        if (EnterBorderlessFullscreen(primary)) w.windowed = false;
        return;
    }
    int32_t next = (w.window ? SDL_GetWindowDisplayIndex(w.window) : w.monitorIndex) + 1;
    if (next >= SDL_GetNumVideoDisplays()) next = 0;
    if (next == primary) {
        RestoreBorderedWindow();
        w.windowed = true;
        qzPrintf("qzApplication: back to the bordered window\n");
    } else {
        EnterBorderlessFullscreen(next);
    }
}
