// The record an attacker builds for one swing and a target copies into its received list. The id
// makes one swing hit a target once however many frames the boxes overlap.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

struct AttackRecord {
    enum Kind : uint32_t {
        kKind_HairWhip = 0,
        kKind_PikeBall = 1,
        kKind_Fire = 2,
        kKind_Lightning = 3,
        kKind_EnemyContact = 5,
        kKind_PlayerBubble = 7,
        kKind_Elephant = 8,
        kKind_Ramming = 9,
        kKind_TileSpikes = 10,
    };

    AttackRecord() = default;
    // Fills the fields, clears the links and the applied flag and takes the next attack id.
    AttackRecord(uint32_t kind, uint16_t damage, Fixed sourceX, Fixed sourceY, Fixed knockX, Fixed knockY,
                 Fixed strength, uint8_t guardFrames, Fixed hitX, Fixed hitY, uint32_t flags);

    // The next value of the program-wide id counter (wraps at 16 bits).
    static uint16_t NextId();

    AttackRecord* prev = nullptr;
    AttackRecord* next = nullptr;
    uint32_t flags = 0; // non-zero: no slash impact
    uint16_t attackId = 0;
    uint32_t kind = 0;
    uint16_t damage = 0;
    FixedVec2 source;
    FixedVec2 hitPoint;
    FixedVec2 knockDirection;
    Fixed knockStrength = 0;
    uint8_t reserved = 0;
    uint8_t guardFrames = 0; // frames the applied copy stays in the target's list
    uint8_t applied = 0;
};
