/*
 * Opens a chest on a whip stroke and spills its contents a fixed time later. TakeHit moves the
 * state from closed to opening, HandleScriptEvent watches the frames spent in that state and calls
 * DropItem, and DropItem builds items through MakeItem or DropRandomGems and files them with
 * Place. The record drives all of it: contents, count, taken flag and floating bit. The taken flag
 * decides whether a new chest starts open and also blocks the drop, so an emptied chest stays
 * empty.
 */
#include "game/level/Chest.h"

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/Pickup.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr AnimFrameStep kClosedSteps[] = {{6, 0}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kOpeningSteps[] = {{6, 1}, {6, 2}, {6, 3}, {6, 4}, {kAnimStep_End, 0}};
// Repeats the last step of the opening clip, so the picture does not change when the chest goes
// from opening to open.
constexpr AnimFrameStep kOpenSteps[] = {{6, 4}, {kAnimStep_End, 0}};

// N is the length of the file name with its terminator. SequenceOf picks between kLarge and kSmall
// in one conditional expression, which needs both to have the same type, so the two names must
// stay equally long (16 here).
template <size_t N> struct ChestSequences { AnimSequenceDesc closed, opening, open; };
template <size_t N> constexpr ChestSequences<N> Sequences(const char (&name)[N]) {
    // The counts include the closing kAnimStep_End entry and must change along with the step
    // tables.
    return {MakeAnimSequence(name, Chest::kPaletteRow, kClosedSteps, 2),
            MakeAnimSequence(name, Chest::kPaletteRow, kOpeningSteps, 5),
            MakeAnimSequence(name, Chest::kPaletteRow, kOpenSteps, 2)};
}
constexpr auto kLarge = Sequences("chest_large.anm");
constexpr auto kSmall = Sequences("chest_small.anm");

// The unique items come from their own classes, found by name in the factory's registry. Each takes the
// chest's record; the beans and grinder also their variant.
struct UniqueItem {
    // Indexed by contents kind. The first three entries stay empty because kinds 0 to 2 are built
    // without the table.
    const char* className;
    int32_t variant;
};
constexpr UniqueItem kUniqueItems[Chest::kContents_Last + 1] = {
    {},
    {},
    {},
    {"HeartHolder", 0},
    {"KeyPickup", 0},
    {"MagicJam", 0},
    {"ItemPickupB", 0},
    {"ItemPickupB", 1},
    {"ItemPickupA", 0},
    {"ItemPickupA", 0},
};
// One mark per kind, shared by all chests, so a missing class is logged once and not at each drop.
bool g_missingLogged[Chest::kContents_Last + 1] = {};

// The random gems: two rounds of a medium and a small gem, a medium gem and seven small ones, or
// twelve small ones; each worth 12.
constexpr int32_t kRandomGemRolls = 3;
// The three outcomes balance if a small gem is worth 1 and a medium one 5: 2 * (5 + 1), 5 + 7 and
// 12 * 1 all make 12.
constexpr int32_t kRandomGemsSmall = 12, kRandomGemsAfterMedium = 7, kRandomGemRounds = 2;

constexpr int32_t kLargeGem = Gem::kSize_Large;
constexpr int32_t kGemColours = 5;

} // namespace

Chest::Chest(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, Pickup::AnimationAssetOf(record), kPaletteAsset, spawn),
      record(record) {
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileKinds;
    objectType = record.type;
    position = previousPosition = record.Position();
    depthBias = kDepthBias;
    SetHealth(1);
    // Index 0 means no flag: such a chest never counts as taken and starts closed each time it is
    // created.
    flagIndex = record.params[3];
    flagList = record.params[4];
    acceleration.y = Floating() ? 0 : kGravity;
    state = Taken() ? kState_Open : kState_Closed;
    flags |= kFlag_Persistent;
    chestLanded = 0;
}

bool Chest::Taken() const {
    return flagIndex != 0 && GameData::Get().TestFlag(flagList, flagIndex);
}

// A hidden chest ignores the whip, and so does any chest when the attack carries flags.
bool Chest::CanBeHit(const AttackRecord& attack) {
    return !(flags & kFlag_Hidden) && attack.kind == AttackRecord::kKind_HairWhip && attack.flags == 0;
}

// Further strokes on an opening or open chest do nothing, so the sound and the list change happen
// once per opening.
void Chest::TakeHit(AttackRecord& attack) {
    (void)attack;
    if (state != kState_Closed) return;
    state = kState_Opening;
    PlaySoundEffect(kSoundUnlock);
    // Open, it is one of the layer's objects: the whip searches only the enemies.
    EntityList2D* objects = layer ? layer->GetObjectList() : nullptr;
    if (objects && ownerList != objects) {
        if (ownerList) ownerList->Remove(this);
        objects->Append(this);
    }
}

// Tiles are tested only until the first bottom contact; after that, speed and acceleration are
// zeroed on each call, so nothing can set the chest moving vertically again.
void Chest::HandleScriptEvent() {
    if (!chestLanded) {
        if (GameEntity::CollideWithTiles() & kContact_Bottom) {
            acceleration.y = 0;
            velocity.y = 0;
            chestLanded = 1;
        }
    } else {
        acceleration.y = 0;
        velocity.y = 0;
    }
    // The equality limits the drop to a single frame of the opening state. It comes before the
    // mailbox, so a script command handled in this call cannot change the state first.
    if (state == kState_Opening && framesInState == kDropFrame && !Taken()) DropItem();
    ScriptedActor::HandleScriptEvent();
}

const AnimSequenceDesc* Chest::SequenceOf(uint16_t type, uint8_t state) {
    const auto& sequences = type == kTypeLarge ? kLarge : kSmall;
    switch (state) {
    case kState_Closed:
        return &sequences.closed;
    case kState_Opening:
        return &sequences.opening;
    case kState_Open:
        return &sequences.open;
    default:
        return nullptr;
    }
}

void Chest::UpdateAnimation() {
    if (const AnimSequenceDesc* sequence = SequenceOf(objectType, state)) PlayAnimation(sequence, false);
}

void Chest::DropItem() {
    const uint8_t kind = Kind();
    if (kind == kContents_RandomGems) {
        DropRandomGems();
        return;
    }
    if (kind > kContents_Last) return;
    // A count byte of 0 means one item. Several items scatter sideways so they do not stack; a
    // single one drops straight down.
    const uint8_t count = record.params[2] ? record.params[2] : 1;
    const Fixed below = Floating() ? kFloatDrop : 0;
    for (uint8_t i = 0; i < count; ++i) Place(MakeItem(kind), below, count != 1, kind == kContents_MagicJam);
    // The heart holder, key and jam set the taken flag when she collects them; the rest keep their own
    // save bits. Until then the chest closes again whenever its room is entered.
}

void Chest::DropRandomGems() {
    auto gem = [this](int32_t size) {
        const int colour = GameRand() % kGemColours;
        Place(Gem::CreateDrop(environment, layer, colour, size), 0, true, false);
    };
    switch (GameRand() % kRandomGemRolls) {
    case 0:
        for (int32_t round = 0; round < kRandomGemRounds; ++round) {
            gem(Gem::kSize_Medium);
            gem(Gem::kSize_Small);
        }
        break;
    case 1:
        gem(Gem::kSize_Medium);
        for (int32_t i = 0; i < kRandomGemsAfterMedium; ++i) gem(Gem::kSize_Small);
        break;
    default:
        for (int32_t i = 0; i < kRandomGemsSmall; ++i) gem(Gem::kSize_Small);
        break;
    }
    // Index 0 names no flag.
    if (flagIndex != 0) GameData::Get().SetFlag(flagList, flagIndex, true);
}

GameEntity* Chest::MakeItem(uint8_t kind) {
    if (kind == kContents_LargeGems) {
        const int colour = GameRand() % kGemColours;
        return new Gem(environment, layer, colour, kLargeGem, record, nullptr);
    }
    if (kind == kContents_Health) {
        // The size is a 16-bit value, low byte first: bytes 0x10 and 0x01 give 0x110 = 272. Byte 4
        // also serves as the flag list read in the constructor.
        const int32_t size = int32_t(record.params[4] | record.params[5] << 8);
        return new HealthPickup(environment, layer, size, record, nullptr);
    }
    const UniqueItem& item = kUniqueItems[kind];
    const EntityConstructor make = EntityFactory::Find(item.className);
    if (!make) {
        if (!g_missingLogged[kind]) {
            g_missingLogged[kind] = true;
            qzPrintf("Chest: %s is not installed, contents of kind %u drop nothing\n", item.className,
                     unsigned(kind));
        }
        return nullptr;
    }
    EntityConstructArgs args;
    args.environment = environment;
    args.layer = layer;
    args.record = record;
    args.extra[0] = item.variant;
    if (kind == kContents_HalfKey1 || kind == kContents_HalfKey2) {
        // The half keys' pictures are in their own sheet.
        record.params[12] = uint8_t(kHalfKeyAsset);
        record.params[13] = uint8_t(kHalfKeyAsset >> 8);
        args.record = record;
    }
    return make(args);
}

// Takes over the item: it goes to the layer's effect or object list, or is deleted when there is
// no layer. Both positions are set, so the item does not seem to travel from where it was built.
void Chest::Place(GameEntity* item, Fixed yOffset, bool scatter, bool asEffect) {
    if (!item) return;
    item->position = item->previousPosition = FixedVec2{position.x, FixedWrapAdd(position.y, yOffset)};
    // A remainder of 0 gives -4096 and 8191 gives 4095, about one pixel per frame to either side.
    if (scatter) item->velocity.x = GameRand() % kScatter - kScatter / 2;
    item->depth = 1;
    if (!layer) {
        delete item;
    } else if (asEffect) {
        layer->AppendEffect(item);
    } else {
        layer->AppendObject(item);
    }
}

GameEntity* Chest::Construct(const EntityConstructArgs& args) {
    return new Chest(args.environment, args.layer, args.record, args.spawn);
}

void Chest::Install() {
    EntityFactory::Register("Chest", &Chest::Construct);
}
