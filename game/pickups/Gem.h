// The game's money: a pickup of one of five colours in three sizes worth 1, 5 or 10. Placed in levels,
// spilled by chests and jugs, dropped by enemies, or hidden until a level script reveals it. Taking one
// adds its worth to the slot's gems, which stop at 999.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/pickups/Pickup.h"

struct EntityConstructArgs;

class Gem : public Pickup {
public:
    enum Size : int32_t { kSize_Small = 2, kSize_Medium = 3, kSize_Large = 4 };
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint16_t kAssetLarge = 140, kAssetMedium = 141, kAssetSmall = 142;
    // Gems made by code take this type, so that they bounce with the gem sound.
    static constexpr uint16_t kDropType = 154;
    static constexpr int32_t kColourScripted = 5;
    // Record byte 1 of a gem a level script reveals.
    static constexpr uint8_t kScriptedMarker = 18;
    static constexpr int32_t kSoundLarge = 151, kSoundMedium = 152, kSoundSmall = 153;
    static constexpr int32_t kSoundScripted = 150;
    static constexpr uint16_t kMaxGems = 999;
    static constexpr Fixed kWaterRise = -1638, kWaterSink = 40;
    static constexpr int32_t kFlipYDrop = 15; // px

    // Code that drops gems passes a zeroed record (with the animation asset) and then places it.
    Gem(EntityEnvironment* environment, EntityLayer* layer, int32_t colour, int32_t size,
        const LevelObjectRecord& record, LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;
    void OnCollect() override;

    // The sequence of a colour and size; none for a small or medium gem of colour 5 or another size.
    static const AnimSequenceDesc* SequenceOf(int32_t colour, int32_t size);
    // 1, 5 or 10; 0 for another size.
    static int32_t ValueOf(int32_t size);
    // The collect sound of a size; 0 for none.
    static int32_t SoundOf(int32_t size);

    // A small (2) or medium (3) gem of a colour, not yet placed or filed.
    static Gem* CreateDrop(EntityEnvironment* environment, EntityLayer* layer, int colour, int size);
    // Registers the class with the entity factory.
    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);

    int32_t colour = 0;
    int32_t size = 0;
    int32_t value = 0;
    int32_t shineTimer = 0;
    int32_t shineDelay = 0;

private:
    void AddToCounter();
};
