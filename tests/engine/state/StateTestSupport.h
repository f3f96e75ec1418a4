// Worlds, scene roots and entities for the state tests: each records what happens to it in the shared
// event list of ObjectTestSupport.h.
#pragma once

#include <string>

#include "engine/object/qzEntity.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/object/qzWorld.h"
#include "tests/engine/object/ObjectTestSupport.h"

// A world whose loading time the test sets: with loadingLeft at 2, IsReady turns true after the
// second ContinueLoading. The label starts each event, so objects in one test need different
// labels to be told apart.
class RecordingWorld : public qzWorld {
public:
    RecordingWorld(std::string label, const uint8_t* stateData)
        : qzWorld(stateData), label(std::move(label)) {}
    ~RecordingWorld() override { Events().push_back("~" + label); }

    void OnEnter() override { Events().push_back(label + ".OnEnter"); }
    void ContinueLoading() override {
        Events().push_back(label + ".ContinueLoading");
        // Stops at zero, since a negative count would make IsReady false again.
        if (loadingLeft) --loadingLeft;
    }
    void UpdateState() override {
        // Recorded before the base call, so events of whatever the base updates come after this
        // one.
        Events().push_back(label + ".UpdateState");
        qzWorld::UpdateState();
    }
    bool IsReady() override { return loadingLeft == 0; }
    void OnRemove() override { Events().push_back(label + ".OnRemove"); }

    std::string label;
    // ContinueLoading calls the world needs before it is ready.
    int loadingLeft = 0;
};

class RecordingSceneRoot : public qzSceneRoot {
public:
    explicit RecordingSceneRoot(std::string label) : label(std::move(label)) {}
    ~RecordingSceneRoot() override { Events().push_back("~" + label); }

    void Update(float step) override {
        // std::to_string writes six decimals, so a step of 0.25 is recorded as "root.Update
        // 0.250000" for the label "root".
        Events().push_back(label + ".Update " + std::to_string(step));
        qzSceneRoot::Update(step);
    }
    void OnRemove() override { Events().push_back(label + ".OnRemove"); }

    std::string label;
};

inline constexpr uint32_t kRecordingEntityId = 0x7e570003u;

class RecordingEntity : public qzEntity {
    QZ_OBJECT_CLASS(RecordingEntity, qzEntity, kRecordingEntityId)

public:
    explicit RecordingEntity(std::string label) : label(std::move(label)) {}
    ~RecordingEntity() override { Events().push_back("~" + label); }

    void Update(float step) override {
        Events().push_back(label + ".Update");
        if (destroyOnUpdate) destroyOnUpdate->Destroy();
        qzEntity::Update(step);
    }
    void OnRemove() override { Events().push_back(label + ".OnRemove"); }

    std::string label;
    // Destroyed on each update, before the entity's own base update. It is neither owned nor
    // cleared here, so the test must reset it if the target goes away earlier.
    qzEntity* destroyOnUpdate = nullptr;
};
