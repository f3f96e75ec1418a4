#include "game/level/Platforms.h"

#include "game/level/FloorButton.h"
#include "game/level/PositionMarker.h"
#include "game/level/TrackPlatform.h"
#include "game/world/EntityFactory.h"

void Platforms::Install() {
    EntityFactory::Register("FloorButton", &FloorButton::Construct);
    EntityFactory::Register("TrackPlatform", &TrackPlatform::Construct);
    EntityFactory::Register("PositionMarkerTwin", &PositionMarkerTwin::Construct);
}
