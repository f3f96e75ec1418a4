#include "sys/os/DisplayModes.h"

#include <SDL.h>

namespace sys {

namespace {

class SdlDisplayModes final : public DisplayModes {
public:
    bool Mode(uint32_t index, DisplayMode& mode) override {
        // Asking before the window exists would start the video system behind the program's back.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
        const int count = SDL_GetNumDisplayModes(0);
        if (count < 0 || index >= uint32_t(count)) return false;
        SDL_DisplayMode found{};
        if (SDL_GetDisplayMode(0, int(index), &found) != 0) return false;
        mode.width = found.w;
        mode.height = found.h;
        mode.refreshRate = found.refresh_rate;
        return true;
    }
};

} // namespace

DisplayModes& DisplayModes::System() {
    static SdlDisplayModes modes;
    return modes;
}

} // namespace sys
