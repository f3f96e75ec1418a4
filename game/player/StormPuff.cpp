#include "game/player/StormPuff.h"

#include <cstdlib>
#include <vector>

#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"

namespace puff {

namespace {
constexpr uint32_t kClassSolid = 7, kClassFloor = 6;
} // namespace

const AnimSequenceDesc& IdleClip() {
    static const std::vector<AnimFrameStep> steps = MakeAnimRun(0, 4, 6, kAnimStep_Loop);
    static const AnimSequenceDesc clip =
        MakeAnimSequence("crushpuff.anm", kPaletteRow, steps.data(), steps.size());
    return clip;
}

FixedVec2 StartPosition() {
    const PlayerFormManager* manager = PlayerFormManager::Live();
    if (!manager) return FixedVec2{0, kStartBelow};
    return FixedVec2{manager->storedX, FixedWrapAdd(manager->storedY, kStartBelow)};
}

void Setup(GameEntity& cloud, AfterimageTrail& trail) {
    trail.paletteRow = kPaletteRow;
    cloud.tileContacts = 0;
    cloud.tileProbe.layer = cloud.layer ? cloud.layer->GetCollisionLayer() : nullptr;
    cloud.tileProbe.filter = TileFilter{};
    cloud.tileProbe.filter.mode = TileFilter::kClassMask;
    cloud.PlayAnimation(&IdleClip(), true);
    cloud.depthBias = kDepthBias;
    cloud.position = cloud.previousPosition = StartPosition();
    cloud.velocity = FixedVec2{};
    if (EntityList2D* enemies = cloud.layer ? cloud.layer->GetList(kEntityList_Enemies) : nullptr)
        enemies->Append(&cloud);
    cloud.tiltToSlope = 0;
}

void Push(GameEntity& cloud, Fixed& deceleration, const AttackRecord& record) {
    const bool right = record.knockDirection.x > 0;
    cloud.velocity = FixedVec2{right ? kPushSpeed : -kPushSpeed, 0};
    deceleration = right ? -kPushDeceleration : kPushDeceleration;
    cloud.CollideWithTiles();
}

void Drift(GameEntity& cloud, Fixed& deceleration) {
    if (!cloud.velocity.IsNonZero()) return;
    cloud.velocity.x = FixedWrapAdd(cloud.velocity.x, deceleration);
    if ((deceleration < 0 && cloud.velocity.x <= 0) || (deceleration > 0 && cloud.velocity.x >= 0)) {
        cloud.velocity = FixedVec2{};
        deceleration = 0;
    }
}

GameEntity* FirstTarget(GameEntity& cloud, const TileBody& box) {
    EntityList2D* enemies = cloud.layer ? cloud.layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return nullptr;
    for (Entity2D* e = enemies->head; e; e = e->next) {
        if (e == &cloud || (e->flags & Entity2D::kFlag_Hidden) ||
            !(e->classFlags & GameEntity::kClassGameEntity))
            continue;
        if (e->OverlapsCollisionBox(1, box)) return static_cast<GameEntity*>(e);
    }
    return nullptr;
}

void StrikeAt(GameEntity& cloud, GameEntity& target, AttackRecord& attack) {
    PlaySoundEffect(kSoundStrike);
    const FixedVec2* listener = cloud.environment ? cloud.environment->GetPlayerPosition() : nullptr;
    cloud.loopSound.Start(kSoundStrike, 127, listener ? *listener : FixedVec2{});
    attack.source = attack.hitPoint = cloud.position;
    attack.knockDirection = FixedVec2{cloud.SignByFacing(kFixedOne), 0};
    attack.knockStrength = kStrikeStrength;
    const bool facingApart = ((cloud.flags ^ target.flags) & Entity2D::kFlag_FlipX) != 0;
    if (facingApart) attack.knockStrength = FixedWrapAdd(attack.knockStrength, std::abs(target.velocity.x));
    cloud.DeliverAttack(target, attack, false);
}

void LowerLiveCount() {
    PlayerFormManager* manager = PlayerFormManager::Live();
    if (!manager || manager->FormNumber() != kForm_Human) return;
    auto* human = dynamic_cast<PlayerHumanForm*>(manager->form);
    if (human && human->puffCount > 0) --human->puffCount;
}

bool HasArea(const TileBody& box) {
    return box.left != box.right && box.top != box.bottom;
}

uint32_t TileClassAt(const GameEntity& cloud, int32_t x, int32_t y) {
    const TileType* tile = cloud.tileProbe.layer ? cloud.tileProbe.layer->GetTileTypeInfoAt(x, y) : nullptr;
    return tile ? tile->Class() : 0;
}

bool WallBeside(const GameEntity& cloud, const TileBody& box, int32_t inset) {
    const int32_t left = box.x + box.left - 1, right = box.x + box.right + 1;
    const int32_t top = box.y + box.top + inset, bottom = box.y + box.bottom - inset;
    for (int32_t x : {left, right})
        for (int32_t y : {top, bottom})
            if (TileClassAt(cloud, x, y) == kClassSolid) return true;
    return false;
}

bool CeilingAbove(const GameEntity& cloud, const TileBody& box) {
    const int32_t y = box.y + box.top - 1;
    for (int32_t x : {box.x + box.left, box.x + box.right}) {
        const uint32_t c = TileClassAt(cloud, x, y);
        if (c == kClassSolid || c == kClassFloor) return true;
    }
    return false;
}

} // namespace puff

const AnimSequenceDesc& StormPuff::StrikeClip() {
    static const std::vector<AnimFrameStep> steps = [] {
        std::vector<AnimFrameStep> out;
        for (int16_t frame = 4; frame <= 21; ++frame) {
            out.push_back({6, frame});
            if (frame == 4 || frame == 10 || frame == 16)
                out.push_back({kAnimStep_Marker, puff::kSoundStrike});
        }
        out.push_back({kAnimStep_End, 0});
        return out;
    }();
    static const AnimSequenceDesc clip =
        MakeAnimSequence("crushpuff.anm", puff::kPaletteRow, steps.data(), steps.size());
    return clip;
}

StormPuff::StormPuff(EntityEnvironment* environment, EntityLayer* layer)
    : GameEntity(environment, layer, puff::kAnimAsset, puff::kPaletteAsset) {
    puff::Setup(*this, trail);
    attack = new AttackRecord(AttackRecord::kKind_Lightning, 2, position.x, position.y, kFixedOne, 0, 16, 0,
                              0, 0, 1);
    startY = position.y;
}

StormPuff::~StormPuff() {
    puff::LowerLiveCount();
    delete attack;
    trail.DeleteRecords();
    trail.DeleteImages();
}

void StormPuff::UpdateState() {
    if (rise < kRiseLimit && !riseBlocked) {
        rise += kRiseStep;
        position.y = FixedWrapSub(startY, rise);
    }
    CollideWithTiles();
    ++frameCounter;
    puff::Drift(*this, pushDeceleration);
    if (!striking) {
        if (frameCounter > kWaitFrames) {
            PlayAnimation(&StrikeClip(), true);
            ++strikes;
            striking = 1;
            frameCounter = 0;
        }
    } else {
        if (GameTick::Get().frameCounter % kStrikeEvery == 0) Strike();
        if (Ended()) {
            if (strikes >= kStrikeCycles) {
                Destroy();
            } else {
                PlayAnimation(&StrikeClip(), true);
                ++strikes;
            }
        }
    }
    trail.RecordOwner(*this);
}

void StormPuff::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    trail.Draw(camera);
}

bool StormPuff::OverlapsCollisionBox(uint32_t n, const TileBody& box) {
    CollisionBox own;
    GetCollisionBox(own, n);
    return puff::HasArea(own) && BoxesOverlap(own, box);
}

void StormPuff::TakeHit(AttackRecord& record) {
    puff::Push(*this, pushDeceleration, record);
}

uint32_t StormPuff::CollideWithTiles() {
    CollisionBox box;
    GetCollisionBox(box, 1);
    uint32_t stopped = 0;
    if (puff::WallBeside(*this, box, 0)) {
        velocity = FixedVec2{};
        pushDeceleration = 0;
        stopped = 1;
    }
    if (rise < kRiseLimit && puff::CeilingAbove(*this, box)) riseBlocked = 1;
    return stopped;
}

void StormPuff::Strike() {
    CollisionBox box;
    GetCollisionBox(box, 2);
    if (GameEntity* target = puff::FirstTarget(*this, box)) puff::StrikeAt(*this, *target, *attack);
}
