/*
 * Runs one scrolling level layer: its tile picture, the entities living on it, its solids and its
 * spawn zones. Update steps the entity lists and zones, then sorts the solids and lets them push
 * the player and other entities out. UpdateCamera turns the camera position into the scroll, scale
 * and alpha that Draw and the two coordinate conversions read, so those reflect its latest call.
 * The Start methods only record a tween's ends and speed; UpdateCamera advances it. Solids form a
 * linked list threaded through the entities themselves, with an entity's solidMode marking
 * membership.
 */
#include "game/world/GameLayer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qzLog.h"
#include "game/core/Rect.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/Entity2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/GameEntity.h"

namespace {

// The ease of a u16 phase: 0..0x7fff is a quarter turn of the sine table.
Fixed Ease(uint16_t phase) {
    return SinCosTable[phase / 32].sin;
}

// The step of a one-shot ease: false when it ends this frame (the phase would pass 0x7fff).
bool AdvancePhase(uint16_t& phase, uint16_t speed) {
    // Tested before adding, so the u16 sum can't wrap and the phase stays at or below 0x7ffe,
    // table index 1023. With speed 1024 the phase reaches 31744 after 31 calls, and the 32nd
    // returns false.
    if (speed >= uint16_t(0x7fff - phase)) return false;
    phase = uint16_t(phase + speed);
    return true;
}

// Runs from base - amplitude up to base, quick at first and slowing: with base 0 and amplitude 8
// px it starts near -8 px and settles at 0.
Fixed WobbleAxis(Fixed base, Fixed amplitude, uint16_t phase) {
    return FixedWrapSub(FixedWrapAdd(base, FixedMulRound(amplitude, Ease(phase))), amplitude);
}

} // namespace

GameLayer::GameLayer(const char* layerName, ScenePaletteNode* layerPalette, bool withCollision) {
    if (layerName) name = layerName;
    Load(layerName, layerPalette);
    alpha = 31;
    if (layerName && (std::strstr(layerName, "_pf") || std::strstr(layerName, "_mf")))
        playfieldOrMidground = 1;
    // Without this the collision pointer stays empty, so a purely visual layer carries no tile
    // classes to query.
    if (withCollision) collision = std::make_unique<Zd::CollisionLayer>(layerName);
}

GameLayer::~GameLayer() {
    // The ripple owns the wave this points at, so the tile layer lets go of it before the ripple
    // is freed.
    tileLayer.wave = nullptr;
    // Clearing solidMode as well as the links makes a later RemoveSolid on these entities return
    // at once, instead of unlinking from the emptied list and taking the count below zero. The
    // next link is read before it is cleared.
    for (GameEntity* e = solidHead; e;) {
        GameEntity* next = e->solidNext;
        e->solidPrev = e->solidNext = nullptr;
        e->solidMode = 0;
        e = next;
    }
    solidHead = solidTail = nullptr;
    solidCount = 0;
    // The enemies go before their zones, so none counts itself out of a deleted zone.
    for (EntityList2D& list : lists) list.DeleteAll();
    zones.Clear();
}

void GameLayer::Update() {
    static constexpr List kOrder[kListCount] = {kList_Projectiles, kList_Enemies, kList_ItemGet,
                                                kList_Effects,     kList_Pickups, kList_Background,
                                                kList_Scripted,    kList_Npcs};
    for (List l : kOrder) lists[l].UpdateAll();
    zones.Update();
    if (!solidHead) return;
    // Solids are handled after all lists have moved, so contacts use this frame's positions. The
    // order is largest y first, which decides whose push is applied last.
    SortSolidsByY();
    GameEntity* player = playerInfo ? playerInfo->player : nullptr;
    // The player is pushed only by solids of the layer she stands on; the cast makes the pointers
    // comparable.
    const bool playerHere = player && player->layer == static_cast<EntityLayer*>(this) && player->state != 14;
    // Gathered afresh each frame, after updates and zones have run, so the set holds only entities
    // still in the lists. Solids are left out and so don't push one another; the class flag is
    // what permits the downcast.
    neighbours.Clear();
    for (List l : {kList_Projectiles, kList_Enemies, kList_Pickups})
        for (Entity2D* e = lists[l].head; e; e = e->next)
            if (e->classFlags & GameEntity::kClassGameEntity) {
                auto* other = static_cast<GameEntity*>(e);
                if (other->solidMode == 0) neighbours.Add(other);
            }
    for (GameEntity* solid = solidHead; solid;) {
        // Read before the collision calls, so the walk can go on if a contact takes this solid out
        // of the list.
        GameEntity* next = solid->solidNext;
        if (playerHere && player != solid) solid->CollideAsSolid(*player);
        neighbours.Push(*solid);
        solid = next;
    }
}

// Stable: solids at one height keep their order.
void GameLayer::SortSolidsByY() {
    // Sorts a separate array of pointers, then rebuilds both link directions from it. Heights 100,
    // 180, 100 become 180, 100, 100, with the two equal ones in their former order. The last link
    // must be cut afterwards, since the new tail may still point at an old successor.
    sortedSolids.clear();
    for (GameEntity* e = solidHead; e; e = e->solidNext) sortedSolids.push_back(e);
    std::stable_sort(sortedSolids.begin(), sortedSolids.end(),
                     [](const GameEntity* a, const GameEntity* b) { return a->position.y > b->position.y; });
    GameEntity* prev = nullptr;
    for (GameEntity* e : sortedSolids) {
        e->solidPrev = prev;
        if (prev)
            prev->solidNext = e;
        else
            solidHead = e;
        prev = e;
    }
    if (prev) prev->solidNext = nullptr;
    solidTail = prev;
}

void GameLayer::DrawEntities(Camera2D& camera) {
    // The same order as Update except at the end: NPCs are drawn before scripted entities, though
    // updated after them.
    static constexpr List kOrder[kListCount] = {kList_Projectiles, kList_Enemies, kList_ItemGet,
                                                kList_Effects,     kList_Pickups, kList_Background,
                                                kList_Npcs,        kList_Scripted};
    for (List l : kOrder) DrawVisibleEntities(lists[l], camera);
}

void GameLayer::Draw() {
    if (active) {
        TileLayerEntity::Draw();
        return;
    }
    // An inactive layer still gets its view set, even at alpha 0. The floor is taken after
    // negating, so a scroll of 10.25 px gives -11, not -10.
    tileLayer.SetView(transform, FixedVec2{FixedFloor(-scroll.x), FixedFloor(-scroll.y)}, layerFlags);
    if (alpha != 0) tileLayer.Draw(GetPriority(), alpha);
}

int32_t GameLayer::GetPriority() const {
    return depthOverride ? int32_t(depthOverrideValue) : DepthKeyToLayerDepth(int32_t(depthKey));
}

void GameLayer::UpdateCamera(const Camera2D& camera) {
    if (camera.clampEnabled) {
        g_screenWidth = 256;
        g_screenHeight = 192;
        tileLayer.loadValues[0] = 0.0f;
        // A room exactly one screen wide or high clears the second too.
        const Fixed w = camera.bounds.right - camera.bounds.left,
                    h = camera.bounds.bottom - camera.bounds.top;
        if ((w >= 256 * kFixedOne && w < 257 * kFixedOne) || (h >= 192 * kFixedOne && h < 193 * kFixedOne))
            tileLayer.loadValues[1] = 0.0f;
    }
    if (distanceFade) {
        const FixedVec2* player = playerInfo ? playerInfo->position : nullptr;
        if (playerInfo && playerInfo->transforming) {
            alpha = 31;
        } else {
            // One alpha level is lost per full 10 px below the threshold: with target 31 and the
            // player 50 px below, alpha is 26; 9 px below it is still 31. The 64-bit value keeps
            // the subtraction from overflowing, and the result stops at 0.
            int64_t value = fadeTarget;
            if (player && player->y > fadeThreshold)
                value -= (int64_t(player->y) - fadeThreshold) / (10 * kFixedOne);
            alpha = uint32_t(value < 0 ? 0 : value);
        }
    }
    if (wobbleActive) {
        if (!AdvancePhase(wobblePhase, wobbleSpeed)) {
            // Takes the exact base on the last frame, so no rounding remainder of the ease is left
            // in the offset.
            wobbleOffset = wobbleBase;
            wobbleActive = 0;
        } else {
            wobbleOffset.x = WobbleAxis(wobbleBase.x, wobbleAmplitude.x, wobblePhase);
            wobbleOffset.y = WobbleAxis(wobbleBase.y, wobbleAmplitude.y, wobblePhase);
        }
    }
    if (scaleTweenActive) {
        if (!AdvancePhase(scalePhase, scaleSpeed)) {
            scale = targetScale;
            scaleTweenActive = 0;
        } else {
            // Counts back from the target: going from 1 to 2, the delta is 1, and at phase 0x4000
            // the ease is about 0.707, giving a scale of about 1.707.
            scale = FixedWrapAdd(FixedWrapSub(targetScale, scaleDelta),
                                 FixedMulRound(scaleDelta, Ease(scalePhase)));
        }
    }
    transform = FixedMat22{scale, 0, 0, scale};
    const Fixed halfW = 128 * kFixedOne, halfH = 96 * kFixedOne;
    // Re-expresses the centre for the new parallax before the old one is overwritten. With centre
    // 178 px, parallax 0.5 and scale 1: (178 - 128) / 0.5 = 100, then 100 * 1 + 128 = 228. A zero
    // parallax can't be divided by and leaves the centre alone.
    if (followScaleX) {
        if (cameraAttached && parallaxScale.x != 0)
            centreOffset.x =
                FixedWrapAdd(FixedMulRound(scale, FixedDiv(centreOffset.x - halfW, parallaxScale.x)), halfW);
        parallaxScale.x = scale;
    }
    if (followScaleY) {
        if (cameraAttached && parallaxScale.y != 0)
            centreOffset.y =
                FixedWrapAdd(FixedMulRound(scale, FixedDiv(centreOffset.y - halfH, parallaxScale.y)), halfH);
        parallaxScale.y = scale;
    }
    // Nothing at scale 1; an extent of 100 px at scale 1.5 gives 50 px.
    if (scaleOffsetsActive) {
        scaleOffset.x = FixedMulRound(parallaxExtent.x, scale - kFixedOne);
        scaleOffset.y = FixedMulRound(parallaxExtent.y, scale - kFixedOne);
    }
    // Undoes the anchor equation of AttachCamera at the current scale, so an unchanged scale gives
    // back the same offset and attaching causes no jump. It needs this frame's centre and scale
    // offsets, hence its place after them.
    if (cameraAttached) {
        cameraOffset.x =
            FixedWrapSub(FixedWrapSub(FixedMulRound(cameraAnchor.x, scale), centreOffset.x), scaleOffset.x);
        cameraOffset.y =
            FixedWrapSub(FixedWrapSub(FixedMulRound(cameraAnchor.y, scale), centreOffset.y), scaleOffset.y);
    }
    // Comes after the distance fade, so a running tween overrides the alpha set there. The end
    // test depends on the step's sign, and an overshoot is cut back to the target.
    if (alphaTweenActive) {
        alphaValue = FixedWrapAdd(alphaValue, alphaStep);
        if ((alphaStep >= 0 && alphaValue >= alphaTarget) || (alphaStep < 0 && alphaValue <= alphaTarget)) {
            alphaValue = alphaTarget;
            alphaTweenActive = 0;
            alphaTweenReady = 1;
        }
        alpha = uint32_t(FixedToInt(alphaValue));
    }
    // Reapplied on every call, so a tint given to such a layer doesn't outlast the next camera
    // update.
    if (playfieldOrMidground) colour = 0xFFFFFF;
    // The u16 phases wrap round by design of the casts, so the ripple runs on without an end. They
    // advance even while the wave is disabled.
    if (ripple) {
        ripple->wave.phaseX = uint16_t(ripple->wave.phaseX + ripple->rateX);
        ripple->wave.phaseY = uint16_t(ripple->wave.phaseY + ripple->rateY);
    }
    // Summed last, once the wobble, scale and attachment steps have settled their offsets for this
    // frame.
    const Fixed sums[2] = {
        FixedWrapAdd(FixedWrapAdd(cameraOffset.x, scaleOffset.x), FixedWrapAdd(wobbleOffset.x, offset.x)),
        FixedWrapAdd(FixedWrapAdd(cameraOffset.y, scaleOffset.y), FixedWrapAdd(wobbleOffset.y, offset.y))};
    scroll.x = FixedWrapAdd(FixedMulRound(parallaxScale.x, camera.position.x), sums[0]);
    scroll.y = FixedWrapAdd(FixedMulRound(parallaxScale.y, camera.position.y), sums[1]);
}

void GameLayer::AttachCamera(const Camera2D& camera) {
    centreOffset.x = FixedWrapAdd(FixedMulRound(parallaxScale.x, camera.position.x), 128 * kFixedOne);
    centreOffset.y = FixedWrapAdd(FixedMulRound(parallaxScale.y, camera.position.y), 96 * kFixedOne);
    // A zero scale counts as 1 here to avoid dividing by it.
    const Fixed s = scale ? scale : kFixedOne;
    cameraAnchor.x = FixedDiv(FixedWrapAdd(FixedWrapAdd(centreOffset.x, cameraOffset.x), scaleOffset.x), s);
    cameraAnchor.y = FixedDiv(FixedWrapAdd(FixedWrapAdd(centreOffset.y, cameraOffset.y), scaleOffset.y), s);
    // A layer whose parallax follows its scale is anchored at the view's centre in its own space: it
    // then scales about that centre, and at scale 1 scrolls one to one with the camera, wherever the
    // level was entered. Anchored through its attach-time parallax instead, it would keep a part of
    // the attach camera as an offset once it became the playfield she stands on.
    if (followScaleX) cameraAnchor.x = FixedWrapAdd(camera.position.x, 128 * kFixedOne);
    if (followScaleY) cameraAnchor.y = FixedWrapAdd(camera.position.y, 96 * kFixedOne);
    cameraAttached = 1;
}

// The part of the scroll that doesn't come from the camera position: the same four offsets
// UpdateCamera adds to parallax times camera.
FixedVec2 GameLayer::GetScrollOffset() const {
    return FixedVec2{
        FixedWrapAdd(FixedWrapAdd(offset.x, cameraOffset.x), FixedWrapAdd(scaleOffset.x, wobbleOffset.x)),
        FixedWrapAdd(FixedWrapAdd(offset.y, cameraOffset.y), FixedWrapAdd(scaleOffset.y, wobbleOffset.y))};
}

void GameLayer::LayerToScreen(FixedVec2& out, const FixedVec2& point) const {
    out.x = FixedWrapSub(FixedMulRound(point.x, scale), scroll.x);
    out.y = FixedWrapSub(FixedMulRound(point.y, scale), scroll.y);
}

// Inverse of LayerToScreen up to rounding: at scale 2 and scroll 30, layer 50 shows at 70, and (70
// + 30) / 2 = 50.
void GameLayer::ScreenToLayer(FixedVec2& out, const FixedVec2& point) const {
    const Fixed s = scale ? scale : kFixedOne;
    out.x = FixedDiv(FixedWrapAdd(point.x, scroll.x), s);
    out.y = FixedDiv(FixedWrapAdd(point.y, scroll.y), s);
}

void GameLayer::AddSolid(GameEntity* entity, uint8_t mode) {
    // An entity has one pair of links, so it can be in only one solid list at a time. Adding it
    // again changes nothing, not even the mode; remove it first to change that.
    if (!entity || entity->solidMode != 0 || mode == 0) return;
    entity->solidMode = mode;
    entity->solidPrev = solidTail;
    entity->solidNext = nullptr;
    if (solidTail)
        solidTail->solidNext = entity;
    else
        solidHead = entity;
    solidTail = entity;
    ++solidCount;
}

// Must be called on the layer whose list holds the entity: the ends and the count adjusted are
// this layer's, and membership is judged by solidMode alone.
void GameLayer::RemoveSolid(GameEntity* entity) {
    if (!entity || entity->solidMode == 0) return;
    UnlinkSolid(entity);
    entity->solidMode = 0;
}

// Leaves solidMode as it is; the caller clears it, or AddSolid would refuse the entity afterwards.
void GameLayer::UnlinkSolid(GameEntity* entity) {
    if (entity->solidPrev)
        entity->solidPrev->solidNext = entity->solidNext;
    else if (solidHead == entity)
        solidHead = entity->solidNext;
    if (entity->solidNext)
        entity->solidNext->solidPrev = entity->solidPrev;
    else if (solidTail == entity)
        solidTail = entity->solidPrev;
    entity->solidPrev = entity->solidNext = nullptr;
    --solidCount;
}

SpawnZone* GameLayer::FindZone(uint32_t key) const {
    return zones.Find(key);
}

// The first record for a key creates its zone; words are used only then and ignored for later
// records with that key.
void GameLayer::AddObjectToZone(EntityEnvironment* environment, uint32_t key, const uint64_t words[3],
                                const LevelObjectRecord& record) {
    SpawnZone* zone = FindZone(key);
    if (!zone) {
        zone = new SpawnZone(environment, this, key, words);
        zones.Add(zone);
    }
    zone->AddRecord(record);
}

void GameLayer::SetWaterEffect(uint8_t amount, Fixed lower, Fixed height, uint32_t flags) {
    if (!ripple) {
        ripple = std::make_unique<WaterRipple>();
        ripple->wave.shift = 2;
        ripple->wave.start = 256 * kFixedOne;
        ripple->wave.end = 288 * kFixedOne;
        // Points into the heap-held ripple, which is kept for reuse, so the address stays good
        // until the destructor clears it.
        tileLayer.wave = &ripple->wave;
    }
    ripple->amount = amount;
    ripple->wave.enabled = amount != 0;
    ripple->wave.start = lower;
    ripple->wave.end = FixedWrapAdd(lower, height);
    // With neither axis bit set the earlier rates stand. With one set, the other axis is stopped:
    // 0x80 alone moves X and zeroes the Y rate.
    if (!(flags & 0xC0)) return;
    if (flags & 0x80) {
        ripple->rateX = kRippleRateX;
    } else {
        qzPrintf(" not animating water effect for the X axis");
        ripple->rateX = 0;
    }
    if (flags & 0x40) {
        ripple->rateY = kRippleRateY;
    } else {
        qzPrintf(" not animating water effect for the Y axis");
        ripple->rateY = 0;
    }
}

void GameLayer::SetBlend(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t values[4] = {a, b, c, d};
    std::memcpy(tileLayer.blend, values, sizeof values);
}

void GameLayer::SetDrawModes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t values[4] = {a, b, c, d};
    std::memcpy(tileLayer.drawModes, values, sizeof values);
}

// Only switches the wave off; the ripple keeps its band, rates and phases for the next
// SetWaterEffect.
void GameLayer::StopWaterEffect() {
    if (!ripple) return;
    ripple->amount = 0;
    ripple->wave.enabled = 0;
}

void GameLayer::StartAlphaTween(Fixed target, Fixed step) {
    // Already there: no tween starts, and alphaTweenReady keeps its earlier value, so a caller
    // can't count on it being raised. The comparison is with alphaValue, not with alpha, which the
    // distance fade also writes.
    if (target == alphaValue) return;
    alphaTarget = target;
    // The step is given as a positive size and takes its sign from the direction: from 31 to 0
    // with step 2 it becomes -2.
    alphaStep = target < alphaValue ? -step : step;
    alphaTweenActive = 1;
    alphaTweenReady = 0;
}

void GameLayer::StartWobble(const FixedVec2& amplitude, uint16_t speed) {
    wobbleBase = wobbleOffset;
    wobbleAmplitude = amplitude;
    wobblePhase = 0;
    wobbleSpeed = speed;
    wobbleActive = 1;
}

// The delta starts from the present scale, so a tween begun during another carries on without a
// jump. A speed of 0 would hold the phase at 0 and never finish.
void GameLayer::StartScaleTween(Fixed target, uint16_t speed) {
    targetScale = target;
    scaleDelta = FixedWrapSub(target, scale);
    scalePhase = 0;
    scaleSpeed = speed;
    scaleTweenActive = 1;
}
