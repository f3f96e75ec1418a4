/*
 * Scrolls a level by giving the camera a hidden, drifting entity to follow. Start does the set-up
 * and runs twice, from the constructor and from EnterState, so its steps have to bear repeating;
 * UpdateState then only moves the zone.
 */
#include "game/level/UnderwaterZone.h"

#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"

UnderwaterZone::UnderwaterZone(EntityEnvironment* environment, EntityLayer* layer,
                               const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    objectType = record.type;
    position = previousPosition = record.Position();
    tileContacts = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileFilterValue;
    flags |= kFlag_Hidden;
    // Runs last, so the camera is handed a zone that already has its position.
    Start();
}

void UnderwaterZone::Start() {
    // Followed by handle: once the zone is deleted the camera goes back to her.
    if (auto* level = dynamic_cast<EnvBase*>(environment); level && level->camera)
        level->camera->Follow(this);
    PlayerFormManager* manager = PlayerFormManager::Live();
    // Without a live form manager the camera still follows the zone, but no form change is asked
    // for.
    if (!manager) return;
    // The manager refuses while a transformation runs, so a zone never cuts one short.
    if (manager->FormNumber() != kForm_Mermaid) manager->StartTransformation(kForm_Mermaid);
    manager->underwaterZone = 1;
}

void UnderwaterZone::UpdateState() {
    // Moves the position directly, without velocity: 120 updates carry it 60 px.
    position.x = FixedWrapAdd(position.x, kDriftPerFrame);
}

GameEntity* UnderwaterZone::Construct(const EntityConstructArgs& args) {
    return new UnderwaterZone(args.environment, args.layer, args.record, args.spawn);
}

void UnderwaterZone::Install() {
    EntityFactory::Register("UnderwaterZone", &UnderwaterZone::Construct);
}
