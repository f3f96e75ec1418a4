// Named bits of the game's masks: tile and solid contact bits, entity flags, the ground-tile values the
// hazard and lift checks compare, attack kinds, and the bit fields of a save slot the heroine reads.
// The button masks of one tick are the ButtonBit values of GameTick.h.
#pragma once

#include <cstdint>

// Tile and solid contact bits of an entity: the sides its box was pushed from.
enum ContactBit : uint8_t {
    kContact_Left = 0x01,
    kContact_Right = 0x02,
    kContact_Top = 0x04,
    kContact_Bottom = 0x08, // standing on ground
};
constexpr uint8_t kContact_Sides = kContact_Left | kContact_Right;
constexpr uint8_t kContact_Vertical = kContact_Top | kContact_Bottom;

// Entity flag bits.
enum EntityFlagBit : uint32_t {
    kEntityFlag_FlipX = 1u << 0, // facing left
    kEntityFlag_FlipY = 1u << 1,
    kEntityFlag_Hidden = 1u << 2,
};

// Level-object record byte 6.
constexpr uint8_t kRecordFlag_FlipX = 1u << 4;
constexpr uint8_t kRecordFlag_FlipY = 1u << 5;

// Ground-tile values the hazard and placement checks compare.
enum GroundTileValue : uint32_t {
    kGroundTile_Pit = 1,
    kGroundTile_Spikes = 22,
    kGroundTile_LedgeLift = 36, // a half-height ledge the form is lifted onto
};

// Collision classes (low five bits of a tile type's flags) the heroine's checks name.
enum TileClass : uint32_t {
    kTileClass_OneWay = 6,
    kTileClass_Solid = 7,
};

// Attack kinds of an attack record.
enum AttackKind : int32_t {
    kAttack_HairWhip = 0,
    kAttack_PikeBall = 1,
    kAttack_Fire = 2,
    kAttack_Lightning = 3,
    kAttack_EnemyContact = 5,
    kAttack_Bubble = 7,
    kAttack_Elephant = 8,
    kAttack_Ramming = 9,
    kAttack_TileHazard = 10,
};

// Bit fields of a save slot's words.
namespace SlotBits {
// Gem word: count in bits 0-9, heart holders in 10-12, the always-run option in bit 13.
constexpr uint32_t kGemCountMask = 0x3FF;
constexpr uint32_t kHeartHolderShift = 10;
constexpr uint32_t kHeartHolderMask = 0x7;
constexpr uint32_t kAlwaysRun = 1u << 13;
constexpr uint32_t kMaxGems = 999;
// Pike-ball byte: the active level in the low two bits.
constexpr uint8_t kPikeBallLevelMask = 0x3;
// Costume word values.
constexpr uint8_t kCostumeNormal = 0;
constexpr uint8_t kCostumeSummer = 1;
// Item bits (list 6).
constexpr uint32_t kItemMagicRegeneration = 21;
constexpr uint32_t kItemHairWhip1 = 22;
constexpr uint32_t kItemHairWhip2 = 23;

constexpr uint32_t GemCount(uint32_t gemWord) {
    return gemWord & kGemCountMask;
}
constexpr uint32_t HeartHolders(uint32_t gemWord) {
    return gemWord >> kHeartHolderShift & kHeartHolderMask;
}
// Health points of a full heart row: four per holder.
constexpr uint16_t MaxHealthOf(uint32_t gemWord) {
    return static_cast<uint16_t>(HeartHolders(gemWord) << 2);
}
} // namespace SlotBits

static_assert(SlotBits::GemCount(0x2C00 | 999) == 999 && SlotBits::MaxHealthOf(0x2C00) == 12,
              "gem word fields do not overlap");
