// The squid fight's room actors: markers where the squid may surface (a warning sign when announced,
// their position when chosen), the meal it eats, and the hidden spawners that send out mini squids when
// it calls. They hear the squid through the room flag table.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

// A forward declaration is enough because both Construct functions take the arguments by
// reference; a source file that reads their members needs the full definition.
struct EntityConstructArgs;

// The u16 at record bytes 12-13: the asset a room actor shows.
uint16_t RecordAssetWord(const LevelObjectRecord& record);

// A marker built through Construct from a level record. What it shows follows one display state,
// with a clip for the warning and another for the chosen state; the clips are shared statics,
// while each marker has its own state, id and record.
class SquidBossRoomPart : public GameEntity {
public:
    static constexpr uint16_t kType = 11;
    static constexpr uint32_t kPaletteAsset = 328; // "master_boss_palette_2.scn"
    static constexpr uint8_t kPaletteRow = 2;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint32_t kTileClasses = 0xC0;
    enum Display : uint8_t { kDisplay_Hidden = 0, kDisplay_Warning = 1, kDisplay_Chosen = 2 };

    SquidBossRoomPart(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                      LevelObjectSpawn* spawn);

    void UpdateState() override;
    void Draw(const FixedVec2& camera) override;

    static GameEntity* Construct(const EntityConstructArgs& args);
    static const AnimSequenceDesc& WarningClip();
    static const AnimSequenceDesc& ChosenClip();

    uint8_t partId = 0;
    // Held by value, so the marker keeps its own record data for its whole life.
    LevelObjectRecord record{};
    // Starts hidden, so a new marker is neither announced nor chosen until something changes it.
    uint8_t display = kDisplay_Hidden;
};

// Unlike the markers and spawners it has no Construct function and takes no level record, and
// SquidFight::Install does not register it, so code has to create it directly.
class TastyMeal : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 129; // "tastymeal.an4"
    static constexpr uint32_t kPaletteAsset = 336;   // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 10;
    static constexpr uint32_t kLifetime = 240;

    TastyMeal(EntityEnvironment* environment, EntityLayer* layer);

    void UpdateState() override;

    static const AnimSequenceDesc& Clip();
};

class MiniSquidAi : public AiBehavior {
public:
    // A single bit (bit 10), so it can be combined with other events in the mask that HandleEvent
    // receives.
    static constexpr uint32_t kEvent_Struck = 0x400;
    static constexpr uint8_t kMode_Arrive = 0;
    static constexpr uint8_t kMode_Patrol = 4;
    static constexpr uint8_t kMode_Struck = 5;
    enum Pattern : uint8_t { kPattern_Arrive = 1, kPattern_Patrol = 2, kPattern_Die = 3 };

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

// Copying is deleted, which also rules out moving, so a mini squid must be handled by pointer or
// reference. SquidFight::Install registers the spawner and not this class, so the factory gets no
// entry for it there.
class MiniSquid : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 8; // "mini_squid.anm"
    static constexpr uint32_t kPaletteAsset = 328; // "master_boss_palette_2.scn"
    static constexpr uint16_t kDepthBias = 5;
    enum MiniState : uint8_t { kState_Drop = 6, kState_Wait = 20, kState_Rise = 21, kState_Settle = 22 };

    static constexpr uint16_t kDropGravity = 256;
    // Eight times kDropGravity (2048 / 256).
    static constexpr uint16_t kLandedGravity = 2048;
    // Fixed has 12 fraction bits, so this is -40960 / 4096 = -10.0; y grows downwards, so a
    // negative value points up.
    static constexpr Fixed kStruckRise = -40960;
    // 8192 / 4096 = 2.0.
    static constexpr Fixed kStruckSpeed = 8192;
    static constexpr uint16_t kSpinStep = 819;
    static constexpr uint32_t kHeartOneIn = 10;
    // -16384 / 4096 = -4.0, also upwards.
    static constexpr Fixed kHeartRise = -16384;
    static constexpr uint16_t kHeartDepthBias = 4;
    static constexpr uint8_t kFirstDropRow = 5;
    static constexpr uint8_t kDropRows = 4;
    static constexpr int32_t kSound_Land = 26;
    static constexpr int32_t kSound_Struck = 62;

    MiniSquid(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);
    ~MiniSquid() override;
    MiniSquid(const MiniSquid&) = delete;
    MiniSquid& operator=(const MiniSquid&) = delete;

    void EnterState() override;
    // The record arrives by non-const reference, so changes made to it here are seen by the
    // caller.
    void TakeHit(AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // The walk clip of a variant (0 or 1).
    static const AnimSequenceDesc& WalkClip(uint8_t variant);
    static const AnimSequenceDesc& WaitClip();

    // Has to stay 0 or 1, the variants WalkClip knows.
    uint8_t walkVariant = 0;

private:
    void WatchLanding();
    void DropHeart();
};

// An entity that takes part in updates but is never drawn. Like the markers it is created by name
// through the factory and keeps its own copy of the level record.
class MiniSquidSpawner : public GameEntity {
public:
    static constexpr uint16_t kType = 124;
    static constexpr uint32_t kPaletteAsset = 336; // "master_global_palette_1.scn"
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint32_t kTileClasses = 0xC0;
    // For example, a value of 2 means 50 px lower.
    static constexpr int32_t kRowStep = 25; // px lower per value

    MiniSquidSpawner(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn);

    void EnterState() override { SnapToGrid(0); }
    void UpdateState() override;
    // Deliberately empty: this is what keeps the spawner invisible. The cast only silences the
    // unused-parameter warning.
    void Draw(const FixedVec2& camera) override { (void)camera; }

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t spawnerId = 0;
    LevelObjectRecord record{};
};
