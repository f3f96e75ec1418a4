#include "game/player/Fireball.h"

#include <cstdlib>
#include <iterator>

#include "game/core/GameRandom.h"
#include "game/effects/ImpactSprite.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

constexpr AnimFrameStep kFlySteps[] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kFly =
    MakeAnimSequence("fireball.an4", Fireball::kPaletteRow, kFlySteps, std::size(kFlySteps));

constexpr uint16_t kTrailImages = 4;
constexpr uint16_t kTrailSpacing = 2;
constexpr uint32_t kTrailColour = 0xFF2222;
// Set before every delivery; these only fill the record until the first hit.
constexpr Fixed kInitialStrength = 16;
constexpr int32_t kStepHeight = 3;
// The puffs: palette row, particles each, no spread; scattered up to this many px either way.
constexpr uint8_t kPuffRow = 3;
constexpr uint16_t kPuffParticles = 3;
constexpr int32_t kPuffScatter = 8;

} // namespace

Fireball::Fireball(EntityEnvironment* environment, EntityLayer* layer)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset),
      attack(AttackRecord::kKind_Fire, 1, position.x, position.y, kFixedOne, 0, kInitialStrength, 0, 0, 0, 1),
      trail(environment, kTrailImages, kTrailSpacing, kTrailColour) {
    // The images are drawn with the shot's own colours, not as white silhouettes.
    AssignScenePaletteRef(trail.palette, paletteNode);
    trail.paletteRow = kPaletteRow;
    tileContacts = 0;
    tileProbe.filter = TileFilter{};
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kSolidTilesOnly;
    solidContacts = 0;
    PlayAnimation(&kFly, false);
    depthBias = kDepthBias;
    tiltToSlope = 0;
}

const AnimSequenceDesc& Fireball::Clip() {
    return kFly;
}

Fireball* Fireball::Launch(EntityEnvironment* environment, EntityLayer* layer, const FixedVec2& from,
                           bool facingLeft, uint32_t casterDepth, Fixed vy) {
    EntityList2D* projectiles = layer ? layer->GetList(kEntityList_Projectiles) : nullptr;
    if (!projectiles) return nullptr;
    auto* shot = new Fireball(environment, layer);
    const int32_t ahead = facingLeft ? -kLaunchAhead : kLaunchAhead;
    shot->position = FixedVec2{FixedWrapAdd(from.x, FixedFromInt(ahead)),
                               FixedWrapSub(from.y, FixedFromInt(kLaunchAbove))};
    shot->previousPosition = shot->position;
    shot->depth = casterDepth + 1;
    shot->velocity = FixedVec2{facingLeft ? -kLaunchSpeed : kLaunchSpeed, vy};
    shot->SetFlipX(facingLeft);
    projectiles->Append(shot);
    return shot;
}

void Fireball::UpdateState() {
    tileContacts = 0;
    if (HitTest()) return;
    if (ProbeWater()) {
        Fizzle();
        return;
    }
    CollideWithTiles();
    trail.RecordOwner(*this);
}

void Fireball::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    trail.Draw(camera);
}

uint32_t Fireball::CollideWithTiles() {
    TileBody body = BodyBox();
    uint32_t contacts = SnapTileBodyToFloor(body, tileProbe, kStepHeight);
    contacts |= ResolveTileCollision(body, tileProbe, false);
    tileContacts = uint8_t(contacts);
    // Solid objects report their contacts in the layer's solid pass of the frame before.
    if (contacts || (solidContacts & (kContact_Left | kContact_Right | kContact_Top | kContact_Bottom)))
        Impact();
    return contacts;
}

bool Fireball::HitTest() {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return false;
    CollisionBox flame;
    GetCollisionBox(flame, 2);
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    for (Entity2D* e = enemies->head; e; e = e->next) {
        if (!(e->classFlags & kClassGameEntity) || (e->flags & kFlag_Hidden)) continue;
        auto& target = static_cast<GameEntity&>(*e);
        if (target.state == kState_Dead || !target.OverlapsCollisionBox(1, flame)) continue;
        attack.source = position;
        attack.knockDirection = FixedVec2{facingLeft ? -kFixedOne : kFixedOne, 0};
        attack.knockStrength = kKnockBack;
        // A target running into the shot is thrown back by its own speed too.
        if (facingLeft != ((target.flags & kFlag_FlipX) != 0))
            attack.knockStrength += std::abs(target.velocity.x);
        attack.hitPoint =
            FixedVec2{FixedFromInt(FixedToInt(position.x)), FixedFromInt(FixedToInt(position.y))};
        DeliverAttack(target, attack, true);
        Impact();
        return true;
    }
    return false;
}

void Fireball::Impact() {
    if (layer) {
        auto* splash = new ImpactSprite(environment, layer, kImpactAsset);
        splash->position = splash->previousPosition = position;
        splash->depth = depth;
        splash->SetFlipX((flags & kFlag_FlipX) != 0);
        layer->AppendEffect(splash);
    }
    Destroy();
}

void Fireball::Fizzle() {
    if (layer) {
        for (uint32_t i = 0; i < kFizzlePuffs; ++i) {
            const bool toRight = (GameRand() & 1) != 0;
            auto* puff =
                new LandingDust(environment, layer, "landing_dust.anm", kPuffRow, toRight, kPuffParticles, 0);
            const int32_t dx = kPuffScatter - GameRand() % 16;
            const int32_t dy = kPuffScatter - GameRand() % 16;
            puff->SetPosition(FixedVec2{FixedWrapAdd(position.x, FixedFromInt(dx)),
                                        FixedWrapAdd(position.y, FixedFromInt(dy))});
        }
    }
    Destroy();
}
