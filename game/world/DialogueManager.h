// The level's conversations. Until conversations are built it stays idle: nothing is shown, the
// player's control is never taken and no choice is answered.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/Fixed.h"

class EntityEnvironment;

class DialogueManager {
public:
    // Builds the manager of a level environment.
    using Maker = std::unique_ptr<DialogueManager> (*)(EntityEnvironment* environment);

    explicit DialogueManager(EntityEnvironment* environment) : environment(environment) {}
    virtual ~DialogueManager() = default;

    // The installed maker's manager, else this idle one.
    static std::unique_ptr<DialogueManager> Create(EntityEnvironment* environment) {
        if (s_maker) return s_maker(environment);
        return std::make_unique<DialogueManager>(environment);
    }
    // None goes back to the idle manager.
    static void InstallMaker(Maker maker) { s_maker = maker; }
    static Maker InstalledMaker() { return s_maker; }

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
    // Pages turn by themselves every frames frames: the button no longer turns them and the page-advance
    // marker goes. For the conversation just started.
    virtual void SetAutoAdvance(uint16_t frames) { (void)frames; }
    // Raised when a conversation closes, with its answer (1 yes). Both last until the script manager has
    // run once after they rose, so a conversation that froze the world still answers its script.
    virtual bool Finished() const { return false; }
    virtual uint8_t Answer() const { return 0; }
    // The script manager ran this frame: a finished signal raised before it may go.
    virtual void OnScriptsRan() {}
    // Where the shown conversation is (0 when none): for probes and logs.
    virtual uint8_t PageState() const { return 0; }

    EntityEnvironment* environment;
    uint8_t tookControl = 0;
    uint32_t updates = 0;
    uint32_t lastConversation = 0;
    uint32_t conversationsStarted = 0;

private:
    inline static Maker s_maker = nullptr;
};
