/*
 * Supplies what the squid fight needs around the boss: room parts that light up, the meal, the
 * spawners and the mini squids they make. Room parts and spawners read the flag table in their own
 * updates, each by the id in its level record, so the boss reaches them without a pointer. A
 * called spawner appends a mini squid to the layer's enemy list; MiniSquidAi then queues its
 * arrival, after that its patrols, and its death once it is struck. The boss's landing comes
 * through the same table and strikes the mini squids still alive.
 */
#include "game/bosses/squid/SquidBossRoom.h"

#include "game/core/GameRandom.h"
#include "game/core/RoomFlagTable.h"
#include "game/enemies/ClipRuns.h"
#include "game/gfx/EntityList2D.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/Pickup.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

// These numbers have to equal kBank_Points and the matching kEntry values in SquidBoss, since the
// two sides meet only through the table.
constexpr uint32_t kPointsBank = 1;
constexpr uint32_t kEntry_Landed = 3;
constexpr uint32_t kEntry_Warn = 4;
constexpr uint32_t kEntry_HideParts = 5;
constexpr uint32_t kEntry_SurfaceHere = 6;
constexpr uint8_t kRoomOnGround = GameEntity::kContact_Bottom;

const ClipRun kWarning("boss_squid.anm", SquidBossRoomPart::kPaletteRow, 4, 4, 180, kAnimStep_End);
const ClipRun kChosen("boss_squid.anm", SquidBossRoomPart::kPaletteRow, 5, 5, 180, kAnimStep_End);
const ClipRun kMeal("tastymeal.an4", TastyMeal::kPaletteRow, 0, 8, 21, kAnimStep_End);

constexpr uint8_t kRiseRow = 8, kWalkRow = 3;
const ClipRun kWait("mini_squid.anm", kRiseRow, 1, 1, 120, kAnimStep_End);
const ClipRun kRise("mini_squid.anm", kRiseRow, 1, 6, 6, kAnimStep_Loop);
const ClipRun kFall("mini_squid.anm", kRiseRow, 7, 9, 6, kAnimStep_Loop);
const ClipRun kSettle("mini_squid.anm", kRiseRow, 10, 12, 6, kAnimStep_End);
const ClipRun kWalkA("mini_squid.anm", kWalkRow, 13, 15, 6, kAnimStep_Loop);
const ClipRun kWalkB("mini_squid.anm", kWalkRow, 16, 21, 6, kAnimStep_Loop);
const ClipRun kDead("mini_squid.anm", kWalkRow, 0, 0, 6, kAnimStep_End);

RoomFlagTable* FlagsOf(EntityEnvironment* environment) {
    return environment ? environment->GetRoomFlagTable() : nullptr;
}

// Tile collision on the layer's tiles of classes 6 and 7, nothing touched yet.
void ProbeLayerTiles(GameEntity& e, uint32_t classes) {
    e.tileProbe.layer = e.layer ? e.layer->GetCollisionLayer() : nullptr;
    e.tileProbe.filter.mode = TileFilter::kClassMask;
    e.tileProbe.filter.value = classes;
    e.tileContacts = 0;
}

} // namespace

// Low byte first: params[12] = 0x2C and params[13] = 0x01 give 0x012C, asset 300.
uint16_t RecordAssetWord(const LevelObjectRecord& record) {
    return uint16_t(record.params[12] | record.params[13] << 8);
}

// ---- room part ----

SquidBossRoomPart::SquidBossRoomPart(EntityEnvironment* environment, EntityLayer* layer,
                                     const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, RecordAssetWord(record), kPaletteAsset, spawn), record(record) {
    PlaceByRecord(record, kTileClasses);
    paletteRowOverride = kPaletteRow;
    depthBias = kDepthBias;
    ProbeLayerTiles(*this, kTileClasses);
    // The id serves twice: the warn value is compared with it, and the entry of that number in
    // bank 0 is the request the part answers. The boss asks for ids 11 to 14 here and calls
    // spawners on 1 to 8 in the same bank, so the two ranges must stay apart.
    partId = record.params[1];
    flagRef.bank = 0;
    flagRef.firstId = partId;
}

GameEntity* SquidBossRoomPart::Construct(const EntityConstructArgs& args) {
    return new SquidBossRoomPart(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& SquidBossRoomPart::WarningClip() {
    return kWarning.desc;
}

const AnimSequenceDesc& SquidBossRoomPart::ChosenClip() {
    return kChosen.desc;
}

// display persists between frames, so a part lit by one warning stays lit while the shared warn
// entry moves on to the next part. The order matters when several flags show at once: hiding
// overrules a warning, and being chosen overrules both. Without a table the part keeps what it
// shows.
void SquidBossRoomPart::UpdateState() {
    RoomFlagTable* table = FlagsOf(environment);
    if (table) {
        const RoomFlag* warn = table->GetVisible(kPointsBank, kEntry_Warn);
        if (warn && warn->Value() == partId) display = kDisplay_Warning;
        if (table->GetVisible(kPointsBank, kEntry_HideParts)) display = kDisplay_Hidden;
        if (IsWatchedFlagVisible()) {
            table->PostBank1(kEntry_SurfaceHere, position);
            display = kDisplay_Chosen;
        }
    }
    if (display == kDisplay_Warning) SetAnimation(&kWarning.desc, false);
    if (display == kDisplay_Chosen) SetAnimation(&kChosen.desc, false);
}

void SquidBossRoomPart::Draw(const FixedVec2& camera) {
    if (display != kDisplay_Hidden) GameEntity::Draw(camera);
}

// ---- meal ----

TastyMeal::TastyMeal(EntityEnvironment* environment, EntityLayer* layer)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, nullptr) {
    paletteRowOverride = kPaletteRow;
}

const AnimSequenceDesc& TastyMeal::Clip() {
    return kMeal.desc;
}

void TastyMeal::UpdateState() {
    SetAnimation(&kMeal.desc, false);
    if (framesInState >= kLifetime) Destroy();
}

// ---- mini squid ----

bool MiniSquidAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 120;
        return false;
    }
    // A wall runs out the timer of the walk, so the turn queued after it follows.
    if (mode == kMode_Patrol && (events & kEvent_Wall)) {
        stateTimer = 0;
        return false;
    }
    if (mode == kMode_Struck && (events & kEvent_Struck)) queue.Clear();
    return true;
}

void MiniSquidAi::PlanCommands() {
    switch (mode) {
    case kMode_Arrive:
        PlanFallback(kPattern_Arrive, true);
        // Changes while the arrival is still in the queue, so the arrival is planned once and the
        // next round finds Patrol.
        mode = kMode_Patrol;
        return;
    case kMode_Patrol:
        PlanFallback(kPattern_Patrol, true);
        return;
    case kMode_Struck:
        PlanFallback(kPattern_Die, true);
        return;
    default:
        return;
    }
}

void MiniSquidAi::PlanFallback(uint32_t kind, bool clear) {
    auto run = [this](uint16_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); };
    switch (kind) {
    case kPattern_Arrive:
        if (clear) queue.Clear();
        run(MiniSquid::kState_Wait, 240);
        run(MiniSquid::kState_Rise, 15);
        run(MiniSquid::kState_Drop, 11000);
        run(MiniSquid::kState_Settle, 120);
        // About half of the squids turn round before their first walk.
        if (GameRand() & 1) run(EnemyBase::kState_Turn, 120);
        return;
    case kPattern_Patrol:
        if (clear) queue.Clear();
        run(EnemyBase::kState_Walk, 10000);
        run(EnemyBase::kState_Turn, 120);
        return;
    case kPattern_Die:
        if (clear) queue.Clear();
        run(EnemyBase::kState_Dead, 120);
        return;
    default:
        AiBehavior::PlanFallback(kind, clear);
        return;
    }
}

MiniSquid::MiniSquid(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, nullptr) {
    SetHealth(1);
    depthBias = kDepthBias;
    gravity = airWalkGravity = 0;
    velocity = acceleration = FixedVec2{};
    flagRef.bank = kPointsBank;
    flagRef.firstId = kEntry_Landed;
    walkVariant = uint8_t(GameRand() % 2);
    EnemyBase::StartAttack();
    ai = new MiniSquidAi(this);
    // Set directly rather than through the queue, so TakeHit and ContactAttack treat the squid as
    // waiting before the first command runs.
    state = kState_Wait;
    PlayAnimation(&kWait.desc, true);
}

MiniSquid::~MiniSquid() {
    delete ai;
    ai = nullptr;
}

const AnimSequenceDesc& MiniSquid::WalkClip(uint8_t variant) {
    return variant == 0 ? kWalkA.desc : kWalkB.desc;
}

const AnimSequenceDesc& MiniSquid::WaitClip() {
    return kWait.desc;
}

void MiniSquid::EnterState() {
    if (state != kState_Drop) return;
    paletteRowOverride = paletteRow = uint8_t(kFirstDropRow + GameRand() % kDropRows);
}

// A hit that gets past the wait test kills whatever its damage: the mode becomes Struck, the event
// then empties the queue, and the next plan is Die. The record's address tells the landing apart
// from other hits, because WatchLanding passes the squid's own contactAttack.
void MiniSquid::TakeHit(AttackRecord& record) {
    // Waiting, it only feels the boss landing, which arrives as its own record.
    if (state == kState_Wait && &record != &contactAttack) return;
    acceleration.y = airWalkGravity;
    if (ai) {
        ai->mode = MiniSquidAi::kMode_Struck;
        ai->HandleEvent(MiniSquidAi::kEvent_Struck);
        ai->stateTimer = 0;
    }
    velocity.y = kStruckRise;
    PlaySoundEffect(kSound_Struck);
    // Thrown away from the source: a hit from x 100 sends a squid at 140 to the right. With equal
    // x it goes left.
    velocity.x = record.source.x < position.x ? kStruckSpeed : -kStruckSpeed;
    // With no tile class to hit, the body falls on through the floor instead of landing.
    tileProbe.filter.value = 0;
    if (record.flags == 0 && GameRand() % kHeartOneIn == 0) DropHeart();
}

void MiniSquid::DropHeart() {
    if (!layer) return;
    auto* heart = new HealthPickup(environment, layer, HealthPickup::kSizeSmall,
                                   Pickup::RecordWithAsset(HealthPickup::kAnimationAsset), nullptr);
    heart->position = heart->previousPosition = position;
    heart->depth = 1;
    heart->depthBias = kHeartDepthBias;
    heart->velocity.y = kHeartRise;
    layer->AppendObject(heart);
}

void MiniSquid::RunState() {
    EnemyBase::RunState();
    switch (state) {
    case kState_Drop:
        gravity = airWalkGravity = kDropGravity;
        // Touching the floor swaps in the landed gravity and ends the state, whose queued limit is
        // 11000 frames.
        if (tileContacts & kRoomOnGround) {
            PlaySoundEffect(kSound_Land);
            gravity = airWalkGravity = kLandedGravity;
            if (ai) ai->stateTimer = 0;
        }
        break;
    case kState_Rise:
        acceleration.y = airWalkGravity;
        break;
    case kState_Turn:
        SetFlipX((flags & kFlag_FlipX) == 0);
        if (ai) ai->stateTimer = 0;
        break;
    case kState_Dead:
        // angle wraps at 16 bits, so adding uint16_t(-kSpinStep) turns it back by one step. The
        // body spins one way when moving right, and the other way when moving left or not sideways
        // at all.
        angle = uint16_t(angle + (velocity.x > 0 ? kSpinStep : uint16_t(-kSpinStep)));
        if (!IsPointOnScreen(position.x, position.y, 0, 0)) {
            Destroy();
            return;
        }
        break;
    default:
        break;
    }
    WatchLanding();
}

// Turns the boss's landing into a hit from the landing point, which throws the squid away from it.
// The state test keeps a squid that is already dying from being struck again while the flag shows.
// contactAttack is shared with ContactAttack, so each of them sets the source before using it.
void MiniSquid::WatchLanding() {
    if (state == kState_Dead || !IsWatchedFlagVisible()) return;
    RoomFlagTable* table = FlagsOf(environment);
    const RoomFlag* landed = table ? table->GetVisible(kPointsBank, kEntry_Landed) : nullptr;
    if (!landed) return;
    contactAttack.source = landed->Bank1Point();
    contactAttack.knockDirection = FixedVec2{(flags & kFlag_FlipX) ? -kFixedOne : kFixedOne, 0};
    contactAttack.hitPoint = position;
    TakeHit(contactAttack);
}

void MiniSquid::ContactAttack() {
    if (state == kState_Wait) return;
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    // Only a heroine on the same layer can be touched; her box 1 is tested against the squid's box
    // 2.
    if (!heroine || heroine->layer != layer) return;
    CollisionBox target;
    heroine->GetCollisionBox(target, 1);
    if (!OverlapsCollisionBox(2, target)) return;
    contactAttack.damage = 1;
    contactAttack.source = position;
    heroine->ReceiveAttack(contactAttack);
}

void MiniSquid::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Wait:
        SetAnimation(&kWait.desc, false);
        return;
    case kState_Rise:
        SetAnimation(&kRise.desc, false);
        return;
    case kState_Drop:
        PlayAnimationOrFallback(&kFall.desc, &kSettle.desc);
        return;
    case kState_Settle:
        // Plays the settling clip once, then the walk clip. Coming from the fall, the second test
        // starts kSettle; once that has ended the first test switches to kWalkA, and from then on
        // neither matches, so kSettle does not start over.
        if (Sequence() == &kSettle.desc && Ended())
            SetAnimation(&kWalkA.desc, false);
        else if (Sequence() != &kWalkA.desc)
            SetAnimation(&kSettle.desc, false);
        return;
    case kState_Walk:
        SetAnimation(&WalkClip(walkVariant), false);
        return;
    case kState_Turn:
        SetAnimation(&kWalkA.desc, false);
        return;
    case kState_Dead:
        SetAnimation(&kDead.desc, false);
        return;
    default:
        SetAnimation(&kWait.desc, false);
        return;
    }
}

// ---- spawner ----

MiniSquidSpawner::MiniSquidSpawner(EntityEnvironment* environment, EntityLayer* layer,
                                   const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, RecordAssetWord(record), kPaletteAsset, spawn), record(record) {
    PlaceByRecord(record, kTileClasses);
    ProbeLayerTiles(*this, kTileClasses);
    velocity = acceleration = FixedVec2{};
    depthBias = kDepthBias;
    spawnerId = record.params[1];
    flagRef.bank = 0;
    flagRef.firstId = spawnerId;
}

GameEntity* MiniSquidSpawner::Construct(const EntityConstructArgs& args) {
    return new MiniSquidSpawner(args.environment, args.layer, args.record, args.spawn);
}

void MiniSquidSpawner::UpdateState() {
    RoomFlagTable* table = FlagsOf(environment);
    const RoomFlag* call = table ? table->GetVisible(flagRef.bank, flagRef.firstId) : nullptr;
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!call || !enemies) return;
    // Works on a copy so that the shifts do not add up: value 2 places this squid two row steps
    // from the recorded y, and the next call starts from the recorded y again.
    LevelObjectRecord placed = record;
    placed.y = int16_t(placed.y + kRowStep * call->Value());
    enemies->Append(new MiniSquid(environment, layer, placed));
}
