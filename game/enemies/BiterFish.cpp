/*
 * Moves the fish in pursuit of a second PathFollower it owns, which travels the path for it. Each
 * swimming update bites, advances that leader, then steers at its new position; steering may start
 * a turn, and the leader is not advanced until the turn clip ends and swimming resumes. A hit in
 * either state starts the death clip, whose end destroys the fish. The clip pointers double as
 * progress markers, so a state moves on only when its own clip has ended.
 */
#include "game/enemies/BiterFish.h"

#include "engine/core/qzLog.h"
#include "game/core/AssetNameTable.h"
#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/ClipRuns.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/blocks/Blocks.h"
#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/Pickup.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint8_t kRow = BiterFish::kPaletteRow;

const ClipRun kSwim("biter_fish.anm", kRow, 13, 24, 4, kAnimStep_Loop);
const ClipRun kTurn("biter_fish.anm", kRow, 25, 31, 4, kAnimStep_End);
const ClipRun kDeath("biter_fish.anm", kRow, 0, 12, 4, kAnimStep_End);

// The asset number is stored low byte first: bytes 0x21, 0x01 give 0x0121, or 289.
uint16_t AssetOf(const LevelObjectRecord& record) {
    return uint16_t(record.params[12] | record.params[13] << 8);
}

LevelObjectRecord WithoutUnknownAsset(const LevelObjectRecord& record) {
    LevelObjectRecord checked = record;
    if (AssetNameTable::IsNoFile(AssetOf(record))) checked.params[12] = checked.params[13] = 0;
    return checked;
}

} // namespace

// Only this path logs. The leader's copy of the record is cleaned silently, so one bad record
// gives one line, and asset 0 gives none.
LevelObjectRecord BiterFish::CheckedRecord(const LevelObjectRecord& record) {
    const uint16_t asset = AssetOf(record);
    if (asset != 0 && AssetNameTable::IsNoFile(asset))
        qzPrintf("BiterFish: animation asset %u is not in the asset-name table; no sprite\n", asset);
    return WithoutUnknownAsset(record);
}

BiterFish::BiterFish(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : PathFollower(environment, layer, CheckedRecord(record), spawn),
      leader(std::make_unique<PathFollower>(environment, layer, WithoutUnknownAsset(record), nullptr)),
      bite(ContactAttack(position)) {
    Blocks::UseScenePalette(*this, kPaletteName);
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileClasses;
    depthBias = kDepthBias;
    SetHealth(1);
    state = kState_Swim;
    playing = 1;
    PlayAnimation(&kSwim.desc, false);
    // Must come before the first update, since FollowPath runs on the leader from the first
    // swimming frame.
    leader->BuildPath();
}

BiterFish::~BiterFish() = default;

GameEntity* BiterFish::Construct(const EntityConstructArgs& args) {
    return new BiterFish(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& BiterFish::SwimClip() {
    return kSwim.desc;
}
const AnimSequenceDesc& BiterFish::TurnClip() {
    return kTurn.desc;
}
const AnimSequenceDesc& BiterFish::DeathClip() {
    return kDeath.desc;
}

void BiterFish::UpdateState() {
    switch (state) {
    case kState_Swim:
        Bite();
        leader->Update();
        leader->FollowPath();
        Steer();
        return;
    case kState_Turn:
        if (Sequence() != &kTurn.desc || !Ended()) return;
        if (IsPointOnScreen(position.x, position.y, 0, 0)) PlaySoundEffect(kSound_Turn);
        // The flip waits for the turn clip to end, so the fish keeps its old facing while turning.
        SetFlipX((flags & kFlag_FlipX) == 0);
        PlayAnimation(&kSwim.desc, false);
        state = kState_Swim;
        return;
    case kState_Dead:
        velocity = FixedVec2{};
        if (Sequence() == &kDeath.desc && Ended()) GameEntity::Destroy();
        return;
    default:
        return;
    }
}

void BiterFish::Steer() {
    const FixedVec2& goal = leader->position;
    if (Distance(position, goal) <= kDriftDistance) {
        // Each axis gains -512, 0 or +512, an eighth of a pixel per frame. The steps add up over
        // frames while the fish stays within 50 px.
        velocity.x = FixedWrapAdd(velocity.x, (GameRand() % 3 - 1) * kDriftStep);
        velocity.y = FixedWrapAdd(velocity.y, (GameRand() % 3 - 1) * kDriftStep);
    } else {
        // In 64 bits: a difference across a wide layer times 4096 overflows 32.
        const int64_t dx = int64_t(goal.x) - position.x, dy = int64_t(goal.y) - position.y;
        // The difference over 55: a leader 110 px ahead is 450560 units, times 4096 / 225280 =
        // 8192, or 2 px a frame.
        velocity =
            FixedVec2{FixedWrap(dx * kFixedOne / kHomingDivisor), FixedWrap(dy * kFixedOne / kHomingDivisor)};
    }
    const bool flagged = (flags & kFlag_FlipX) != 0;
    // The threshold keeps one drift step (512) from rest from turning the fish; two the same way
    // (1024) pass 819 and do.
    if ((flagged && velocity.x < -kTurnSpeed) || (!flagged && velocity.x > kTurnSpeed)) {
        state = kState_Turn;
        PlayAnimation(&kTurn.desc, false);
    }
}

void BiterFish::Bite() {
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return;
    CollisionBox herBox, ownBox;
    heroine->GetCollisionBox(herBox, 1);
    GetCollisionBox(ownBox, 2);
    if (!BoxesOverlap(herBox, ownBox)) return;
    // While she blinks the attack is still delivered, only without the sound.
    if (heroine->blinkFrames == 0) PlaySoundEffect(kSound_Bite);
    // The record was built at construction, so its source must be brought up to the fish's present
    // place.
    bite.source = position;
    heroine->ReceiveAttack(bite);
}

void BiterFish::TakeHit(AttackRecord& record) {
    (void)record;
    // Without this a second hit during the death clip would drop another item.
    if (state == kState_Dead) return;
    if (Sequence() != &kDeath.desc) PlayAnimation(&kDeath.desc, false);
    blendFrames = kFlashFrames;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    DropItem();
    PlaySoundEffect(kSound_Die);
    state = kState_Dead;
}

void BiterFish::DropItemFor(GameEntity& owner) {
    // 0 to 5 gives a heart, 6 to 54 a gem, 55 to 99 nothing.
    const int32_t roll = GameRand() % 100;
    GameEntity* item = nullptr;
    if (roll < kHeartBelow) {
        item = new HealthPickup(owner.environment, owner.layer, HealthPickup::kSizeSmall,
                                Pickup::RecordWithAsset(HealthPickup::kAnimationAsset), nullptr);
    } else if (roll < kGemBelow) {
        const int colour = GameRand() % kGemColours;
        const int size = GameRand() % 8 != 0 ? Gem::kSize_Small : Gem::kSize_Medium;
        item = Gem::CreateDrop(owner.environment, owner.layer, colour, size);
    }
    if (!item) return;
    item->position = item->previousPosition = owner.position;
    item->depth = 1;
    // The item goes onto the layer's list; with no layer nothing would hold it, so it is freed
    // here.
    if (owner.layer)
        owner.layer->AppendObject(item);
    else
        delete item;
}
