/*
 * Turns plain values into decisions and touches no entity: state numbers come in, and the state,
 * health or count to apply goes out as a return value. The exceptions are UseKey, which changes
 * the caller's two bytes, and PlayerMagic, whose drain and regeneration share one timer. A
 * transformation uses two of the functions in turn: the resume state chosen for the human form, 80
 * or 69, is later turned into 2 or 26.
 */
#include "game/world/PlayerFormTables.h"

#include <initializer_list>

#include "game/core/GameBits.h"

namespace {

bool OneOf(uint8_t value, std::initializer_list<uint8_t> set) {
    for (uint8_t v : set)
        if (v == value) return true;
    return false;
}

} // namespace

uint8_t TransformFadeFrames(uint8_t currentForm) {
    return currentForm >= kForm_Monkey && currentForm <= kForm_Mermaid ? 8 : 32;
}

TransformResume ChooseTransformResume(uint8_t oldForm, uint8_t requested, bool inWater, bool ceilingAbove,
                                      bool onGround) {
    switch (oldForm) {
    case kForm_Monkey:
        // The order of the tests is the priority: water beats the ceiling, and the ceiling beats
        // the ground. A monkey on dry ground under a ceiling thus resumes in 69, not 80.
        if (requested == kForm_Human)
            return {uint8_t(inWater ? 31 : ceilingAbove ? 69 : onGround ? 80 : 6), 25};
        return {uint8_t(requested == kForm_Elephant ? 22 : 0), 25};
    case kForm_Elephant:
        if (requested == kForm_Human) return {uint8_t(inWater ? 31 : onGround ? 80 : 6), 24};
        return {uint8_t(requested == kForm_Mermaid ? 23 : 0), 24};
    case kForm_Mermaid:
        if (requested == kForm_Human) return {uint8_t(inWater ? 31 : onGround ? 80 : 2), 34};
        return {uint8_t(requested == kForm_Monkey ? 22 : 0), 34};
    default:
        return {0, 80};
    }
}

uint8_t HumanStateAfterTransformation(uint8_t state) {
    if (state == 80) return 2;
    if (state == 69) return 26;
    return state;
}

RoomHandOver HumanRoomHandOver(uint8_t state) {
    RoomHandOver out;
    if (OneOf(state, {2, 4, 21})) {
        out.entryCode = 4, out.state = 79;
    } else if (OneOf(state, {3, 5, 20})) {
        out.entryCode = 3, out.state = 79;
    } else if (state == 6) {
        out.state = 79;
    } else if (state == 26) {
        out.entryCode = 26, out.state = 79;
    } else if (state == 72 || state == 73) {
        out.entryCode = 3, out.state = 79, out.invertFacing = true;
    } else if (state == 41) {
        out.entryCode = 44, out.state = 44;
    } else if (state == 58 || state == 64) {
        // Only the entry code changes here; state stays -1, so the form keeps 58 or 64.
        out.entryCode = 64;
    } else if (OneOf(state, {10, 44, 45, 47, 63, 68})) {
        // left as they are: falling into a pit, teleporting, doors
    } else {
        // This branch takes every state not named above, so a state that must survive a room
        // change needs its own entry.
        out.entryCode = 0, out.state = 79, out.clearRestart = true;
    }
    return out;
}

uint8_t AnimalRoomTransitionState(uint8_t form, uint8_t state) {
    switch (form) {
    case kForm_Monkey:
        return 28;
    case kForm_Elephant:
        return 26;
    case kForm_Mermaid:
        if (state >= 18 && state <= 22) return state == 20 ? 41 : state == 21 ? 42 : 40;
        return 39;
    default:
        return state;
    }
}

HazardOutcome CheckTileHazards(const HazardInput& in) {
    HazardOutcome out;
    out.health = in.health;
    if (in.formState == 14 || in.phase == 3 || !in.groundFlags) return out;
    out.checked = true;
    auto spikesAt = [&](int32_t dx, int32_t dy) {
        if (in.groundFlags(in.context, dx, dy) == kGroundTile_Spikes) ++out.spikeHits;
    };
    // Below the level the tile is not read at all; the pit is assumed.
    const uint32_t under = in.belowLevel ? uint32_t(kGroundTile_Pit) : in.groundFlags(in.context, 0, -2);
    if (under == kGroundTile_Pit) {
        // A pit costs 2 health: 3 leaves 1 and a respawn, while 2 or less ends at 0 and death. The
        // spike probes below still run either way.
        if (in.health > 2) {
            out.health = uint16_t(in.health - 2);
            out.enterState = 10;
        } else {
            out.health = 0;
            out.enterState = 11;
        }
    } else if (under == kGroundTile_Spikes) {
        ++out.spikeHits;
    }
    switch (in.form) {
    case kForm_Human:
    case kForm_Mermaid:
        spikesAt(0, -30);
        break;
    case kForm_Elephant:
        spikesAt(-3, -2);
        spikesAt(0, -30);
        break;
    case kForm_Monkey:
        spikesAt(0, -2);
        // This is the point already read as the tile underneath, so a monkey on spikes counts two
        // hits.
        break;
    default:
        break;
    }
    return out;
}

void PlayerMagic::SetDrain(uint8_t framesPerPoint, bool summerCostume) {
    // With the timer at zero, the next Update takes the first point at once.
    timer = 0;
    drain = static_cast<uint8_t>(framesPerPoint * (summerCostume ? 2 : 1));
}

void PlayerMagic::Add(uint16_t points) {
    // The sum is made in 32 bits so that it cannot wrap before the cap: 90 + 20 gives 110, stored
    // as 100.
    const uint32_t sum = uint32_t(magic) + points;
    magic = static_cast<uint16_t>(sum > kMax ? kMax : sum);
}

void PlayerMagic::Update(bool ownsRegenerationItem) {
    if (drain != 0) {
        if (magic == 0) return;
        if (timer == 0) {
            --magic;
            // The reload frame comes on top of the countdown: a drain of 3 takes points on updates
            // 1, 5 and 9.
            timer = drain;
        } else {
            --timer;
        }
        return;
    }
    if (magic >= kMax) {
        magic = kMax;
    } else if (timer != 0) {
        --timer;
    } else if (ownsRegenerationItem) {
        ++magic;
        timer = kRegenerationFrames;
    }
}

bool UseKey(uint8_t& hasKey, uint8_t& keyCount) {
    // Kept before the flag can drop, so using the last key still returns true.
    const uint8_t had = hasKey;
    if (hasKey) {
        if (keyCount > 0) --keyCount;
        if (keyCount == 0) hasKey = 0;
    }
    return had != 0;
}

bool CanInteract(bool controlEnabled, uint8_t form, uint8_t humanState, bool allowAttack) {
    if (!controlEnabled || form != kForm_Human) return false;
    return OneOf(humanState, {2, 3, 4, 7, 20, 21, 22, 23, 25, 26}) || (allowAttack && humanState == 27);
}
