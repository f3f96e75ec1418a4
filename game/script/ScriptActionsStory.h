// The actions that drive a level's story besides the conversation: ending and jumping the script,
// commanding scripted actors through their mailboxes (bank 2; their replies come in bank 3, and the
// heroine answers as script object id 1), locking her control behind the letterbox, walking her beside
// an actor and taking her through a door or to a room.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/core/ScriptEvent.h"
#include "game/script/ScriptAction.h"

struct LevelObjectRecord;

// Type 193: ends the script.
class ScriptActionEnd : public ScriptAction {
public:
    static constexpr uint16_t kType = 193;
    ScriptActionEnd(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
};

// Type 199: jumps to key frame p1 for as long as its key frame runs.
class ScriptActionJump : public ScriptAction {
public:
    static constexpr uint16_t kType = 199;
    ScriptActionJump(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    int16_t GetJumpTarget() override { return keyFrame; }

    uint8_t keyFrame;
};

// Type 194: moves actor p1 (1: the heroine) to actor p2 (1: the heroine) at p4 (20.12 per frame, 0:
// at once) in state p3, re-posting the move whenever the mailbox is empty, until the mover replies.
class ScriptActionMoveActor : public ScriptAction {
public:
    static constexpr uint16_t kType = 194;
    ScriptActionMoveActor(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Start() override;
    uint16_t Update() override;

    uint8_t mover;
    uint8_t destinationId;
    uint8_t moveState;
    uint16_t speed;
    uint8_t facing;
    // Start found the destination; it is looked up again each frame, as it may be gone since.
    uint8_t destinationFound = 0;
};

// Type 195: puts actor p1 into state p2, facing by the record's flip bit (p3 non-zero: as it is).
class ScriptActionActorState : public ScriptAction {
public:
    static constexpr uint16_t kType = 195;
    static constexpr uint8_t kKeepFacing = ScriptEvent::kKeepFacing;
    ScriptActionActorState(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t actor;
    uint8_t actorState;
    uint8_t keepFacing;
    uint8_t facing;
};

// Type 196: shows (p2 non-zero) or hides actor p1; a hidden actor lives on and reads its mailbox.
class ScriptActionShowActor : public ScriptAction {
public:
    static constexpr uint16_t kType = 196;
    ScriptActionShowActor(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t actor;
    uint8_t show;
};

// Type 218: pings actor p1 until it has stopped answering: done 17 Updates after the last reply it saw,
// 13 when none ever came.
class ScriptActionPingActor : public ScriptAction {
public:
    static constexpr uint16_t kType = 218;
    static constexpr uint8_t kStartCount = 4;
    ScriptActionPingActor(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Start() override;
    uint16_t Update() override;

    uint8_t actor;
    uint8_t counter = kStartCount;
};

// Type 202: gives (p1 non-zero) or takes the heroine's control. Unless p3 keeps her form she is made
// human first, the action repeating until she is. The letterbox slides in when control is taken and
// p2 is 0, out otherwise.
class ScriptActionControlLock : public ScriptAction {
public:
    static constexpr uint16_t kType = 202;
    ScriptActionControlLock(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t enable;
    uint8_t letterboxOut;
    uint8_t keepForm;
};

// Type 203: takes the heroine's control and walks her beside actor p1, on the side p3's mode picks
// (away from walls and gaps), then turns her to it. p2 non-zero lets the level hand control back when
// the next conversation ends.
class ScriptActionWalkToActor : public ScriptAction {
public:
    static constexpr uint16_t kType = 203;
    static constexpr Fixed kDefaultDistance = 30 * kFixedOne;
    static constexpr uint16_t kWalkSpeed = 4596; // about 1.12 px per frame
    static constexpr uint8_t kWalkState = 3, kStandState = 2;
    static constexpr uint32_t kWallKind = 7;
    static constexpr int32_t kWallProbe = 8, kFloorProbe = 4; // px beyond and below the target
    enum Side : uint8_t { kSide_Left = 0, kSide_Right = 1 };

    ScriptActionWalkToActor(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Start() override;
    uint16_t Update() override;

    // The side of the actor she walks to: the mode's choice, then away from a wall at or just beyond the
    // target, then away from a gap under it.
    static uint8_t ChooseSide(const GameEntity& actor, const GameEntity* player, uint8_t mode,
                              Fixed distance);

    uint8_t actor;
    uint8_t returnControl;
    uint8_t mode;
    Fixed distance;
    uint8_t side = kSide_Left;
    uint8_t phase = 0;
    uint8_t counter = 0;
    // Where the actor stood when last seen: the walk's target stays put if it goes.
    Fixed actorX = 0;

private:
    Fixed TargetX() const {
        return side == kSide_Right ? FixedWrapAdd(actorX, distance) : FixedWrapSub(actorX, distance);
    }
    void PostToPlayer(uint8_t type, uint8_t facing, uint8_t pose, uint16_t speed, const FixedVec2& point);
};

// Type 205: switches the heroine to the room at door rect p3 or, with p3 0, takes her through door rect
// p1 (p2 0: at once); with p4 it asks again every Update and jumps to key frame p2.
class ScriptActionPlayerTransition : public ScriptAction {
public:
    static constexpr uint16_t kType = 205;
    // Above this overlay level the screen is dark enough to switch rooms without a fade.
    static constexpr uint8_t kInstantOverlayLevel = 26;
    ScriptActionPlayerTransition(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    int16_t GetJumpTarget() override { return jump ? variant : -1; }

    uint8_t doorRect;
    uint8_t variant;
    uint8_t room;
    uint8_t jump;
};
