/*
 * Gives the lab eyes their common set-up, a setting kept in bank 0 of the level bytes, and access
 * to the combination held in game flags. Entries are stored as setting + 1, which leaves 0 to mean
 * that nothing is stored. A derived constructor first settles its setting, then calls ShowSetting.
 */
#include "game/doors/LabEyeball.h"

#include <iterator>

#include "game/core/LevelByteTable.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"

namespace {
constexpr AnimSequenceDesc kEyeSequence =
    MakeAnimSequence("eyeball.anm", LabEyeball::kPaletteRow, kLabEyeSteps, std::size(kLabEyeSteps));
} // namespace

const AnimSequenceDesc& LabEyeball::EyeSequence() {
    return kEyeSequence;
}

void SetUpLabEyeEntity(GameEntity& entity, const AnimSequenceDesc& sequence, uint32_t tileClasses,
                       uint16_t depthBias) {
    entity.tileContacts = 0;
    entity.tileProbe.filter.mode = TileFilter::kClassMask;
    entity.tileProbe.filter.value = tileClasses;
    entity.depthBias = depthBias;
    entity.PlayAnimation(&sequence, true);
    entity.health = 0;
}

LabEyeball::LabEyeball(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
                       uint32_t paletteAsset, const LevelObjectRecord& record, LevelObjectSpawn* spawn,
                       const AnimSequenceDesc& sequence, uint32_t tileClasses)
    : GameEntity(environment, layer, animationAsset, paletteAsset, spawn) {
    objectType = record.type;
    position = previousPosition = record.Position();
    slot = record.params[2];
    SetUpLabEyeEntity(*this, sequence, tileClasses, 2);
}

void LabEyeball::EnterState() {
    SetFrame(FrameOfState(state));
}

void LabEyeball::UpdateState() {
    SetFrame(FrameOfState(state));
}

LevelByteTable* LabEyeball::LevelBytes() const {
    // Null for an environment that is not an EnvBase, so callers have to test the result.
    auto* level = dynamic_cast<EnvBase*>(environment);
    return level ? &level->levelBytes : nullptr;
}

void LabEyeball::RestoreSetting(uint8_t initial, uint8_t mask) {
    const LevelByteTable* bytes = LevelBytes();
    // An entry of 3 with mask 3 restores setting 2. Without level bytes it reads as 0, and the
    // initial value is used.
    const uint8_t kept = bytes ? bytes->Get(0, slot) : 0;
    if (kept != 0) {
        setting = uint8_t((kept - 1) & mask);
        return;
    }
    setting = uint8_t(initial & mask);
    // Stored at once, so others can read the entry before the eye is ever hit.
    StoreSetting();
}

void LabEyeball::StoreSetting() {
    if (LevelByteTable* bytes = LevelBytes()) bytes->Set(0, slot, uint8_t(setting + 1));
}

void LabEyeball::ShowSetting() {
    state = uint8_t(kStateFirst + setting);
    SetFrame(setting);
}

uint8_t LabEyeball::CombinationValue(uint8_t eye) {
    const GameData& data = GameData::Get();
    // Eye 0 uses bits 2 and 3, eye 3 bits 8 and 9, with the higher-valued bit first: value 2 is
    // the first set and the second clear.
    const uint8_t bit = uint8_t(2 * eye + 2);
    return uint8_t((data.TestFlag(kCombinationList, bit) ? 2 : 0) +
                   (data.TestFlag(kCombinationList, uint8_t(bit + 1)) ? 1 : 0));
}

void LabEyeball::SetCombinationValue(uint8_t eye, uint8_t value) {
    GameData& data = GameData::Get();
    const uint8_t bit = uint8_t(2 * eye + 2);
    // Both bits are written, set or cleared, so nothing of an earlier value remains.
    data.SetFlag(kCombinationList, bit, (value & 2) != 0);
    data.SetFlag(kCombinationList, uint8_t(bit + 1), (value & 1) != 0);
}

bool LabEyeball::CombinationSolved() {
    return GameData::Get().TestFlag(kCombinationList, kSolvedBit);
}

bool LabEyeball::CombinationFixed() {
    return GameData::Get().TestFlag(kCombinationList, kFixedBit);
}
