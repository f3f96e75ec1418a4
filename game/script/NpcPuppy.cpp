/*
 * Moves a small walking animal through a state machine: ApplyGravity does each state's movement,
 * EnterState sets its speeds and clips, and UpdateAnimation keeps the clip in step with the state.
 * Walking gives way to Turn at a ledge, at a wall or after enough frames facing away from the
 * heroine, and Turn leads back to walking. A hit drops gems, sets a story bit and starts the
 * tumble, which ends off screen with an achievement and Destroy. The constructor reads the same
 * bit, so a record using that rule stays hidden afterwards.
 */
#include "game/script/NpcPuppy.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/pickups/Gem.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr const char* kNpcPuppyFile = "npc_puppy.anm";
constexpr uint32_t kNpcPuppyRow = 5;
constexpr uint8_t kList3 = 3;
constexpr uint32_t kFlashFrames = 4;
constexpr int32_t kGemSpread = 3;  // 0-2 px per frame sideways
constexpr Fixed kGemRise = -20480; // at least 5 px per frame up
// Subtracted from kGemRise, so the launch lies between -20480 and -40959, from 5 to just under 10
// px per frame.
constexpr int32_t kGemRiseSpread = 20480;

struct NpcPuppyClips {
    StoryClip idle{kNpcPuppyFile, kNpcPuppyRow, StoryClip::Frames(1, 5), 4, kAnimStep_Loop};
    StoryClip walk{kNpcPuppyFile, kNpcPuppyRow, StoryClip::Frames(6, 10), 4, kAnimStep_Loop};
    StoryClip tumble{kNpcPuppyFile, kNpcPuppyRow, {0}, 1, kAnimStep_Loop};
    // Must end and not loop, since the Turn state waits for Ended; five frames of 3 ticks make 15.
    StoryClip turn{kNpcPuppyFile, kNpcPuppyRow, StoryClip::Frames(11, 15), 3, kAnimStep_End};
};
const NpcPuppyClips& TheNpcPuppyClips() {
    static const NpcPuppyClips clips;
    return clips;
}

} // namespace

NpcPuppy::NpcPuppy(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kNpcPalette, spawn) {
    depthBias = kDepthBias;
    awayFrames = 0;
    SetAnimation(TheNpcPuppyClips().idle, false);
    // Under this rule the puppy shows only while bit 4 of list 3 is set and bit 5 is still clear.
    // Hidden, it keeps its first state and does not start walking.
    if (record.params[3] == 1) {
        const bool shown = StoryNpcs::ListBit(kList3, kShownBit) && !StoryNpcs::ListBit(kList3, kGoneBit);
        StoryNpcs::SetHidden(*this, !shown);
        if (shown) state = kState_Walk;
    }
}

void NpcPuppy::EnterState() {
    switch (state) {
    case kState_Idle:
        velocity = FixedVec2{};
        break;
    case kState_Walk:
        velocity.x = SignByFacing(kWalkSpeed);
        break;
    case kState_Knocked:
        PlaySoundEffect(kSoundKnocked);
        velocity.y = kTumbleLaunch;
        SetAnimation(TheNpcPuppyClips().tumble, false);
        break;
    case kState_Turn:
        SetAnimation(TheNpcPuppyClips().turn, false);
        break;
    default:
        break;
    }
}

void NpcPuppy::ApplyGravity() {
    switch (state) {
    case kState_Idle:
        ScriptedActor::ApplyGravity();
        break;
    case kState_Walk:
        Walk();
        break;
    case kState_Knocked:
        Tumble();
        break;
    case kState_Turn:
        CollideWithTiles();
        velocity.x = 0;
        if (Ended()) {
            // The flip comes before the return to Walk because the speed set on entering Walk
            // follows the facing.
            SetFlipX(!(flags & kFlag_FlipX));
            SetAnimation(TheNpcPuppyClips().walk, false);
            state = kState_Walk;
        }
        break;
    default:
        break;
    }
}

void NpcPuppy::Walk() {
    CollideWithTiles();
    if (GameRand() % kBarkOdds == 0) PlaySoundEffect(kSoundBark);
    acceleration.y = kFall;
    // Ledges and walls come before any interest in the heroine, so it turns there even when she is
    // straight ahead.
    if (IsLedgeAhead(false) || IsBlockedFront()) {
        state = kState_Turn;
        return;
    }
    if (velocity.y != 0 || framesInState < kSettleFrames) return;
    Fixed herX = 0;
    if (!StoryNpcs::HeroineX(*this, herX)) return;
    const Fixed toward = herX < position.x ? -kWalkSpeed : kWalkSpeed;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    // Both sides are true when she is to the left and it faces left, both false when she is not to
    // the left and it faces right. Either way it already heads for her.
    if ((herX < position.x) == facingLeft) {
        velocity.x = toward;
        return;
    }
    // The count is not cleared by walking toward her, so separate stretches add up. From 0, 21
    // frames raise it to 21 and the next one clears it and starts the turn.
    if (awayFrames < kAwayFramesBeforeTurn) {
        ++awayFrames;
        return;
    }
    awayFrames = 0;
    velocity.x = toward;
    state = kState_Turn;
}

void NpcPuppy::Tumble() {
    // The cast lets the 16-bit angle wrap; 32 frames of 2048 bring it back to where it began.
    angle = uint16_t(angle + kTumbleSpin);
    acceleration.y = kFall;
    if (velocity.y > kMaxTumbleFall) velocity.y = kMaxTumbleFall;
    // The tumble has no timer: it lasts until the position leaves the screen, and only then come
    // the achievement and the removal.
    if (IsPointOnScreen(position.x, position.y, 0, 0)) return;
    if (!IsAchievementUnlocked(kAchievementPlayDead)) {
        if (AchievementRecord* record = GetAchievementRecord(kAchievementPlayDead)) {
            record->flags |= AchievementRecord::kFlag_Completed;
            record->percent = 100.0f;
        }
        AwardAchievement(kAchievementPlayDead);
    }
    Destroy();
}

void NpcPuppy::UpdateAnimation() {
    switch (state) {
    case kState_Walk:
        SetAnimation(TheNpcPuppyClips().walk, false);
        break;
    case kState_Knocked:
        SetAnimation(TheNpcPuppyClips().tumble, false);
        break;
    case kState_Turn:
        break; // started on entry, left to run out
    default:
        SetAnimation(TheNpcPuppyClips().idle, false);
        break;
    }
}

bool NpcPuppy::CanBeHit(const AttackRecord& attack) {
    return attack.kind == AttackRecord::kKind_HairWhip;
}

bool NpcPuppy::CanTakeDamage(const AttackRecord& attack) {
    (void)attack;
    // TakeHit moves the state to Knocked, so a puppy already tumbling refuses further damage and
    // spills its gems once.
    return state == kState_Walk;
}

void NpcPuppy::TakeHit(AttackRecord& attack) {
    (void)attack;
    Fixed herX = 0;
    // Knocked away from her: to the left when it stands left of her, else to the right, which is
    // also the way it goes when she is not found.
    const bool leftOfHer = StoryNpcs::HeroineX(*this, herX) && position.x < herX;
    velocity.x = leftOfHer ? -kKnockX : kKnockX;
    velocity.y = kKnockY;
    DropItem();
    // Drawn additively, the sprite shows white.
    blendFrames = kFlashFrames;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    state = kState_Knocked;
    // Set at the hit and not at the end of the tumble, so it holds even if the tumble is never
    // finished.
    GameData::Get().SetList3Bit(kGoneBit, true);
}

void NpcPuppy::DropItem() {
    if (!layer) return;
    const LevelObjectRecord zeroed = Pickup::RecordWithAsset(Gem::kAssetLarge);
    for (int32_t i = 0; i < kGems; ++i) {
        const int32_t colour = GameRand() % 5;
        auto* gem = new Gem(environment, layer, colour, Gem::kSize_Large, zeroed, nullptr);
        Fixed vx = (GameRand() % kGemSpread) * kFixedOne;
        if (GameRand() % 2 == 0) vx = -vx;
        gem->velocity.x = vx;
        gem->velocity.y = kGemRise - GameRand() % kGemRiseSpread;
        gem->SetPosition(position);
        // Matches the new position, so the gem does not seem to have travelled here from
        // elsewhere.
        gem->previousPosition = position;
        gem->depth = 1;
        layer->AppendObject(gem);
    }
}

GameEntity* NpcPuppy::Construct(const EntityConstructArgs& args) {
    return new NpcPuppy(args.environment, args.layer, args.record, args.spawn);
}
