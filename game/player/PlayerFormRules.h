// The decisions of the human form that depend only on a few values: her start state, gravity by state
// and the hit rules. The form manager's own tables are in the world, below the forms.
#pragma once

#include <cstdint>

#include "game/player/PlayerHumanClips.h"
#include "game/world/PlayerFormTables.h"

// Horizontal room edge under a new form: 0 left (face right), 1 right (face left), 255 none.
constexpr uint8_t kNoRoomEdge = 255;
struct HumanStart {
    uint8_t state = 2;
    int8_t facingLeft = -1; // -1 unchanged, else the new facing
    HumanClip clip = HumanClip::kIdle;
    bool clearEntryCode = false;
    bool teleportIn = false; // the white fade from the teleport arrives with her
};
HumanStart ChooseHumanStart(uint8_t entryCode, uint8_t roomEdge);

struct HumanGravityInput {
    uint8_t state = 0;
    bool grounded = false;      // tile or solid contact bit 8
    bool onSolidEntity = false; // solid contact bit 8
    bool footTileMatch = false; // the tile under her feet is one of the steep ids
    uint8_t variant = 0;
    int32_t accelerationY = 0; // the value before this frame's choice
};
struct HumanGravity {
    int32_t accelerationY = 0;
    bool zeroAccelerationX = false;
    bool zeroVelocity = false;
    bool liftOnePixel = false; // climbing while standing on a solid entity
    bool waterGravity = false; // the entity's own water gravity applies instead
};
HumanGravity ChooseHumanGravity(const HumanGravityInput& in);

bool HumanCanBeHit(bool controlEnabled, uint8_t state);
bool HumanIsCrouching(uint8_t state, uint8_t variant);
// 2 with item bit 23, 1 with item bit 22, else 0.
uint8_t HairWhipLevel(uint64_t itemBits);
// Damage she takes: doubled in the summer costume.
uint16_t HumanDamage(uint16_t damage, uint8_t costume);

struct HurtInput {
    bool ceilingAbove = false;
    bool downHeld = false;
    bool crouching = false;
    int32_t attackKind = 0;
    bool inWater = false;
    int32_t x = 0, sourceX = 0; // 20.12
};
struct HurtState {
    uint8_t state = 9;
    int8_t facingLeft = -1; // -1 unchanged
};
HurtState ChooseHurtState(const HurtInput& in);

// The whip's knock-back strength (20.12) and hit point for one target.
int32_t WhipKnockBack(bool facingLeft, bool targetFacingLeft, int32_t targetVx);
