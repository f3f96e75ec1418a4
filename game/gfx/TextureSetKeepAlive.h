// Keeps drawn texture sets alive until the frame that used them has been rendered: a draw lists the set
// and raises its extra references to 2; the end of the game tick drops one, the start of the next tick
// drops the rest. A set released by its owner during the tick therefore survives until the next start.
#pragma once

#include <cstdint>

struct TextureSet;

class TextureSetKeepAlive {
public:
    // The draw's part: appends set when it is not listed, then raises its extra references to 2
    // (adding the same number to its reference count).
    static void Hold(TextureSet* set);
    // Start of every game tick: unlists every set and drops all its extra references.
    static void ReleaseAll();
    // End of every game tick: drops one extra reference of every set, unlisting those that had one.
    static void ReleaseOne();

    static uint32_t Count();
    static bool Contains(const TextureSet* set);
};
