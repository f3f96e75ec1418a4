/*
 * Throws out a set of spinning pieces in one burst and then handles their contact with the tiles.
 * UpdateState tests each living piece for floor first and for walls only when there is no floor,
 * then changes its velocity, height or remaining lifetime. The landings counter is shared by all
 * pieces and drives the settling: the more landings the burst has had, the sooner its pieces end.
 * With hurt set, the same loop also tests the pieces against the player, so clearing bounce turns
 * off both.
 */
#include "game/effects/DebrisBurst.h"

#include <algorithm>

#include "game/core/AssetNameTable.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameTick.h"

namespace {
constexpr uint16_t kDebrisBurstLifetimeMin = 60, kDebrisBurstLifetimeMax = 160;
constexpr uint8_t kDepth = 2;
constexpr Fixed kGravity = 819;
constexpr int16_t kSpin = 1536;
} // namespace

DebrisBurst::DebrisBurst(EntityEnvironment* env, EntityLayer* layer, const char* animation, uint32_t count,
                         uint16_t paletteAsset, uint8_t row)
    : ParticleEmitter(env, animation, uint16_t(count), layer ? layer->GetLayerDepth() : 0, layer),
      pieceCount(count), env(env) {
    Particles2D& set = *particles;
    set.animationMode = Particles2D::kAnim_Random;
    // Without a named palette only the row is set, and the palette the emitter already has stays
    // in use.
    const char* palette =
        AssetNameTable::IsNoFile(paletteAsset) ? nullptr : AssetNameTable::Name(paletteAsset);
    if (palette)
        UsePalette(palette, row);
    else
        set.paletteRow = row;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = uint16_t(count);
    set.rate = Fixed(count * kFixedOne);
    set.depthKeyMin = set.depthKeyMax = kDepth;
    set.lifetimeMin = kDebrisBurstLifetimeMin;
    set.lifetimeMax = kDebrisBurstLifetimeMax;
    // The box gives each piece up to 1.5 px a frame sideways and 3 to 6 px a frame upward. It is
    // copied here, so a later change to the member does not reach the particles.
    for (int i = 0; i < 4; ++i) set.velocityBox[i] = velocityBox[i];
    set.acceleration = FixedVec2{0, kGravity};
    set.spinMin = -kSpin;
    set.spinMax = kSpin;
    set.renderFlags = Particles2D::kRender_Rotate;
    velocity = FixedVec2{};
    if (layer) layer->AppendEffect(this);
}

const Zd::CollisionLayer* DebrisBurst::Collision() const {
    return layer ? layer->GetCollisionLayer() : nullptr;
}

const TileType* DebrisBurst::TileAt(const Zd::CollisionLayer* collision, int32_t px, int32_t py) {
    if (!collision) return nullptr;
    return px > 0 && py > 0 ? collision->GetTileTypeInfoAt(px, py) : collision->TypeRecord(0);
}

// Only the solid class turns a piece back; the floor and ledge ids alone do not count as walls.
// JugShards uses this test too.
bool DebrisBurst::WallBeside(const Zd::CollisionLayer* collision, const Particle2D& p) {
    const int32_t px = p.position.x >> 12, py = p.position.y >> 12;
    for (int32_t side : {-1, 1}) {
        const TileType* tile = TileAt(collision, px + side, py);
        if (tile && tile->Class() == kSolidKind) return true;
    }
    return false;
}

void DebrisBurst::UpdateState() {
    if (Finished() || !bounce) return;
    const uint32_t n = std::min<uint32_t>(pieceCount, uint32_t(particles->particles.size()));
    for (uint32_t i = 0; i < n; ++i) {
        Particle2D& p = particles->particles[i];
        if (p.lifetime == 0) continue;
        probe = p.position;
        // TestFloor also moves probe to 1 px below the piece, and the lift further down starts
        // from there: 1 px down and 2 px up leave the piece 1 px higher. A ceiling result does not
        // match this bit and goes on to the wall test.
        if (TestFloor(p) & kFloorBit) {
            ++landings;
            // With 10 pieces, landings 1 to 20 just bounce, 21 to 30 also cut the piece's lifetime
            // to 8, and from 31 on a landing stops the piece, which then ends through the zero
            // speed check below. A fall of 5000 bounces back at -3000.
            if (landings > 3 * pieceCount) {
                p.velocity = FixedVec2{};
            } else {
                if (landings > 2 * pieceCount && p.lifetime > kShortLifetime) p.lifetime = kShortLifetime;
                // Loses two fifths of its speed, rounded toward zero so slow pieces come to rest.
                p.velocity.y = int32_t(int64_t(p.velocity.y) * -3 / 5);
            }
            // Lifted out of the floor by a pixel.
            p.position.y = probe.y - 2 * kFixedOne;
            if (p.velocity.y == 0 && p.lifetime > 1) p.lifetime = 1;
        } else if (TestWall(p)) {
            p.velocity.x = -p.velocity.x;
        }
        // Even pieces are tested on even frames and odd ones on odd frames, so a piece can hit
        // only every second frame.
        if (hurt && i % 2 == GameTick::Get().frameCounter % 2) HurtPlayer(p);
    }
}

// The order of the checks decides: a ledge below returns at once, and the tile above matters only
// when nothing below holds the piece. On a ledge, y 41 is row 9 of its 16 px tile and counts as
// floor, while y 40 is row 8 and does not.
uint32_t DebrisBurst::TestFloor(const Particle2D& p) {
    const int32_t px = p.position.x >> 12, py = p.position.y >> 12;
    const Zd::CollisionLayer* collision = Collision();
    const TileType* below = TileAt(collision, px, py + 1);
    const TileType* above = TileAt(collision, px, py - 1);
    probe = FixedVec2{p.position.x, p.position.y + kFixedOne};
    // A ledge tile holds pieces only in its lower half.
    if (below && below->id == kLedgeId) return (py & 15) > 8 ? kFloorBit : 0;
    if (below && (below->Class() == kSolidKind || below->id == kFloorId)) return kFloorBit;
    if (above && (above->Class() == kSolidKind || above->id == kFloorId || above->id == kLedgeId))
        return kCeilingBit;
    return 0;
}

bool DebrisBurst::TestWall(const Particle2D& p) const {
    return WallBeside(Collision(), p);
}

void DebrisBurst::HurtPlayer(const Particle2D& p) {
    GameEntity* player = env ? env->GetPlayerEntity() : nullptr;
    if (!player || player->layer != layer) return;
    CollisionBox box;
    player->GetCollisionBox(box, 1);
    const int32_t px = p.position.x / kFixedOne, py = p.position.y / kFixedOne;
    // The box edges belong to the box, so a piece exactly on one still hits.
    if (px < box.x + box.left || px > box.x + box.right || py < box.y + box.top || py > box.y + box.bottom)
        return;
    // The attack comes from the emitter's position, not from the piece that touched her.
    contactAttack.source = position;
    contactAttack.damage = 1;
    player->DeliverAttack(*player, contactAttack, false);
}
