#include "game/platforms/FloorButton.h"

#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

FloorButton::FloorButton(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, uint32_t(record.params[12] | record.params[13] << 8), kPaletteAsset,
                 spawn) {
    PlaceByRecord(record, kTileClasses);
    depthBias = kDepthBias;
    ignoresSolids = 1;
    acceleration.y = 0;
    flagRef.firstId = record.params[1];
    flagRef.secondId = record.params[2];
    flagRef.bank = 0;
}

GameEntity* FloorButton::Construct(const EntityConstructArgs& args) {
    return new FloorButton(args.environment, args.layer, args.record, args.spawn);
}

void FloorButton::UpdateState() {
    if (pressed) {
        // Whoever listens to the button answers on the watched entry; until then it stays down.
        if (IsWatchedFlagVisible()) pressed = 0;
        return;
    }
    GameEntity* her = environment ? environment->GetPlayerEntity() : nullptr;
    // She presses only buttons on her own playfield: each playfield has its own scale and scroll, so
    // boxes on two of them overlap by their numbers wherever she is drawn, and a button she is nowhere
    // near would go down.
    if (!her || her->layer != layer) return;
    CollisionBox herBox;
    her->GetCollisionBox(herBox, 0);
    if (!OverlapsCollisionBox(0, herBox)) return;
    pressed = 1;
    RaiseSecondFlag();
}

void FloorButton::Draw(const FixedVec2& camera) {
    if (!pressed) GameEntity::Draw(camera);
}
