/*
 * Turns the first hit on a jug into a sound, a set of drops and a burst of shards, then destroys
 * it. TakeHit leads straight to Shatter, which runs those steps once in a fixed order.
 * DropContents chooses between the record's own order and a roll by jug size, and both routes end
 * in File, which hands each item to the layer. The kind's row from InfoOf supplies the sound,
 * shard count, default sizes and clip throughout.
 */
#include "game/level/Jug.h"

#include <algorithm>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/JugShards.h"
#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/MagicRefill.h"
#include "game/pickups/TimeBonusPickup.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr AnimFrameStep kLargeSteps[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kMediumSteps[] = {{6, 4}, {6, 5}, {6, 6}, {6, 7}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kSmallSteps[] = {{6, 8}, {6, 9}, {6, 10}, {6, 11}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kHugeSteps[] = {{6, 12}, {6, 13}, {6, 14}, {6, 15}, {kAnimStep_Loop, 0}};
// The 5 counts four frames and the loop step, so it has to change together with the arrays above.
constexpr AnimSequenceDesc kLargeJug = MakeAnimSequence("jug.anm", Jug::kPaletteRow, kLargeSteps, 5);
constexpr AnimSequenceDesc kMedium = MakeAnimSequence("jug.anm", Jug::kPaletteRow, kMediumSteps, 5);
constexpr AnimSequenceDesc kSmallJug = MakeAnimSequence("jug.anm", Jug::kPaletteRow, kSmallSteps, 5);
constexpr AnimSequenceDesc kHuge = MakeAnimSequence("jug.anm", Jug::kPaletteRow, kHugeSteps, 5);

constexpr int32_t kSoundShatterSmall = 36;  // "EFFECTS_CLAY_JUG_SHATTER_SMALL"
constexpr int32_t kSoundShatterMedium = 35; // "EFFECTS_CLAY_JUG_SHATTER_MEDIUM"
constexpr int32_t kSoundShatterLarge = 34;  // "EFFECTS_CLAY_JUG_SHATTER_LARGE"

// Rows for kinds 2, 3, 4 and 5.
const Jug::KindInfo kJugKinds[] = {
    {kSoundShatterSmall, 3, MagicRefill::kSizeSmall, Gem::kSize_Small, &kSmallJug},
    {kSoundShatterMedium, 4, MagicRefill::kSizeLarge, Gem::kSize_Medium, &kMedium},
    {kSoundShatterLarge, 5, MagicRefill::kSizeLarge, Gem::kSize_Medium, &kLargeJug},
    {kSoundShatterLarge, 6, MagicRefill::kSizeLarge, Gem::kSize_Large, &kHuge},
};

constexpr uint32_t kFilterValue = 192;
constexpr uint32_t kBodyBox = 0;

uint16_t GemAsset(int32_t size) {
    // A size that is neither large nor medium gets the small sheet.
    return size == Gem::kSize_Large    ? Gem::kAssetLarge
           : size == Gem::kSize_Medium ? Gem::kAssetMedium
                                       : Gem::kAssetSmall;
}

} // namespace

Jug::Jug(EntityEnvironment* environment, EntityLayer* layer, int32_t jugKind, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn), record(record),
      jugKind(jugKind) {
    objectType = record.type;
    position = previousPosition = record.Position();
    tileContacts = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kFilterValue;
    acceleration.y = 0;
    SetHealth(1);
    depthBias = kDepthBias;
    SetAnimation();
    ignoreShade = 1;
}

const Jug::KindInfo& Jug::InfoOf(int32_t jugKind) {
    // Subtracting kKindSmall turns a kind into a row number, so kind 3 reads row 1, and the table
    // must stay in kind order. The clamp keeps a kind such as 9 on the last row instead of past
    // the end.
    return kJugKinds[std::clamp(jugKind, kKindSmall, kKindHuge) - kKindSmall];
}

void Jug::SetAnimation() {
    PlayAnimation(InfoOf(jugKind).sequence, false);
}

void Jug::TakeHit(AttackRecord& record) {
    (void)record;
    Shatter();
}

void Jug::Shatter() {
    // Two attacks taken in one frame must not spill the contents twice.
    if (m_shattered) return;
    m_shattered = true;
    CollisionBox body;
    GetCollisionBox(body, kBodyBox);
    PlaySoundEffect((GameRand() & 1) == 0 ? kSoundRubble : InfoOf(jugKind).shatterSound);
    DropContents();
    ThrowShards(body);
    // Comes last because the drops and shards still read the jug's position, record, depth and
    // layer.
    Destroy();
}

void Jug::ThrowShards(const CollisionBox& body) {
    if (!layer) return;
    // The middle of the box in whole pixels: y 100 with top -20 and bottom 0 gives (80 + 100) / 2
    // = 90.
    const int32_t centreY = ((body.y + body.top) + (body.y + body.bottom)) / 2;
    for (int32_t i = 0; i < InfoOf(jugKind).shards; ++i) {
        // Gives each shard one run of eight frames: group 3 covers frames 24 to 31, and the last
        // group ends at 39.
        const int32_t group = GameRand() % kShardGroups;
        const auto first = uint8_t(group * kShardGroupFrames);
        auto* shard = new JugShards(environment, layer, first, uint8_t(first + kShardGroupFrames - 1));
        shard->depth = depth;
        shard->particles->depthKeyMin = shard->particles->depthKeyMax = uint8_t(depth);
        const FixedVec2 at{position.x, FixedFromInt(centreY)};
        shard->SetPosition(at);
        shard->previousPosition = at;
        Fixed* box = shard->particles->spawnBox;
        box[0] = FixedFromInt(body.left), box[1] = FixedFromInt(body.top);
        box[2] = FixedFromInt(body.right), box[3] = FixedFromInt(body.bottom);
        layer->AppendEffect(shard);
    }
}

LevelObjectRecord Jug::DropRecord(uint16_t animationAsset) const {
    // A level record need not carry an asset for a jug; the drop's own sheet keeps it drawn.
    LevelObjectRecord out = record;
    // Low byte first: asset 300 would be stored as 44 and 1. The change is made on a copy, so the
    // jug's own record keeps its bytes for the next drop.
    out.params[12] = uint8_t(animationAsset);
    out.params[13] = uint8_t(animationAsset >> 8);
    return out;
}

GameEntity* Jug::MakeGem(int32_t size) {
    const int32_t colour = GameRand() % 5;
    return new Gem(environment, layer, colour, size, DropRecord(GemAsset(size)), nullptr);
}

GameEntity* Jug::MakeHeart(int32_t size) {
    return new HealthPickup(environment, layer, size, DropRecord(HealthPickup::kAnimationAsset), nullptr);
}

// Takes ownership either way: the layer receives the item, or it is deleted here, so a caller must
// not touch it afterwards.
void Jug::File(GameEntity* item, bool onJug, bool spread) {
    if (onJug) item->position = item->previousPosition = position;
    if (spread) item->velocity.x = GameRand() % kSpreadRange - kSpreadHalf;
    item->depth = kDropDepth;
    if (layer)
        layer->AppendObject(item);
    else
        delete item;
}

void Jug::DropContents() {
    const uint8_t kind = record.params[1];
    if (kind == kDrop_Random)
        DropRandom();
    else if (kind <= kDrop_Magic)
        DropByRecord(kind);
}

void Jug::DropByRecord(uint8_t kind) {
    const KindInfo& info = InfoOf(jugKind);
    const uint8_t parameter = record.params[2];
    // A 16-bit count, low byte first. Zero means one drop, and a single drop is not spread
    // sideways.
    uint32_t count = uint32_t(record.params[4] | record.params[5] << 8);
    if (count == 0) count = 1;
    // Gems may keep the place their constructor gave them (the record's, 15 px lower); anything else
    // has no place of its own and starts on the jug.
    const bool keepPlace = record.FlipY();
    for (uint32_t i = 0; i < count; ++i) {
        GameEntity* item = nullptr;
        bool onJug = true;
        switch (kind) {
        case kDrop_Gems:
            // Byte 2 is used only when it lies in the gem size range; otherwise the kind's default
            // applies, which for a huge jug is a large gem.
            item = MakeGem(parameter >= Gem::kSize_Small && parameter <= Gem::kSize_Large ? parameter
                                                                                          : info.gemSize);
            onJug = !keepPlace;
            break;
        case kDrop_Hearts:
            item = MakeHeart(parameter);
            break;
        case kDrop_TimeBonus: {
            const uint16_t asset = uint16_t(parameter != 0 ? TimeBonusPickup::kAnimationAssetLarge
                                                           : TimeBonusPickup::kAnimationAssetSmall);
            LevelObjectRecord bonus = Pickup::RecordWithAsset(asset);
            bonus.params[1] = parameter;
            item = new TimeBonusPickup(environment, layer, bonus);
            break;
        }
        // Only kDrop_Magic gets here, as DropContents passes on kinds 1 to 4 alone. The size comes
        // from the jug's kind, and byte 2 plays no part.
        default:
            item =
                new MagicRefill(environment, layer, info.magicSize, DropRecord(MagicRefill::kAnimationAsset));
            break;
        }
        File(item, onJug, count != 1);
    }
}

void Jug::DropRandom() {
    // These gems stay where their constructor put them, since onJug is false; the drops filed
    // directly below start on the jug.
    auto gems = [this](int32_t size, int32_t n, bool spread) {
        for (int32_t i = 0; i < n; ++i) File(MakeGem(size), false, spread);
    };
    // The same clamp as in InfoOf, so a kind out of range drops what the nearest valid kind would,
    // and the default branch serves the huge jug alone.
    switch (std::clamp(jugKind, kKindSmall, kKindHuge)) {
    case kKindSmall:
        if (GameRand() % 2 == 0)
            File(MakeHeart(HealthPickup::kSizeSmall), true, false);
        else
            File(MakeGem(Gem::kSize_Small), true, false);
        break;
    case kKindMedium:
    case kKindLarge:
        switch (GameRand() % 3) {
        case 0:
            gems(Gem::kSize_Small, 5, true);
            break;
        case 1:
            gems(Gem::kSize_Medium, 1, false);
            break;
        default:
            File(MakeHeart(HealthPickup::kSizeSmall), true, false);
            break;
        }
        break;
    default: // the huge jug: twelve gems' worth
        // The three rolls are worth the same if a medium gem counts as five small ones: 2 x 5 + 2,
        // 5 + 7 and 12.
        switch (GameRand() % 3) {
        case 0:
            for (int round = 0; round < 2; ++round) {
                gems(Gem::kSize_Medium, 1, true);
                gems(Gem::kSize_Small, 1, true);
            }
            break;
        case 1:
            gems(Gem::kSize_Medium, 1, true);
            gems(Gem::kSize_Small, 7, true);
            break;
        default:
            gems(Gem::kSize_Small, 12, true);
            break;
        }
        break;
    }
}

GameEntity* Jug::Construct(const EntityConstructArgs& args) {
    return new Jug(args.environment, args.layer, args.extra[0], args.record, args.spawn);
}
