// One action of a level script, made from one object record of a script layer and owned by its key
// frame. Every frame while its key frame is current the script calls Update (or, while the player is
// on another layer and the action does not run everywhere, UpdateOffLayer) and combines the status
// bits: 0 done, 1 running, 2 end the script, 4 start another script, 8 jump.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/script/ScriptStartRecord.h"

class EntityList2D;
class EnvBase;
class GameEntity;
class LevelScript;
struct ScriptRect;

class ScriptAction {
public:
    enum Status : uint16_t {
        kStatus_Done = 0,
        kStatus_Running = 1,
        kStatus_End = 2,
        kStatus_StartScript = 4,
        kStatus_Jump = 8,
    };
    enum State : uint8_t { kState_Created = 0, kState_Started = 1, kState_Second = 2, kState_Done = 3 };
    // Script object id 1 is always the player.
    static constexpr uint8_t kPlayerId = 1;
    // What an accepted interact press takes from the pressed mask: confirm, jump, attack and dance.
    static constexpr uint16_t kInteractConsumeMask = 0x4000 | 0x40 | 0x04 | 0x02;

    ScriptAction(EnvBase* env, LevelScript* script) : env(env), script(script) {}
    virtual ~ScriptAction() = default;
    ScriptAction(const ScriptAction&) = delete;
    ScriptAction& operator=(const ScriptAction&) = delete;

    // When the key frame becomes current.
    virtual uint16_t Start();
    virtual uint16_t Update();
    virtual uint16_t GetStatus() const { return status; }
    // The script to start when the status is 4; empty here.
    virtual void MakeStartRecord(ScriptStartRecord& out);
    // A key frame, or -1 for none.
    virtual int16_t GetJumpTarget() { return -1; }
    // Instead of Update while the player is elsewhere and the action does not run everywhere.
    virtual uint16_t UpdateOffLayer() { return GetStatus(); }

    // The script id's file of the script's layer: "<layer name without .lyr>_s<id>.lyr", loaded with
    // the script's layer as its layer.
    void BuildStartRecord(ScriptStartRecord& out, int16_t scriptId) const;
    // The first entity of the list with the script object id, or none.
    static GameEntity* FindActorById(EntityList2D& list, uint8_t id);
    // The script object list, the actor list, then the enemy list of the script's layer.
    GameEntity* FindActor(uint8_t id) const;
    // Rect index of the script's layer; false past its rect count.
    bool ReadRect(uint32_t index, ScriptRect* out) const;

    // Whether actions of a type run while the player is on another layer: all but the rect and actor-box
    // triggers and waits.
    static bool RunsEverywhere(uint16_t type);
    // A 20.12 coordinate in whole pixels, cut toward zero.
    static int32_t PixelOf(Fixed value) { return value / kFixedOne; }
    // The pixel position of the player's current form; false without one.
    static bool PlayerPixelPosition(const EnvBase* env, int32_t* x, int32_t* y);
    // The interact press of this tick, and taking it so nothing else acts on it.
    static bool InteractPressed();
    static void ConsumeInteractPress();

    uint8_t runsEverywhere = 1;
    uint8_t state = kState_Created;
    uint16_t status = kStatus_Done;
    EnvBase* env;
    LevelScript* script;
};
