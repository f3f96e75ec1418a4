// Triggers and waits of level scripts: they hold their key frame until the player enters, leaves or
// presses something in a rect of the script's layer, comes near an actor, a level byte takes a value,
// a frame count or the level's countdown runs out, or they start another script when that happens or
// whenever a new room fades in. The rect and actor-box ones report their last status while the player
// is on another layer.
#pragma once

#include <cstdint>

#include "game/script/ScriptAction.h"
#include "game/script/ScriptRect.h"

struct LevelObjectRecord;

// Base of the triggers on rect p1 of the script's layer. A rect index past the layer's table is
// refused: the action then completes without doing anything.
class ScriptRectTrigger : public ScriptAction {
public:
    ScriptRectTrigger(EnvBase* env, LevelScript* script, const LevelObjectRecord& record, uint16_t type,
                      const char* name);

    // The player's pixel position is inside the rect; false without a player.
    bool PlayerInside() const;
    // State 3 or a refused rect.
    bool Finished() const { return state == kState_Done || !rectValid; }

    ScriptRect rect;
    uint8_t rectValid = 0;
};

// Base of the waits near actor p1: a box of half sizes p2 (28 px when 0) and p3 (2 px when 0) about the
// actor's pixel position, looked up in the script object list and then the actor list every frame.
class ScriptActorBoxTrigger : public ScriptAction {
public:
    static constexpr uint8_t kDefaultHalfWidth = 28, kDefaultHalfHeight = 2;

    ScriptActorBoxTrigger(EnvBase* env, LevelScript* script, const LevelObjectRecord& record, uint16_t type);

    uint16_t Start() override;
    // Looks the actor up again; true when the player is inside its box.
    bool PlayerInsideBox();

    uint8_t actorId;
    GameEntity* actor = nullptr; // found by the last Start
    uint8_t halfWidth, halfHeight;
};

// 209: starts script p2 at once.
class ScriptActionStartScript : public ScriptAction {
public:
    static constexpr uint16_t kType = 209;
    ScriptActionStartScript(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    void MakeStartRecord(ScriptStartRecord& out) override;

    int16_t scriptId;
};

// 210: starts script p2 when the player is inside the rect.
class ScriptActionEnterRect : public ScriptRectTrigger {
public:
    static constexpr uint16_t kType = 210;
    ScriptActionEnterRect(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    void MakeStartRecord(ScriptStartRecord& out) override;

    int16_t scriptId;
};

// 211: starts script p2 when the player leaves the rect after having been inside it.
class ScriptActionLeaveRect : public ScriptRectTrigger {
public:
    static constexpr uint16_t kType = 211;
    ScriptActionLeaveRect(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Start() override;
    uint16_t Update() override;
    void MakeStartRecord(ScriptStartRecord& out) override;

    int16_t scriptId;
    uint8_t entered = 0;
};

// 214: waits for an interact press near actor p1 while no conversation is shown.
class ScriptActionInteractActor : public ScriptActorBoxTrigger {
public:
    static constexpr uint16_t kType = 214;
    ScriptActionInteractActor(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
};

// 215: waits for an interact press inside the rect, conversation or not.
class ScriptActionWaitInteractRect : public ScriptRectTrigger {
public:
    static constexpr uint16_t kType = 215;
    ScriptActionWaitInteractRect(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
};

// 216: waits for the player inside actor p1's box.
class ScriptActionWaitNearActor : public ScriptActorBoxTrigger {
public:
    static constexpr uint16_t kType = 216;
    ScriptActionWaitNearActor(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
};

// 217: waits for the player inside the rect.
class ScriptActionWaitInRect : public ScriptRectTrigger {
public:
    static constexpr uint16_t kType = 217;
    ScriptActionWaitInRect(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
};

// 219: waits for the player outside the rect, whether or not she was ever inside.
class ScriptActionWaitOutsideRect : public ScriptRectTrigger {
public:
    static constexpr uint16_t kType = 219;
    ScriptActionWaitOutsideRect(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Start() override;
    uint16_t Update() override;

    uint8_t entered = 0;
};

// 220: waits for level byte p1 (bank 0) to equal p2.
class ScriptActionWaitLevelByte : public ScriptAction {
public:
    static constexpr uint16_t kType = 220;
    ScriptActionWaitLevelByte(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t index, value;
};

// 221: completes on its p4-th Update (the first for p4 0 or 1), or at once with p1 set.
class ScriptActionWaitTimer : public ScriptAction {
public:
    static constexpr uint16_t kType = 221;
    ScriptActionWaitTimer(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Start() override;
    uint16_t Update() override;

    uint8_t finishAtOnce;
    uint16_t counter = 0;
    uint16_t frames;
};

// 222: waits for Up pressed inside the rect while she stands still and is not already walking through
// a door; then, unless p2 is set, she starts the door walk.
class ScriptActionWaitUpInRect : public ScriptRectTrigger {
public:
    static constexpr uint16_t kType = 222;
    static constexpr uint8_t kDoorWalkState = 45, kDoorWalkEndState = 46;
    ScriptActionWaitUpInRect(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t keepPlayerState;
};

// 183: puts up the level's countdown of p4 frames, replacing a running one, and when it has run out
// takes the player's control away.
class ScriptActionCountdown : public ScriptAction {
public:
    static constexpr uint16_t kType = 183;
    static constexpr Fixed kScreenX = 0xaa000, kScreenY = 0xf000; // 170, 15 px
    ScriptActionCountdown(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint16_t frames;
};

// 197: starts script p1 each time a new room fades in after a room switch; never completes.
class ScriptActionRoomEntryScript : public ScriptAction {
public:
    static constexpr uint16_t kType = 197;
    ScriptActionRoomEntryScript(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    void MakeStartRecord(ScriptStartRecord& out) override;

    int16_t scriptId;
    uint8_t armed = 0;
};
