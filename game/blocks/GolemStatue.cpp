/*
 * Keeps a statue standing as a solid until an elephant hit, and meanwhile offers a conversation to
 * a player close by. Its updates hold it still and poll for the talk press; a hit just changes the
 * state, and entering that state makes the rubble, sets the taken flag and removes the statue.
 * With the flag already set, it starts hidden and broken and is removed without rubble.
 */
#include "game/blocks/GolemStatue.h"

#include "game/core/GameSoundPlayer.h"
#include "game/blocks/Blocks.h"
#include "game/world/DialogueManager.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"

namespace {

// The rune on its chest glows up and fades again, slowly.
constexpr AnimFrameStep kGlow[] = {{40, 0}, {12, 1}, {24, 2}, {12, 1}, {kAnimStep_Loop, 0}};
// One glow lasts 40 + 12 + 24 + 12 = 88 ticks; the step count of 5 includes the closing loop mark.
constexpr AnimSequenceDesc kStatue = MakeAnimSequence("bashgolem.anm", GolemStatue::kPaletteRow, kGlow, 5);

} // namespace

GolemStatue::GolemStatue(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    flagIndex = record.params[3];
    flagList = record.params[4];
    objectType = record.type;
    position = previousPosition = record.Position();
    SetFlipX(record.FlipX());
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    velocity = FixedVec2{};
    depthBias = kDepthBias;
    state = kState_Standing;
    if (layer) {
        layer->AddSolid(this, GameLayer::kSolid_Floor);
        solidMode |= GameLayer::kSolid_Box;
    }
    // For a record at 200, 100 the rectangle runs from 150 to 250 across and from 98 to 102 down.
    // It is fixed here, which suits a statue that does not move.
    talkRect =
        Rect{record.x - kTalkReachX, record.y - kTalkReachY, record.x + kTalkReachX, record.y + kTalkReachY};
    PlayAnimation(&kStatue, true);
    if (Blocks::Taken(flagList, flagIndex)) {
        state = kState_Broken;
        // Gone before it could be drawn.
        flags |= kFlag_Hidden;
    }
}

GolemStatue::~GolemStatue() {
    if (solidMode && layer) layer->RemoveSolid(this);
}

const AnimSequenceDesc& GolemStatue::StatueSequence() {
    return kStatue;
}

void GolemStatue::EnterState() {
    switch (state) {
    case kState_Standing:
        PlayAnimation(&kStatue, false);
        break;
    case kState_Breaking:
        Blocks::Shatter(*this, kPieceCount, 0);
        // Saved when the breaking state is entered, not on the hit as BashBlock does; changing how
        // the state is entered would also change when the break is remembered.
        Blocks::MarkTaken(flagList, flagIndex);
        if (layer) layer->RemoveSolid(this);
        Destroy();
        break;
    case kState_Broken:
        if (layer) layer->RemoveSolid(this);
        Destroy();
        break;
    default:
        break;
    }
}

void GolemStatue::UpdateState() {
    // Cleared on each update so that gravity or a push cannot build up into movement.
    velocity = acceleration = FixedVec2{};
    if (state == kState_Standing) Talk();
}

void GolemStatue::Talk() {
    GameTick& tick = GameTick::Get();
    if (!(tick.newlyPressed & kButton_Interact)) return;
    PlayerFormManager* manager = PlayerFormManager::Live();
    if (!manager || !manager->form || !manager->CanInteract(true)) return;
    auto* level = dynamic_cast<EnvBase*>(environment);
    // A conversation already running keeps the press for itself, so the statue neither restarts
    // the talk nor swallows the button.
    if (!level || !level->dialogue || !level->dialogue->IsIdle()) return;
    const GameEntity& player = *manager->form;
    // The talk rectangle is in whole pixels, so the fixed-point position is converted before the
    // test.
    const FixedVec2 at{FixedToInt(player.position.x), FixedToInt(player.position.y)};
    if (!talkRect.Contains(at) || player.layer != layer) return;
    // Cleared after the last check has passed; a press that starts no conversation stays available
    // to whatever reads the buttons next.
    tick.newlyPressed = uint16_t(tick.newlyPressed & ~kTalkPresses);
    level->dialogue->StartConversation(kConversation);
}

void GolemStatue::TakeHit(AttackRecord& record) {
    // Once breaking it is gone within the frame; a second charge record of that frame adds nothing.
    if (record.kind != AttackRecord::kKind_Elephant || state != kState_Standing) return;
    state = kState_Breaking;
    PlaySoundEffect(kSoundCrush);
    Blocks::StopCharge();
}

uint32_t GolemStatue::ResolveBoxOverlap(TileBody& box, const TileBody& other) {
    // Side bits of 2 come back as 18. Returning the mark without a side would report a contact to
    // callers that test the result for nonzero.
    const uint32_t sides = GameEntity::ResolveBoxOverlap(box, other);
    // Only a real contact is marked: the monkey cannot cling to the statue.
    return sides ? sides | kContactGolem : 0;
}

GameEntity* GolemStatue::Construct(const EntityConstructArgs& args) {
    return new GolemStatue(args.environment, args.layer, args.record, args.spawn);
}
