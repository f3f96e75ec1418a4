/*
 * Runs a spell of up to kMaxBalls balls that circle the heroine and strike enemies. This entity is
 * the first ball and its owned satellites are the others; each ball has its own attack record and
 * afterimage trail. SetLevel switches the spell and stores its level in the save slot. While it is
 * on, UpdateState checks the magic, places the balls around her, feeds the trails and then tests
 * for hits, and Draw shows only the balls in use.
 */
#include "game/player/PikeBall.h"

#include <cstdlib>
#include <iterator>

#include "game/core/GameBits.h"
#include "game/effects/AfterimageTrail.h"
#include "game/gfx/EntityList2D.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/PlayerFormManager.h"

namespace {

constexpr AnimFrameStep kLevel1Steps[] = {{60, 0}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kLevel2Steps[] = {{60, 1}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kLevel3Steps[] = {{60, 2}, {kAnimStep_Loop, 0}};
// Indexed by level - 1, so the order matters. SetLevel tells clips apart by their address in this
// table.
constexpr AnimSequenceDesc kClips[PikeBall::kMaxBalls] = {
    MakeAnimSequence("pball.anm", 10, kLevel1Steps, std::size(kLevel1Steps)),
    MakeAnimSequence("pball.anm", 5, kLevel2Steps, std::size(kLevel2Steps)),
    MakeAnimSequence("pball.anm", 5, kLevel3Steps, std::size(kLevel3Steps)),
};

// Returns a reference into the save block, so an assignment changes the slot at once. The byte
// holds more than the level, so writers must keep the bits outside the mask.
uint8_t& SlotPikeBallByte() {
    GameData& data = GameData::Get();
    return data.Block()[GameData::kFormOffset + data.CurrentSlot()];
}

// Level 0 becomes 1 and anything above kMaxBalls becomes kMaxBalls, which keeps ClipOf inside its
// table and the ball count at one or more.
uint8_t ClampLevel(uint8_t level) {
    return level < 1 ? 1 : level > PikeBall::kMaxBalls ? PikeBall::kMaxBalls : level;
}

void SetupProbe(TileProbe& probe, const EntityLayer* layer) {
    probe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    probe.filter = TileFilter{};
    probe.filter.mode = TileFilter::kClassMask;
    probe.filter.value = 0;
}

} // namespace

const AnimSequenceDesc& PikeBall::ClipOf(uint8_t level) {
    return kClips[ClampLevel(level) - 1];
}

PikeBall::PikeBall(EntityEnvironment* env, EntityLayer* layer)
    : GameEntity(env, layer, kAnimationAsset, kPaletteAsset) {
    tileContacts = 0;
    SetupProbe(tileProbe, layer);
    PlayAnimation(&ClipOf(1), true);
    // One record per ball, so HitTest can fill in a ball's source and hit point without
    // overwriting another's.
    for (AttackRecord*& attack : attacks)
        attack = new AttackRecord(AttackRecord::kKind_PikeBall, 1, position.x, position.y, kFixedOne, 0, 16,
                                  0, 0, 0, 1);
    depthBias = kDepthBias;
    tiltToSlope = 0;
    for (GameEntity*& satellite : satellites) {
        satellite = new GameEntity(env, layer, kAnimationAsset, kPaletteAsset);
        // Copies the probe prepared above, so SetupProbe has to run before this loop.
        satellite->tileProbe = tileProbe;
        satellite->PlayAnimation(&ClipOf(1), true);
        satellite->depthBias = kDepthBias;
        satellite->depth = depth;
        satellite->tiltToSlope = 0;
    }
    for (AfterimageTrail*& trail : trails) {
        trail = new AfterimageTrail(env, kTrailImages, kTrailSpacing, kTrailColour);
        // Without a palette of its own the trail keeps its white silhouettes.
        if (paletteNode) {
            trail->Setup(paletteNode, kTrailImages, kTrailSpacing, kTrailColour);
            trail->paletteRow = kTrailPaletteRow;
        }
    }
    flags |= kFlag_AlwaysDrawn;
}

PikeBall::~PikeBall() {
    for (AttackRecord* attack : attacks) delete attack;
    for (GameEntity* satellite : satellites) {
        // The layer must let go of a solid satellite before the delete, or it would keep a pointer
        // to freed memory.
        if (satellite && satellite->solidMode && satellite->layer) satellite->layer->RemoveSolid(satellite);
        delete satellite;
    }
    for (AfterimageTrail* trail : trails) delete trail;
    // Her destructor may have taken it out already.
    if (ownerList) ownerList->Remove(this);
}

void PikeBall::ClearSlotLevel() {
    SlotPikeBallByte() &= uint8_t(~SlotBits::kPikeBallLevelMask);
}

void PikeBall::SetLevel(bool on, uint8_t level) {
    // Entered only when the spell flips between on and off. A repeated call with the same state
    // keeps the radius and trails, but still sets the slot's level, the ball count and the frame
    // run below.
    if (uint8_t(on) != active) {
        const AnimSequenceDesc& clip = ClipOf(level);
        if (Sequence() != &clip) PlayAnimation(&clip, true);
        for (AfterimageTrail* trail : trails) trail->Reset();
        if (level >= 1 && level <= kMaxBalls)
            for (GameEntity* satellite : satellites)
                if (satellite->Sequence() != &clip) satellite->PlayAnimation(&clip, true);
        // Every cast grows the orbit from the middle again.
        if (on) radius = 0;
    }
    active = uint8_t(on);
    if (on)
        SlotPikeBallByte() = uint8_t((SlotPikeBallByte() & ~SlotBits::kPikeBallLevelMask) |
                                     (ClampLevel(level) & SlotBits::kPikeBallLevelMask));
    else
        ClearSlotLevel();
    activeFrames = 0;
    ballCount = ClampLevel(level);
}

void PikeBall::MoveToLayer(EntityLayer* newLayer) {
    // Remembered before SetLayer replaces it, because solid satellites must be removed from the
    // layer they came from.
    EntityLayer* oldLayer = layer;
    if (ownerList) ownerList->Remove(this);
    SetLayer(newLayer);
    if (!newLayer) return;
    // A layer without lists would delete it under its owner: it stays unlisted then.
    if (newLayer->GetObjectList()) newLayer->AppendEffect(this);
    tileProbe.layer = newLayer->GetCollisionLayer();
    for (GameEntity* satellite : satellites) {
        if (satellite->solidMode && oldLayer) oldLayer->RemoveSolid(satellite);
        // Taken while the satellite still belongs to the old layer and converted back after the
        // switch, so it keeps its place on the screen although layer positions may differ.
        const FixedVec2 screen = satellite->LayerToScreen(satellite->position);
        satellite->layer = newLayer;
        satellite->position = satellite->ScreenToLayer(screen);
        satellite->tileProbe.layer = newLayer->GetCollisionLayer();
        satellite->UpdateDrawDepth();
    }
}

void PikeBall::UpdateState() {
    if (!active) {
        radius = 0;
        return;
    }
    PlayerFormManager* manager = PlayerFormManager::Live();
    // No magic left (or no heroine to draw it from): the spell ends by itself.
    if (!manager || manager->magic == 0) {
        if (manager) manager->SetMagicDrain(0);
        // Ends the spell without going through SetLevel; the radius is zeroed by the inactive
        // branch on the next update.
        active = 0;
        ClearSlotLevel();
        activeFrames = 0;
        return;
    }
    // Awarded on the one frame the run passes two minutes, so a missing record cannot repeat it.
    if (++activeFrames == kAchievementFrames + 1 && !IsAchievementUnlocked(kAchievement))
        CompleteAchievement(kAchievement);
    // Ball 0 is this entity, so ball i is satellite i - 1, and with one ball the loop does not
    // run.
    for (uint8_t i = 1; i < ballCount; ++i) satellites[i - 1]->Update();
    if (radius < kMaxRadius) radius += kRadiusStep;

    const FixedVec2 centre{manager->storedX, manager->storedY - FixedFromInt(kCentreRise)};
    // Every ball goes back to the centre first, because PlaceBall adds to the position; otherwise
    // the offsets would pile up from frame to frame.
    position = centre;
    for (GameEntity* satellite : satellites) satellite->position = centre;
    orbitAngle = (orbitAngle + kAngleStep) & 0xFFFF;
    PlaceBall(*this, orbitAngle);
    const int32_t step = SatelliteStep(ballCount);
    // The sum may pass 0xFFFF; PlaceBall wraps it again.
    for (uint8_t i = 1; i < ballCount; ++i) PlaceBall(*satellites[i - 1], orbitAngle + i * step);

    // Trails and hits come after the placing, so both use this frame's positions.
    for (uint8_t i = 0; i < ballCount; ++i) trails[i]->RecordOwner(Ball(i));
    HitTest();
}

// Expects the ball to stand at the orbit's centre. Sine and radius carry 12 fraction bits each, so
// shifting their product by 24 leaves whole pixels: a sine of 4096 with a radius of 30 px (122880)
// gives 503316480 >> 24 = 30. The product is 64-bit because at 128 px it would already overflow an
// int32_t.
void PikeBall::PlaceBall(GameEntity& ball, int32_t turn) {
    const SinCosEntry& sc = SinCosOf(Angle16(turn & 0xFFFF));
    // Whole pixels: the table is 4096-based and the radius 20.12.
    const int64_t dx = (int64_t(sc.sin) * radius) >> 24;
    const int64_t dy = (int64_t(sc.cos) * radius) >> 24;
    ball.position.x += FixedFromInt(int32_t(dx));
    ball.position.y += FixedFromInt(int32_t(dy));
}

void PikeBall::HitTest() {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    for (Entity2D* e = enemies->head; e; e = e->next) {
        // The class flag has to be tested before the cast below, which is valid only for a
        // GameEntity.
        if (!(e->classFlags & kClassGameEntity) || (e->flags & kFlag_Hidden)) continue;
        GameEntity& target = static_cast<GameEntity&>(*e);
        // The loop goes on after a hit, so a target touching two balls is dealt two attacks in the
        // same update.
        for (uint8_t i = 0; i < ballCount; ++i) {
            GameEntity& ball = Ball(i);
            CollisionBox box;
            ball.GetCollisionBox(box, 2);
            if (!target.OverlapsCollisionBox(1, box)) continue;
            AttackRecord& attack = *attacks[i];
            attack.source = ball.position;
            attack.knockDirection = FixedVec2{facingLeft ? -kFixedOne : kFixedOne, 0};
            const bool targetLeft = (target.flags & kFlag_FlipX) != 0;
            // A target facing the other way adds its own horizontal speed: at 2 px a frame it is
            // knocked back with kKnockBack plus 2 px. One facing the same way gets kKnockBack
            // alone.
            attack.knockStrength = kKnockBack + (targetLeft != facingLeft ? std::abs(target.velocity.x) : 0);
            attack.hitPoint = ball.position;
            DeliverAttack(target, attack, true);
        }
    }
}

void PikeBall::Draw(const FixedVec2& camera) {
    // Satellites and trails stay allocated between casts, so this test is what keeps them off the
    // screen while the spell is off.
    if (!active) return;
    GameEntity::Draw(camera);
    for (uint8_t i = 1; i < ballCount; ++i) satellites[i - 1]->Draw(camera);
    for (uint8_t i = 0; i < ballCount; ++i) trails[i]->Draw(camera);
}
