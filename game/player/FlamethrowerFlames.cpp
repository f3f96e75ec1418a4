/*
 * Runs the flamethrower's spray as one particle emitter whose flames burn enemies, bounce off
 * solid tiles and slide along under ceilings. The particles live in one array, and a parallel
 * array of FlameState, matched by index, remembers whether a flame has burned something or is held
 * under a ceiling. Update runs the base emitter, tests enemies at intervals, then frees flames
 * that have come out from under a ceiling. SetUpSpray prepares the emitter, FollowHeroine places
 * it at her hand and turns it her way, and BurnOut ends the emission.
 */
#include "game/player/FlamethrowerFlames.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/AttackRecord.h"
#include "game/core/GameRandom.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameTick.h"

namespace {

constexpr const char* kAnimation = "flames.anm";
constexpr const char* kPalette = "master_global_palette_1.scn";

constexpr int32_t kBoxWidenX = 5, kBoxWidenY = 10;
constexpr Fixed kKnockStrength = 1024;
constexpr Fixed kBounceSpeed = 12288; // a burnt flame flies off at up to 3 px a frame on each axis
constexpr Fixed kOneAndAHalf = 6144;
constexpr uint16_t kLongAgeJump = 100, kShortAgeJump = 3;

constexpr int32_t kClearance = 2;    // px a bounced flame stands off the tile, plus 0..2 at random
constexpr Fixed kSpreadShare = 2560; // 0.625 of the speed into the tile goes along it
constexpr Fixed kDeflect = 5120;     // 1.25: a glancing hit speeds up along the surface
constexpr int32_t kHeadOnSpread = 2047;
constexpr Angle16 kRight = 0, kDown = 16384, kLeft = 32768, kUp = 49152;

constexpr int32_t kCeilingProbe = 16;

constexpr uint16_t kSprayLeft = 120;
constexpr uint16_t kLifetimeMin = 34, kLifetimeMax = 36;
constexpr int16_t kSpin = 3000;
constexpr int32_t kSpawnSpread = 2;
constexpr Fixed kSpraySlow = 8192, kSprayFast = 12288;
constexpr Fixed kRise = -128;

// Whole pixels truncated towards zero, as the emitter's own tests take them.
int32_t Pixel(Fixed v) {
    // Division cuts towards 0 where a shift would round down: -4095 gives 0, not -1, so both sides
    // of 0 share pixel 0.
    return v / kFixedOne;
}

// The 16-bit difference wraps, so angles on both sides of 0 compare correctly: 65000 against 0
// gives -536, which is near. The limit of 2047 is about 11 degrees either way.
bool Near(Angle16 angle, Angle16 target) {
    return std::abs(int32_t(int16_t(uint16_t(angle - target)))) <= kHeadOnSpread;
}

// v grown by amount away from 0; a still axis has no direction to grow in.
Fixed GrowAway(Fixed v, Fixed amount) {
    return v > 0 ? v + amount : v < 0 ? v - amount : v;
}

// Between 1/16 and about 5/16 of the speed survives a bounce.
Fixed BounceDamping() {
    return 256 + GameRand() % 1024;
}

} // namespace

FlamethrowerFlames::FlamethrowerFlames(EntityEnvironment* env, EntityLayer* layer)
    : ParticleEmitter(env, kAnimation, kCount, layer ? layer->GetLayerDepth() : 0, layer) {
    UsePalette(kPalette, kPaletteRow);
    tileCollision = 1;
}

void FlamethrowerFlames::Update() {
    ParticleEmitter::Update();
    if (layer && GameTick::Get().frameCounter % kEntityTestPeriod == 0) {
        if (EntityList2D* enemies = layer->GetList(kEntityList_Enemies)) {
            for (Entity2D* e = enemies->head; e; e = e->next)
                if (e->classFlags & GameEntity::kClassGameEntity)
                    CollideWithEntity(static_cast<GameEntity&>(*e), 1);
        }
    }
    // Runs on every update, not just on those that test enemies, because it must see a flame at
    // age 1 to clear its slot's state.
    ReleaseFromCeiling();
    ++frameCounter;
}

// Finds the state by the particle's address, so it needs the array element itself and not a copy.
// Null means the particle lies outside the array or the state array is shorter.
FlamethrowerFlames::FlameState* FlamethrowerFlames::StateOf(const Particle2D& particle) {
    const std::vector<Particle2D>& all = particles->particles;
    if (all.empty() || &particle < all.data() || &particle >= all.data() + all.size()) return nullptr;
    const size_t i = size_t(&particle - all.data());
    return i < states.size() ? &states[i] : nullptr;
}

// Takes the entity's box n, grown by 5 px sideways and 10 px up and down, and burns with the first
// flame found inside. One call burns the entity once at most, however many flames cover it.
void FlamethrowerFlames::CollideWithEntity(GameEntity& entity, uint32_t n) {
    CollisionBox box;
    entity.GetCollisionBox(box, n);
    const int32_t left = box.x + box.left - kBoxWidenX, right = box.x + box.right + kBoxWidenX;
    const int32_t top = box.y + box.top - kBoxWidenY, bottom = box.y + box.bottom + kBoxWidenY;
    const size_t count = std::min(particles->particles.size(), states.size());
    // Half the flames each time: the other half's turn comes at the next test.
    for (size_t i = frameCounter & 1; i < count; i += 2) {
        Particle2D& p = particles->particles[i];
        if (p.lifetime == 0 || states[i].hasHit) continue;
        const int32_t px = Pixel(p.position.x), py = Pixel(p.position.y);
        if (px < left || px > right || py < top || py > bottom) continue;
        OnParticleHitEntity(entity, p);
        return;
    }
}

bool FlamethrowerFlames::OnParticleHitEntity(GameEntity& entity, Particle2D& particle) {
    FlameState* state = StateOf(particle);
    if (state && state->hasHit) return false;
    // A record per burn: every flame counts as an attack of its own.
    const AttackRecord burn(AttackRecord::kKind_Fire, 1, particle.position.x, particle.position.y,
                            particle.velocity.x, particle.velocity.y, kKnockStrength, 1, particle.position.x,
                            particle.position.y, 1);
    proxyAttacker->DeliverAttack(entity, burn, true);
    if (state) state->hasHit = 1;
    const Fixed oldVx = particle.velocity.x;
    particle.velocity.x = GameRand() % (2 * kBounceSpeed) - kBounceSpeed;
    particle.velocity.y = GameRand() % (2 * kBounceSpeed) - kBounceSpeed;
    // It never carries on the way it came.
    if ((particle.velocity.x > 0 && oldVx > 0) || (particle.velocity.x < 0 && oldVx < 0)) {
        // After the flip, a vertical speed of up to 3 px a frame can reach 4.5.
        particle.velocity.x = -particle.velocity.x;
        particle.velocity.y = FixedMul(particle.velocity.y, kOneAndAHalf);
    }
    // Two rolls in three add 100, past the longest lifetime of 36; the third adds 3, which can
    // leave the flame some frames to fly on.
    particle.age = uint16_t(particle.age + (GameRand() % 3 != 0 ? kLongAgeJump : kShortAgeJump));
    return true;
}

bool FlamethrowerFlames::SolidAt(const Zd::CollisionLayer* collision, const FixedVec2& point) const {
    const int32_t px = Pixel(point.x), py = Pixel(point.y);
    // At or beyond the left and top edges the map is not looked up: tile type 0 answers instead.
    const TileType* tile = px > 0 && py > 0 ? collision->GetTileTypeInfoAt(px, py) : collision->TypeRecord(0);
    return tile && tile->Class() == kSolidClass;
}

// Walks the last move from its start in half-pixel steps to the first solid sample, then backs up
// one step and goes on in whole pixels to settle the entry. Moving from x 13 to 17 px with a solid
// tile from 16, it hits at 16, backs up to 15.5 and enters at 16.5, which is column 0 of the tile.
// False when the particle stands still or no entry is found.
bool FlamethrowerFlames::FindEntryPoint(const Particle2D& particle, FixedVec2& entry) const {
    const Zd::CollisionLayer* collision = layer ? layer->GetCollisionLayer() : nullptr;
    if (!collision || !particle.velocity.IsNonZero()) return false;
    const FixedVec2 end = particle.position;
    // The start is worked back from the velocity, so this must run before a bounce changes it.
    const FixedVec2 start{FixedWrapSub(end.x, particle.velocity.x), FixedWrapSub(end.y, particle.velocity.y)};
    const Fixed length = FixedDistance(start, end);
    FixedVec2 unit;
    NormalizeFixed(particle.velocity, unit);
    FixedVec2 step{unit.x / 2, unit.y / 2};
    Fixed stepLength = kFixedHalf;
    FixedVec2 at = start;
    Fixed travelled = 0;
    bool refining = false;
    for (;;) {
        if (SolidAt(collision, at)) {
            // Already inside where the move began, or found again in whole pixels.
            if (refining || travelled == 0) {
                entry = at;
                return true;
            }
            at = FixedVec2{at.x - step.x, at.y - step.y};
            travelled -= stepLength;
            step = unit;
            stepLength = kFixedOne;
            refining = true;
        }
        if (travelled >= length) return false;
        travelled += stepLength;
        // The last sample is the move's end itself.
        if (travelled >= length) {
            at = end;
            travelled = length;
        } else {
            at = FixedVec2{at.x + step.x, at.y + step.y};
        }
    }
}

// True means the flame was killed; a bounce returns false. A flame that has burned an entity dies
// at its next tile instead of bouncing.
bool FlamethrowerFlames::OnParticleHitTile(Particle2D& particle) {
    FlameState scratch;
    FlameState* found = StateOf(particle);
    // A particle without a state slot still bounces, but what is written to scratch is lost.
    FlameState& state = found ? *found : scratch;
    if (state.hasHit) {
        particles->Kill(particle);
        return true;
    }
    FixedVec2 entry;
    if (!FindEntryPoint(particle, entry)) return false;
    particle.position = entry;
    // Taken before both bounces, so each judges the incoming direction. At a tile corner both act,
    // the wall first.
    const Angle16 angle = FixedAtan2(particle.velocity.y, particle.velocity.x);
    BounceOffWall(particle, entry, angle);
    BounceOffFloorOrCeiling(particle, state, entry, angle);
    return false;
}

// Tiles are 16 px wide, so an entry in column 0 came through a tile's left edge and one in column
// 15 through its right; other columns are no wall hit. Head-on, vx 8192 and vy 400 give vy 400 +
// 5120 = 5520, while a glancing hit scales vy by 1.25.
void FlamethrowerFlames::BounceOffWall(Particle2D& p, const FixedVec2& entry, Angle16 angle) {
    const int32_t column = Pixel(entry.x) & 15;
    if (column != 0 && column != 15) return;
    const bool fromLeft = column == 0;
    const Fixed offset = FixedFromInt(kClearance + GameRand() % 3);
    p.position.x = fromLeft ? entry.x - offset : entry.x + offset;
    if (Near(angle, fromLeft ? kRight : kLeft))
        p.velocity.y = GrowAway(p.velocity.y, FixedMul(std::abs(p.velocity.x), kSpreadShare));
    else
        p.velocity.y = FixedMul(p.velocity.y, kDeflect);
    ++p.age;
    // Reversed last, since the spread above is taken from the full speed into the wall.
    p.velocity.x = FixedMul(-p.velocity.x, BounceDamping());
}

bool FlamethrowerFlames::BounceOffFloorOrCeiling(Particle2D& p, FlameState& state, const FixedVec2& entry,
                                                 Angle16 angle) {
    const int32_t row = Pixel(entry.y) & 15;
    if (row != 0 && row != 15) return false;
    const bool floor = row == 0;
    const Fixed offset = FixedFromInt(kClearance + GameRand() % 3);
    if (floor) {
        p.position.y = entry.y - offset;
    } else {
        state.underCeiling = 1;
        // Saved before the reversal below, so ReleaseFromCeiling can send the flame up again.
        state.savedVy = p.velocity.y;
        p.position.y = entry.y + offset;
    }
    if (Near(angle, floor ? kDown : kUp))
        p.velocity.x = GrowAway(p.velocity.x, FixedMul(std::abs(p.velocity.y), kSpreadShare));
    else
        p.velocity.x = FixedMul(p.velocity.x, kDeflect);
    ++p.age;
    p.velocity.y = FixedMul(-p.velocity.y, BounceDamping());
    return true;
}

void FlamethrowerFlames::ReleaseFromCeiling() {
    const Zd::CollisionLayer* collision = layer ? layer->GetCollisionLayer() : nullptr;
    const size_t count = std::min(particles->particles.size(), states.size());
    for (size_t i = 0; i < count; ++i) {
        Particle2D& p = particles->particles[i];
        if (p.lifetime == 0) continue;
        FlameState& state = states[i];
        // A new flame in a slot forgets the one before it.
        if (p.age == 1) state = FlameState{};
        if (!state.underCeiling) continue;
        const int32_t px = Pixel(p.position.x), py = Pixel(p.position.y) - kCeilingProbe;
        // A tile of nonzero type 16 px above still counts as ceiling. Without a collision layer
        // the flame is let go at once.
        if (collision && collision->GetTileTypeAt(px, py) != 0) continue;
        p.velocity.y = state.savedVy;
        p.velocity.x = FixedMul(p.velocity.x, 1024 + GameRand() % 2048);
        state.underCeiling = 0;
    }
}

void FlamethrowerFlames::SetUpSpray(const FixedVec2& heroine, bool facingLeft) {
    Particles2D& set = *particles;
    set.animationMode = Particles2D::kAnim_ByAge;
    set.renderFlags = Particles2D::kRender_Scale | Particles2D::kRender_Rotate;
    set.emissionMode = Particles2D::kEmit_Continuous;
    set.rate = 0;
    set.emissionCount = kSprayLeft;
    set.lifetimeMin = kLifetimeMin;
    set.lifetimeMax = kLifetimeMax;
    set.spinMin = -kSpin;
    set.spinMax = kSpin;
    const Fixed spread = FixedFromInt(kSpawnSpread);
    set.spawnBox[0] = set.spawnBox[1] = -spread;
    set.spawnBox[2] = set.spawnBox[3] = spread;
    set.acceleration = FixedVec2{0, kRise};
    velocity = acceleration = FixedVec2{};
    selfDelete = 1;
    visible = 1;
    FollowHeroine(heroine, facingLeft);
    previousPosition = position;
}

void FlamethrowerFlames::FollowHeroine(const FixedVec2& heroine, bool facingLeft) {
    SetPosition(FixedVec2{heroine.x, FixedWrapSub(heroine.y, FixedFromInt(kHandHeight))});
    Particles2D& set = *particles;
    // Slot 0 is the lower bound and slot 2 the upper, so facing left swaps the two speeds as well
    // as their signs: -3 to -2 px a frame against 2 to 3.
    set.velocityBox[0] = facingLeft ? -kSprayFast : kSpraySlow;
    set.velocityBox[2] = facingLeft ? -kSpraySlow : kSprayFast;
    set.velocityBox[1] = set.velocityBox[3] = 0;
}

void FlamethrowerFlames::BurnOut() {
    Particles2D& set = *particles;
    // Shuts off new flames without touching the particles already in flight.
    set.rate = 0;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = 0;
    selfDelete = 1;
}

void FlamethrowerFlames::MoveToLayer(EntityLayer* newLayer) {
    // Taken off the old list first, so the emitter is not left on two.
    if (ownerList) ownerList->Remove(this);
    layer = newLayer;
    // The proxy delivers the burns, so it has to stand on the same layer as the flames.
    proxyAttacker->layer = newLayer;
    // A layer without lists would delete it: it then stays with its owner, unlisted.
    if (newLayer && newLayer->GetObjectList()) newLayer->AppendEffect(this);
}
