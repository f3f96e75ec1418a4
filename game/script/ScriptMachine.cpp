/*
 * Builds level scripts from layer records and runs them once per Update. The constructor asks
 * StartScript for one script per playfield; StartScript turns each record into an action, a
 * scripted actor or, for a requested file, an ordinary object. Update then reads the status bits
 * of each script to start a further one or delete the finished one. The maker tables, the logged
 * flags and the broken layer names are shared by all machines, so a class has to be registered
 * before a script that needs it starts.
 */
#include "game/script/ScriptMachine.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/HashNodeCache.h"
#include "game/core/LayerFile.h"
#include "game/blocks/Blocks.h"
#include "game/level/Chest.h"
#include "game/script/LevelScript.h"
#include "game/script/ScriptAction.h"
#include "game/script/ScriptActionGroups.h"
#include "game/script/ScriptActionConversation.h"
#include "game/script/ScriptActionInteractRect.h"
#include "game/script/ScriptKeyFrame.h"
#include "game/world/EnemyBase.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/SpawnZone.h"

namespace {

// A type's position here is its index in g_actors and g_actorLogged: 55 is 0, 200 is 1, 206 is 2.
constexpr uint16_t kActorTypes[] = {55, 200, 206};
constexpr uint32_t kActorTypeCount = sizeof(kActorTypes) / sizeof(kActorTypes[0]);
constexpr uint16_t kPositionMarkerType = 206;

// The action classes built in; others register themselves.
ScriptActionTable BuiltInActions() {
    ScriptActionTable table{};
    AddScriptAction<ScriptActionConversation>(table);
    AddScriptAction<ScriptActionInteractRect>(table);
    AddTriggerActions(table);
    AddStateActions(table);
    AddPresentationActions(table);
    AddStoryActions(table);
    return table;
}

// Indexed by type minus 180, so type 222 sits in entry 42, the last of 43.
ScriptActionTable g_actions = BuiltInActions();
bool g_actionLogged[ScriptMachine::kActionTypes] = {};
ScriptMachine::EntityMaker g_actors[kActorTypeCount] = {};
bool g_actorLogged[kActorTypeCount] = {};
// The script layer files named broken, each once.
std::set<std::string> g_brokenLayers;

int32_t ActorIndex(uint16_t type) {
    for (uint32_t i = 0; i < kActorTypeCount; ++i)
        if (kActorTypes[i] == type) return int32_t(i);
    return -1;
}

// 200 and 206 lie inside the action range but belong to actors. Refusing them here lets
// StartScript pass their records on to CreateActor.
bool IsActionType(uint16_t type) {
    return type >= ScriptMachine::kFirstActionType && type <= ScriptMachine::kLastActionType && type != 200 &&
           type != 206 && type != 213;
}

// A file-loaded script's name: NUL-terminated in its field, not empty, and no way out of the data folder.
bool IsPlainName(const char* name) {
    // Has to come first: strchr and strstr read up to the terminator, so one must be known to lie
    // within the field.
    const void* end = std::memchr(name, 0, ScriptStartRecord::kNameMax + 1);
    return end && name[0] && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// An entity that already has an owner list stays there, so one filed by its maker is not appended
// a second time.
void File(GameLayer* layer, GameEntity* entity, uint32_t list) {
    if (!entity->ownerList) layer->lists[list].Append(entity);
}

} // namespace

void ScriptMachine::Install() {
    ScriptManager::InstallMaker(&Make);
}

std::unique_ptr<ScriptManager> ScriptMachine::Make(void* world, EnvBase* env) {
    return std::make_unique<ScriptMachine>(world, env);
}

void ScriptMachine::RegisterAction(uint16_t type, ActionMaker maker) {
    if (!IsActionType(type)) return;
    g_actions[type - kFirstActionType] = maker;
}

void ScriptMachine::RegisterActor(uint16_t type, EntityMaker maker) {
    const int32_t index = ActorIndex(type);
    if (index >= 0) g_actors[index] = maker;
}

ScriptMachine::EntityMaker ScriptMachine::ActorMakerOf(uint16_t type) {
    const int32_t index = ActorIndex(type);
    return index >= 0 ? g_actors[index] : nullptr;
}

// Actor makers are emptied, not restored, and have to be registered again, while the action table
// gets its built-in classes back. Layer files named broken may be read again.
void ScriptMachine::ClearRegistry() {
    for (EntityMaker& maker : g_actors) maker = nullptr;
    for (bool& logged : g_actionLogged) logged = false;
    for (bool& logged : g_actorLogged) logged = false;
    g_brokenLayers.clear();
    g_actions = BuiltInActions();
}

ScriptMachine::ScriptMachine(void* world, EnvBase* env, const ScriptStartRecord& start)
    : ScriptManager(world), env(env) {
    if (!env) return;
    const size_t count = env->playfieldList.size();
    for (size_t i = 0; i < count; ++i) {
        if (i >= kSlots) {
            qzPrintf("ScriptManager(ERROR) : %u playfields, those past %u run no script\n", uint32_t(count),
                     kSlots);
            break;
        }
        // The copy carries the caller's other start fields to each script; only the layer index
        // differs. A playfield that yields no script leaves its slot null, and Update may later
        // give that slot to a requested script.
        ScriptStartRecord record = start;
        record.layerIndex = int16_t(i);
        slots[i] = StartScript(record);
    }
}

ScriptMachine::~ScriptMachine() {
    for (LevelScript*& script : slots) {
        delete script;
        script = nullptr;
    }
}

void ScriptMachine::Update() {
    ++frames;
    for (uint32_t i = 0; i < kSlots; ++i) {
        LevelScript* script = slots[i];
        if (!script) continue;
        const uint16_t result = script->Run();
        // The start request is served before the end bit, because the asking script must still
        // exist to fill the record. Its own slot therefore does not count as free. With all 75
        // slots taken the request is dropped.
        if (result & ScriptAction::kStatus_StartScript) {
            uint32_t free = 0;
            while (free < kSlots && slots[free]) ++free;
            if (free < kSlots) {
                ScriptStartRecord record;
                script->GetStartRequest(record);
                // The slot decides when the new script first runs. Asked for by slot 5, a script
                // put in slot 9 runs later in this same pass, one put in slot 2 waits for the next
                // Update.
                slots[free] = StartScript(record);
            }
        }
        if (result & ScriptAction::kStatus_End) {
            delete script;
            slots[i] = nullptr;
        }
    }
    if (env && env->dialogue) env->dialogue->OnScriptsRan();
}

uint32_t ScriptMachine::ScriptCount() const {
    uint32_t count = 0;
    for (const LevelScript* script : slots) count += script ? 1 : 0;
    return count;
}

LevelScript* ScriptMachine::StartScript(const ScriptStartRecord& record) {
    if (!env) return nullptr;
    GameLayer* layer = nullptr;
    const LayerFile* file = nullptr;
    // Declared outside the branch because file points to it until the record loop has ended.
    LayerFile loaded;
    qzResourceManager* manager = nullptr;
    qzResourceHandle* handle = nullptr;
    const bool fromFile = record.layerIndex == -1;
    if (fromFile) {
        if (!IsPlainName(record.layerName) || !record.layer) {
            qzPrintf("ScriptManager(ERROR) : refused a start request for script %d\n", record.scriptId);
            return nullptr;
        }
        // The 16 extra bytes cover "_s", a number of up to six characters such as -32768, ".lyr"
        // and the terminator, 13 in all. Name "cave" with script 3 gives cave_s3.lyr.
        char name[ScriptStartRecord::kNameMax + 16];
        std::snprintf(name, sizeof name, "%s_s%d.lyr", record.layerName, record.scriptId);
        // A file already named broken is not read again: its line has been written.
        if (g_brokenLayers.count(name)) return nullptr;
        manager = qzServices::ResourceManager();
        handle = manager ? manager->Acquire(name) : nullptr;
        uint32_t size = 0;
        const uint8_t* data = LoadedData(handle, &size);
        std::string fault;
        if (!data)
            fault = "could not be loaded";
        else if (!loaded.Open(data, size, name, &fault))
            fault = "is refused (" + fault + ")";
        // A script layer is asked for to run its records: one without any (a zeroed header) is broken,
        // not an empty script.
        else if (loaded.ObjectCount() == 0)
            fault = "holds no records";
        if (!fault.empty()) {
            g_brokenLayers.insert(name);
            qzPrintf("ScriptManager(ERROR) : script layer %s %s, no script starts\n", name, fault.c_str());
            if (handle) manager->Release(handle);
            return nullptr;
        }
        layer = record.layer;
        file = &loaded;
    } else {
        // Negative indexes other than -1 end here too, before the cast to size_t.
        if (record.layerIndex < 0 || size_t(record.layerIndex) >= env->playfieldList.size()) return nullptr;
        layer = env->LayerAt(env->playfieldList[size_t(record.layerIndex)]);
        if (!layer) return nullptr;
        file = &layer->tileLayer.File();
    }

    LevelScript* script = new LevelScript(env, layer);
    for (uint32_t i = 0; i < file->ObjectCount(); ++i) {
        const uint8_t* bytes = file->ObjectRecord(i);
        if (!bytes) break;
        const LevelObjectRecord object = ReadLevelObjectRecord(bytes);
        if (ScriptAction* action = CreateAction(object, script)) {
            // Byte 0 of the record is the key frame number. On success the script owns the action;
            // on refusal it is still ours and is deleted below.
            if (!script->AddAction(object.params[0], action)) {
                qzPrintf("ScriptManager(ERROR) : %s: key frame %u holds %d actions, record %u is skipped\n",
                         layer->name.c_str(), object.params[0], ScriptKeyFrame::kMaxActions, i);
                delete action;
            }
            continue;
        }
        if (GameEntity* actor = CreateActor(object, layer)) {
            File(layer, actor, GameLayer::kList_Scripted);
            continue;
        }
        // Ordinary objects in a playfield's own layer are passed over here; only a requested
        // script file has them made by this loop.
        if (fromFile) {
            if (GameEntity* entity = CreateLayerObject(object, layer))
                File(layer, entity, GameLayer::kList_Enemies);
        }
    }
    // Held until the last record has been read, so the resource stays acquired for the whole loop.
    if (handle) manager->Release(handle);

    // Without an action there is nothing to run, but actors and objects made from the records stay
    // in the layer's lists.
    if (script->keyFrameCount == 0) {
        delete script;
        return nullptr;
    }
    // Key frame 0 may be missing while later ones exist; then none is started here and the script
    // is returned all the same.
    if (script->keyFrames[0]) script->StartKeyFrame();
    return script;
}

ScriptAction* ScriptMachine::CreateAction(const LevelObjectRecord& record, LevelScript* script) {
    if (!IsActionType(record.type)) return nullptr;
    const uint32_t index = record.type - kFirstActionType;
    // Being static, this can be called without a script; the maker then receives a null env as
    // well.
    if (ActionMaker maker = g_actions[index]) return maker(script ? script->env : nullptr, script, record);
    if (!g_actionLogged[index]) {
        g_actionLogged[index] = true;
        qzPrintf("ScriptManager(ERROR) : script action type %u has no class yet, it does nothing\n",
                 record.type);
    }
    return nullptr;
}

GameEntity* ScriptMachine::CreateActor(const LevelObjectRecord& record, GameLayer* layer) {
    const int32_t index = ActorIndex(record.type);
    if (index < 0) return nullptr;
    if (EntityMaker maker = g_actors[index]) return maker(env, layer, record);
    // One line per type until ClearRegistry resets the flag, however many records ask for it.
    if (!g_actorLogged[index]) {
        g_actorLogged[index] = true;
        qzPrintf("ScriptManager(ERROR) : scripted actor type %u has no class yet, it is not made\n",
                 record.type);
    }
    return nullptr;
}

// A null result does not mean failure: a queued object also returns null, and StartScript then
// files nothing.
GameEntity* ScriptMachine::CreateLayerObject(const LevelObjectRecord& record, GameLayer* layer) {
    // A block or a chest is made here at once: queued as well, the factory would make a second one.
    GameEntity* block = Blocks::CreateLayerObject(env, layer, record);
    if (block) return block;
    const bool chest = record.type == Chest::kTypeLarge || record.type == Chest::kTypeSmall;
    if (chest) return new Chest(env, layer, record, nullptr);
    // Byte 1 set: the object waits for the camera, its art loaded now so that it does not stall then.
    if (record.type != kPositionMarkerType && record.params[1] != 0) {
        SpawnEnemyFromRecord(record, env, layer, true);
        if (env) env->PreloadObjectAssets(record.type);
        return nullptr;
    }
    return SpawnEnemyFromRecord(record, env, layer, false);
}
