/*
 * Steps a script through its key frames by running the current one's actions and merging their
 * results into one status. Run turns that status into an end, a jump or an advance, and both kinds
 * of move go through GoTo, which skips empty slots and starts the actions it lands on. Once the
 * state is finished, Run returns the end status without touching an action.
 */
#include "game/script/LevelScript.h"

#include "game/script/ScriptAction.h"
#include "game/script/ScriptKeyFrame.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"

uint16_t LevelScript::Run() {
    if (state == kState_Finished) return ScriptAction::kStatus_End;
    if (keyFrameCount == 0) return ScriptAction::kStatus_Done;
    // An empty first slot is skipped: with actions only in key frame 5, the index goes from 0 to 5
    // and those actions are started before they run below.
    if (!keyFrames[currentKeyFrame]) {
        Advance();
        if (state == kState_Finished) return ScriptAction::kStatus_End;
    }
    const bool onLayer = PlayerOnLayer();
    const ScriptKeyFrame& frame = *keyFrames[currentKeyFrame];
    uint16_t result = 0;
    for (int32_t i = 0; i < frame.count; ++i) {
        ScriptAction* action = frame.actions[i];
        const uint16_t v = onLayer || action->runsEverywhere ? action->Update() : action->UpdateOffLayer();
        action->status = v;
        result = uint16_t(result | v);
    }
    // One end bit is enough to stop the script. Jump and done need the exact combined value, so an
    // action reporting some other bit keeps the key frame current.
    if (result & ScriptAction::kStatus_End)
        state = kState_Finished;
    else if (result == ScriptAction::kStatus_Jump)
        Jump();
    else if (result == ScriptAction::kStatus_Done)
        Advance();
    return result;
}

void LevelScript::GetStartRequest(ScriptStartRecord& out) {
    out = ScriptStartRecord{};
    const ScriptKeyFrame* frame = keyFrames[currentKeyFrame];
    if (!frame) return;
    for (int32_t i = 0; i < frame->count; ++i) {
        if (frame->actions[i]->GetStatus() == ScriptAction::kStatus_StartScript) {
            frame->actions[i]->MakeStartRecord(out);
            return;
        }
    }
}

void LevelScript::Jump() {
    const ScriptKeyFrame* frame = keyFrames[currentKeyFrame];
    for (int32_t i = 0; frame && i < frame->count; ++i) {
        const int16_t target = frame->actions[i]->GetJumpTarget();
        // -1 means the action has no target. A jump to the current key frame is allowed and starts
        // its actions again.
        if (target != -1) {
            // A target outside 0..255 lies past the last key frame.
            GoTo(target < 0 ? kKeyFrames : uint32_t(target));
            return;
        }
    }
    Advance();
}

void LevelScript::Advance() {
    GoTo(uint32_t(currentKeyFrame) + 1);
}

void LevelScript::GoTo(uint32_t k) {
    for (; k < kKeyFrames; ++k) {
        if (keyFrames[k]) {
            currentKeyFrame = uint16_t(k);
            StartKeyFrame();
            return;
        }
    }
    // The index stays on the last key frame that was current, so it remains valid for lookups
    // after the end.
    state = kState_Finished;
}

void LevelScript::StartKeyFrame() {
    if (state == kState_Finished) return;
    ScriptKeyFrame* frame = keyFrames[currentKeyFrame];
    for (int32_t i = 0; frame && i < frame->count; ++i) {
        ScriptAction* action = frame->actions[i];
        action->status = action->Start();
    }
}

void LevelScript::DeleteKeyFrames() {
    for (ScriptKeyFrame*& frame : keyFrames) {
        delete frame;
        frame = nullptr;
    }
    keyFrameCount = 0;
}

bool LevelScript::AddAction(uint8_t k, ScriptAction* action) {
    if (!keyFrames[k]) {
        keyFrames[k] = new ScriptKeyFrame();
        ++keyFrameCount;
    }
    return keyFrames[k]->Add(action);
}

bool LevelScript::PlayerOnLayer() const {
    const GameEntity* form = env && env->player ? env->player->form : nullptr;
    return form && layer && form->layer == static_cast<EntityLayer*>(layer);
}
