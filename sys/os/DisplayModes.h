// The modes the current display reports, one at a time in its own order, as the options menu lists
// them. The real source asks SDL2 about the first display; tests give their own list.
#pragma once

#include <cstdint>

namespace sys {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class DisplayModes {
public:
    virtual ~DisplayModes() = default;
    // Mode number index; false past the last one (or when there is no display to ask).
    virtual bool Mode(uint32_t index, DisplayMode& mode) = 0;

    // The current display through SDL2; reports nothing while SDL's video is not running.
    static DisplayModes& System();
};

} // namespace sys
