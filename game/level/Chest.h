// A treasure chest (types 90 large, 91 small). One stroke of the heroine's whip opens it; 40 frames
// later it spills what its record names: a handful of random gems, or gems, hearts, a heart holder, a
// key, a magic jam or one of the unique items. A chest whose contents were taken stays open. Level
// scripts command it through its mailbox like any scripted actor, and can open it by setting state 1.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class Chest : public ScriptedActor {
public:
    enum ChestState : uint8_t { kState_Closed = 0, kState_Opening = 1, kState_Open = 2 };
    // Record byte 1.
    enum Contents : uint8_t {
        kContents_RandomGems = 0,
        kContents_LargeGems = 1,
        kContents_Health = 2,
        kContents_HeartHolder = 3,
        kContents_Key = 4,
        kContents_MagicJam = 5,
        kContents_Beans = 6,
        kContents_Grinder = 7,
        kContents_HalfKey1 = 8,
        kContents_HalfKey2 = 9,
        kContents_Last = 9,
    };
    static constexpr uint16_t kTypeLarge = 90, kTypeSmall = 91;
    static constexpr uint32_t kPaletteAsset = 336; // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 10;
    static constexpr uint32_t kTileKinds = 226;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr Fixed kGravity = 512;         // 0.125 px per frame per frame
    static constexpr uint32_t kDropFrame = 40;     // frames after opening
    static constexpr Fixed kFloatDrop = 61440;     // a floating chest's contents start 15 px below it
    static constexpr int32_t kScatter = 8192;      // sideways speed rand() % 8192 - 4096
    static constexpr uint16_t kHalfKeyAsset = 143; // "halfkeys.an4"
    static constexpr int32_t kSoundUnlock = 215;
    static constexpr uint8_t kFloatBit = 0x20; // record byte 6

    Chest(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
          LevelObjectSpawn* spawn);

    // Only the heroine's whip.
    bool CanBeHit(const AttackRecord& attack) override;
    bool CanTakeDamage(const AttackRecord& attack) override { return CanBeHit(attack); }
    // Opens a closed chest and takes it off the list the whip searches; no damage.
    void TakeHit(AttackRecord& attack) override;
    // Spills the contents.
    void DropItem() override;
    // Landing, the drop 40 frames after opening, then the mailbox.
    void HandleScriptEvent() override;
    // A chest falls only until it lands; that is its own step.
    void ApplyGravity() override {}
    void UpdateAnimation() override;

    // Closed, opening or open of a chest type; none for another state.
    static const AnimSequenceDesc* SequenceOf(uint16_t type, uint8_t state);

    // Registers the class with the entity factory.
    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t flagIndex = 0; // the taken flag; 0: none
    uint8_t flagList = 0;
    LevelObjectRecord record; // the copy handed on to the contents
    uint8_t chestLanded = 0;

private:
    bool Taken() const;
    uint8_t Kind() const { return record.params[1]; }
    bool Floating() const { return (record.params[6] & kFloatBit) != 0; }
    void DropRandomGems();
    // One item of kinds 1-9, not yet placed or filed; none when its class is not installed.
    GameEntity* MakeItem(uint8_t kind);
    // Places the item and files it; false when there was none.
    void Place(GameEntity* item, Fixed yOffset, bool scatter, bool asEffect);
};
