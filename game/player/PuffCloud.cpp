/*
 * Runs the behaviour common to the puffs: the cloud joins the enemy list when built, is pushed by
 * hits, and strikes other entities of that same list. TakeHit sets a velocity and an opposing
 * deceleration, Drift wears the velocity down, and CollideWithTiles clears both at a wall. A
 * subclass calls these from its update and must set attack before StrikeFirstIn, which uses it
 * unchecked; the destructor deletes it.
 */
#include "game/player/PuffCloud.h"

#include <cstdlib>
#include <vector>

#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"

namespace puff {

const AnimSequenceDesc& IdleClip() {
    // Static like the clip, so the pointer given to MakeAnimSequence stays valid as long as the
    // clip does. One loop lasts 4 x 6 = 24 ticks.
    static const std::vector<AnimFrameStep> steps = MakeAnimRun(0, 4, 6, kAnimStep_Loop);
    static const AnimSequenceDesc clip =
        MakeAnimSequence("crushpuff.anm", kPaletteRow, steps.data(), steps.size());
    return clip;
}

} // namespace puff

namespace {

constexpr uint32_t kClassSolid = 7, kClassFloor = 6;

FixedVec2 StartPosition() {
    const PlayerFormManager* manager = PlayerFormManager::Live();
    // Without a live form manager the cloud starts at x 0, 60 px down.
    if (!manager) return FixedVec2{0, puff::kStartBelow};
    return FixedVec2{manager->storedX, FixedWrapAdd(manager->storedY, puff::kStartBelow)};
}

bool HasArea(const TileBody& box) {
    return box.left != box.right && box.top != box.bottom;
}

} // namespace

PuffCloud::PuffCloud(EntityEnvironment* environment, EntityLayer* layer, int32_t wallInset)
    : GameEntity(environment, layer, puff::kAnimAsset, puff::kPaletteAsset), m_wallInset(wallInset) {
    trail.paletteRow = puff::kPaletteRow;
    tileContacts = 0;
    // A null layer is accepted: the probe then has no collision layer and the cloud joins no list.
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter = TileFilter{};
    tileProbe.filter.mode = TileFilter::kClassMask;
    PlayAnimation(&puff::IdleClip(), true);
    depthBias = puff::kDepthBias;
    position = previousPosition = StartPosition();
    velocity = FixedVec2{};
    if (EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr) enemies->Append(this);
    tiltToSlope = 0;
}

PuffCloud::~PuffCloud() {
    if (PlayerFormManager* manager = PlayerFormManager::Live();
        manager && manager->FormNumber() == kForm_Human) {
        // The count belongs to the human form alone, and the test above zero keeps it from
        // wrapping or going negative if it was already reset.
        auto* human = dynamic_cast<PlayerHumanForm*>(manager->form);
        if (human && human->puffCount > 0) --human->puffCount;
    }
    delete attack;
    trail.DeleteRecords();
    trail.DeleteImages();
}

void PuffCloud::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    trail.Draw(camera);
}

bool PuffCloud::OverlapsCollisionBox(uint32_t n, const TileBody& box) {
    CollisionBox own;
    GetCollisionBox(own, n);
    return HasArea(own) && BoxesOverlap(own, box);
}

void PuffCloud::TakeHit(AttackRecord& record) {
    const bool right = record.knockDirection.x > 0;
    // Any direction that isn't positive, zero included, pushes left. The deceleration takes the
    // opposite sign, which Drift relies on to know when the push is over.
    velocity = FixedVec2{right ? puff::kPushSpeed : -puff::kPushSpeed, 0};
    pushDeceleration = right ? -puff::kPushDeceleration : puff::kPushDeceleration;
    // Checked at once, so a cloud already beside a wall loses the push before it moves. The call
    // is virtual, so a subclass's own tile checks run on a hit too.
    CollideWithTiles();
}

uint32_t PuffCloud::CollideWithTiles() {
    CollisionBox box;
    GetCollisionBox(box, 1);
    if (!WallBeside(box, m_wallInset)) return 0;
    velocity = FixedVec2{};
    pushDeceleration = 0;
    return 1;
}

void PuffCloud::Drift() {
    if (!velocity.IsNonZero()) return;
    velocity.x = FixedWrapAdd(velocity.x, pushDeceleration);
    // The sign of the deceleration tells which way zero is crossed. From 16384 in steps of 409, 40
    // calls leave 24 and the 41st gives -385, which becomes 0. Without this stop the cloud would
    // speed up backwards.
    if ((pushDeceleration < 0 && velocity.x <= 0) || (pushDeceleration > 0 && velocity.x >= 0)) {
        velocity = FixedVec2{};
        pushDeceleration = 0;
    }
}

void PuffCloud::StrikeFirstIn(const TileBody& box) {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return;
    GameEntity* target = nullptr;
    // List order decides, not distance: the search ends at the first match. The class flag test is
    // what makes the cast to GameEntity valid, and the cloud must skip itself because it stands in
    // this list.
    for (Entity2D* e = enemies->head; e && !target; e = e->next) {
        if (e == this || (e->flags & Entity2D::kFlag_Hidden) ||
            !(e->classFlags & GameEntity::kClassGameEntity))
            continue;
        if (e->OverlapsCollisionBox(1, box)) target = static_cast<GameEntity*>(e);
    }
    if (!target) return;
    PlaySoundEffect(puff::kSoundStrike);
    const FixedVec2* listener = environment ? environment->GetPlayerPosition() : nullptr;
    loopSound.Start(puff::kSoundStrike, 127, listener ? *listener : FixedVec2{});
    attack->source = attack->hitPoint = position;
    attack->knockDirection = FixedVec2{SignByFacing(kFixedOne), 0};
    attack->knockStrength = puff::kStrikeStrength;
    const bool facingApart = ((flags ^ target->flags) & Entity2D::kFlag_FlipX) != 0;
    // Facing opposite ways adds the target's own speed: 12288 plus a speed of 4096 throws it at
    // 16384.
    if (facingApart)
        attack->knockStrength = FixedWrapAdd(attack->knockStrength, std::abs(target->velocity.x));
    DeliverAttack(*target, *attack, false);
}

bool PuffCloud::CeilingAbove(const TileBody& box) const {
    // Box edges are offsets from its y, so y 100 with top -16 tests row 83. Class 6 floors count
    // here as well as solid tiles.
    const int32_t y = box.y + box.top - 1;
    for (int32_t x : {box.x + box.left, box.x + box.right}) {
        const uint32_t c = TileClassAt(x, y);
        if (c == kClassSolid || c == kClassFloor) return true;
    }
    return false;
}
