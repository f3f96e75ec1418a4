/*
 * Gives the chef one looping clip for each of his two poses and picks between them by state. The
 * clips are shared by every chef, and a state without a pose leaves the current clip running.
 */
#include "game/script/ChefNpc.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"

namespace {

constexpr const char* kFile = "npc_chef.anm";
constexpr uint32_t kRow = 6;

struct Clips {
    StoryClip idle{kFile, kRow, StoryClip::Frames(0, 15), 6, kAnimStep_Loop};
    StoryClip busy{kFile, kRow, StoryClip::Frames(16, 23), 6, kAnimStep_Loop};
};
// Built on first use and kept for the rest of the run, so the clip pointers handed to SetAnimation
// stay good.
const Clips& TheClips() {
    static const Clips clips;
    return clips;
}

} // namespace

// The asset number is stored low byte first: bytes 0x34, 0x12 give 0x1234.
ChefNpc::ChefNpc(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record)
    : ScriptedActor(environment, layer, record, uint32_t(record.params[12] | record.params[13] << 8),
                    StoryNpcs::kNpcPalette) {
    // The aux word is no pointer of his: what he holds is typed.
    auxWord = 0;
    depthBias = kDepthBias;
    SetAnimation(TheClips().idle, false);
}

GameEntity* ChefNpc::Make(EnvBase* env, GameLayer* layer, const LevelObjectRecord& record) {
    return new ChefNpc(env, layer, record);
}

// Null for a state without a pose of its own, so callers have to test the result.
const AnimSequenceDesc* ChefNpc::SequenceOf(uint8_t state) {
    if (state == kState_Idle) return TheClips().idle;
    if (state == kState_Busy) return TheClips().busy;
    return nullptr;
}

void ChefNpc::UpdateAnimation() {
    // Other states keep the clip he has.
    if (const AnimSequenceDesc* clip = SequenceOf(state)) SetAnimation(clip, false);
}
