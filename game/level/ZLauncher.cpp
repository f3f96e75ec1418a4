/*
 * Turns a jump press on a pad into a move between playfields. UpdateState checks that the player
 * is on the pad, then Launch checks the press and the destination and writes a jump state into the
 * player, whose own state code has to carry it out. The record's type settles both the direction
 * and the clip, and EnterState removes a pad whose story flag is not set.
 */
#include "game/level/ZLauncher.h"

#include "engine/core/qzLog.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"

namespace {

// Both directions share one animation file: pictures 0 to 2 for forward, 3 to 5 for back, 18 ticks
// a round.
constexpr AnimFrameStep kForwardSteps[] = {{6, 0}, {6, 1}, {6, 2}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kBackSteps[] = {{6, 3}, {6, 4}, {6, 5}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kForward =
    MakeAnimSequence("launcher.anm", ZLauncher::kPaletteRow, kForwardSteps, 4);
constexpr AnimSequenceDesc kBack = MakeAnimSequence("launcher.anm", ZLauncher::kPaletteRow, kBackSteps, 4);

constexpr uint32_t kPlayerBox = 1, kPadBox = 2;

} // namespace

ZLauncher::ZLauncher(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    objectType = record.type;
    position = previousPosition = record.Position();
    qzPrintf("ZLauncher Type:%d\n", int(record.type));
    tileContacts = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 192;
    depthBias = 2;
    SetHealth(1);
    PlayAnimation(&SequenceOf(record.type), true);
}

const AnimSequenceDesc& ZLauncher::SequenceOf(uint16_t type) {
    // Any type but 106 counts as forward, the same rule Launch applies to objectType.
    return type == kTypeBack ? kBack : kForward;
}

void ZLauncher::EnterState() {
    // Closed until the story has opened them, as on a new game.
    if (!GameData::Get().TestFlag(kGateList, kGateBit)) Destroy();
    SnapToGrid(-1);
}

void ZLauncher::UpdateState() {
    tileContacts = 0;
    // Removed by its first update while still closed: it must not launch her in that same frame.
    if (scene && ownerList == &scene->deleteQueue) return;
    GameEntity* player = environment ? environment->GetPlayerEntity() : nullptr;
    // A player on another playfield may overlap the pad on screen, so the layers must match first.
    if (player && player->layer == layer) {
        CollisionBox feet;
        player->GetCollisionBox(feet, kPlayerBox);
        // Besides the overlap, her position may be at most one whole pixel below the pad's. With
        // the pad at y 200, a player at 201 can launch and one at 202 cannot.
        if (OverlapsCollisionBox(kPadBox, feet) &&
            FixedToInt(position.y) + 1 >= FixedToInt(player->position.y)) {
            Launch();
            return;
        }
    }
    acceleration = FixedVec2{};
}

void ZLauncher::Launch() {
    if (!environment || !layer) return;
    const bool forward = objectType != kTypeBack;
    EntityLayer* to =
        forward ? environment->GetNextPlayfield(layer) : environment->GetPreviousPlayfield(layer);
    // With no playfield on that side the press does nothing here, not even turn an animal form
    // back.
    if (!to || !(GameTick::Get().newlyPressed & kButton_Jump)) return;
    GameEntity* player = environment->GetPlayerEntity();
    if (!player) return;
    if (player->objectType == kObjectType_Human) {
        const uint8_t jump = forward ? kStateJumpForward : kStateJumpBack;
        // A jump already under way is left alone, since writing the state again would start it
        // over.
        if (player->state == jump || player->state == kStateBetweenPlayfields) return;
        player->state = jump;
        player->forceEnter = 1;
        return;
    }
    // The animal forms turn back first; the next press launches her.
    if (PlayerFormManager* manager = PlayerFormManager::Live()) manager->StartTransformation(0);
}

GameEntity* ZLauncher::Construct(const EntityConstructArgs& args) {
    return new ZLauncher(args.environment, args.layer, args.record, args.spawn);
}

void ZLauncher::Install() {
    EntityFactory::Register("ZLauncher", &ZLauncher::Construct);
}
