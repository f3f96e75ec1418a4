// The level's script manager: up to 75 running level scripts, one per playfield from the start (slot
// i for playfield i) and more loaded on request from the script layer files named after a running
// script's layer, each into the lowest free slot. Script layers' records become actions (types
// 180-222), scripted actors (55, 200, 206) and, in files, ordinary level objects. The world reaches it
// through the ScriptManager interface once Install has run.
#pragma once

#include <cstdint>
#include <memory>

#include "game/script/ScriptStartRecord.h"
#include "game/world/ScriptManager.h"

class EnvBase;
class GameEntity;
class GameLayer;
class LevelScript;
class PlayerFormManager;
class ScriptAction;
struct LevelObjectRecord;

class ScriptMachine : public ScriptManager {
public:
    static constexpr uint32_t kSlots = 75;
    static constexpr uint16_t kFirstActionType = 180, kLastActionType = 222;
    static constexpr uint32_t kActionTypes = kLastActionType - kFirstActionType + 1;

    // The action of a record of the maker's type.
    using ActionMaker = ScriptAction* (*)(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    // The scripted actor of a script layer's record, not yet in any list.
    using EntityMaker = GameEntity* (*)(EnvBase* env, GameLayer* layer, const LevelObjectRecord& record);

    // The world builds this manager from now on.
    static void Install();
    static std::unique_ptr<ScriptManager> Make(void* world, EnvBase* env);

    // The class of an action type (replacing an earlier one); none unregisters it.
    static void RegisterAction(uint16_t type, ActionMaker maker);
    // The class of an actor type (55, 200, 206).
    static void RegisterActor(uint16_t type, EntityMaker maker);
    // The class registered for an actor type; none for other types.
    static EntityMaker ActorMakerOf(uint16_t type);
    // Back to the classes built in and every "no class" line logged again.
    static void ClearRegistry();

    // Starts the script of every playfield of env with start (its layer index set to the playfield's).
    ScriptMachine(void* world, EnvBase* env, const ScriptStartRecord& start = ScriptStartRecord{});
    ~ScriptMachine() override;

    void Update() override;
    uint32_t ScriptCount() const override;

    // A new script, or none when the record names nothing loadable or the layer has no action.
    LevelScript* StartScript(const ScriptStartRecord& record);
    // None outside 180-222, for 200, 206 and 213, and for a type whose class is not registered.
    static ScriptAction* CreateAction(const LevelObjectRecord& record, LevelScript* script);
    // The scripted actor of types 55, 200 and 206; none for other types.
    GameEntity* CreateActor(const LevelObjectRecord& record, GameLayer* layer);
    // For records of script layer files only: blocks and chests at once; an enemy of a record whose
    // byte 1 is 0 (or a position marker's) at once; any other record queued in the playfield's pending
    // spawns for the camera to reach, with its art preloaded, and none returned.
    GameEntity* CreateLayerObject(const LevelObjectRecord& record, GameLayer* layer);

    EnvBase* env;
    LevelScript* slots[kSlots] = {};
};
