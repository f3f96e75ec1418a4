/*
 * Registers three makers by name; of the two position markers it files the twin alone, while the
 * scripted one has its own Make.
 */
#include "game/platforms/Platforms.h"

#include "game/platforms/FloorButton.h"
#include "game/platforms/PositionMarker.h"
#include "game/platforms/TrackPlatform.h"
#include "game/world/EntityFactory.h"

void Platforms::Install() {
    EntityFactory::Register("FloorButton", &FloorButton::Construct);
    EntityFactory::Register("TrackPlatform", &TrackPlatform::Construct);
    EntityFactory::Register("PositionMarkerTwin", &PositionMarkerTwin::Construct);
}
