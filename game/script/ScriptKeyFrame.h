// One numbered step of a level script: up to 30 actions, in the order their records stand in the layer
// file, that run together until all of them are done. Owns its actions.
#pragma once

#include <cstdint>

class ScriptAction;

class ScriptKeyFrame {
public:
    static constexpr int32_t kMaxActions = 30;

    ScriptKeyFrame() = default;
    ~ScriptKeyFrame();
    ScriptKeyFrame(const ScriptKeyFrame&) = delete;
    ScriptKeyFrame& operator=(const ScriptKeyFrame&) = delete;

    // Takes the action; false (the caller keeps it) when the key frame is full.
    bool Add(ScriptAction* action);

    int32_t count = 0;
    ScriptAction* actions[kMaxActions] = {};
};
