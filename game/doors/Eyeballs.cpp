#include "game/level/Eyeballs.h"

#include "game/level/CombinationEyeball.h"
#include "game/level/EyeballDoorPair.h"
#include "game/level/EyeballPlatform.h"
#include "game/level/EyeballSwitch.h"
#include "game/level/EyeballVariant.h"
#include "game/world/EntityFactory.h"

void Eyeballs::Install() {
    EntityFactory::Register("EyeballSwitch", &EyeballSwitch::Construct);
    // Type 223 names the combination eye by its other name; both make the one class.
    EntityFactory::Register("CombinationEyeball", &CombinationEyeball::Construct);
    EntityFactory::Register("TwoStateEyeball", &CombinationEyeball::Construct);
    EntityFactory::Register("EyeballDoorPair", &EyeballDoorPair::Construct);
    EntityFactory::Register("EyeballVariant", &EyeballVariant::Construct);
    EntityFactory::Register("EyeballPlatform", &EyeballPlatform::Construct);
}
