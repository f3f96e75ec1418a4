// The level's conversations. Until conversations are built it stays idle: nothing is shown, the
// player's control is never taken and no choice is answered.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class EntityEnvironment;

class DialogueManager {
public:
    explicit DialogueManager(EntityEnvironment* environment) : environment(environment) {}
    virtual ~DialogueManager() = default;

    virtual void Update(int32_t argument) {
        (void)argument;
        ++updates;
    }
    virtual void Draw(const FixedVec2& camera, const FixedVec2& size) { (void)camera, (void)size; }
    virtual bool IsIdle() const { return true; }
    virtual void UpdateArrows() {}
    // Until conversations are built the request is only noted; the manager stays idle.
    virtual void StartConversation(uint32_t id) {
        lastConversation = id;
        ++conversationsStarted;
    }
    // A yes/no choice answers ids 1001 and 1002; with no conversation there is none.
    virtual bool OnButton(uint32_t id) {
        (void)id;
        return false;
    }

    EntityEnvironment* environment;
    uint8_t tookControl = 0;
    uint32_t updates = 0;
    uint32_t lastConversation = 0;
    uint32_t conversationsStarted = 0;
};
