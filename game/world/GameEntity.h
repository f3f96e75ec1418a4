// The base of every object of the handheld game that lives on a level layer: the heroine's forms,
// enemies, NPCs, props, pickups and effects with collision. It adds to the animated entity the layer
// it stands on, tile queries against that layer, the attack exchange, hit-stop, blinking, knock-back,
// water physics, solid entities others stand on, draw-time tint and shade, and the random drop.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/AnimatedEntity2D.h"
#include "game/world/CollisionLayer.h"

class EntityEnvironment;
class EntityLayer;
class GameEntity;
class EntityList2D;
class LevelObjectSpawn;
class PartAssembly2D;
struct LevelObjectRecord;
struct ScenePaletteNode;
struct RoomFlag;

// The effect shown while an entity comes into being, and the hit sparks of a hair whip. Their classes
// live with the shared effects above this folder; the entity drives them through these bases.
class SpawnInEffectBase {
public:
    virtual ~SpawnInEffectBase() = default;
    // Every update, before the entity's own: records its frame and moves the phase on.
    virtual void RecordOwner(GameEntity& entity) { (void)entity; }
    virtual void Draw(const FixedVec2& camera) { (void)camera; }
    uint16_t phase = 0; // 0 grow, 1 tint, 2 fade, 3 finished
};

// A reference to an entity that the entity's destruction clears, so a holder that outlives it (the
// camera, a script action) never reads a deleted entity.
class GameEntityHandle {
public:
    GameEntityHandle() = default;
    explicit GameEntityHandle(GameEntity* entity) { Set(entity); }
    ~GameEntityHandle() { Set(nullptr); }
    GameEntityHandle(const GameEntityHandle&) = delete;
    GameEntityHandle& operator=(const GameEntityHandle&) = delete;

    void Set(GameEntity* entity);
    GameEntity* Get() const { return m_entity; }

private:
    friend class GameEntity;
    GameEntity* m_entity = nullptr;
    // Links of the entity's handles.
    GameEntityHandle* m_prev = nullptr;
    GameEntityHandle* m_next = nullptr;
};

class SlashImpactChainBase {
public:
    virtual ~SlashImpactChainBase() = default;
    // Another spark at the end of the chain.
    virtual void Append(const AttackRecord& attack, bool upgraded) { (void)attack, (void)upgraded; }
    virtual void Age() {}
    virtual void Draw(const FixedVec2& camera) { (void)camera; }
    // The first element is finished and has no next: the entity deletes the chain.
    virtual bool Finished() const { return false; }
};

// What a defeated enemy drops: chosen by the drop table, created by whoever builds the item classes.
// How a solid pushes another entity out of its box: the contacts (from the other's side) that carry the
// other along with the solid, whether a jumping or falling heroine keeps her y velocity on a top or
// bottom contact, and a contact bit the other gets besides the sides it touched.
struct SolidPushRules {
    uint8_t carryContacts = 1 | 2 | 8;
    uint8_t keepsJumpVelocity = 1;
    uint8_t extraContact = 0;
};

struct DropChoice {
    enum Kind : uint8_t { kNone = 0, kHeart = 1, kMagic = 2, kGem = 3 };
    uint8_t kind = kNone;
    uint8_t size = 0;   // heart and gem: 2 small, 3 medium; magic: the amount, 2 or 4
    uint8_t colour = 0; // gem 0..4
};

class GameEntity : public AnimatedEntity2D {
public:
    static constexpr uint32_t kClassGameEntity = 2;

    enum BaseState : uint8_t {
        kState_Idle = 2,
        kState_Walk = 3,
        kState_Hurt = 9,
        kState_Dead = 11,
        kState_Attack = 12,
        kState_Destroy = 13,
        kState_Turn = 15,
    };
    enum Contact : uint8_t { kContact_Left = 1, kContact_Right = 2, kContact_Top = 4, kContact_Bottom = 8 };

    // The room-flag entries an object waits on and raises.
    struct RoomFlagRef {
        uint8_t firstId = 0;  // the watched entry
        uint8_t secondId = 0; // the entry it raises or posts
        uint8_t bank = 0;
    };

    static constexpr Fixed kTerminalFall = 32768; // 8 px per frame
    static constexpr Fixed kPushDecay = 409;

    // With a spawn the object type and the position come from its record; with both asset indices
    // non-zero the sprite is built from the palette and the animation of the asset-name table.
    GameEntity(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset = 0,
               uint32_t paletteAsset = 0, LevelObjectSpawn* spawn = nullptr);
    ~GameEntity() override;

    // Slots 1-31 of the animated entity that the game entity overrides.
    void Update() override;
    void Move() override;
    void Draw(const FixedVec2& camera) override;
    void GetBounds(Rect& out) override;
    void OnDeactivate() override;
    void Destroy() override;
    void GetTransform(FixedMat22& out) override;

    // Slots 32-62.
    virtual void UpdateDrawDepth();
    virtual void PlayStateSound();
    virtual bool IsLedgeAt(Fixed x, Fixed y, int32_t n, bool toLeft);
    virtual bool IsBlockedFront();
    virtual bool IsBlockedBehind();
    virtual bool IsLedgeAhead(bool behind);
    virtual bool IsFacingPlayer();
    virtual bool IsFacingEntity(const Entity2D& other);
    virtual bool IsFacingX(Fixed x);
    virtual void SpawnBurnEffect();
    // Called on the attacker: the target receives the record; a landed whip or lightning freezes the
    // attacker too unless quiet.
    virtual bool DeliverAttack(GameEntity& target, const AttackRecord& record, bool quiet);
    virtual void ClearReceivedAttacks();
    virtual bool CanBeHit(const AttackRecord& record) {
        (void)record;
        return false;
    }
    virtual bool CanTakeDamage(const AttackRecord& record) {
        (void)record;
        return false;
    }
    virtual void ResetTransform();
    virtual void TakeHit(AttackRecord& record);
    virtual Fixed GetKnockback(const AttackRecord& record) { return record.knockStrength; }
    virtual void SetPushVelocity(Fixed x, Fixed y) { pushVelocity = FixedVec2{x, y}; }
    virtual uint16_t GetDamageFront(const AttackRecord& record) { return record.damage; }
    virtual uint16_t GetDamageBack(const AttackRecord& record) { return record.damage; }
    virtual void OnHurt(const AttackRecord& record);
    virtual void OnKilled(const AttackRecord& record);
    virtual bool ReservedQuery() { return false; }
    virtual uint32_t CollideWithFlaggedEntities(EntityList2D& list);
    virtual uint32_t CollideWithTiles();
    virtual void SetHealth(uint16_t n) { health = startHealth = n; }
    virtual void DropItem();
    virtual uint32_t ProbeWater();
    virtual uint32_t ResolveBoxOverlap(TileBody& box, const TileBody& other);
    virtual void CollideAsSolid(GameEntity& other);
    virtual void OnSolidContact(GameEntity& solid) { (void)solid; }
    // The body of an entity built from parts; none for the others.
    virtual PartAssembly2D* GetPartAssembly() { return nullptr; }

    // Pushes other out of box mine (this entity's body box, or one a kind reshapes) by the solid mode,
    // moves it to the pushed place and marks both sides' contacts; the contact bits from the other's
    // side, 0 for none.
    uint32_t PushOutOfSolid(GameEntity& other, const TileBody& mine, const SolidPushRules& rules);

    // Called on the target: false when refused or when the same attack id is already held.
    bool ReceiveAttack(const AttackRecord& record);
    // True when a new record was applied.
    bool ProcessReceivedAttacks();
    Fixed SignByFacing(Fixed v) const { return (flags & kFlag_FlipX) ? -v : v; }
    // Swaps in sequence from the step the current clip stands at, then steps once.
    void RestartAnimation(const AnimSequenceDesc* sequence);
    void ChangePlayfield(bool forward);
    void SetLayer(EntityLayer* newLayer);
    FixedVec2 LayerToScreen(const FixedVec2& point) const;
    FixedVec2 ScreenToLayer(const FixedVec2& point) const;
    void GetScreenPosition(FixedVec2& out) const;
    bool FadeTint();
    bool IsPointOnScreen(Fixed x, Fixed y, Fixed mx, Fixed my) const;
    bool IsOnScreen(uint32_t box, Fixed mx, Fixed my);
    // True when the line is blocked by a class-7 tile or by entity's body box; out takes the blocking
    // point (the end when clear) and the entity met.
    bool HasLineOfSight(GameEntity* entity, FixedVec2* outPoint, GameEntity** outEntity, Fixed x0, Fixed y0,
                        Fixed x1, Fixed y1);
    void SnapToGrid(int32_t dy);
    bool IsNearPoint(Fixed px, Fixed py, Fixed rx, Fixed ry) const;
    bool IsWallAhead();
    void ApproachVelocityX(Fixed target, Fixed step);
    void ApproachVelocityY(Fixed target, Fixed step);
    void ApplyGravity();
    bool IsAtWaterSurface();
    uint16_t AddHealth(uint16_t n);
    void Heal(uint16_t amount) { AddHealth(amount); }
    void ApplyTileShade();
    // Tilts the sprite to the ground under the front and back of the feet.
    void TiltToSlope();
    RoomFlag* GetRoomFlagBank1(uint32_t id);
    // The record's type and place; no tile contacts, tiles of classes in tileClasses met.
    void PlaceByRecord(const LevelObjectRecord& record, uint32_t tileClasses);
    // Entry (bank, first id) of the room-flag reference is visible this frame.
    bool IsWatchedFlagVisible();
    // Raises entry (bank, second id) of the reference; false when it is occupied or there is no table.
    bool RaiseSecondFlag();
    // [start, end): an empty span gives start.
    static int32_t RandomIntInRange(int32_t start, int32_t end);
    // The drop table's row for the save slot's health and magic against their maxima, then the roll.
    static DropChoice ChooseDrop(uint8_t health, uint8_t magic, uint8_t maxHealth, uint8_t maxMagic);

    // Tile queries.
    uint32_t ProbeFrontTileId34(bool right);
    uint32_t ProbeTileClass3();
    uint32_t GetGroundTileFlags(int32_t dx, int32_t dy);
    bool MatchesFootTileIds();
    bool IsFreeBelow();
    bool IsOnTileId11Or14();
    bool IsOnClass6Ground();
    bool IsCeilingAbove();

    // The class of the tile at a pixel of the layer, 0 without one.
    uint32_t TileClassAt(int32_t px, int32_t py) const;
    // A solid tile just beside the box's sides, inset px in from its top or its bottom.
    bool WallBeside(const TileBody& box, int32_t inset) const;

    // The body box (collision box 0) as a tile body.
    TileBody BodyBox();

    // Item factories the level objects install; none: the drop is skipped.
    static GameEntity* (*s_createDrop)(GameEntity& owner, const DropChoice& choice);
    // The burn effect's factory; none: skipped.
    static Entity2D* (*s_createBurnEffect)(GameEntity& owner);
    // The slash impact chain's maker, for the first spark of a whip hit (upgraded: the slot owns a
    // stronger whip); none: no sparks.
    static SlashImpactChainBase* (*s_createSlashImpacts)(GameEntity& owner, const AttackRecord& attack,
                                                         bool upgraded);

    EntityEnvironment* environment;
    EntityLayer* layer;
    LevelObjectSpawn* spawn;
    uint16_t depthBias = 0;
    uint8_t tileShading = 1;
    uint8_t shade = 255;
    uint8_t depthLocked = 0;
    uint8_t offscreenImmune = 0;
    uint8_t fadeTint = 1;
    uint32_t targetColour = 0xFFFFFF;
    uint32_t flashColour = 0xFFFFFF;
    uint32_t flashFrames = 0;
    uint32_t restoreColour = 0xFFFFFF;
    uint32_t blendFrames = 0;
    ScenePaletteNode* paletteNode = nullptr;
    Fixed fadeSpeed = 0;
    PositionalLoopSound loopSound;
    uint8_t flammable = 0;
    uint16_t burnFrames = 0;
    uint16_t burnThreshold = 0;
    uint16_t burning = 0;
    uint32_t reservedWords[8] = {};
    void* reservedPointers[2] = {};
    Fixed scaleFactor = kFixedOne;
    AttackRecord* receivedHead = nullptr;
    AttackRecord* receivedTail = nullptr;
    uint16_t receivedCount = 0;
    uint8_t turnOnHit = 0;
    TileProbe tileProbe;
    uint64_t depthSeed = 0;
    uint8_t scriptObjectId = 0;
    uint32_t scriptEventSweep = 0; // the sweep stamp of the last mailbox event acted on
    uint16_t health = 0;
    uint16_t startHealth = 0;
    uint8_t hitStopFrames = 0;
    uint8_t blinkFrames = 0;
    FixedVec2 pushVelocity;
    uint8_t tileContacts = 0;
    uint16_t maxHealth = 0;
    uint8_t ignoresSolids = 0;
    uint8_t solidMode = 0; // bit 0 box, bit 1 floor-only box
    FixedVec2 carryOffset;
    uint8_t solidContactsPrevious = 0;
    uint8_t solidContacts = 0;
    SpawnInEffectBase* spawnInEffect = nullptr;
    SlashImpactChainBase* slashImpacts = nullptr;
    uint8_t slashImpactsEnabled = 0;
    uint8_t ignoreShade = 0;
    uint8_t tiltToSlope = 0;
    RoomFlagRef flagRef;
    // Links of the layer's solid list.
    GameEntity* solidPrev = nullptr;
    GameEntity* solidNext = nullptr;

    // Counts created entities.
    static uint64_t s_createdCount;
    // The record that places the next entity made without a spawn; its base constructor takes it, so
    // the class's own constructor moves it from there as it would from a spawn's record.
    static thread_local const LevelObjectRecord* s_placingRecord;

private:
    friend class GameEntityHandle;
    const TileType* TileAt(int32_t px, int32_t py) const;
    void UnlinkReceived(AttackRecord* record);
    FixedVec2 CameraPosition() const;

    GameEntityHandle* m_handles = nullptr; // cleared by the destructor
};

// The colour with each 8-bit channel multiplied by shade / 256.
uint32_t ShadeColour(uint32_t colour, uint8_t shade);
