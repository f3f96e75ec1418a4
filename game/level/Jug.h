// A clay pot that breaks at the first hit of any attack: it spills what its record says (gems, hearts,
// a time bonus, magic) or, by default, a random handful chosen by its size, and throws out shards. Four
// kinds (types 166, 160, 159, 167) differ in look, shatter sound, shard count and default drops. It
// lives in the enemy list so that the heroine's attacks reach it.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class Jug : public GameEntity {
public:
    static constexpr uint16_t kTypeSmall = 166, kTypeMedium = 160, kTypeLarge = 159, kTypeHuge = 167;
    static constexpr int32_t kKindSmall = 2, kKindMedium = 3, kKindLarge = 4, kKindHuge = 5;
    static constexpr uint32_t kAnimationAsset = 146; // "jug.anm"
    static constexpr uint32_t kPaletteAsset = 336;   // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 8;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr int32_t kSoundRubble = 30;
    // What record byte 1 asks for; other values drop nothing.
    enum DropKind : uint8_t {
        kDrop_Random = 0,
        kDrop_Gems = 1,
        kDrop_Hearts = 2,
        kDrop_TimeBonus = 3,
        kDrop_Magic = 4,
    };
    static constexpr uint8_t kDropDepth = 1;
    // Sideways spread of drops that come out several at a time: [-1, 1) px per frame.
    static constexpr int32_t kSpreadRange = 8192, kSpreadHalf = 4096;
    // The shard sheet holds five groups of eight frames.
    static constexpr int32_t kShardGroups = 5, kShardGroupFrames = 8;

    // What each kind looks like, sounds like and drops by default.
    struct KindInfo {
        int32_t shatterSound; // on an odd roll; the even roll plays kSoundRubble
        int32_t shards;
        int32_t magicSize; // drop kind 4
        int32_t gemSize;   // drop kind 1 when byte 2 is not a gem size
        const AnimSequenceDesc* sequence;
    };

    Jug(EntityEnvironment* environment, EntityLayer* layer, int32_t jugKind, const LevelObjectRecord& record,
        LevelObjectSpawn* spawn);
    ~Jug() override = default;

    void EnterState() override { SetAnimation(); }
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // Any hit breaks it.
    void TakeHit(AttackRecord& record) override;

    // Binds the kind's sequence unless it is already the current one.
    void SetAnimation();
    // Sound, drops, shards; the jug is destroyed. Only the first call acts.
    void Shatter();
    // Creates and files the drops of record byte 1.
    void DropContents();

    // The row of a kind; kinds outside 2..5 take the nearest row.
    static const KindInfo& InfoOf(int32_t jugKind);
    // The factory's constructor (Jugs::Install registers it).
    static GameEntity* Construct(const EntityConstructArgs& args);

    LevelObjectRecord record;
    int32_t jugKind;

private:
    // The jug's record carrying a drop's own sheet as its animation asset.
    LevelObjectRecord DropRecord(uint16_t animationAsset) const;
    GameEntity* MakeGem(int32_t size);
    GameEntity* MakeHeart(int32_t size);
    // Optionally moves the item onto the jug and spreads it sideways, then files it into the object list.
    void File(GameEntity* item, bool onJug, bool spread);
    void DropByRecord(uint8_t kind);
    void DropRandom();
    // From the middle of the body, spawning inside it.
    void ThrowShards(const CollisionBox& body);

    bool m_shattered = false;
};
