/*
 * Runs a solid block through two states: standing, in which it answers script pings, and
 * vanishing, in which a timer shrinks it or burns it away. CanBeHit filters attacks by the block's
 * type, so TakeHit itself does not look at the attack. The look comes from the type and variant
 * through SequenceOf, with still clips that point into hold tables built at compile time. The
 * fading values set in UpdateState take effect in Draw.
 */
#include "game/blocks/ColourBlock.h"

#include <array>
#include <cmath>

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/blocks/Blocks.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameLayer.h"

namespace {

constexpr int16_t kFrames = 25; // the whip sheet: three rows of eight variants and the last block
constexpr int16_t kHold = 15, kShortHold = 6;
constexpr uint8_t kWhipRow = 7, kWhipDarkRow = 8, kBubbleRow = 10, kBurnRow = 7;

// One frame held: frame f shown for d ticks, then the end.
using Hold = std::array<AnimFrameStep, 2>;
// The index into the table is the sheet frame itself, so kHolds[11] shows frame 11 for 15 ticks.
constexpr std::array<Hold, kFrames> MakeHolds(int16_t duration) {
    std::array<Hold, kFrames> out{};
    for (int16_t f = 0; f < kFrames; ++f) out[size_t(f)] = Hold{{{duration, f}, {kAnimStep_End, 0}}};
    return out;
}
constexpr std::array<Hold, kFrames> kHolds = MakeHolds(kHold);
constexpr std::array<Hold, kFrames> kShortHolds = MakeHolds(kShortHold);

template <size_t N>
constexpr AnimSequenceDesc Sequence(const char (&sheet)[N], uint8_t row, const Hold& hold) {
    // The hold is handed on by pointer, so it must come from the file-level tables, which last as
    // long as the program, and not from a temporary.
    return MakeAnimSequence(sheet, row, hold.data(), hold.size());
}

// The whip blocks' clips: 135, 136 and 137 in eight variants each.
std::array<AnimSequenceDesc, 3 * ColourBlock::kVariants> MakeWhipSequences() {
    std::array<AnimSequenceDesc, 3 * ColourBlock::kVariants> out{};
    for (uint8_t v = 0; v < ColourBlock::kVariants; ++v) {
        // Slots and sheet frames run in parallel, eight to a type: variant 3 of type 136 is slot 8
        // + 3 = 11 and shows frame 11. SequenceOf relies on this layout.
        out[v] = Sequence("whipblock.anm", kWhipRow, kHolds[v]);
        out[ColourBlock::kVariants + v] = Sequence("whipblock.anm", kWhipDarkRow, kHolds[8 + v]);
        out[2 * ColourBlock::kVariants + v] = Sequence("whipblock.anm", kWhipRow, kHolds[16 + v]);
    }
    return out;
}

constexpr AnimSequenceDesc kBubble = Sequence("bubbleblock.anm", kBubbleRow, kShortHolds[0]);
constexpr AnimSequenceDesc kBurn = Sequence("burnblock.anm", kBurnRow, kHolds[1]);
constexpr AnimSequenceDesc kBurnLow = Sequence("burnblock.anm", kBurnRow, kHolds[0]);
constexpr AnimSequenceDesc kWhipLast = Sequence("whipblock.anm", kWhipRow, kShortHolds[24]);

// vanishTimer / 30 of full size, rounded half away from zero.
Fixed ShrunkScale(uint16_t timer) {
    // With 15 of the 30 frames left the scale is 2048, half of 4096; at 0 the block has no size.
    return Fixed(std::lround(double(timer) / ColourBlock::kVanishFrames * kFixedOne));
}

} // namespace

ColourBlock::ColourBlock(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, uint16_t(record.params[12] | record.params[13] << 8), kPaletteAsset,
                 spawn) {
    objectType = record.type;
    // The whip types have no scene palette and keep the one loaded with the asset.
    if (const char* palette = ScenePaletteOf(record.type)) Blocks::UseScenePalette(*this, palette);
    PlayAnimation(&SequenceOf(record.type, record.params[1]), true);
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 192;
    position = previousPosition = record.Position();
    depthBias = kDepthBias;
    vanishTimer = kVanishFrames;
    state = kState_Standing;
    if (layer) layer->AddSolid(this, GameLayer::kSolid_Box);
    scriptObjectId = record.params[8];
    ignoreShade = 1;
}

ColourBlock::~ColourBlock() {
    if (solidMode && layer) layer->RemoveSolid(this);
    qzPrintf("Removing Whipblock Platform\n");
}

const AnimSequenceDesc& ColourBlock::SequenceOf(uint16_t type, uint8_t variant) {
    // Built on the first call and kept from then on, so the references returned stay valid for the
    // clips that use them.
    static const std::array<AnimSequenceDesc, 3 * kVariants> whips = MakeWhipSequences();
    // A variant past the eight would show another type's frames or none: it wraps.
    variant = uint8_t(variant % kVariants);
    switch (type) {
    case kTypeBubble:
        return kBubble;
    case kTypeBurn:
        return kBurn;
    case kTypeBurnLow:
        return kBurnLow;
    case kTypeWhipDark:
        return whips[kVariants + variant];
    case kTypeWhipPale:
        return whips[2 * kVariants + variant];
    case kTypeWhipLast:
        return kWhipLast;
    default:
        // Type 135 lands here, and so does a type that the switch does not know.
        return whips[variant];
    }
}

const char* ColourBlock::ScenePaletteOf(uint16_t type) {
    if (type == kTypeBubble) return kBubblePalette;
    if (type == kTypeBurn || type == kTypeBurnLow) return kBurnPalette;
    return nullptr;
}

bool ColourBlock::CanBeHit(const AttackRecord& record) {
    if (objectType == kTypeBubble) return record.kind == AttackRecord::kKind_PlayerBubble;
    if (Burns()) return record.kind == AttackRecord::kKind_Fire;
    return true;
}

void ColourBlock::TakeHit(AttackRecord& record) {
    (void)record;
    // A second hit would otherwise play the sound again; the timer is not touched here, so the
    // vanishing runs on from the first hit.
    if (state == kState_Vanishing) return;
    // Others pass through it from the frame it is hit.
    if (layer) layer->RemoveSolid(this);
    state = kState_Vanishing;
    PlaySoundEffect(kSoundBreak);
}

void ColourBlock::EnterState() {
    if (state == kState_Standing) flags &= ~kFlag_Hidden;
}

void ColourBlock::UpdateState() {
    if (state == kState_Standing) {
        AnswerPing();
        return;
    }
    if (state != kState_Vanishing) return;
    // The timer is tested before it is lowered: 30 updates count from 30 down to 0, and the one
    // after them destroys the block. That last update still runs the lines below, with a scale of
    // 0 for a shrinking block.
    if (vanishTimer == 0) {
        Destroy();
    } else {
        --vanishTimer;
    }
    if (!Burns()) {
        scale.x = scale.y = ShrunkScale(vanishTimer);
        return;
    }
    alpha = uint8_t(framesInState < 31 ? 31 - framesInState : 0);
    // At frame 31 this gives 255 - 248 = 7; frame 32 would go below zero and wrap to full
    // strength. A longer vanishing time therefore needs a smaller step here.
    tintAlpha = uint8_t(255 - 8 * framesInState);
    if (framesInState % kBurnEffectPeriod == 0) SpawnBurnEffect();
}

void ColourBlock::Draw(const FixedVec2& camera) {
    // The layer's tint goes back on after every draw.
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get()); graphic && tintAlpha != 255)
        graphic->color = ShadeColour(graphic->color, tintAlpha);
    GameEntity::Draw(camera);
}

void ColourBlock::AnswerPing() {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    RoomFlag* entry = ScriptEvent::TakeFrom(table, scriptObjectId, scriptEventSweep);
    // Events other than a ping get no reply. The reply goes out under this block's own script id
    // and returns the ping's first two words unchanged, so the sender can tell which ping it
    // belongs to.
    if (!entry || ScriptEvent::From(*entry).type != kScriptEvent_Ping) return;
    table->Post(ScriptEvent::kReplyBank, scriptObjectId, entry->GeneralWord(0), entry->GeneralWord(1));
}

GameEntity* ColourBlock::Construct(const EntityConstructArgs& args) {
    return new ColourBlock(args.environment, args.layer, args.record, args.spawn);
}
