/*
 * Links the names under which eyeballs are created to their Construct functions. Installing makes
 * no eye; it only fills in factory entries, so it has to run before the factory is asked for one
 * of these names.
 */
#include "game/doors/Eyeballs.h"

#include "game/doors/CombinationEyeball.h"
#include "game/doors/EyeballDoorPair.h"
#include "game/doors/EyeballPlatform.h"
#include "game/doors/EyeballSwitch.h"
#include "game/doors/EyeballVariant.h"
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
