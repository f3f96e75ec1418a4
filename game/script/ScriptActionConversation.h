// Type 184: starts a conversation and waits until it closes; then completes (no answer key frames) or
// jumps to the key frame of the answer. Until an answer was taken its jump target is 255.
#pragma once

#include <cstdint>

#include "game/script/ScriptAction.h"

struct LevelObjectRecord;

class ScriptActionConversation : public ScriptAction {
public:
    static constexpr uint16_t kType = 184;
    // Stands for the conversation of the destination chosen in the collection panel.
    static constexpr uint16_t kChosenDestination = 60000;
    static constexpr uint16_t kReturnConversation = 800; // awards achievement 0
    static constexpr uint32_t kReturnAchievement = 0;
    // Answered "yes" without any warp flag, it goes to key frame 200.
    static constexpr uint16_t kWarpConversation = 11002;
    static constexpr uint8_t kNoWarpKeyFrame = 200;
    static constexpr uint8_t kNoJump = 255;
    static constexpr uint32_t kDestinations = 7;
    static constexpr uint16_t kDestinationConversations[kDestinations] = {610, 608, 602, 600, 606, 604, 612};

    // p1 auto-advance frames (0: by button), p2 key frame after "yes", p3 after "no", p4 conversation.
    ScriptActionConversation(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    uint16_t Start() override;
    uint16_t Update() override;
    int16_t GetJumpTarget() override;

    uint8_t started = 0;
    uint16_t conversation;
    uint16_t savedConversation;
    uint8_t yesKeyFrame;
    uint8_t noKeyFrame;
    uint8_t jumpKeyFrame = kNoJump;
    uint8_t autoAdvance;
};
