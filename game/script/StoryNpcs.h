// The named characters and story objects of the towns: the chef, the puppy, the espresso machine, the
// dwellings, the uncle and his rock, the spider, the zombie girl, Vessa and the squid's double. Install
// makes them known to the entity factory (and the chef to the script machine); the helpers here are
// what their classes share: clips built from frame lists, the save bits they read and the heroine.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/Fixed.h"

class GameEntity;

// A clip made once from a list of frames of equal duration: it ends, loops, or loops from a later step
// (an opening shown once, then a loop).
class StoryClip {
public:
    // Frames first to last, upwards or downwards.
    static std::vector<int16_t> Frames(int16_t first, int16_t last);
    static std::vector<int16_t> Join(std::vector<int16_t> a, const std::vector<int16_t>& b);

    // tail is kAnimStep_End or kAnimStep_Loop; loopFrom > 0 loops back to that frame instead.
    StoryClip(const char* fileName, uint32_t row, const std::vector<int16_t>& frames, int16_t duration,
              int16_t tail, uint32_t loopFrom = 0);
    StoryClip(const StoryClip&) = delete;
    StoryClip& operator=(const StoryClip&) = delete;

    const AnimSequenceDesc* Get() const { return &m_desc; }
    operator const AnimSequenceDesc*() const { return &m_desc; }

private:
    std::vector<AnimFrameStep> m_steps;
    AnimSequenceDesc m_desc{};
};

class StoryNpcs {
public:
    static constexpr uint32_t kNpcPalette = 343;      // "master_npc_palette_2.scn"
    static constexpr uint32_t kUncommonPalette = 345; // "master_uncommon_palette_1.scn"

    // main and the fuzz level target call it.
    static void Install();
    static void Uninstall();

    // Bit n of the current slot's story list (list 4), and of list k.
    static bool StoryBit(uint8_t n);
    static bool ListBit(uint8_t list, uint8_t n);
    static void SetHidden(GameEntity& entity, bool hidden);
    // The heroine's x; false without a heroine.
    static bool HeroineX(const GameEntity& entity, Fixed& x);
    // Flips the entity to face her; nothing without her.
    static void TurnToHeroine(GameEntity& entity);
};
