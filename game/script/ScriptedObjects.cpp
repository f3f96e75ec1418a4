/*
 * Registers script-only objects in two places: the entity factory keyed by class name and the
 * script machine keyed by record type. Uninstall writes null over the same keys, so an entry added
 * to Install needs its counterpart there.
 */
#include "game/script/ScriptedObjects.h"

#include "game/platforms/PositionMarker.h"
#include "game/script/BossClearItemToss.h"
#include "game/script/CameraBoxActor.h"
#include "game/script/ScriptBubble.h"
#include "game/script/ScriptMachine.h"
#include "game/world/EntityFactory.h"

void ScriptedObjects::Install() {
    EntityFactory::Register("CameraBoxActor", &CameraBoxActor::Construct);
    EntityFactory::Register("BossClearItemToss", &BossClearItemToss::Construct);
    ScriptMachine::RegisterActor(ScriptBubble::kRecordType, &ScriptBubble::Make);
    ScriptMachine::RegisterActor(PositionMarker::kRecordType, &PositionMarker::Make);
}

void ScriptedObjects::Uninstall() {
    EntityFactory::Register("CameraBoxActor", nullptr);
    EntityFactory::Register("BossClearItemToss", nullptr);
    ScriptMachine::RegisterActor(ScriptBubble::kRecordType, nullptr);
    ScriptMachine::RegisterActor(PositionMarker::kRecordType, nullptr);
}
