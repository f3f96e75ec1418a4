/*
 * Puts a solid obstacle in the way, and on an elephant hit moves it to the breaking state, whose
 * entry replaces it with rubble. The hit stops the charge and sets the taken flag at once; the
 * rubble and the removal follow in EnterState. A block whose flag is already set starts hidden in
 * the broken state and goes away without sound or pieces.
 */
#include "game/blocks/BashBlock.h"

#include "game/core/GameSoundPlayer.h"
#include "game/blocks/Blocks.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/GameTick.h"

namespace {

constexpr AnimFrameStep kStill[] = {{1, 0}, {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kBlock = MakeAnimSequence("bashblock.anm", 3, kStill, 2);
constexpr AnimSequenceDesc kBoulder = MakeAnimSequence("bashboulder.anm", 9, kStill, 2);

} // namespace

// The animation asset id is split over two record bytes, low byte first: 0x34 in byte 12 and 0x12
// in byte 13 give 0x1234.
BashBlock::BashBlock(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, uint16_t(record.params[12] | record.params[13] << 8), kPaletteAsset,
                 spawn) {
    SetHealth(1);
    flagIndex = record.params[3];
    flagList = record.params[4];
    objectType = record.type;
    position = previousPosition = record.Position();
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    velocity = acceleration = FixedVec2{};
    depthBias = kDepthBias;
    if (layer) {
        layer->AddSolid(this, GameLayer::kSolid_Floor);
        // Pushes out like a box, not only from above.
        solidMode |= GameLayer::kSolid_Box;
    }
    SetFlipY(record.FlipY());
    SetFlipX(record.FlipX());
    state = kState_Standing;
    if (record.type == kTypeBoulder) Blocks::UseScenePalette(*this, kBoulderPalette);
    PlayAnimation(&SequenceOf(record.type), true);
    if (Blocks::Taken(flagList, flagIndex)) {
        state = kState_Broken;
        // Gone before it could be drawn.
        flags |= kFlag_Hidden;
    }
}

BashBlock::~BashBlock() {
    // Covers a block deleted while it still stands, which would otherwise leave a dangling pointer
    // in the layer's solid list.
    if (solidMode && layer) layer->RemoveSolid(this);
}

const AnimSequenceDesc& BashBlock::SequenceOf(uint16_t type) {
    return type == kTypeBoulder ? kBoulder : kBlock;
}

void BashBlock::CountSpreeBreak(uint32_t& start, uint8_t& count, uint32_t now) {
    const uint32_t elapsed = now - start;
    if (count == 0 || elapsed > kSpreeFrames) {
        count = 1;
        start = now;
        return;
    }
    // Six breaks at frames 1000 to 1500 give 500 elapsed and earn the achievement. Later breaks in
    // the same window raise the count past six and award nothing more. A sixth break at exactly
    // 600 frames clears the spree instead.
    if (++count != kSpreeBreaks) return;
    if (elapsed < kSpreeFrames) {
        CompleteAchievement(kSpreeAchievement);
    } else {
        count = 0;
        start = 0;
    }
}

void BashBlock::TakeHit(AttackRecord& record) {
    // A block already breaking, or broken before and about to go unseen, takes nothing more.
    if (record.kind != AttackRecord::kKind_Elephant || state != kState_Standing) return;
    // In an environment that is not an EnvBase there is nowhere to keep the spree, so the block
    // breaks uncounted.
    if (auto* level = dynamic_cast<EnvBase*>(environment))
        CountSpreeBreak(level->spreeStart, level->spreeCount, GameTick::Get().frameCounter);
    state = kState_Breaking;
    Blocks::StopCharge();
    Blocks::MarkTaken(flagList, flagIndex);
}

void BashBlock::EnterState() {
    switch (state) {
    case kState_Breaking:
        PlaySoundEffect(kSoundCrush);
        if (layer) layer->RemoveSolid(this);
        Blocks::Shatter(*this, kPieceCount, kPiecesAbove);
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

GameEntity* BashBlock::Construct(const EntityConstructArgs& args) {
    return new BashBlock(args.environment, args.layer, args.record, args.spawn);
}
