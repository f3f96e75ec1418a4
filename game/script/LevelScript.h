// One running level script: up to 256 numbered key frames of actions. The current key frame's actions
// run every frame until all are done, then the script moves on to the next non-empty key frame;
// actions can end the script, jump to a key frame or ask the manager for another script. Created and
// owned by the script manager.
#pragma once

#include <cstdint>

#include "game/script/ScriptStartRecord.h"

class EnvBase;
class GameLayer;
class ScriptAction;
class ScriptKeyFrame;

class LevelScript {
public:
    static constexpr uint32_t kKeyFrames = 256;
    enum State : uint8_t { kState_Running = 1, kState_Finished = 2 };

    // layer: the layer whose rects the actions read and on which the script's actors stand.
    LevelScript(EnvBase* env, GameLayer* layer) : env(env), layer(layer) {}
    ~LevelScript() { DeleteKeyFrames(); }
    LevelScript(const LevelScript&) = delete;
    LevelScript& operator=(const LevelScript&) = delete;

    // Runs the current key frame once; the combined status of its actions (2 once finished).
    uint16_t Run();
    // The start record of the first action of the current key frame whose status is 4, else empty.
    void GetStartRequest(ScriptStartRecord& out);
    // To the first jump target of the current key frame's actions, else on.
    void Jump();
    // To the next non-empty key frame, or finished past the last.
    void Advance();
    // To the first non-empty key frame from k on (k itself included), or finished.
    void GoTo(uint32_t k);
    void StartKeyFrame();
    void DeleteKeyFrames();
    // Takes the action into key frame k; false (the caller keeps it) when that key frame is full.
    bool AddAction(uint8_t k, ScriptAction* action);
    // Whether the player's current form stands on the script's layer.
    bool PlayerOnLayer() const;

    EnvBase* env;
    GameLayer* layer;
    uint16_t currentKeyFrame = 0;
    int16_t keyFrameCount = 0;
    ScriptKeyFrame* keyFrames[kKeyFrames] = {};
    uint8_t state = kState_Running;
};
