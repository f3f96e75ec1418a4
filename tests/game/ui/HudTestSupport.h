// A fresh save in slot 0 with the holders, health, gems, jams and keys a HUD test asks for.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/progress/GameData.h"

namespace hud_test {

// A whole number of pixels as a position or length.
constexpr Fixed Px(int32_t pixels) {
    return FixedFromInt(pixels);
}

inline void FreshSave() {
    GameData& data = GameData::Get();
    data.MakeFresh();
    data.SetCurrentSlot(0);
}

inline void SetHolders(uint8_t holders) {
    GameData& data = GameData::Get();
    uint8_t* word = data.Block() + GameData::kGemWordOffset + 2 * data.CurrentSlot();
    const uint16_t value = uint16_t((word[0] | word[1] << 8) & ~(7u << 10)) | uint16_t((holders & 7u) << 10);
    word[0] = uint8_t(value);
    word[1] = uint8_t(value >> 8);
}

inline void SetHealth(uint8_t health) {
    GameData& data = GameData::Get();
    data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = health;
}

inline void SetKeys(uint8_t keys) {
    GameData& data = GameData::Get();
    data.Block()[GameData::kKeysOffset + data.CurrentSlot()] = keys;
}

} // namespace hud_test
