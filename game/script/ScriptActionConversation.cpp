/*
 * Runs one conversation as a step of a script and turns the player's answer into a jump. The first
 * Update after Start chooses the conversation and opens it; later ones poll the dialogue until it
 * has finished, then report done or a jump whose key frame GetJumpTarget hands out. Start has to
 * come before a repeat, because it clears the started mark and the old jump target.
 */
#include "game/script/ScriptActionConversation.h"

#include "engine/core/qzLog.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelObjectSpawn.h"

// The conversation number spans two parameter bytes, low byte first: 250 and 42 give 250 + 42 *
// 256 = 11002.
ScriptActionConversation::ScriptActionConversation(EnvBase* env, LevelScript* script,
                                                   const LevelObjectRecord& record)
    : ScriptAction(env, script), conversation(uint16_t(record.params[4] | record.params[5] << 8)),
      savedConversation(conversation), yesKeyFrame(record.params[2]), noKeyFrame(record.params[3]),
      autoAdvance(record.params[1]) {}

uint16_t ScriptActionConversation::Start() {
    started = 0;
    jumpKeyFrame = kNoJump;
    return ScriptAction::Start();
}

uint16_t ScriptActionConversation::Update() {
    if (state == kState_Done) return kStatus_Done;
    DialogueManager* dialogue = env ? env->dialogue.get() : nullptr;
    if (!started) {
        if (PlayerTargetForm == 0 && env && env->player && env->player->form)
            PlayerFormManager::Factory().StopSpells(*env->player->form);
        if (conversation == kReturnConversation && !IsAchievementUnlocked(kReturnAchievement))
            CompleteAchievement(kReturnAchievement);
        // Taken before 60000 is overwritten by a table entry, so that the placeholder survives for
        // GetJumpTarget to put back.
        savedConversation = conversation;
        if (conversation == kChosenDestination) {
            const uint8_t entry = GameData::Get().result; // the warp panel's choice
            if (entry >= kDestinations) {
                // The panel offers one entry more than the table holds: no talk, and the key frame goes on.
                qzPrintf("ScriptActionConversation(ERROR) : collection entry %u names no destination\n",
                         entry);
                state = kState_Done;
                return kStatus_Done;
            }
            // A choice of 2, for example, opens conversation 602.
            conversation = kDestinationConversations[entry];
        }
        started = 1;
        if (dialogue) {
            dialogue->StartConversation(conversation);
            if (autoAdvance) dialogue->SetAutoAdvance(autoAdvance);
        }
        return kStatus_Running;
    }
    if (!dialogue || !dialogue->Finished()) return kStatus_Running;
    // The answer is ignored only when both key frames are 0. With just one of them 0, the matching
    // answer jumps to key frame 0.
    if (yesKeyFrame == 0 && noKeyFrame == 0) {
        state = kState_Done;
        return kStatus_Done;
    }
    if (dialogue->Answer()) {
        jumpKeyFrame = yesKeyFrame;
        if (conversation == kWarpConversation && !GameData::Get().HasAnyList10Flag())
            jumpKeyFrame = kNoWarpKeyFrame;
    } else {
        jumpKeyFrame = noKeyFrame;
    }
    return kStatus_Jump;
}

int16_t ScriptActionConversation::GetJumpTarget() {
    // A restart of the key frame resolves the chosen destination again.
    conversation = savedConversation;
    return jumpKeyFrame;
}
