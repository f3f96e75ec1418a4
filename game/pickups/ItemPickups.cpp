/*
 * Keeps the bookkeeping that the special items share: taken flags, inventory entries and small
 * counts packed into the save block. The counts belong to the current slot, which is looked up
 * again on each access, so a change of slot takes effect at once. Install ties class names to
 * constructors, and must run before the factory is asked for any of these items.
 */
#include "game/pickups/ItemPickups.h"

#include "game/pickups/FlagItemPickup.h"
#include "game/pickups/HeartHolder.h"
#include "game/pickups/ItemPickupA.h"
#include "game/pickups/ItemPickupB.h"
#include "game/pickups/KeyPickup.h"
#include "game/pickups/MagicJam.h"
#include "game/pickups/TransformationPickup.h"
#include "game/pickups/WarpSquid.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelScreens.h"

namespace {

// Position and width of each packed count: squids take two bits, 0 to 3, and heart holders three
// bits, 0 to 7.
constexpr uint32_t kSquidShift = 5, kSquidMask = 3;
constexpr uint32_t kHolderShift = 10, kHolderMask = 7;

// Each slot has its own two-byte word, low byte first. For slot 2 the bytes lie at offset + 4 and
// offset + 5, and 0x05, 0x04 read as 0x0405.
uint16_t ReadWord(size_t offset) {
    const uint8_t* b = GameData::Get().Block() + offset + 2 * GameData::Get().CurrentSlot();
    return uint16_t(b[0] | b[1] << 8);
}

// Changes one field and keeps the word's other bits, which hold other counts. Writing 2 heart
// holders into 0x0405 clears bits 10 to 12 and gives 0x0805. A value too large for the mask loses
// its upper bits instead of spilling into the neighbours.
void WriteField(size_t offset, uint32_t shift, uint32_t mask, uint32_t value) {
    uint8_t* b = GameData::Get().Block() + offset + 2 * GameData::Get().CurrentSlot();
    const uint32_t word = (uint32_t(b[0] | b[1] << 8) & ~(mask << shift)) | ((value & mask) << shift);
    b[0] = uint8_t(word), b[1] = uint8_t(word >> 8);
}

} // namespace

namespace ItemPickups {

bool IsTaken(const LevelObjectRecord& record) {
    return GameData::Get().TestFlag(record.params[kByteFlagList], record.params[kByteFlagIndex]);
}

void SetTaken(const LevelObjectRecord& record) {
    GameData::Get().SetFlag(record.params[kByteFlagList], record.params[kByteFlagIndex], true);
}

void GiveItem(EntityEnvironment* environment, uint32_t item) {
    // The cast yields null for an environment that is not a level, and for a null one. This only
    // touches the inventory display object; saved item bits are set separately by the pickups that
    // have one.
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (level && level->subscreen) level->subscreen->AddItem(item);
}

uint8_t WarpSquids() {
    return uint8_t((ReadWord(GameData::kMagicWordOffset) >> kSquidShift) & kSquidMask);
}

void SetWarpSquids(uint8_t count) {
    WriteField(GameData::kMagicWordOffset, kSquidShift, kSquidMask, count);
}

void SetHeartHolders(uint8_t count) {
    WriteField(GameData::kGemWordOffset, kHolderShift, kHolderMask, count);
}

// Keys take one byte per slot, so the slot is added directly, not doubled as for the packed words.
uint8_t Keys() {
    return GameData::Get().Block()[GameData::kKeysOffset + GameData::Get().CurrentSlot()];
}

void SetKeys(uint8_t count) {
    GameData::Get().Block()[GameData::kKeysOffset + GameData::Get().CurrentSlot()] = count;
}

void Install() {
    // Classes without a type of their own: the chest makes them by name, with its record.
    EntityFactory::Register("KeyPickup", [](const EntityConstructArgs& a) -> GameEntity* {
        return new KeyPickup(a.environment, a.layer, a.record, a.spawn);
    });
    EntityFactory::Register("MagicJam", [](const EntityConstructArgs& a) -> GameEntity* {
        return new MagicJam(a.environment, a.layer, a.record, a.spawn);
    });
    EntityFactory::Register("ItemPickupA", [](const EntityConstructArgs& a) -> GameEntity* {
        return new ItemPickupA(a.environment, a.layer, a.record, a.spawn);
    });
    EntityFactory::Register("ItemPickupB", [](const EntityConstructArgs& a) -> GameEntity* {
        // The meaning of extra[0] depends on the class being built: here it is the variant, while
        // a heart reads it as its size.
        return new ItemPickupB(a.environment, a.layer, a.record, uint8_t(a.extra[0]), a.spawn);
    });
    HeartHolder::Install();
    WarpSquid::Install();
    TransformationPickup::Install();
    FlagItemPickup::Install();
}

} // namespace ItemPickups
