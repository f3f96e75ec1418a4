// The hint eye of the combination lock (type 224): it cannot be hit and shows the hidden combination's
// value of its index. Until the combination is fixed it draws that value at random each time it is
// made, and writes it into the list.
#pragma once

#include "game/doors/LabEyeball.h"

struct EntityConstructArgs;

class EyeballVariant : public LabEyeball {
public:
    static constexpr uint16_t kType = 224;
    static constexpr uint32_t kAnimationAsset = 157;      // "eyeball.anm"
    static constexpr uint32_t kVariantPaletteAsset = 338; // "master_global_palette_2.scn"

    EyeballVariant(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn);

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t index = 0; // its place in the combination, 0-3
};
