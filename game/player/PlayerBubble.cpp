/*
 * Runs one bubble frame by frame: it looks for something to hit, then for tiles, then records its
 * trail and checks the screen edge. The hostile flag given at construction picks both the kind of
 * the attack record and the branch of HitTest, so the two have to agree for the bubble's whole
 * life. A friendly hit ends in Pop, and so does a tile, so later steps must first make sure the
 * bubble still exists.
 */
#include "game/player/PlayerBubble.h"

#include <iterator>

#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr AnimFrameStep kFloatSteps[] = {{12, 0}, {12, 1}, {12, 2}, {12, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kFloat =
    MakeAnimSequence("player_bubble.anm", PlayerBubble::kPaletteRow, kFloatSteps, std::size(kFloatSteps));

constexpr uint32_t kBubbleTrailColour = 0x8888FF;
constexpr Fixed kBubbleInitialStrength = 16;

} // namespace

PlayerBubble::PlayerBubble(EntityEnvironment* environment, EntityLayer* layer, uint32_t unused, bool hostile)
    : PlayerShot(environment, layer, kAnimationAsset, kPaletteAsset, kPaletteRow, kBubbleTrailColour),
      hostile(hostile ? 1 : 0),
      attack(hostile ? AttackRecord::kKind_EnemyContact : AttackRecord::kKind_PlayerBubble, 1, position.x,
             position.y, kFixedOne, 0, kBubbleInitialStrength, uint8_t(hostile ? 1 : 0), 0, 0, 1) {
    (void)unused;
    PlayAnimation(&kFloat, false);
}

const AnimSequenceDesc& PlayerBubble::Clip() {
    return kFloat;
}

void PlayerBubble::UpdateState() {
    tileContacts = 0;
    // A hit ends the frame here, so while a hostile bubble overlaps her it tests no tiles and
    // records no trail.
    if (HitTest()) return;
    CollideWithTiles();
    // The tile collision may have popped the bubble; one already queued for deletion must not
    // record a trail or be destroyed again.
    if (ownerList == &scene->deleteQueue) return;
    trail.RecordOwner(*this);
    if (!IsPointOnScreen(position.x, position.y, kOffScreenMargin, kOffScreenMargin)) Destroy();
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
    for (Entity2D* e = enemies->head; e; e = e->next) {
        if (!(e->classFlags & kClassGameEntity) || (e->flags & kFlag_Hidden)) continue;
        auto& target = static_cast<GameEntity&>(*e);
        // An enemy that refuses the attack is passed over and the search goes on down the list.
        if (!target.CanBeHit(attack) || !target.OverlapsCollisionBox(1, own)) continue;
        attack.source = attack.hitPoint = position;
        AimKnockback(attack, target, kKnockBack);
        DeliverAttack(target, attack, true);
        Pop();
        return true;
    }
    return false;
}

void PlayerBubble::Pop() {
    PlaySoundEffect(kSoundPop);
    LeaveImpact(kPopAsset, false);
    Destroy();
}
