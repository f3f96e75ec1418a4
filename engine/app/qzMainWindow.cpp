#include "engine/app/qzMainWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/app/DisplaySettings.h"
#include "engine/app/qzIni.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"

qzMainWindow& qzMainWindow::Get() {
    static qzMainWindow state;
    return state;
}

namespace {

// The layers below find the window through the services record.
[[maybe_unused]] const bool g_windowPublished = (qzEngineServices::Get().mainWindow = &qzMainWindow::Get().window, true);

} // namespace

SDL_Window* qzMainWindow::Create() {
    qzMainWindow& w = Get();
    w.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 100, 100,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!w.window) {
        qzPrintf("qzApplication: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (w.windowed || !EnterBorderlessFullscreen(w.monitorIndex)) {
        w.ownMove = true;
        SDL_SetWindowBordered(w.window, SDL_TRUE);
        SDL_SetWindowPosition(w.window, w.positionX, w.positionY);
        SDL_SetWindowSize(w.window, w.width, w.height);
    }
    return w.window;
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

qzWindowRect FirstWindowRect(const qzWindowRect& usableArea) {
    const int32_t inset = kFirstWindowInset;
    return {usableArea.x + inset, usableArea.y + inset, std::max(usableArea.width - inset, 1),
            std::max(usableArea.height - inset, 1)};
}

bool EnterBorderlessFullscreen(int32_t display) {
    qzMainWindow& w = qzMainWindow::Get();
    SDL_Rect bounds;
    if (display < 0 || display >= SDL_GetNumVideoDisplays() || SDL_GetDisplayBounds(display, &bounds) != 0)
        return false;
    w.monitorIndex = display;
    DisplaySettings::SetResolution(bounds.w, bounds.h);
    w.ownMove = true;
    if (w.window) {
        SDL_SetWindowBordered(w.window, SDL_FALSE);
        SDL_SetWindowPosition(w.window, bounds.x, bounds.y);
        SDL_SetWindowSize(w.window, bounds.w, bounds.h);
    }
    return true;
}

void RestoreBorderedWindow() {
    qzMainWindow& w = qzMainWindow::Get();
    w.ownMove = true;
    if (!w.window) return;
    SDL_SetWindowBordered(w.window, SDL_TRUE);
    SDL_SetWindowPosition(w.window, w.positionX, w.positionY);
    SDL_SetWindowSize(w.window, w.width, w.height);
}

void CycleFullscreenMonitor() {
    qzMainWindow& w = qzMainWindow::Get();
    int32_t primary = GetPrimaryDisplayIndex();
    if (w.windowed) {
        if (w.window) SDL_GetWindowPosition(w.window, &w.positionX, &w.positionY);
        if (EnterBorderlessFullscreen(primary)) w.windowed = false;
        return;
    }
    int32_t next = (w.window ? SDL_GetWindowDisplayIndex(w.window) : w.monitorIndex) + 1;
    if (next >= SDL_GetNumVideoDisplays()) next = 0;
    if (next == primary) {
        RestoreBorderedWindow();
        w.windowed = true;
    } else {
        EnterBorderlessFullscreen(next);
    }
}
