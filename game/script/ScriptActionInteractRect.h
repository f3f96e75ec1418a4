// Type 212: starts a script when the player presses interact inside a rect of the script's layer, no
// conversation is shown and she may interact; the press is taken. While the player is on another layer
// it reports its last status.
#pragma once

#include <cstdint>

#include "game/script/ScriptAction.h"
#include "game/script/ScriptRect.h"

struct LevelObjectRecord;

class ScriptActionInteractRect : public ScriptAction {
public:
    static constexpr uint16_t kType = 212;

    // p1 rect index, p2 script id.
    ScriptActionInteractRect(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    uint16_t Update() override;
    void MakeStartRecord(ScriptStartRecord& out) override;

    ScriptRect rect;
    uint8_t rectValid = 0; // a rect index past the layer's table is refused: the action does nothing
    int16_t scriptId;
};
