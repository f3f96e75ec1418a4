// A fixture for the engine states: a state table written with the tools, the engine's own creation
// callback, an engine object with a fixed frame step, and a screen transition whose fades run a fixed
// step per frame and are counted. The state manager's own tests share the table and the transition.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/qzEngine.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzWorld.h"
#include "engine/platform/GameSuspend.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "engine/state/qzStateTransition.h"
#include "tools/qzStateTableWriter.h"

class StepFade : public qzComponent {
public:
    StepFade(uint32_t colour, int32_t mode, float duration) : colour(colour), mode(mode), duration(duration) {
        ++alive;
    }
    ~StepFade() override { --alive; }
    bool Done() const { return duration < 0.0f || elapsed >= duration; }

    uint32_t colour;
    int32_t mode;
    float duration;
    float elapsed = 0.0f;
    static inline int alive = 0;
};

class StepTransition : public qzStateTransition {
public:
    ~StepTransition() override { Clear(); }

    qzComponent* MakeFade(qzRenderLayer*, uint32_t colour, int32_t mode, float duration) override {
        ++made;
        return new StepFade(colour, mode, duration);
    }
    void SetTransitions(qzComponent* fadeOut, qzComponent* hold, qzComponent* fadeIn) override {
        qzComponent* given[3] = {fadeOut, hold, fadeIn};
        for (int i = 0; i < 3; ++i) {
            delete slots[i];
            slots[i] = static_cast<StepFade*>(given[i]);
        }
        for (int i = 0; i < 3 && current == kIdle; ++i)
            if (slots[i]) current = i;
        if (!fadeOut) qzStateManager::ApplyRequestedState();
    }
    int32_t CurrentSlot() const override { return current; }
    bool IsCurrentFadeDone() const override { return current != kIdle && slots[current]->Done(); }
    void NextTransition() override {
        int32_t next = current + 1;
        while (next <= kSlotFadeIn && !slots[next]) ++next;
        if (current != kIdle) {
            delete slots[current];
            slots[current] = nullptr;
        }
        if (next > kSlotFadeIn) {
            Clear();
            Note("idle");
            return;
        }
        current = next;
        Note(next == kSlotHold ? "hold" : "fade in");
    }
    // A finished fade moves the transition on; then the current fade runs for one step.
    void UpdateTransition() override {
        if (current != kIdle && slots[current]->Done()) {
            if (current == kSlotFadeOut) {
                Note("commit");
                qzStateManager::ApplyRequestedState();
                NextTransition();
            } else if (current == kSlotFadeIn) {
                NextTransition();
            }
        }
        if (current != kIdle) slots[current]->elapsed += step;
    }
    void Clear() {
        for (StepFade*& fade : slots) {
            delete fade;
            fade = nullptr;
        }
        current = kIdle;
    }
    // Told of each move: "commit", "hold", "fade in", "idle".
    virtual void Note(const char*) {}

    StepFade* slots[3] = {};
    int32_t current = kIdle;
    float step = 0.25f;
    int made = 0;
};

// A state table written with the tools and held in a resource manager that the services publish, with
// the state manager set up afresh around each test.
class StateTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzTransformStack::Reset();
        qzStateManager::Init();
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    }
    void TearDown() override {
        qzStateManager::Init();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        if (held) resources.Release(held);
        qzTransformStack::Reset();
    }

    void Load(const std::vector<qzStateTableSourceEntry>& entries) {
        bytes = WriteStateTable(entries);
        ASSERT_FALSE(bytes.empty());
        held = resources.Acquire(qzStateManager::kStateTableName, bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(qzStateManager::LoadStateTable());
        qzStateManager::SetActive(true);
    }

    qzResourceManager resources; // no reader: only caller data
    std::vector<uint8_t> bytes;
    qzResourceHandle* held = nullptr;
};

class EngineStateTest : public StateTableTest {
protected:
    static constexpr float kStep = 0.25f;

    void SetUp() override {
        InitMemoryPools();
        engine.SetFixedStep(true, kStep);
        StepFade::alive = 0;
        ClearEngineSuspendFlags();
        StateTableTest::SetUp();
        qzStateManager::SetStateFactory(nullptr);
    }
    void TearDown() override {
        StateTableTest::TearDown();
        ClearEngineSuspendFlags();
    }

    static qzStateTableSourceEntry Entry(const char* name, uint16_t kind, uint32_t argument = 0) {
        qzStateTableSourceEntry entry;
        entry.kind = kind;
        entry.name = name;
        entry.argument = argument;
        return entry;
    }
    // Runs frames until the current state has been created and no switch runs (at most 50).
    void Settle() {
        for (int i = 0; i < 50 && qzStateManager::IsSwitching(); ++i) qzStateManager::Update();
        ASSERT_FALSE(qzStateManager::IsSwitching());
    }
    qzWorld* Live() const { return qzStateManager::LiveState(0); }

    qzEngine engine;
    StepTransition transition;
};
