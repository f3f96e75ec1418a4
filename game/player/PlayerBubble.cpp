#include "game/player/PlayerBubble.h"

#include <cstdlib>
#include <iterator>

#include "game/core/GameSoundPlayer.h"
#include "game/effects/ImpactSprite.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

constexpr AnimFrameStep kFloatSteps[] = {{12, 0}, {12, 1}, {12, 2}, {12, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kFloat =
    MakeAnimSequence("player_bubble.anm", PlayerBubble::kPaletteRow, kFloatSteps, std::size(kFloatSteps));

constexpr uint16_t kTrailImages = 4;
constexpr uint16_t kTrailSpacing = 2;
constexpr uint32_t kTrailColour = 0x8888FF;
constexpr Fixed kInitialStrength = 16;
constexpr int32_t kStepHeight = 3;

} // namespace

PlayerBubble::PlayerBubble(EntityEnvironment* environment, EntityLayer* layer, uint32_t unused, bool hostile)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset), hostile(hostile ? 1 : 0),
      attack(hostile ? AttackRecord::kKind_EnemyContact : AttackRecord::kKind_PlayerBubble, 1, position.x,
             position.y, kFixedOne, 0, kInitialStrength, uint8_t(hostile ? 1 : 0), 0, 0, 1),
      trail(environment, kTrailImages, kTrailSpacing, kTrailColour) {
    (void)unused;
    AssignScenePaletteRef(trail.palette, paletteNode);
    trail.paletteRow = kPaletteRow;
    tileContacts = 0;
    tileProbe.filter = TileFilter{};
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kSolidTilesOnly;
    PlayAnimation(&kFloat, false);
    depthBias = kDepthBias;
}

const AnimSequenceDesc& PlayerBubble::Clip() {
    return kFloat;
}

void PlayerBubble::UpdateState() {
    tileContacts = 0;
    if (HitTest()) return;
    CollideWithTiles();
    if (ownerList == &scene->deleteQueue) return;
    trail.RecordOwner(*this);
    if (!IsPointOnScreen(position.x, position.y, kOffScreenMargin, kOffScreenMargin)) Destroy();
}

void PlayerBubble::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    trail.Draw(camera);
}

uint32_t PlayerBubble::CollideWithTiles() {
    TileBody body = BodyBox();
    uint32_t contacts = SnapTileBodyToFloor(body, tileProbe, kStepHeight);
    contacts |= ResolveTileCollision(body, tileProbe, false);
    tileContacts = uint8_t(contacts);
    // Solid objects report their contacts in the layer's solid pass of the frame before.
    if (contacts || (solidContacts & (kContact_Left | kContact_Right | kContact_Top | kContact_Bottom)))
        Pop();
    return contacts;
}

bool PlayerBubble::HitTest() {
    CollisionBox own;
    GetCollisionBox(own, 2);
    if (hostile) {
        if (own.right <= own.left || own.bottom <= own.top) return false;
        GameEntity* form = environment ? environment->GetPlayerEntity() : nullptr;
        if (!form || form->layer != layer || !form->OverlapsCollisionBox(1, own)) return false;
        attack.source = position;
        // The form keeps the record while it holds it: the bubble flies on through her.
        DeliverAttack(*form, attack, false);
        return true;
    }
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return false;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    for (Entity2D* e = enemies->head; e; e = e->next) {
        if (!(e->classFlags & kClassGameEntity) || (e->flags & kFlag_Hidden)) continue;
        auto& target = static_cast<GameEntity&>(*e);
        if (!target.CanBeHit(attack) || !target.OverlapsCollisionBox(1, own)) continue;
        attack.source = attack.hitPoint = position;
        attack.knockDirection = FixedVec2{facingLeft ? -kFixedOne : kFixedOne, 0};
        attack.knockStrength = kKnockBack;
        // A target swimming into the bubble is thrown back by its own speed too.
        if (facingLeft != ((target.flags & kFlag_FlipX) != 0))
            attack.knockStrength += std::abs(target.velocity.x);
        DeliverAttack(target, attack, true);
        Pop();
        return true;
    }
    return false;
}

void PlayerBubble::Pop() {
    PlaySoundEffect(kSoundPop);
    if (layer) {
        auto* burst = new ImpactSprite(environment, layer, kPopAsset);
        burst->position = burst->previousPosition = position;
        burst->depth = depth;
        layer->AppendEffect(burst);
    }
    Destroy();
}
