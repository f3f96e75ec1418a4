/*
 * Runs a cannonball from its launch to the end of its blast, and holds the strike and view helpers
 * that other projectiles can share. A ball grows a little on each update and flies until its
 * height reaches floorY. Land then stops it and, for a grimlet ball, adds two grimlets and two
 * shell halves to the layer's lists. The same update starts the blast clip, and later ones strike
 * the heroine until the clip has ended and the ball destroys itself.
 */
#include "game/bosses/ship/BossShipCannonball.h"

#include <cstdlib>
#include <new>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/bosses/ship/BossShip.h"
#include "game/enemies/CannonballGrimlet.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

// The closing end step matters, since UpdateState waits for the clip to have ended before it
// destroys the ball.
constexpr AnimFrameStep kBlastSteps[] = {
    {3, 0}, {3, 1}, {3, 2}, {3, 3},  {3, 4},  {3, 5},  {3, 6},
    {3, 7}, {3, 8}, {3, 9}, {3, 10}, {3, 11}, {3, 12}, {kAnimStep_End, 0}};
constexpr uint8_t kBlastRow = 10;
constexpr uint32_t kShellAsset = 11, kShellPalette = 336;
constexpr Fixed kShellGravity = 819;
constexpr uint16_t kShellSpin = 1229;
constexpr Fixed kGrimletDrop = FixedFromInt(5);

// Hands the entity to the layer's list, or deletes it when there is no layer or no such list.
// Callers therefore finish setting it up first and don't touch it afterwards.
void Append(EntityLayer* layer, uint32_t role, Entity2D* entity) {
    EntityList2D* list = layer ? layer->GetList(role) : nullptr;
    if (list)
        list->Append(entity);
    else
        delete entity;
}

} // namespace

const AnimSequenceDesc BossShipCannonball::kBlast =
    MakeAnimSequence("explode_bombblast.an4", kBlastRow, kBlastSteps, std::size(kBlastSteps));

// The sign is handled apart because integer division cuts towards zero. 13 tenths give (53248 + 5)
// / 10 = 5325, and -13 give -5325, where adding 5 to the negative number would give -5324.
Fixed TenthsOfPixel(int32_t tenths) {
    const int64_t scaled = int64_t(tenths) * kFixedOne;
    return Fixed(scaled >= 0 ? (scaled + 5) / 10 : -((-scaled + 5) / 10));
}

bool IsFarBelowView(const GameEntity& entity, Fixed margin) {
    const Camera2D* camera = entity.environment ? entity.environment->GetCamera() : nullptr;
    // Without a camera the view is taken to start at height 0.
    const Fixed top = camera ? camera->position.y : 0;
    return int64_t(entity.position.y) > int64_t(top) + FixedFromInt(g_screenHeight) + margin;
}

// Null means no hit, whether there is no environment, no heroine, another layer or no overlap.
GameEntity* HeroineInBox2(GameEntity& entity) {
    GameEntity* heroine = entity.environment ? entity.environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != entity.layer) return nullptr;
    CollisionBox target, own;
    heroine->GetCollisionBox(target, 1);
    entity.GetCollisionBox(own, 2);
    return BoxesOverlap(own, target) ? heroine : nullptr;
}

void StrikeHeroine(GameEntity& entity) {
    GameEntity* heroine = HeroineInBox2(entity);
    if (!heroine) return;
    // A new record is built on each call, so a projectile that overlaps her for several updates
    // delivers several blows.
    const AttackRecord blow(0, 1, entity.position.x, entity.position.y, 0, 0, 0, 1, 0, 0, 1);
    heroine->ReceiveAttack(blow);
}

BossShipCannonball::BossShipCannonball(EntityEnvironment* environment, EntityLayer* layer, BossShip* ship,
                                       bool grimlets, Fixed floorY, bool fired)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, nullptr), grimlets(grimlets ? 1 : 0),
      owner(ship), ownScale(fired ? kHalfSize : kFixedOne), floorY(floorY) {
    paletteRow = kPaletteRow;
    // In 20.12 units this is half a pixel left and four pixels up per step, with about a tenth of
    // a pixel of gravity pulling it back down.
    velocity = FixedVec2{-2048, -16384};
    acceleration = FixedVec2{0, 410};
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0x80;
    depthBias = kDepthBias;
    fadeTint = 0; // the draw sets its own grey
    if (GetFrameCount() > 1) SetFrame(grimlets ? 1 : 0);
}

// Between the two limits the grey rises in a straight line: 3562 gives 85, and 3800 gives e = 1320
// and so 85 + 55 = 140, or 0x8C8C8C. The last multiplication copies the grey into all three
// channels.
uint32_t BossShipCannonball::GreyFor(Fixed s) {
    if (s <= 3357) return 0x3F3F3F;
    if (s >= kFixedOne) return 0xFFFFFF;
    const int64_t e = int64_t(s - 3562) * kFixedOne / 738;
    const int64_t g = 85 + ((e * 170 + 2048) >> 12);
    return uint32_t(g & 0xFF) * 0x010101u;
}

void BossShipCannonball::ResetTransform() {
    const Fixed parallax = layer ? layer->GetParallaxScale().x : kFixedOne;
    scaleFactor = parallax;
    // Both factors are 20.12, so the product is shifted back by 12 with half a unit added to
    // round. A parallax of 3072 and an own size of 2048 give 1536.
    const Fixed s = Fixed((int64_t(parallax) * ownScale + kFixedOne / 2) >> kFixedShift);
    transform = FixedMat22{s, 0, 0, s};
}

void BossShipCannonball::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    // The colour is set after the base draw, so it replaces whatever that call left there.
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get()))
        graphic->color = GreyFor(layer ? layer->GetParallaxScale().x : kFixedOne);
}

void BossShipCannonball::Land() {
    velocity = acceleration = FixedVec2{};
    position.y = floorY;
    // This flag keeps UpdateState from landing the ball again, which would spawn the grimlets and
    // halves on every update.
    landed = 1;
    PlaySoundEffect(grimlets ? kSoundRocks : kSoundBrief);
    depthBias = kLandedDepthBias;
    auto* ship = static_cast<BossShip*>(owner.Get());
    auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get());
    if (ship && ship->scenePalette && graphic) graphic->SetScenePalette(ship->scenePalette);
    if (!grimlets) return;
    for (bool mirrored : {true, false}) {
        auto* grimlet = new (std::nothrow) CannonballGrimlet(environment, layer);
        if (!grimlet) continue;
        // Both positions are set alike, so the grimlet starts with no movement between them.
        grimlet->position = grimlet->previousPosition = FixedVec2{position.x, position.y + kGrimletDrop};
        grimlet->SetFlipX(mirrored);
        Append(layer, kEntityList_Enemies, grimlet);
    }
    CannonballShell* halves[2] = {new (std::nothrow) CannonballShellRight(environment, layer),
                                  new (std::nothrow) CannonballShellLeft(environment, layer)};
    for (CannonballShell* half : halves) {
        if (!half) continue;
        half->position = half->previousPosition = position;
        Append(layer, kEntityList_Effects, half);
    }
}

void BossShipCannonball::UpdateState() {
    // A fired ball starts at 2048 and gains 33 per update, so it is capped at full size on the
    // 63rd.
    ownScale = ownScale + kGrowth > kFixedOne ? kFixedOne : ownScale + kGrowth;
    if (!landed) {
        if (position.y < floorY) return;
        Land();
    }
    // The blast hurts for as long as its clip shows, the landing frame included.
    if (Sequence() == &kBlast && Ended()) {
        Destroy();
        return;
    }
    StrikeHeroine(*this);
    // Comparing the clip's address starts the blast once, on the landing update, and leaves it
    // running after that.
    if (Sequence() != &kBlast) PlayAnimation(&kBlast, true);
}

CannonballShell::CannonballShell(EntityEnvironment* environment, EntityLayer* layer, bool right)
    : GameEntity(environment, layer, kShellAsset, kShellPalette, nullptr), right(right ? 1 : 0) {
    paletteRow = 6;
    if (GetFrameCount() > 3) SetFrame(right ? 2 : 3);
    depthBias = BossShipCannonball::kDepthBias;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0;
    acceleration = FixedVec2{0, kShellGravity};
    const int32_t n = GameRand() % 30;
    // With n at 15 the half rises at 2.5 px per step, which is 10240. The sideways speed is drawn
    // separately and points right for the right half, left for the other.
    velocity.y = -TenthsOfPixel(10 + n);
    const int32_t m = GameRand() % 25;
    velocity.x = right ? TenthsOfPixel(m) : -TenthsOfPixel(m);
}

void CannonballShell::UpdateState() {
    const int32_t r = GameRand() % 700;
    // The random part is in thousandths of 4096, rounded: r = 500 adds 2048, for a turn of 3277.
    // The angle wraps at 16 bits, so it can keep turning without a limit.
    const uint16_t turn = uint16_t(kShellSpin + (int64_t(r) * kFixedOne + 500) / 1000);
    angle = right ? uint16_t(angle + turn) : uint16_t(angle - turn);
    if (IsFarBelowView(*this, kFarBelow)) Destroy();
}
