// Classes for the object-model tests: each records what happens to it in one shared event list.
#pragma once

#include <string>
#include <vector>

#include "engine/object/qzComponent.h"
#include "engine/object/qzGameObject.h"
#include "engine/render/qzTransformStack.h"

// Keeps one event list for the whole process and two classes that append to it, so a test can read
// the order in which the object model calls them. An entry is the label and the call's name, or
// "~" and the label from a destructor. Nothing here empties the list, so a test that compares it
// whole has to clear it first. RecordingObject records before it passes a call on to qzGameObject,
// so its entry precedes those the base call causes.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// Class ids no engine class uses.
inline constexpr uint32_t kRecordingObjectId = 0x7e570001u;
inline constexpr uint32_t kRecordingComponentId = 0x7e570002u;

class RecordingComponent : public qzComponent {
    QZ_OBJECT_CLASS(RecordingComponent, qzComponent, kRecordingComponentId)

public:
    explicit RecordingComponent(std::string label = "c") : label(std::move(label)) {}
    ~RecordingComponent() override { Events().push_back("~" + label); }

    void Start() override { Events().push_back(label + ".Start"); }
    void Update(float) override {
        Events().push_back(label + ".Update");
        // RemoveComponent has to run while the component is still alive. After the delete no
        // member may be touched; the destructor adds the last entry.
        if (removeAndDeleteOnUpdate) {
            GetOwner()->RemoveComponent(this);
            delete this;
        }
    }
    void OnAttach() override { Events().push_back(label + ".OnAttach"); }
    void OnDetach() override { Events().push_back(label + ".OnDetach"); }

    std::string label;
    bool removeAndDeleteOnUpdate = false;
};

class RecordingObject : public qzGameObject {
    QZ_OBJECT_CLASS(RecordingObject, qzGameObject, kRecordingObjectId)

public:
    explicit RecordingObject(std::string label = "o") : label(std::move(label)) {}
    ~RecordingObject() override { Events().push_back("~" + label); }

    void ApplyDescriptor(const void* record) override {
        Events().push_back(label + ".ApplyDescriptor");
        qzGameObject::ApplyDescriptor(record);
    }
    void OnCreate(const void*) override { Events().push_back(label + ".OnCreate"); }
    void Start() override {
        Events().push_back(label + ".Start" + (GetParent() ? " under " + Label(GetParent()) : ""));
        qzGameObject::Start();
    }
    // Logs how many transforms lie on stack 2 below its own.
    void Update(float step) override {
        // Depth is 0 with one transform pushed, so adding 1 turns it into a count.
        Events().push_back(label + ".Update depth " +
                           std::to_string(qzTransformStack::Depth(qzTransformStack::kSceneStack) + 1));
        qzGameObject::Update(step);
    }
    void OnRemove() override { Events().push_back(label + ".OnRemove"); }
    void OnDestroyRequested() override { Events().push_back(label + ".OnDestroyRequested"); }

    // The class check guards the cast: a parent that is no RecordingObject has no label and shows
    // as "?".
    static std::string Label(const qzGameObject* object) {
        return object->IsA(kRecordingObjectId) ? static_cast<const RecordingObject*>(object)->label : "?";
    }

    std::string label;
};
