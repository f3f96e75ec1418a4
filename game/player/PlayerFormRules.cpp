/*
 * Turns a few plain values into the human form's decisions: start state, gravity, hit reaction and
 * whip strength. The functions keep no state and touch no entity, so the caller gathers the inputs
 * and applies the result itself. A result can therefore say that something stays as it is, as
 * facingLeft does with -1, or raise a flag for the caller to act on.
 */
#include "game/player/PlayerFormRules.h"

#include <cstdlib>
#include <initializer_list>

#include "game/core/GameBits.h"

namespace {

bool OneOf(uint8_t value, std::initializer_list<uint8_t> set) {
    for (uint8_t v : set)
        if (v == value) return true;
    return false;
}

} // namespace

HumanStart ChooseHumanStart(uint8_t entryCode, uint8_t roomEdge) {
    HumanStart out;
    const bool atEdge = roomEdge != kNoRoomEdge;
    // Copied out only when atEdge holds: with no edge this is also 0, which would turn her right
    // instead of leaving her facing alone.
    const int8_t intoRoom = roomEdge == 1 ? 1 : 0;
    switch (entryCode) {
    case 3:
    case 46:
        out.state = atEdge ? 66 : 46;
        if (atEdge) out.facingLeft = intoRoom;
        break;
    case 4:
        out.state = atEdge ? 65 : 46;
        if (atEdge) out.facingLeft = intoRoom;
        break;
    case 6:
        out.state = 6;
        break;
    case 26:
        out.state = atEdge ? 67 : 26;
        if (atEdge) out.facingLeft = intoRoom;
        out.clip = HumanClip::kCrawl;
        break;
    case 31:
        out.state = 31;
        break;
    case 44:
        out.state = 44;
        out.clip = HumanClip::kSpinLoop;
        out.teleportIn = true;
        out.clearEntryCode = true;
        break;
    case 48:
        out.state = 48;
        break;
    case 64:
        out.state = 64;
        out.clearEntryCode = true;
        break;
    default:
        out.state = atEdge ? 66 : 2;
        if (atEdge) out.facingLeft = intoRoom;
        break;
    }
    return out;
}

HumanGravity ChooseHumanGravity(const HumanGravityInput& in) {
    HumanGravity out;
    out.accelerationY = in.accelerationY;
    const uint8_t s = in.state;
    if (s == 8) {
        out.accelerationY = 0;
        out.liftOnePixel = in.onSolidEntity;
    } else if (OneOf(s, {28, 29, 30})) {
        out.accelerationY = 0;
    } else if (OneOf(s, {14, 39, 40, 41, 44, 9, 38, 42, 77, 78})) {
        out.accelerationY = 0;
        out.zeroAccelerationX = true;
        out.zeroVelocity = s == 41;
    } else if (OneOf(s, {31, 32, 33})) {
        out.waterGravity = true;
    } else if (s == 36) {
        out.accelerationY = 640;
    } else if (s == 49 || s == 60) {
        out.accelerationY = 492;
    } else if (OneOf(s, {5, 6, 24})) {
        out.accelerationY = 819;
    } else if (s == 27) {
        // In the air this state keeps the acceleration that came in.
        if (in.grounded) out.accelerationY = 4096;
    } else if (s == 37 || s == 62) {
        if (in.variant == 6 || !in.grounded) {
            out.accelerationY = 0;
            out.zeroAccelerationX = true;
        } else {
            out.accelerationY = 4096;
        }
    } else {
        // The steep tile outranks ground contact: 16384 on it whatever grounded says, else 4096 on
        // the ground and 819 in the air.
        out.accelerationY = in.footTileMatch ? 16384 : in.grounded ? 4096 : 819;
    }
    return out;
}

bool HumanCanBeHit(bool controlEnabled, uint8_t state) {
    return controlEnabled && !OneOf(state, {9, 14, 34, 35, 36, 49, 50});
}

bool HumanIsCrouching(uint8_t state, uint8_t variant) {
    return OneOf(state, {22, 26, 34}) || (state == 27 && (variant == 4 || variant == 5));
}

uint8_t HairWhipLevel(uint64_t itemBits) {
    // The higher item is tested first, so owning both gives 2.
    if (itemBits >> SlotBits::kItemHairWhip2 & 1) return 2;
    if (itemBits >> SlotBits::kItemHairWhip1 & 1) return 1;
    return 0;
}

uint16_t HumanDamage(uint16_t damage, uint8_t costume) {
    return costume == SlotBits::kCostumeSummer ? static_cast<uint16_t>(damage * 2) : damage;
}

HurtState ChooseHurtState(const HurtInput& in) {
    HurtState out;
    // The ceiling is tested first and hides the ramming case, so under one she keeps her facing.
    if (in.ceilingAbove) {
        out.state = in.downHeld || in.crouching ? 34 : 9;
    } else if (in.attackKind == kAttack_Ramming && !in.inWater) {
        out.state = 36;
        // She turns towards the source: at x 8192 with the source at 4096 she faces left, and
        // equal positions also give left.
        out.facingLeft = in.x >= in.sourceX ? 1 : 0;
    }
    return out;
}

int32_t WhipKnockBack(bool facingLeft, bool targetFacingLeft, int32_t targetVx) {
    constexpr int32_t kBase = 12288; // 3 px per frame
    // The target's speed counts only when the two face opposite ways: at -4096 the result is 12288
    // + 4096 = 16384, or 4 px per frame.
    return facingLeft != targetFacingLeft ? kBase + std::abs(targetVx) : kBase;
}
