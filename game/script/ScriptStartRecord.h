// A request to start a level script: from one of the level's playfields, or from the script layer file
// "<layer name>_s<script id>.lyr" with the requester's layer as the new script's layer. Passed by value.
#pragma once

#include <cstdint>

class GameLayer;

struct ScriptStartRecord {
    static constexpr uint32_t kNameMax = 32;

    char layerName[kNameMax + 1] = {}; // the script layer's name without ".lyr"
    int16_t layerIndex = -1;           // -1: load the file; else a playfield index
    GameLayer* layer = nullptr;        // the new script's layer when it comes from a file
    int16_t scriptId = -1;

    bool IsEmpty() const { return layerName[0] == 0 && layerIndex == -1 && !layer && scriptId == -1; }
};
