// A level for script tests: an environment whose playfields are GameLayers read from written layer
// files, the plain test heroine on one of them, and a fake action class that returns the statuses its
// record names and logs every call.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/script/LevelScript.h"
#include "game/script/ScriptAction.h"
#include "game/script/ScriptKeyFrame.h"
#include "game/script/ScriptMachine.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelObjectSpawn.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzTestHeroine.h"
#include "tools/qzLayerWriter.h"

namespace script_test {

// Type the fake action registers as (a type whose own class has not landed).
constexpr uint16_t kFakeType = 221;
constexpr uint8_t kNoTarget = 255;

struct FakeAct {
    uint8_t keyFrame = 0;
    char label = 'a';
    uint8_t status = 1;       // what each Update returns
    uint8_t jump = kNoTarget; // GetJumpTarget (255: -1)
    uint8_t doneAfter = 0;    // completes (0) on this Update; 0 never
    uint16_t scriptId = 0;    // the script a status of 4 asks for
    uint8_t offLayer = 0;     // 1: does not run everywhere
    uint8_t keepAsking = 0;   // 1: MakeStartRecord leaves the state alone
};

// A real action a test level places in a key frame: its type and first parameters.
struct Act {
    uint16_t type;
    uint8_t p1 = 0, p2 = 0, p3 = 0;
    uint16_t p4 = 0;
};

// Calls of every fake in order: "a+" Start, "a" Update, "a~" UpdateOffLayer, "a>" MakeStartRecord.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
// A fake whose label is this ends its script (status 2) on its next Update.
inline char& EndLabel() {
    static char label = 0;
    return label;
}

class FakeAction : public ScriptAction {
public:
    FakeAction(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
        : ScriptAction(env, script), label(char(record.params[7])), value(record.params[1]),
          jump(record.params[2]), doneAfter(record.params[3]),
          scriptId(uint16_t(record.params[4] | record.params[5] << 8)), keepAsking(record.params[9]) {
        runsEverywhere = record.params[8] ? 0 : 1;
    }
    uint16_t Start() override {
        Calls().push_back(std::string(1, label) + "+");
        updates = 0;
        return ScriptAction::Start();
    }
    uint16_t Update() override {
        Calls().push_back(std::string(1, label));
        if (EndLabel() == label) return kStatus_End;
        if (state == kState_Done) return kStatus_Done;
        ++updates;
        if (doneAfter && updates >= doneAfter) {
            state = kState_Done;
            return kStatus_Done;
        }
        return value;
    }
    uint16_t UpdateOffLayer() override {
        Calls().push_back(std::string(1, label) + "~");
        return ScriptAction::UpdateOffLayer();
    }
    void MakeStartRecord(ScriptStartRecord& out) override {
        Calls().push_back(std::string(1, label) + ">");
        if (!keepAsking) state = kState_Done;
        BuildStartRecord(out, int16_t(scriptId));
    }
    int16_t GetJumpTarget() override { return jump == kNoTarget ? -1 : jump; }

    char label;
    uint16_t value;
    uint8_t jump, doneAfter;
    uint16_t scriptId;
    uint8_t keepAsking;
    uint32_t updates = 0;
};

// Lines of the log holding text.
inline size_t CountLines(const std::vector<std::string>& lines, const std::string& text) {
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

inline ScriptAction* MakeFake(EnvBase* env, LevelScript* script, const LevelObjectRecord& record) {
    return new FakeAction(env, script, record);
}

inline void AddFake(qzLayerWriter& writer, const FakeAct& act) {
    std::array<uint8_t, 20> r{};
    r[0] = act.keyFrame;
    r[1] = act.status;
    r[2] = act.jump;
    r[3] = act.doneAfter;
    r[4] = uint8_t(act.scriptId);
    r[5] = uint8_t(act.scriptId >> 8);
    r[7] = uint8_t(act.label);
    r[8] = act.offLayer;
    r[9] = act.keepAsking;
    r[14] = uint8_t(kFakeType);
    r[15] = uint8_t(kFakeType >> 8);
    writer.AddObjectRecord(r);
}

// One layer of 1 x 1 blocks holding the given fakes, with rects 0 (0..99, 0..99) and 1 (200..210, 50..60).
inline qzLayerWriter FakeLayer(const std::vector<FakeAct>& fakes) {
    qzLayerWriter writer(1, 1);
    for (const FakeAct& f : fakes) AddFake(writer, f);
    writer.AddScriptRect(0, 0, 99, 99);
    writer.AddScriptRect(200, 50, 210, 60);
    return writer;
}

class ScriptLevel {
public:
    // First in, last out: the level and its heroine go before the forms do.
    TestHeroineScope testForms;
    ScriptLevel() {
        GameData::Get().MakeFresh();
        GameData::Get().result = 0; // no panel has answered
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        GameTick::Get().newlyPressed = 0;
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerControlByte = 1;
        Calls().clear();
        EndLabel() = 0;
        ScriptMachine::ClearRegistry();
        ScriptMachine::RegisterAction(kFakeType, &MakeFake);
        env = std::make_unique<EnvBase>(&flags);
    }
    ~ScriptLevel() {
        machine.reset();
        env.reset();
        ScriptMachine::ClearRegistry();
        GameTick::Get().newlyPressed = 0;
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
    }
    ScriptLevel(const ScriptLevel&) = delete;
    ScriptLevel& operator=(const ScriptLevel&) = delete;

    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes) { resources.Add(name, bytes); }
    // A playfield layer read from name (bytes registered first).
    GameLayer* AddPlayfield(const std::string& name, const std::vector<uint8_t>& bytes) {
        AddFile(name, bytes);
        auto* layer = new GameLayer(name.c_str(), nullptr, false);
        env->playfieldList.push_back(uint8_t(env->layers.count));
        env->layers.Append(layer);
        return layer;
    }
    // The heroine at pixel (x, y) on layer.
    void PlacePlayer(GameLayer* layer, int32_t x, int32_t y) {
        if (!env->player) {
            env->player =
                std::make_unique<PlayerFormManager>(env.get(), layer, FixedFromInt(x), FixedFromInt(y));
            env->playerEntity = env->player->form;
        }
        env->player->form->layer = layer;
        env->player->form->position = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
    }
    // Rooms and doors from the playfields' rect tables (the heroine placed first keeps her place); no
    // fade runs afterwards.
    bool BuildRooms() {
        env->layerKinds.assign(env->layers.count, EnvBase::kKind_Playfield);
        env->layerNames.clear();
        for (uint32_t n = 0; n < env->layers.count; ++n) env->layerNames.push_back(env->LayerAt(n)->name);
        const bool built = env->BuildRoomsAndRegions();
        env->fadeState = EnvBase::kFade_Idle;
        return built;
    }
    ScriptMachine& Start() {
        machine = std::make_unique<ScriptMachine>(nullptr, env.get());
        return *machine;
    }

    sprite_test::ResourceService resources;
    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> env;
    std::unique_ptr<ScriptMachine> machine;
};

} // namespace script_test

namespace script_test {

// A dialogue the test drives: shown or idle, finished with an answer, and what the scripts asked of it.
class TestDialogue : public DialogueManager {
public:
    using DialogueManager::DialogueManager;
    bool IsIdle() const override { return idle; }
    void StartConversation(uint32_t id) override {
        started.push_back(id);
        DialogueManager::StartConversation(id);
    }
    void SetAutoAdvance(uint16_t frames) override { autoAdvance.push_back(frames); }
    bool Finished() const override { return finished; }
    uint8_t Answer() const override { return answer; }
    // The signal lasts until the scripts have run once after it rose.
    void OnScriptsRan() override {
        ++scriptsRan;
        finished = false;
    }

    bool idle = true;
    bool finished = false;
    uint8_t answer = 0;
    std::vector<uint32_t> started;
    std::vector<uint16_t> autoAdvance;
    uint32_t scriptsRan = 0;
};

// The current key frame's action n of the script in slot.
inline ScriptAction* ActionAt(ScriptMachine& machine, uint32_t slot, int32_t n) {
    LevelScript* script = machine.slots[slot];
    if (!script || !script->keyFrames[script->currentKeyFrame]) return nullptr;
    const ScriptKeyFrame& frame = *script->keyFrames[script->currentKeyFrame];
    return n < frame.count ? frame.actions[n] : nullptr;
}

} // namespace script_test
