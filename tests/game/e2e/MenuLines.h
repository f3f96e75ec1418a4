// The menu probe lines of a scripted run, read back: which screen and sub-state each probed frame saw,
// and the colours a shot of a menu screen shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/e2e/GameRun.h"
#include "tools/qzDemoTexts.h"

namespace game_run {

struct MenuLine {
    int frame = -1, game = -1, screen = -1, sub = -1, mode = -1, choice = -1;
};

inline std::vector<MenuLine> MenuLinesOf(const std::string& log) {
    std::vector<MenuLine> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        MenuLine m;
        int engine = 0, input = 0, elements = 0;
        if (std::sscanf(line.c_str(),
                        "MenuProbe: frame %d game %d engine %d screen %d sub %d input %d elements %d mode %d "
                        "choice %d",
                        &m.frame, &m.game, &engine, &m.screen, &m.sub, &input, &elements, &m.mode,
                        &m.choice) == 9)
            lines.push_back(m);
    }
    return lines;
}

// The first probed frame of a screen in a sub-state (any, at -1); 0 when none is.
inline int FirstOf(const std::vector<MenuLine>& lines, int screen, int sub = -1) {
    for (const MenuLine& m : lines)
        if (m.screen == screen && (sub < 0 || m.sub == sub)) return m.frame;
    return 0;
}

// Window pixels within a small distance of an opaque 0xRRGGBBAA colour, over the window's rows top to
// bottom (inclusive).
inline int PixelsNearInRows(const ScreenPicture& shot, uint32_t colour, int top, int bottom) {
    const int r = int(colour >> 24), g = int(colour >> 16 & 0xFF), b = int(colour >> 8 & 0xFF);
    int count = 0;
    const size_t rowBytes = size_t(shot.picture.width) * 3;
    const size_t end = std::min(shot.picture.rgb.size(), size_t(std::max(bottom + 1, 0)) * rowBytes);
    for (size_t i = size_t(std::max(top, 0)) * rowBytes; i + 2 < end; i += 3) {
        const uint8_t* p = &shot.picture.rgb[i];
        count += std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) <= 30;
    }
    return count;
}

// The same over the whole window.
inline int PixelsNear(const ScreenPicture& shot, uint32_t colour) {
    return PixelsNearInRows(shot, colour, 0, shot.picture.height - 1);
}

// The ending bank's pictures are 0xAARRGGBB; as PixelsNear takes them.
inline uint32_t EndingColour(int ending) {
    return demo_texts::kEndingColours[ending] << 8 | 0xFF;
}

// Where a screen's scripted count starts: name+frame.
inline std::string MenuFrame(uint8_t type, int frame) {
    return "menu" + std::to_string(type) + "+" + std::to_string(frame);
}

} // namespace game_run
