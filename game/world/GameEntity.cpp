/*
 * Implements what the level's sprite entities share: queued damage and hit reactions, movement and
 * drawing on a layer, pushing out of tiles and solids, and the tile probes that movement code
 * asks. An attack passes from DeliverAttack to ReceiveAttack, waits in a list, and is turned into
 * hurt or death by TakeHit when Update drains that list. A solid writes contact bits and a carry
 * offset into the entity it pushes; Move uses the offset and Update clears both, so contacts must
 * be reported anew after that. Positions are fixed point with 4096 to a pixel and y growing
 * downward, in the coordinates of the entity's layer, while boxes hold whole pixels. Contact bits
 * are 1 left, 2 right, 4 top and 8 bottom throughout.
 */
#include "game/world/GameEntity.h"

#include <cstdlib>
#include <new>

#include "engine/core/qzLog.h"
#include "game/core/AssetNameTable.h"
#include "game/core/GameBits.h"
#include "game/core/GameRandom.h"
#include "game/core/RoomFlagTable.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/Region2D.h"
#include "game/world/TileCollision.h"

// The creation hooks let this file make drops and effects without knowing their classes. The
// callers test a hook for null and then simply make nothing.
GameEntity* (*GameEntity::s_createDrop)(GameEntity&, const DropChoice&) = nullptr;
Entity2D* (*GameEntity::s_createBurnEffect)(GameEntity&) = &CreateBurnEffectFor;
SlashImpactChainBase* (*GameEntity::s_createSlashImpacts)(GameEntity&, const AttackRecord&, bool) = nullptr;
uint64_t GameEntity::s_createdCount = 0;
// Hands the placing record to an entity constructed without a LevelObjectSpawn. It is per thread
// and used once: the constructor clears it after reading.
thread_local const LevelObjectRecord* GameEntity::s_placingRecord = nullptr;

namespace {

constexpr uint32_t kClassWater = 8;
constexpr uint32_t kClassSolid = 7;
constexpr uint32_t kClassFloor = 6;
// Both offsets index GameData's block by save slot. They lie three bytes apart, so a slot number
// above 2 would read health out of the magic bytes.
constexpr size_t kHealthOffset = 224;
constexpr size_t kMagicOffset = 227;
// 28672 / 4096 = 7 px, taken off each screen edge by the immunity test in ProcessReceivedAttacks.
constexpr Fixed kOffscreenInset = 28672;
// Achievements counting kills.
constexpr uint32_t kStomps = 13;
constexpr uint32_t kLightningKills = 16;

// Gives null for a null sprite and for a sprite of another class, so callers test the result
// before touching colour or blending.
SpriteGraphic* Graphic(SpriteGraphicBase* sprite) {
    return dynamic_cast<SpriteGraphic*>(sprite);
}

// Moves every side outward by the same amount and leaves x and y alone; a negative amount shrinks
// the box, which is how ResolveBoxOverlap undoes its growth.
void Grow(TileBody& b, int16_t by) {
    b.left = int16_t(b.left - by);
    b.right = int16_t(b.right + by);
    b.top = int16_t(b.top - by);
    b.bottom = int16_t(b.bottom + by);
}

// The least of the four penetrations, ties in the order bottom, top, right, left: 0..3.
int LeastPenetration(int32_t pB, int32_t pT, int32_t pR, int32_t pL) {
    // The index order is the tie order. The strict comparison below keeps the earlier entry, so
    // equal bottom and right penetrations count as a floor contact rather than a wall.
    const int32_t p[4] = {pB, pT, pR, pL};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (p[i] < p[best]) best = i;
    return best;
}

// How deep the first box reaches into the second, named by the side of the first box that went in:
// pR is its right edge past the other's left edge.
struct Penetrations {
    int32_t pR, pL, pB, pT;
};

Penetrations PenetrationsOf(const TileBody& b, const TileBody& o) {
    return Penetrations{int16_t((b.x + b.right) - (o.x + o.left)), int16_t((o.x + o.right) - (b.x + b.left)),
                        int16_t((b.y + b.bottom) - (o.y + o.top)), int16_t((o.y + o.bottom) - (b.y + b.top))};
}

// Moves b out by the least penetration; topShift is taken off a top contact's move. The contact bit.
uint32_t ApplyLeast(TileBody& b, const Penetrations& p, int32_t topShift) {
    // The cases follow LeastPenetration's index, not the field order of Penetrations. A bottom
    // contact moves b up, a top contact down, a right contact left and a left contact right.
    switch (LeastPenetration(p.pB, p.pT, p.pR, p.pL)) {
    case 0:
        b.y = int16_t(b.y - p.pB);
        return 8;
    case 1:
        b.y = int16_t(b.y + p.pT - topShift);
        return 4;
    case 2:
        b.x = int16_t(b.x - p.pR);
        return 2;
    default:
        b.x = int16_t(b.x + p.pL);
        return 1;
    }
}

// Maps the bits one at a time, so a contact on two sides comes back as both opposite sides. It
// turns the pushed entity's contacts into those of the solid.
uint32_t OppositeBits(uint32_t bits) {
    uint32_t out = 0;
    for (uint32_t bit = 1; bit <= 8; bit <<= 1)
        if (bits & bit) out |= OppositeDirectionBit(bit);
    return out;
}

// Only tile ids 7 to 10 darken; the table index is id - 7, so id 8 gives 64 weak or 128 strong.
// The weak entries stop at 127 so that two of them, 254 together, can be subtracted from 255
// without wrapping.
uint8_t ShadowDarkening(const TileType* type, bool strong) {
    if (!type || type->id < 7 || type->id > 10) return 0;
    static constexpr uint8_t kWeak[4] = {32, 64, 96, 127};
    static constexpr uint8_t kStrong[4] = {64, 128, 192, 250};
    return strong ? kStrong[type->id - 7] : kWeak[type->id - 7];
}

// A missing tile counts as class 0 and so as open, which lets probes past the map act like empty
// space.
bool IsOpenClass(const TileType* type) {
    const uint32_t c = type ? type->Class() : 0;
    return c == 0 || c == 2;
}

// Each product is rounded back to fixed point before the 64-bit sum. That is enough for comparing
// which of two points is nearer, its only use here.
int64_t SquaredDistance(const FixedVec2& a, const FixedVec2& b) {
    const Fixed dx = FixedWrapSub(a.x, b.x), dy = FixedWrapSub(a.y, b.y);
    return int64_t(FixedMulRound(dx, dx)) + FixedMulRound(dy, dy);
}

} // namespace

// Scales the three low colour bytes by shade / 256 and leaves the top byte zero. Even shade 255
// loses a little, 255 * 255 >> 8 = 254, which is why Draw skips this call for an unshaded entity.
uint32_t ShadeColour(uint32_t colour, uint8_t shade) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8)
        out |= ((((colour >> shift) & 0xFF) * shade) >> 8) << shift;
    return out;
}

GameEntity::GameEntity(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
                       uint32_t paletteAsset, LevelObjectSpawn* spawn)
    : AnimatedEntity2D(environment), environment(environment), layer(layer), spawn(spawn) {
    // IsCeilingAbove relies on this bit before it casts a list entry to GameEntity without a
    // dynamic check.
    classFlags |= kClassGameEntity;
    tileProbe.filter.mode = TileFilter::kClassMask;
    // 0xC0 sets bits 6 and 7, the numbers of kClassFloor and kClassSolid.
    tileProbe.filter.value = 0xC0;
    tileProbe.sampleSpacing = 16;
    tileProbe.checkSolidFace = 1;
    loopSound.range = 16384;
    loopSound.minimum = 16;
    loopSound.maximum = 127;
    loopSound.deadZone = 40;
    // Takes the running creation count, so entities built one after another get different seeds.
    depthSeed = s_createdCount++;
    // A spawn takes precedence over the placing record for type and position. With neither, both
    // keep their defaults.
    if (spawn) {
        objectType = spawn->record.type;
        position = spawn->record.Position();
        spawnRecord = spawn;
    } else if (s_placingRecord) {
        objectType = s_placingRecord->type;
        position = s_placingRecord->Position();
    }
    s_placingRecord = nullptr; // entities the class makes while constructing are not placed by it
    // Starting with equal positions means the first frame shows no movement from some older place.
    previousPosition = position;
    // A sprite is made only when both asset ids are nonzero. If its animation fails to load, the
    // entity keeps the graphic but no frame is set.
    if (animationAsset && paletteAsset) {
        const char* paletteName = AssetNameTable::Name(paletteAsset);
        const char* animationName = AssetNameTable::Name(animationAsset);
        ScenePaletteNode* node = nullptr;
        if (paletteName) AcquirePaletteByName(node, paletteName);
        auto graphic = std::unique_ptr<SpriteGraphic>(new (std::nothrow) SpriteGraphic(node));
        if (node) node->Drop();
        paletteNode = node;
        if (graphic) {
            const bool loaded = animationName && graphic->Load(animationName, false, 0);
            sprite = std::move(graphic);
            if (loaded) SetFrame(0);
        }
    }
    depth = 96;
    if (layer) {
        tileProbe.layer = layer->GetCollisionLayer();
        GameEntity::UpdateDrawDepth();
    }
    flags &= ~kFlag_AlwaysDrawn;
}

// Moves this handle from the list of its old entity to the head of the new one's list. The list is
// linked through the handles themselves, so nothing is allocated; a handle without m_prev is the
// head, and removing it must move m_handles on. The entity's destructor walks the same list to
// null its handles.
void GameEntityHandle::Set(GameEntity* entity) {
    if (entity == m_entity) return;
    if (m_entity) {
        if (m_prev)
            m_prev->m_next = m_next;
        else
            m_entity->m_handles = m_next;
        if (m_next) m_next->m_prev = m_prev;
        m_prev = m_next = nullptr;
    }
    m_entity = entity;
    if (m_entity) {
        m_next = m_entity->m_handles;
        if (m_next) m_next->m_prev = this;
        m_entity->m_handles = this;
    }
}

// Setting the head handle to null unlinks it, so the loop over m_handles ends with the list empty
// and no handle pointing at the dead entity. The received records and both effects are owned here
// and deleted with it.
GameEntity::~GameEntity() {
    // However it goes, an entity never stays behind on its layer's solid list.
    if (solidMode && layer) layer->RemoveSolid(this);
    while (m_handles) m_handles->Set(nullptr);
    ClearReceivedAttacks();
    delete spawnInEffect;
    delete slashImpacts;
    loopSound.Release();
}

FixedVec2 GameEntity::CameraPosition() const {
    const Camera2D* camera = environment ? environment->GetCamera() : nullptr;
    return camera ? camera->position : FixedVec2{};
}

// The early returns set the priorities: an unfinished spawn-in effect comes before destruction,
// and destruction before hit stop. Attacks are processed before the base update, so a state set by
// a hit is already in place when that update runs.
void GameEntity::Update() {
    if (spawnInEffect) {
        spawnInEffect->RecordOwner(*this);
        // In phases 0 and 1 only the base animation advances: attacks, sounds and contact
        // bookkeeping wait. Draw hides the entity during the same phases.
        if (spawnInEffect->phase < 2) {
            AnimatedEntity2D::Update();
            return;
        }
    }
    if (state == kState_Destroy) {
        Destroy();
        return;
    }
    // Hit stop freezes the whole entity, attack processing and blinking included. Contacts are not
    // rolled over meanwhile, so bits that solids report during the pause add up.
    if (hitStopFrames > 0) {
        --hitStopFrames;
        return;
    }
    // The sprite is visible and hidden for two frames in turn: from 8, the count reaches 6
    // (hidden), 4 (shown), 2 (hidden) and 0 (shown). Ending on 0 leaves the alpha at 31.
    if (blinkFrames > 0) {
        --blinkFrames;
        if (blinkFrames % 4 == 0)
            alpha = 31;
        else if (blinkFrames % 4 == 2)
            alpha = 0;
        // Dropping the held records lets an attack with a known id land again once the blinking
        // ends.
        if (blinkFrames == 0) ClearReceivedAttacks();
    }
    ProcessReceivedAttacks();
    if (tiltToSlope) TiltToSlope();
    // The shade only tints a sprite drawn with it; ignoreShade is never cleared once set.
    if (tileShading && !ignoreShade) ApplyTileShade();
    UpdateDrawDepth();
    FadeTint();
    PlayStateSound();
    loopSound.source = position;
    if (const FixedVec2* listener = environment ? environment->GetPlayerPosition() : nullptr)
        loopSound.Update(*listener);
    // Cuts the velocity so that velocity plus this frame's acceleration equals kTerminalFall
    // exactly. The 64-bit sum keeps the test right near the limits of Fixed.
    if (int64_t(velocity.y) + acceleration.y > kTerminalFall) velocity.y = kTerminalFall - acceleration.y;
    AnimatedEntity2D::Update();
    // Rolls the contacts over after the base update, which can therefore still read those reported
    // since the last frame. Clearing carryOffset as well stops an entity from drifting along with
    // a solid it has left.
    solidContactsPrevious = solidContacts;
    solidContacts = 0;
    carryOffset = FixedVec2{};
    if (slashImpacts) slashImpacts->Age();
}

// Adds the knock-back and the motion of a carrying solid to the ordinary movement. The push
// shrinks by kPushDecay before it is applied and stops at zero instead of changing sign, so a push
// no larger than one decay step moves nothing.
void GameEntity::Move() {
    Entity2D::Move();
    for (Fixed* v : {&pushVelocity.x, &pushVelocity.y}) {
        if (*v > kPushDecay)
            *v -= kPushDecay;
        else if (*v < -kPushDecay)
            *v += kPushDecay;
        else
            *v = 0;
    }
    position.x = FixedWrapAdd(FixedWrapAdd(position.x, pushVelocity.x), carryOffset.x);
    position.y = FixedWrapAdd(FixedWrapAdd(position.y, pushVelocity.y), carryOffset.y);
}

// The entity's own effects are drawn first and deleted here once they finish. The spawn-in effect
// hides the sprite in phases 0 and 1, is drawn beneath it in phase 2, and is deleted after its
// phase 3 draw.
void GameEntity::Draw(const FixedVec2& camera) {
    if (spawnInEffect) {
        spawnInEffect->Draw(camera);
        if (spawnInEffect->phase == 3) {
            delete spawnInEffect;
            spawnInEffect = nullptr;
        } else if (spawnInEffect->phase < 2) {
            return;
        }
    }
    if (slashImpacts) {
        slashImpacts->Draw(camera);
        if (slashImpacts->Finished()) {
            delete slashImpacts;
            slashImpacts = nullptr;
        }
    }
    ResetTransform();
    SpriteGraphic* graphic = Graphic(sprite.get());
    // The count drops once per draw, and additive blending is switched off for the draw on which
    // it reaches zero.
    if (blendFrames != 0 && --blendFrames == 0 && graphic) graphic->additive = 0;
    // The sprite draws at position - camera: a layer's entity is drawn at its screen position.
    const FixedVec2 saved = position;
    if (layer) position = layer->LayerToScreen(position, camera);
    // A flash takes precedence over tile shading. The flash colour is set again for every flashing
    // draw because the layer tint at the end of Draw overwrites it.
    if (flashFrames > 0) {
        if (graphic) graphic->color = flashColour;
        AnimatedEntity2D::Draw(camera);
        if (--flashFrames == 0 && graphic) graphic->color = restoreColour;
    } else if (shade == 255 || ignoreShade || !graphic) {
        AnimatedEntity2D::Draw(camera);
    } else {
        // The shaded colour is for this one draw; putting the old one back keeps the darkening
        // from building up frame after frame.
        const uint32_t colour = graphic->color;
        graphic->color = ShadeColour(colour, shade);
        AnimatedEntity2D::Draw(camera);
        graphic->color = colour;
    }
    // The screen position was only lent to the base draw. Without this restore, movement and
    // collision would go on from screen coordinates.
    position = saved;
    if (layer) {
        scaleFactor = layer->GetParallaxScale().x;
        if (graphic) graphic->color = layer->GetTintColour();
    }
}

// Returns screen-space bounds for an entity on a layer. The scale and rotation flags are masked
// while the base computes the box, because both must be applied after the layer conversion and
// about the converted origin; otherwise they would take effect twice.
void GameEntity::GetBounds(Rect& out) {
    const uint32_t keep = flags;
    flags &= ~(kFlag_ScaledBounds | kFlag_RotatedBounds);
    AnimatedEntity2D::GetBounds(out);
    flags = keep;
    FixedVec2 origin = position;
    if (layer) {
        const FixedVec2 camera = CameraPosition();
        const FixedVec2 a = layer->LayerToScreen(FixedVec2{out.left, out.top}, camera);
        const FixedVec2 b = layer->LayerToScreen(FixedVec2{out.right, out.bottom}, camera);
        out = Rect{a.x, a.y, b.x, b.y};
        origin = layer->LayerToScreen(position, camera);
    }
    if (flags & kFlag_ScaledBounds) out.ScaleAbout(scale, origin);
    if (flags & kFlag_RotatedBounds) out.RotateAbout(angle, origin);
}

void GameEntity::OnDeactivate() {
    // The spawn is not handed back here: it stays active with alive cleared until it leaves the
    // re-arm rectangle, so a despawned object does not pop back in while its spawn point is in view.
    if (solidMode && layer) layer->RemoveSolid(this);
}

void GameEntity::Destroy() {
    if (solidMode && layer) layer->RemoveSolid(this);
    AnimatedEntity2D::Destroy();
    if (spawn) {
        // Disarmed for good and left marked as spawned: a killed object does not return while the level
        // stays loaded, though its spawn stays in the active list.
        spawn->EntityGone();
        spawn->armed = 0;
        spawn->rearm = 0;
    }
}

// Scales the rows of the entity's transform first and then appends the rotation. A zero angle
// skips the trigonometry and the second product.
void GameEntity::GetTransform(FixedMat22& out) {
    FixedMat22ScaleRows(transform, out, scale.x, scale.y);
    if (angle != 0) {
        const Fixed c = FixedCos(angle), s = FixedSin(angle);
        const FixedMat22 rotation{c, s, -s, c};
        FixedMat22Concat(out, rotation, out);
    }
}

void GameEntity::UpdateDrawDepth() {
    if (depthLocked || !layer) return;
    // A bias of -1 (stored as 0xFFFF) draws just behind the layer's own depth.
    depth = uint32_t(layer->GetLayerDepth() / -4096 - int32_t(int16_t(depthBias)));
}

void GameEntity::PlayStateSound() {
    // A marker below 3 is not a sound here. For others the new sound's id goes to loopSound, whose
    // update in the same frame follows the entity's position.
    if (Marker() < 3) return;
    loopSound.id = PlaySoundEffect(Marker());
}

// The base of the tile probes below: null for an entity without a collision layer, which
// TileClassAt turns into class 0.
const TileType* GameEntity::TileAt(int32_t px, int32_t py) const {
    return tileProbe.layer ? tileProbe.layer->GetTileTypeInfoAt(px, py) : nullptr;
}

uint32_t GameEntity::TileClassAt(int32_t px, int32_t py) const {
    const TileType* type = TileAt(px, py);
    return type ? type->Class() : 0;
}

// Tests four points, one pixel outside the box on both sides at the inset top and bottom. The
// inset keeps the floor or ceiling the box touches from counting as a wall; a wall lying only
// between the two heights is not noticed.
bool GameEntity::WallBeside(const TileBody& box, int32_t inset) const {
    const int32_t left = box.x + box.left - 1, right = box.x + box.right + 1;
    const int32_t top = box.y + box.top + inset, bottom = box.y + box.bottom - inset;
    for (int32_t x : {left, right})
        for (int32_t y : {top, bottom})
            if (TileClassAt(x, y) == kClassSolid) return true;
    return false;
}

TileBody GameEntity::BodyBox() {
    CollisionBox box;
    GetCollisionBox(box, 0);
    return static_cast<TileBody>(box);
}

// A ledge is ground n * 8 px along, followed by open space 8 px further on, both 3 px below y. For
// x = 100, n = 1 and facing right, pixel 108 must be floor or solid and pixel 116 class 0 or 2.
bool GameEntity::IsLedgeAt(Fixed x, Fixed y, int32_t n, bool toLeft) {
    const int32_t dir = toLeft ? -1 : 1;
    const int32_t x1 = FixedToInt(x) + dir * n * 8, y1 = FixedToInt(y) + 3;
    const uint32_t c1 = TileClassAt(x1, y1), c2 = TileClassAt(x1 + dir * 8, y1);
    return (c1 == kClassSolid || c1 == kClassFloor) && (c2 == 0 || c2 == 2);
}

bool GameEntity::IsBlockedFront() {
    return (tileContacts & ((flags & kFlag_FlipX) ? kContact_Left : kContact_Right)) != 0;
}

bool GameEntity::IsBlockedBehind() {
    return (tileContacts & ((flags & kFlag_FlipX) ? kContact_Right : kContact_Left)) != 0;
}

// With behind set, the direction is reversed. Testing one step ahead and then the spot underfoot
// still finds the ledge when the entity already stands on the last 8 px. The 4 px added here and
// the 3 in IsLedgeAt put the probes 7 px below the position.
bool GameEntity::IsLedgeAhead(bool behind) {
    const bool left = ((flags & kFlag_FlipX) != 0) != behind;
    const Fixed y = FixedWrapAdd(position.y, FixedFromInt(4));
    return IsLedgeAt(position.x, y, 1, left) || IsLedgeAt(position.x, y, 0, left);
}

bool GameEntity::IsFacingPlayer() {
    const FixedVec2* player = environment ? environment->GetPlayerPosition() : nullptr;
    return player && IsFacingX(player->x);
}

bool GameEntity::IsFacingEntity(const Entity2D& other) {
    return IsFacingX(other.position.x);
}

// The boundary is one-sided: a point at exactly the entity's own x is faced when looking right but
// not when looking left.
bool GameEntity::IsFacingX(Fixed x) {
    return (flags & kFlag_FlipX) ? x < position.x : x >= position.x;
}

void GameEntity::SpawnBurnEffect() {
    if (!s_createBurnEffect || !layer) return;
    Entity2D* effect = s_createBurnEffect(*this);
    if (!effect) return;
    effect->position = position;
    effect->flags &= ~kFlag_Persistent;
    layer->AppendEffect(effect);
}

// The attacker pauses for four frames only if the target took the hit, and only for hair whip and
// lightning. A quiet delivery still does the damage but skips that pause.
bool GameEntity::DeliverAttack(GameEntity& target, const AttackRecord& record, bool quiet) {
    const bool landed = target.ReceiveAttack(record);
    if (landed && !quiet &&
        (record.kind == AttackRecord::kKind_HairWhip || record.kind == AttackRecord::kKind_Lightning))
        hitStopFrames = 4;
    return landed;
}

// Queues a copy, so the caller's record need not outlive the call. An attack id already in the
// list is refused, but lengthens the held record's guardFrames by one. Since processing takes one
// off again, an attack that keeps touching the entity stays remembered and hurts once.
bool GameEntity::ReceiveAttack(const AttackRecord& record) {
    if (!CanBeHit(record) || blinkFrames != 0) return false;
    for (AttackRecord* held = receivedHead; held; held = held->next) {
        if (held->attackId == record.attackId) {
            ++held->guardFrames;
            return false;
        }
    }
    AttackRecord* copy = new (std::nothrow) AttackRecord(record);
    if (!copy) return false;
    copy->prev = receivedTail;
    copy->next = nullptr;
    if (receivedTail)
        receivedTail->next = copy;
    else
        receivedHead = copy;
    receivedTail = copy;
    ++receivedCount;
    // Ends a running hit stop, so the next Update reaches ProcessReceivedAttacks instead of
    // returning early.
    hitStopFrames = 0;
    return true;
}

// Takes the record out of the list without deleting it; the caller still owns that step. Both end
// pointers are repaired, so removing the only record leaves head and tail null.
void GameEntity::UnlinkReceived(AttackRecord* record) {
    if (record->prev)
        record->prev->next = record->next;
    else
        receivedHead = record->next;
    if (record->next)
        record->next->prev = record->prev;
    else
        receivedTail = record->prev;
    record->prev = record->next = nullptr;
    --receivedCount;
}

void GameEntity::ClearReceivedAttacks() {
    while (AttackRecord* record = receivedHead) {
        UnlinkReceived(record);
        delete record;
    }
    receivedCount = 0;
}

// Applies each new record once and keeps it afterwards as a guard against the same attack id. With
// guardFrames at 8, eight passes count it down and the ninth deletes it, after which that id can
// land again. Returns whether a record was applied in this pass.
bool GameEntity::ProcessReceivedAttacks() {
    bool appliedNew = false;
    for (AttackRecord* record = receivedHead; record;) {
        // Read before the record can be deleted further down.
        AttackRecord* next = record->next;
        bool ignored = !CanTakeDamage(*record);
        // The test uses the entity's position, not its box: it must lie at least 7 px inside the
        // screen, or the attack is discarded.
        if (!ignored && offscreenImmune) {
            const FixedVec2 camera = CameraPosition();
            const Fixed left = camera.x + kOffscreenInset, top = camera.y + kOffscreenInset;
            const Fixed right = camera.x + FixedFromInt(g_screenWidth) - kOffscreenInset;
            const Fixed bottom = camera.y + FixedFromInt(g_screenHeight) - kOffscreenInset;
            ignored = position.x < left || position.x > right || position.y < top || position.y > bottom;
        }
        // Marking an ignored record as applied with no guard left sends it through the branch
        // below, which deletes it in this same pass.
        if (ignored) {
            record->applied = 1;
            record->guardFrames = 0;
        }
        if (record->applied) {
            if (record->guardFrames > 0) {
                --record->guardFrames;
            } else {
                UnlinkReceived(record);
                delete record;
            }
        } else {
            // Must come before TakeHit, which adds to guardFrames and may kill the entity. A
            // running effect takes a further impact; otherwise the hook creates a new one.
            if (slashImpactsEnabled && record->kind == AttackRecord::kKind_HairWhip && record->flags == 0) {
                const GameData& data = GameData::Get();
                const bool upgraded = data.TestList6Bit(SlotBits::kItemHairWhip1) ||
                                      data.TestList6Bit(SlotBits::kItemHairWhip2);
                if (slashImpacts)
                    slashImpacts->Append(*record, upgraded);
                else if (s_createSlashImpacts)
                    slashImpacts = s_createSlashImpacts(*this, *record, upgraded);
            }
            TakeHit(*record);
            record->applied = 1;
            appliedNew = true;
        }
        record = next;
    }
    return appliedNew;
}

void GameEntity::ResetTransform() {
    if (layer) scaleFactor = layer->GetParallaxScale().x;
    transform = FixedMat22{scaleFactor, 0, 0, scaleFactor};
}

// Turns one record into damage, knock-back and a state change. A source level with the entity's x
// counts as a hit from the front.
void GameEntity::TakeHit(AttackRecord& record) {
    FixedVec2 dir = record.knockDirection;
    if (dir.IsNonZero()) NormalizeFixed(dir, dir);
    const Fixed k = GetKnockback(record);
    const FixedVec2 push{FixedMulRound(dir.x, k), FixedMulRound(dir.y, k)};
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    const bool fromBehind = facingLeft ? record.source.x > position.x : record.source.x < position.x;
    const uint16_t damage = fromBehind ? GetDamageBack(record) : GetDamageFront(record);
    // Damage equal to the remaining health kills: with health 3, damage 2 leaves 1 and damage 3
    // goes to the kill branch. At health 0 neither branch runs, so a dead entity cannot be killed
    // or counted twice.
    if (damage < health) {
        health = uint16_t(health - damage);
        // Bit 1 of turnOnHit turns a surviving entity towards the source, and bit 2 turns a dying
        // one.
        if (turnOnHit & 1) SetFlipX(record.source.x < position.x);
        OnHurt(record);
        SetPushVelocity(push.x, push.y);
        acceleration.x = 0;
    } else if (health > 0) {
        health = 0;
        if (turnOnHit & 2) SetFlipX(record.source.x < position.x);
        // Elephant kills count only when the damage is exactly 3, while lightning kills count
        // whatever the damage.
        const bool counted = (record.kind == AttackRecord::kKind_Elephant && damage == 3) ||
                             record.kind == AttackRecord::kKind_Lightning;
        if (counted)
            CountKillTowardAchievement(record.kind == AttackRecord::kKind_Lightning ? kLightningKills
                                                                                    : kStomps);
        // The velocities are zeroed after OnKilled, so an override that wants the body to fly off
        // cannot do it by setting velocity or acceleration there.
        OnKilled(record);
        velocity = FixedVec2{};
        acceleration = FixedVec2{};
    }
    if (record.kind == AttackRecord::kKind_HairWhip || record.kind == AttackRecord::kKind_Lightning) {
        hitStopFrames = 4;
        // Eight more frames during which the same attack id is refused, on top of what repeated
        // contact adds.
        record.guardFrames = uint8_t(record.guardFrames + 8);
    } else {
        hitStopFrames = 0;
    }
}

void GameEntity::OnHurt(const AttackRecord& record) {
    (void)record;
    state = kState_Hurt;
    // Assigning kState_Hurt to an entity that is already hurt changes nothing by itself, so
    // forceEnter marks the new hit.
    forceEnter = 1;
}

void GameEntity::OnKilled(const AttackRecord& record) {
    (void)record;
    state = kState_Dead;
    forceEnter = 0;
}

// Pushes this entity out of the solid-flagged entities in the list and returns the contact bits of
// them together. The side is chosen from where the boxes were last frame; with no clear side,
// which includes coming from below, the least penetration decides.
uint32_t GameEntity::CollideWithFlaggedEntities(EntityList2D& list) {
    uint32_t all = 0;
    for (Entity2D* e = list.head; e; e = e->next) {
        if (e == this || !(e->flags & kFlag_Solid)) continue;
        // Read again for every list entry, since an earlier push may already have moved the
        // position.
        TileBody b = BodyBox();
        Grow(b, 1);
        CollisionBox other;
        e->GetCollisionBox(other, 0);
        const TileBody& o = other;
        if (!BoxesOverlap(b, o)) continue;
        uint32_t bits = 0;
        if (b.prevY + b.bottom <= o.prevY + o.top) {
            // b is one pixel larger than the real box, so the entity stops a pixel short. With the
            // other's top at 100 and a real bottom offset of 16, b.y becomes 100 - 17 = 83 and the
            // real bottom edge lies at 99.
            b.y = int16_t(o.y + o.top - b.bottom);
            bits = 8;
        } else if (b.prevX + b.right <= o.prevX + o.left) {
            b.x = int16_t(o.x + o.left - b.right);
            bits = 2;
        } else if (b.prevX + b.left >= o.prevX + o.right) {
            b.x = int16_t(o.x + o.right - b.left);
            bits = 1;
        } else {
            bits = ApplyLeast(b, PenetrationsOf(b, o), 0);
        }
        if (bits & 3) {
            velocity.x = 0;
            position.x = FixedFromInt(b.x);
        }
        if (bits & 12) {
            velocity.y = 0;
            position.y = FixedFromInt(b.y);
        }
        all |= bits;
    }
    return all;
}

// Snaps to the floor before resolving walls and ceilings, and works on a copy of the box; the
// position is written back only on the axis that made contact. Without a collision layer, old
// contacts are cleared rather than kept.
uint32_t GameEntity::CollideWithTiles() {
    if (!tileProbe.layer) {
        tileContacts = 0;
        return 0;
    }
    TileBody b = BodyBox();
    uint32_t r = SnapTileBodyToFloor(b, tileProbe, 3);
    r |= ResolveTileCollision(b, tileProbe, true);
    tileContacts = uint8_t(r);
    if (r & 12) {
        velocity.y = 0;
        // Sets the fraction to its maximum, 4095 of 4096, so even the smallest downward movement
        // reaches the next pixel row, where the floor can be met again.
        position.y = Fixed(uint32_t(FixedFromInt(b.y)) | 0xFFF);
    }
    if (r & 3) {
        velocity.x = 0;
        position.x = FixedFromInt(b.x);
    }
    return r;
}

// Picks a drop from one roll out of 100, with chances that lean towards what the player lacks. Low
// health is tested first and so wins over low magic. By default 0 to 5 is a heart, 6 to 9 magic,
// 10 to 54 a gem and the remaining 45 nothing.
DropChoice GameEntity::ChooseDrop(uint8_t health, uint8_t magic, uint8_t maxHealth, uint8_t maxMagic) {
    int gem = 45, magicChance = 4, heart = 6;
    if (health < 3) {
        gem = 25, magicChance = 4, heart = 24;
    } else if (magic < 5) {
        // Here 0 to 3 is a heart, 4 to 27 magic and 28 to 52 a gem, leaving 47 rolls without a
        // drop.
        gem = 25, magicChance = 24, heart = 4;
    } else if (health == maxHealth && magic == maxMagic) {
        gem = 50, magicChance = 3, heart = 3;
    }
    DropChoice choice;
    const int r = GameRand() % 100;
    if (r < heart) {
        choice.kind = DropChoice::kHeart;
        choice.size = 2;
    } else if (r < heart + magicChance) {
        choice.kind = DropChoice::kMagic;
        // One magic drop in twenty gets size 4. Gems get size 3 for one of eight values of the low
        // three bits.
        choice.size = GameRand() % 20 == 0 ? 4 : 2;
    } else if (r < heart + magicChance + gem) {
        choice.kind = DropChoice::kGem;
        choice.size = (GameRand() & 7) != 0 ? 2 : 3;
        choice.colour = uint8_t(GameRand() % 5);
    }
    return choice;
}

void GameEntity::DropItem() {
    const GameData& data = GameData::Get();
    const uint8_t slot = data.CurrentSlot();
    const uint8_t maxHealthNow = environment ? environment->PlayerMaxHealth() : 0;
    const uint8_t maxMagicNow = environment ? environment->PlayerMaxMagic() : 0;
    const DropChoice choice = ChooseDrop(data.Block()[kHealthOffset + slot],
                                         data.Block()[kMagicOffset + slot], maxHealthNow, maxMagicNow);
    if (choice.kind == DropChoice::kNone || !s_createDrop) return;
    GameEntity* item = s_createDrop(*this, choice);
    if (!item) return;
    // Both positions are set, so the item does not seem to have moved from its construction point
    // on its first frame.
    item->position = position;
    item->previousPosition = position;
    item->depth = 1;
    if (choice.kind == DropChoice::kHeart) {
        item->depthBias = 4;
        // Starts the heart upward at 4 px per frame.
        item->velocity.y = -16384;
    }
    // The layer's object list takes the item. Without a layer nothing would hold it, so it is
    // deleted here.
    if (layer)
        layer->AppendObject(item);
    else
        delete item;
}

// Samples one column at the entity's x: bit 1 for the top of the box, 2 for the middle, 4 for the
// last row inside. ApplyGravity reads these as how deep the entity is under water.
uint32_t GameEntity::ProbeWater() {
    const TileBody b = BodyBox();
    const int32_t x = FixedToInt(position.x);
    const int32_t top = b.y + b.top, bottom = b.y + b.bottom;
    uint32_t bits = 0;
    if (TileClassAt(x, top) == kClassWater) bits |= 1;
    if (TileClassAt(x, (top + bottom) / 2) == kClassWater) bits |= 2;
    if (TileClassAt(x, bottom - 1) == kClassWater) bits |= 4;
    return bits;
}

// Pushes b out of o and returns the contact bit of b. Last frame's positions decide the side,
// walls before landing, and the least penetration is the fallback. b keeps its one-pixel growth on
// return, so callers may use its x and y but not its edges.
uint32_t GameEntity::ResolveBoxOverlap(TileBody& b, const TileBody& o) {
    Grow(b, 1);
    if (!BoxesOverlap(b, o)) return 0;
    if (b.prevX + b.right <= o.prevX + o.left) {
        // A side contact needs more than a sliver of shared height. Trimming 3 px off top and
        // bottom lets a box that only clips a corner pass on to the landing test instead of being
        // stopped as if by a wall.
        b.top = int16_t(b.top + 3), b.bottom = int16_t(b.bottom - 3);
        const bool hit = BoxesOverlap(b, o);
        b.top = int16_t(b.top - 3), b.bottom = int16_t(b.bottom + 3);
        if (hit) {
            b.x = int16_t(o.x + o.left - b.right);
            return 2;
        }
    }
    if (b.prevX + b.left >= o.prevX + o.right) {
        b.top = int16_t(b.top + 3), b.bottom = int16_t(b.bottom - 3);
        const bool hit = BoxesOverlap(b, o);
        b.top = int16_t(b.top - 3), b.bottom = int16_t(b.bottom + 3);
        if (hit) {
            b.x = int16_t(o.x + o.right - b.left);
            return 1;
        }
    }
    if (b.prevY + b.bottom <= o.prevY + o.top) {
        // The same trimming across the width: a box that hangs on by its outermost pixels does not
        // land.
        b.left = int16_t(b.left + 3), b.right = int16_t(b.right - 3);
        const bool hit = BoxesOverlap(b, o);
        b.left = int16_t(b.left - 3), b.right = int16_t(b.right + 3);
        if (hit) {
            b.y = int16_t(o.y + o.top - b.bottom);
            return 8;
        }
    }
    // Without last frame's help, only a real overlap of the original boxes counts, not the
    // one-pixel margin.
    Grow(b, -1);
    if (!BoxesOverlap(b, o)) {
        Grow(b, 1);
        return 0;
    }
    Grow(b, 1);
    const Penetrations p = PenetrationsOf(b, o);
    // Edges that merely touch are not pushed, and neither is a bottom penetration of 2 px or less.
    if (p.pR == 0 || p.pL == 0 || p.pT == 0 || p.pB <= 2) return 0;
    // A top contact is moved 4 px less than its penetration; PushOutOfSolid adds those 4 px to the
    // position afterwards.
    return ApplyLeast(b, p, 4);
}

void GameEntity::CollideAsSolid(GameEntity& other) {
    if (other.ignoresSolids) return;
    PushOutOfSolid(other, BodyBox(), SolidPushRules{});
}

// Moves the other entity out of this solid and records the contact on both, mirrored on this side.
// Bit 1 of solidMode selects the full box test and wins over bit 2, which uses LandOnBox alone.
// Returns the other entity's contact bits, or 0 if it was left untouched.
uint32_t GameEntity::PushOutOfSolid(GameEntity& other, const TileBody& mine, const SolidPushRules& rules) {
    TileBody ob = other.BodyBox();
    uint32_t a = 0;
    if (solidMode & 1)
        a = ResolveBoxOverlap(ob, mine);
    else if (solidMode & 2)
        a = LandOnBox(ob, mine);
    if (!a) return 0;
    solidContacts = uint8_t(solidContacts | OppositeBits(a));
    other.solidContacts = uint8_t(other.solidContacts | a | rules.extraContact);
    if (a & rules.carryContacts) {
        // The solid's velocity becomes the rider's offset for its next Move. Update clears it, so
        // the ride ends when the contact is no longer reported.
        other.carryOffset = velocity;
        other.OnSolidContact(*this);
    }
    // The pushed entity takes over the solid's fraction of a pixel. Both then cross pixel borders
    // in the same frame, and a rider does not jitter against a slowly moving solid.
    if (a & 3) other.position.x = Fixed(uint32_t(FixedFromInt(ob.x)) | (uint32_t(position.x) & 0xFFF));
    if (a & 12) {
        // With keepsJumpVelocity, state 6 keeps its vertical speed on either contact, and state 5
        // only on a top contact while not moving up. Otherwise the contact stops the entity.
        const bool keeps = rules.keepsJumpVelocity &&
                           (other.state == 6 || (other.state == 5 && (a & 4) && other.velocity.y >= 0));
        if (!keeps) other.velocity.y = 0;
        other.position.y = Fixed(uint32_t(FixedFromInt(ob.y)) | (uint32_t(position.y) & 0xFFF));
        if (a & 4) other.position.y = FixedWrapAdd(other.position.y, 16384);
    }
    return a;
}

void GameEntity::RestartAnimation(const AnimSequenceDesc* sequence) {
    ContinueAnimation(sequence);
    BindSpriteAnimationDefault(sequence);
    StepAnimation();
}

// Moves the entity one playfield on or back, and does nothing at the last one in that direction.
// The environment is told first; then SetLayer converts the position, so the location saved below
// is in the new layer's coordinates.
void GameEntity::ChangePlayfield(bool forward) {
    if (!environment) return;
    EntityLayer* target =
        forward ? environment->GetNextPlayfield(layer) : environment->GetPreviousPlayfield(layer);
    if (!target) return;
    environment->OnPlayfieldChanged(target);
    SetLayer(target);
    qzPrintf("%s\n", target->GetName());
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    location.x = position.x;
    location.y = position.y;
    data.SetLocation(location);
}

// Keeps the entity at the same place on screen: the position goes to the screen through the old
// layer and back through the new one, so both conversions must surround the assignment. The tile
// probe has to follow, or collision would go on using the old layer's tiles.
void GameEntity::SetLayer(EntityLayer* newLayer) {
    if (solidMode && layer) layer->RemoveSolid(this);
    const FixedVec2 screen = LayerToScreen(position);
    layer = newLayer;
    position = ScreenToLayer(screen);
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    UpdateDrawDepth();
}

FixedVec2 GameEntity::LayerToScreen(const FixedVec2& point) const {
    return layer ? layer->LayerToScreen(point, CameraPosition()) : point;
}

FixedVec2 GameEntity::ScreenToLayer(const FixedVec2& point) const {
    return layer ? layer->ScreenToLayer(point, CameraPosition()) : point;
}

void GameEntity::GetScreenPosition(FixedVec2& out) const {
    out = LayerToScreen(position);
}

// Moves each colour byte towards the target by whole steps and returns true once it is reached.
// With a step of 8, a byte at 10 and a target of 25 goes to 18 and then to 25 without
// overshooting. A fadeSpeed below 4096 rounds to a step of 0 and changes nothing.
bool GameEntity::FadeTint() {
    SpriteGraphic* graphic = Graphic(sprite.get());
    if (!graphic) return false;
    if (!fadeTint || graphic->color == targetColour) return graphic->color == targetColour;
    const int32_t step = fadeSpeed / 4096;
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        int32_t c = int32_t(graphic->color >> shift & 0xFF);
        const int32_t t = int32_t(targetColour >> shift & 0xFF);
        if (c < t)
            c = c + step > t ? t : c + step;
        else if (c > t)
            c = c - step < t ? t : c - step;
        c = c < 0 ? 0 : (c > 255 ? 255 : c);
        out |= uint32_t(c) << shift;
    }
    graphic->color = out;
    return out == (targetColour & 0xFFFFFF);
}

// The margins widen the screen rectangle on both sides, negative ones narrow it, and points on the
// border count as inside.
bool GameEntity::IsPointOnScreen(Fixed x, Fixed y, Fixed mx, Fixed my) const {
    const FixedVec2 camera = CameraPosition();
    return x >= camera.x - mx && x <= camera.x + FixedFromInt(g_screenWidth) + mx && y >= camera.y - my &&
           y <= camera.y + FixedFromInt(g_screenHeight) + my;
}

// Box 4 stands for the bare position. For other boxes the point nearest the screen's centre is
// tested, so a box larger than the screen still counts as visible when none of its corners is.
bool GameEntity::IsOnScreen(uint32_t box, Fixed mx, Fixed my) {
    if (box == 4) return IsPointOnScreen(position.x, position.y, mx, my);
    CollisionBox b;
    GetCollisionBox(b, box);
    const FixedVec2 camera = CameraPosition();
    const Fixed cx = camera.x + FixedFromInt(g_screenWidth / 2),
                cy = camera.y + FixedFromInt(g_screenHeight / 2);
    const Fixed left = FixedFromInt(b.x + b.left), right = FixedFromInt(b.x + b.right);
    const Fixed top = FixedFromInt(b.y + b.top), bottom = FixedFromInt(b.y + b.bottom);
    const Fixed x = left > cx ? left : (right < cx ? right : cx);
    const Fixed y = top > cy ? top : (bottom < cy ? bottom : cy);
    return IsPointOnScreen(x, y, mx, my);
}

// Returns true when the line is blocked, by a solid tile or by the given entity, and false when it
// is clear. outPoint receives the blocking point or the far end, and outEntity is set only when
// the entity is what blocks. A line of zero length, or one starting inside the entity's box, also
// returns true.
bool GameEntity::HasLineOfSight(GameEntity* entity, FixedVec2* outPoint, GameEntity** outEntity, Fixed x0,
                                Fixed y0, Fixed x1, Fixed y1) {
    if (outEntity) *outEntity = nullptr;
    const FixedVec2 start{x0, y0};
    const Fixed dx = x1 - x0, dy = y1 - y0;
    const Fixed length = FixedDistance(start, FixedVec2{x1, y1});
    if (length == 0) {
        if (outPoint) *outPoint = start;
        return true;
    }
    const FixedVec2 dir{FixedDiv(dx, length), FixedDiv(dy, length)};
    // Walks in steps of 4 px (16384) until it meets a solid tile.
    FixedVec2 step{FixedMul(dir.x, 16384), FixedMul(dir.y, 16384)};
    FixedVec2 end{x1, y1};
    FixedVec2 walker = start;
    bool tileHit = false;
    FixedVec2 hit;
    int hits = 0;
    auto passed = [&](Fixed w, Fixed s, Fixed e) { return (s > 0 && w > e) || (s < 0 && w < e); };
    // Each 1 px step moves at least one axis by a pixel's part; a broken line cannot run for ever.
    for (uint32_t guard = 0; guard < (1u << 20); ++guard) {
        if (passed(walker.x, step.x, end.x) || passed(walker.y, step.y, end.y)) break;
        if (TileClassAt(FixedToInt(walker.x), FixedToInt(walker.y)) == kClassSolid) {
            if (hits++ == 0) {
                // On the first hit it goes back one long step and continues in steps of 1 px, so
                // the second hit gives the wall's position to about a pixel without walking the
                // whole line that finely.
                walker.x -= step.x, walker.y -= step.y;
                step = dir;
                if (!step.IsNonZero())
                    step = FixedVec2{dx > 0 ? 1 : (dx < 0 ? -1 : 0), dy > 0 ? 1 : (dy < 0 ? -1 : 0)};
            } else {
                hit = walker;
                end = walker;
                tileHit = true;
                break;
            }
        }
        walker.x += step.x, walker.y += step.y;
    }
    FixedVec2 blockPoint = hit;
    bool blocked = tileHit;
    if (entity) {
        CollisionBox box;
        entity->GetCollisionBox(box, 0);
        const Fixed left = FixedFromInt(box.x + box.left), right = FixedFromInt(box.x + box.right);
        const Fixed top = FixedFromInt(box.y + box.top), bottom = FixedFromInt(box.y + box.bottom);
        if (x0 >= left && x0 <= right && y0 >= top && y0 <= bottom) {
            if (outPoint) *outPoint = start;
            if (outEntity) *outEntity = entity;
            return true;
        }
        // The entity is looked for only up to the wall, if there is one.
        const Fixed endX = tileHit ? end.x : x1, endY = tileHit ? end.y : y1;
        auto before = [](Fixed from, Fixed at, Fixed to) {
            return from <= to ? at >= from && at <= to : at <= from && at >= to;
        };
        bool crossed = false;
        FixedVec2 crossing;
        if (dx != 0) {
            const Fixed m = FixedDiv(dy, dx);
            const Fixed c = y0 - FixedMul(m, x0);
            // Solves the line as y = m * x + c at the vertical side nearest the start. The result
            // counts only if it lies within the box's height and between the start and the end.
            const Fixed sideX = x0 < left ? left : right;
            const Fixed y = FixedMul(m, sideX) + c;
            qzPrintf("LOS: end.x(%d) > x(%d) &&&& y(%d) < bottom(%d) &&&& y(%d) > top(%d)\n",
                     FixedToInt(endX), FixedToInt(sideX), FixedToInt(y), FixedToInt(bottom), FixedToInt(y),
                     FixedToInt(top));
            if (y > top && y < bottom && before(x0, sideX, endX)) {
                crossed = true;
                crossing = FixedVec2{sideX, y};
            }
            // A shallow line can have a slope that rounds to 0 although dy is not 0; the second
            // test prevents dividing by it. When both a vertical and a horizontal side are
            // crossed, the nearer crossing is kept.
            if (dy != 0 && m != 0) {
                const Fixed sideY = y0 < top ? top : bottom;
                const Fixed x = FixedDiv(sideY - c, m);
                const FixedVec2 p{x, sideY};
                if (x > left && x < right && before(y0, sideY, endY) &&
                    (!crossed || SquaredDistance(start, p) < SquaredDistance(start, crossing))) {
                    crossed = true;
                    crossing = p;
                }
            }
        } else {
            const Fixed sideY = y0 < top ? top : bottom;
            if (x0 > left && x0 < right && before(y0, sideY, endY)) {
                crossed = true;
                crossing = FixedVec2{x0, sideY};
            }
        }
        // An entity standing behind the wall does not block: its crossing must be nearer than the
        // tile hit.
        if (crossed && (!tileHit || SquaredDistance(start, crossing) < SquaredDistance(start, hit))) {
            blocked = true;
            blockPoint = crossing;
            if (outEntity) *outEntity = entity;
        }
    }
    if (blocked) {
        if (outPoint) *outPoint = blockPoint;
        qzPrintf("Collided: %d, %d\n", FixedToInt(blockPoint.x), FixedToInt(blockPoint.y));
        qzPrintf("LOS = FALSE\n");
        return true;
    }
    if (outPoint) *outPoint = FixedVec2{x1, y1};
    qzPrintf("LOS = TRUE\n");
    return false;
}

// Rounds x to the nearest multiple of 4 and y to the nearest multiple of 8, halves going up, then
// adds dy pixels. The double remainder keeps rx and ry positive left of and above the origin: x =
// -3 gives rx = 1 and snaps to -4, and y = 13 gives ry = 5 and snaps to 16.
void GameEntity::SnapToGrid(int32_t dy) {
    int32_t px = FixedToInt(position.x), py = FixedToInt(position.y);
    const int32_t rx = ((px % 4) + 4) % 4, ry = ((py % 8) + 8) % 8;
    px = px - rx + (rx >= 2 ? 4 : 0);
    py = py - ry + (ry >= 4 ? 8 : 0) + dy;
    position = FixedVec2{FixedFromInt(px), FixedFromInt(py)};
}

// Tests a rectangle, not a circle, with its border included. The differences are taken in 64 bits,
// so distant points cannot wrap round and appear near.
bool GameEntity::IsNearPoint(Fixed px, Fixed py, Fixed rx, Fixed ry) const {
    return std::llabs(int64_t(position.x) - px) <= rx && std::llabs(int64_t(position.y) - py) <= ry;
}

bool GameEntity::IsWallAhead() {
    const TileBody b = BodyBox();
    const int32_t x = (flags & kFlag_FlipX) ? b.x + b.left - 1 : b.x + b.right + 1;
    return TileClassAt(x, b.y + b.bottom) == kClassSolid;
}

namespace {
// Steps towards the target and stops on it. The comparison is done in 64 bits so that a value near
// the limits of Fixed cannot overflow past the test.
Fixed Approach(Fixed v, Fixed target, Fixed step) {
    if (v > target) return int64_t(v) - step < target ? target : v - step;
    if (v < target) return int64_t(v) + step > target ? target : v + step;
    return v;
}
} // namespace

void GameEntity::ApproachVelocityX(Fixed target, Fixed step) {
    velocity.x = Approach(velocity.x, target, step);
}

void GameEntity::ApproachVelocityY(Fixed target, Fixed step) {
    velocity.y = Approach(velocity.y, target, step);
}

// Combines drag towards rest with an acceleration that depends on how much of the box is in water.
// With the top submerged, or just the middle, the acceleration points up and the entity floats;
// otherwise it falls.
void GameEntity::ApplyGravity() {
    const uint32_t w = ProbeWater();
    if (w & 1) {
        ApproachVelocityY(0, 304);
        acceleration.y = -410;
    } else if (w & 2) {
        ApproachVelocityY(0, 1088);
        acceleration.y = -1024;
    } else {
        // Up to 2 px per frame (8192) the drag of 640 is weaker than the acceleration of 1024, and
        // the fall speeds up. Above that, the drag of 2048 is stronger, so the speed settles
        // around 2 px per frame.
        ApproachVelocityY(0, velocity.y <= 8192 ? 640 : 2048);
        acceleration.y = 1024;
    }
    // Near the surface and slower than 1 px per frame, the entity comes to rest instead of bobbing
    // between buoyancy and gravity.
    if (acceleration.y != 0 && std::abs(velocity.y) < 4096 && IsAtWaterSurface()) {
        ApproachVelocityY(0, 1536);
        acceleration.y = 0;
    }
}

// The surface is where the box's middle row is dry and the row beneath it is water.
bool GameEntity::IsAtWaterSurface() {
    const TileBody b = BodyBox();
    const int32_t x = FixedToInt(position.x);
    const int32_t mid = (b.y + b.top + b.y + b.bottom) / 2;
    return TileClassAt(x, mid + 1) == kClassWater && TileClassAt(x, mid) != kClassWater;
}

// Caps the health at maxHealth. The 32-bit sum cannot wrap as a 16-bit one would. The return value
// is maxHealth, not the new health.
uint16_t GameEntity::AddHealth(uint16_t n) {
    const uint32_t h = uint32_t(health) + n;
    health = uint16_t(h > maxHealth ? maxHealth : h);
    return maxHealth;
}

// Darkens the sprite by the shadow tiles near its front, from one point near the head and one near
// the feet. Two open points use the weak table each, a single open one the strong table: two tiles
// of id 8 give 255 - 64 - 64 = 127, and one beside a wall gives 255 - 128 = 127 as well.
void GameEntity::ApplyTileShade() {
    // The last shade stays valid while the entity stands still, but the first frame of a state
    // computes it anew.
    if (position == previousPosition && framesInState != 0) return;
    shade = 255;
    const TileBody b = BodyBox();
    const bool left = (flags & kFlag_FlipX) != 0;
    const int32_t front = left ? b.x + b.left : b.x + b.right;
    const int32_t inward = left ? 1 : -1;
    const TileType* a = TileAt(front + 4 * inward, b.y + b.top + 8);
    const TileType* c = TileAt(front + 12 * inward, b.y + b.bottom - 7);
    const bool openA = IsOpenClass(a), openC = IsOpenClass(c);
    if (openA && openC)
        shade = uint8_t(255 - ShadowDarkening(a, false) - ShadowDarkening(c, false));
    else if (openA)
        shade = uint8_t(255 - ShadowDarkening(a, true));
    else if (openC)
        shade = uint8_t(255 - ShadowDarkening(c, true));
}

void GameEntity::TiltToSlope() {
    // The first solid pixel row within 8 px of the feet, under each side of the box.
    const TileBody b = BodyBox();
    auto ground = [&](int32_t x) {
        const int32_t feet = b.y + b.bottom;
        for (int32_t y = feet - 8; y <= feet + 8; ++y) {
            const uint32_t c = TileClassAt(x, y);
            if (c == kClassSolid || c == kClassFloor) return y;
        }
        return INT32_MIN;
    };
    const int32_t l = ground(b.x + b.left), r = ground(b.x + b.right);
    // Ground missing under either side, or a box without width, levels the sprite; the width is
    // also the divisor of the slope.
    if (l == INT32_MIN || r == INT32_MIN || b.right <= b.left) {
        angle = 0;
        return;
    }
    // Ground 8 px lower on the right over a box 16 px wide gives atan2(8, 16), about 26.6 degrees.
    angle = FixedAtan2(FixedFromInt(r - l), FixedFromInt(b.right - b.left));
}

RoomFlag* GameEntity::GetRoomFlagBank1(uint32_t id) {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    return table ? table->GetVisible(1, id) : nullptr;
}

// Places an existing entity as the constructor does a new one, with equal old and new positions.
// Contacts from the former place are dropped, and the caller picks the tile classes it collides
// with.
void GameEntity::PlaceByRecord(const LevelObjectRecord& record, uint32_t tileClasses) {
    objectType = record.type;
    position = previousPosition = record.Position();
    tileContacts = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = tileClasses;
}

bool GameEntity::IsWatchedFlagVisible() {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    return table && table->GetVisible(flagRef.bank, flagRef.firstId);
}

bool GameEntity::RaiseSecondFlag() {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    return table && table->Raise(flagRef.bank, flagRef.secondId);
}

// Returns a number from start up to but not including end, or start itself for an empty or
// reversed range. Spans beyond 32767 scale the random number instead of taking a remainder, which
// could not reach the upper part.
int32_t GameEntity::RandomIntInRange(int32_t start, int32_t end) {
    const int64_t span = int64_t(end) - start;
    if (span <= 0) return start;
    int64_t r = span > 32767 ? start + int64_t(double(GameRand()) / 32767.0 * double(span))
                             : start + GameRand() % span;
    // A random value of 32767 makes the ratio 1 and gives end itself, so the result is pulled back
    // inside the range.
    if (r >= end) r = int64_t(end) - 1;
    return int32_t(r);
}

// Looks 2 px outside the chosen side, 8 px below the top and 7 px above the bottom of the box. Bit
// 1 reports the upper point and bit 4 the lower.
uint32_t GameEntity::ProbeFrontTileId34(bool right) {
    const TileBody b = BodyBox();
    const int32_t x = right ? b.x + b.right + 2 : b.x + b.left - 2;
    uint32_t out = 0;
    const TileType* top = TileAt(x, b.y + b.top + 8);
    const TileType* bottom = TileAt(x, b.y + b.bottom - 7);
    if (top && top->id == 34) out |= 1;
    if (bottom && bottom->id == 34) out |= 4;
    return out;
}

// Bit 1 is the first row inside the top of the box; bit 4 is a quarter of the box's height above
// the entity's position.
uint32_t GameEntity::ProbeTileClass3() {
    const TileBody b = BodyBox();
    const int32_t x = FixedToInt(position.x);
    const int32_t height = b.bottom - b.top;
    uint32_t out = 0;
    if (TileClassAt(x, b.y + b.top + 1) == 3) out |= 1;
    if (TileClassAt(x, FixedToInt(position.y) - height / 4) == 3) out |= 4;
    return out;
}

// Flags of the tile in the row just under the box, shifted by dx and dy pixels; 0 where there is
// no tile.
uint32_t GameEntity::GetGroundTileFlags(int32_t dx, int32_t dy) {
    const TileBody b = BodyBox();
    const TileType* type = TileAt(FixedToInt(position.x) + dx, b.y + b.bottom + dy + 1);
    return type ? type->flags : 0;
}

// Accepts ids 25 to 33 without 29 and 30 on floor tiles, and the same pattern 17 higher, 42 to 50
// without 46 and 47, on solid ones.
bool GameEntity::MatchesFootTileIds() {
    const TileBody b = BodyBox();
    const TileType* t = TileAt(FixedToInt(position.x), b.y + b.bottom + 1);
    if (!t) return false;
    if (t->Class() == kClassFloor) return t->id >= 25 && t->id <= 33 && t->id != 29 && t->id != 30;
    if (t->Class() == kClassSolid) return t->id >= 42 && t->id <= 50 && t->id != 46 && t->id != 47;
    return false;
}

// Floor-class tiles count as free, except id 23; otherwise only a solid tile blocks.
bool GameEntity::IsFreeBelow() {
    const TileBody b = BodyBox();
    const TileType* t = TileAt(FixedToInt(position.x), b.y + b.bottom + 1);
    return !t || (t->Class() != kClassSolid && t->id != 23);
}

bool GameEntity::IsOnTileId11Or14() {
    const TileBody b = BodyBox();
    const TileType* t = TileAt(FixedToInt(position.x), b.y + b.bottom + 1);
    return t && (t->id == 11 || t->id == 14);
}

// Tests under the middle and both edges of the box, so an entity hanging over an edge still counts
// as standing on the floor. Id 30 is left out although it has the floor class.
bool GameEntity::IsOnClass6Ground() {
    const TileBody b = BodyBox();
    const int32_t y = b.y + b.bottom + 1;
    for (int32_t x : {int32_t(FixedToInt(position.x)), int32_t(b.x + b.left), int32_t(b.x + b.right)}) {
        const TileType* t = TileAt(x, y);
        if (t && t->Class() == kClassFloor && t->id != 30) return true;
    }
    return false;
}

// Looks 6 px above the box at two points 3 px in from its sides, so a wall beside the entity is
// not taken for a ceiling. Solid tiles are tested first, then the layer's objects.
bool GameEntity::IsCeilingAbove() {
    const TileBody b = BodyBox();
    const int32_t y = b.y + b.top - 6;
    const int32_t xs[2] = {b.x + b.left + 3, b.x + b.right - 3};
    for (int32_t x : xs)
        if (TileClassAt(x, y) == kClassSolid) return true;
    EntityList2D* list = layer ? layer->GetObjectList() : nullptr;
    if (!list) return false;
    for (Entity2D* e = list->head; e; e = e->next) {
        if (!(e->classFlags & kClassGameEntity)) continue;
        GameEntity& other = static_cast<GameEntity&>(*e);
        const uint32_t t = other.objectType;
        // Only objects that are solid at the moment and of these types count as ceilings; others
        // overhead are ignored.
        if (!other.solidMode || !(t == 25 || t == 86 || (t >= 135 && t <= 138))) continue;
        const TileBody o = other.BodyBox();
        for (int32_t x : xs)
            if (x >= o.x + o.left && x <= o.x + o.right && y >= o.y + o.top && y <= o.y + o.bottom)
                return true;
    }
    return false;
}
