// The level's scripts, run once per frame while the world neither pauses nor freezes. Levels have no
// scripts yet: the manager holds none and counts the frames it ran.
#pragma once

#include <cstdint>

class ScriptManager {
public:
    explicit ScriptManager(void* world) : world(world) {}
    virtual ~ScriptManager() = default;
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    virtual void Update() { ++frames; }
    uint32_t ScriptCount() const { return 0; }

    void* world;
    uint32_t frames = 0;
};
