/*
 * Puts a particle set into a level as an entity: it derives a draw depth from the layer priority,
 * tests the live particles against tiles and entities, and draws them at the layer's parallax
 * scale. Both collision loops walk the particle slots and hand each hit to an overridable handler,
 * which ends the particle by default. Spawn settings reach only particles born afterwards, so an
 * effect is tuned straight after construction, as the burn effect at the end does.
 */
#include "game/world/ParticleEmitter.h"

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"

namespace {
constexpr const char* kBurnPalette = "master_global_palette_1.scn";
}

ParticleEmitter::ParticleEmitter(Scene2D* scene, const char* animationName, uint16_t count,
                                 Fixed layerPriority, EntityLayer* layer)
    : Q2dEntityEmitter(scene, animationName, count), layer(layer) {
    objectType = kObjectType;
    contactAttack.flags = 1;
    contactAttack.attackId = AttackRecord::NextId();
    proxyAttacker = std::make_unique<GameEntity>(nullptr, layer);
    flags &= ~kFlag_Persistent;
    selfDelete = 1;
    // A priority of 40960 (10 in Fixed) gives -99 - 10 = -109. The entity keeps that as a 32-bit
    // pattern, the particles only its low byte, 147. A later change of depthBias does not reach
    // either value by itself.
    const int32_t drawDepth = -int32_t(depthBias) - layerPriority / kFixedOne;
    depth = uint32_t(drawDepth);
    particles->depthKeyMin = particles->depthKeyMax = uint8_t(drawDepth);
    qzPrintf("Creating ParticleEmitter from %s\n", animationName ? animationName : "");
}

ParticleEmitter::~ParticleEmitter() {
    if (ownerList) ownerList->Remove(this);
}

void ParticleEmitter::UpdateState() {
    // 0xC0 is bits 6 and 7, one bit per tile class.
    if (tileCollision && layer) CollideWithTiles(0xC0, layer->GetCollisionLayer());
}

void ParticleEmitter::Draw(const FixedVec2& camera) {
    if (!particles) return;
    if (layer) {
        const FixedVec2 scale = layer->GetParallaxScale();
        // Low and high bounds are equal, so a new particle gets exactly the layer's scale. Done
        // before the visibility test, this stays current while the emitter is hidden.
        particles->scaleBox[0] = particles->scaleBox[2] = scale.x;
        particles->scaleBox[1] = particles->scaleBox[3] = scale.y;
    }
    if (!visible) return;
    // The set draws at its particles' positions minus the camera it is given: shifted by where the
    // layer puts the emitter, they gather around its screen position.
    FixedVec2 shifted = camera;
    if (layer) {
        const FixedVec2 placed = layer->LayerToScreen(position, camera);
        shifted = FixedVec2{FixedWrapAdd(camera.x, FixedWrapSub(position.x, placed.x)),
                            FixedWrapAdd(camera.y, FixedWrapSub(position.y, placed.y))};
    }
    particles->Draw(shifted);
}

void ParticleEmitter::CollideWithEntity(GameEntity& entity, uint32_t n) {
    CollisionBox box;
    entity.GetCollisionBox(box, n);
    for (Particle2D& p : particles->particles) {
        if (p.lifetime == 0) continue;
        // Whole pixels truncated towards zero.
        const int32_t px = p.position.x / kFixedOne, py = p.position.y / kFixedOne;
        // With box.x 100, left -8 and right 8, pixels 92 to 108 hit. A handler may end particles
        // during the loop, because Kill leaves every slot in place.
        if (px >= box.x + box.left && px <= box.x + box.right && py >= box.y + box.top &&
            py <= box.y + box.bottom)
            OnParticleHitEntity(entity, p);
    }
}

bool ParticleEmitter::OnParticleHitEntity(GameEntity& entity, Particle2D& particle) {
    (void)entity;
    // The collision loops ignore the result: an override spares a particle by not calling Kill,
    // not by returning false.
    particles->Kill(particle);
    return true;
}

void ParticleEmitter::CollideWithTiles(uint32_t classMask, const Zd::CollisionLayer* collision) {
    if (!collision || particles->particles.empty() || particles->freeCount == particles->capacity) return;
    TileFilter filter;
    filter.mode = TileFilter::kClassMask;
    filter.value = classMask;
    for (Particle2D& p : particles->particles) {
        if (p.lifetime == 0) continue;
        const int32_t px = p.position.x / kFixedOne, py = p.position.y / kFixedOne;
        const TileType* tile =
            px > 0 && py > 0 ? collision->GetTileTypeInfoAt(px, py) : collision->TypeRecord(0);
        if (!tile || !filter.AcceptsType(*tile)) continue;
        // Tiles are 16 pixels wide here, so pixel 37 is column 5 of its tile. A full tile needs no
        // depth lookup.
        if ((tile->flags & TileType::kFullTile) ||
            tile->GetSideDepth(uint32_t(px & 15), uint32_t(py & 15), 0) != 0)
            OnParticleHitTile(p);
    }
}

bool ParticleEmitter::OnParticleHitTile(Particle2D& particle) {
    particles->Kill(particle);
    return true;
}

void ParticleEmitter::UsePalette(const char* paletteName, uint8_t row) {
    ScenePaletteNode* palette = nullptr;
    if (AcquirePaletteByName(palette, paletteName)) {
        particles->SetPalette(palette);
        // The set took its own reference in SetPalette; this gives back the one acquired here.
        palette->Drop();
    }
    particles->paletteRow = row;
}

ParticleEmitter* CreateBurnEffect(Scene2D* scene, Fixed layerPriority, const FixedVec2& position,
                                  const FixedVec2& velocity, const TileBody& hurtBox, EntityLayer* layer) {
    constexpr int32_t kInset = 5;
    const char* name = GameRand() % 4 == 0 ? "flames.anm" : "smoke.anm";
    auto* emitter = new ParticleEmitter(scene, name, 12, layerPriority, layer);
    Particles2D& set = *emitter->particles;
    emitter->UsePalette(kBurnPalette, 12);
    emitter->SetPosition(position);
    emitter->velocity = FixedVec2{};
    emitter->acceleration = FixedVec2{};
    // The box is relative to the entity: edges at -8 and 8 spawn between -3 and 3.
    set.spawnBox[0] = FixedFromInt(hurtBox.left + kInset);
    set.spawnBox[1] = FixedFromInt(hurtBox.top + kInset);
    set.spawnBox[2] = FixedFromInt(hurtBox.right - kInset);
    set.spawnBox[3] = FixedFromInt(hurtBox.bottom - kInset);
    set.lifetimeMin = 35;
    set.lifetimeMax = 49;
    // Negative y is up: the particles gain 1/32 pixel per step in each step.
    set.acceleration = FixedVec2{0, -128};
    // An entity moving at 8192 (2 pixels) gives 2048 plus or minus 2048, so 0 to 1 pixel per step.
    set.velocityBox[0] = velocity.x / 4 - kFixedHalf;
    set.velocityBox[1] = velocity.y / 4 - kFixedHalf;
    set.velocityBox[2] = velocity.x / 4 + kFixedHalf;
    set.velocityBox[3] = velocity.y / 4 + kFixedHalf;
    set.animationMode = Particles2D::kAnim_ByAge;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = 2;
    // Two whole particles fall due in the first step, which uses up emissionCount at once.
    set.rate = 2 * kFixedOne;
    return emitter;
}

Entity2D* CreateBurnEffectFor(GameEntity& owner) {
    CollisionBox hurt;
    owner.GetCollisionBox(hurt, 1);
    const Fixed priority = owner.layer ? owner.layer->GetLayerDepth() : 0;
    return CreateBurnEffect(owner.scene, priority, owner.position, owner.velocity, hurt, owner.layer);
}
