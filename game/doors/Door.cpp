/*
 * Runs the doors of a level as a state machine whose state picks one of five animation sequences
 * per door type. UpdateDoor first lets StepState act on the player, the flags and the end of the
 * animation, then takes over a state that a script has written into the level bytes. Become
 * changes the state and writes it to the same entry, which keeps the two in step. An open door
 * sends the heroine through with StartWalkIn and LineUpHeroine; a locked one goes through UseKey,
 * which spawns the rising key and remembers the unlocking in a save flag.
 */
#include "game/doors/Door.h"

#include <array>
#include <cstdlib>

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/PlayerGlobals.h"
#include "game/core/Wobble2D.h"
#include "game/effects/PopcornExplosion.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameTick.h"
#include "game/world/LevelCamera.h"
#include "game/world/LevelScreens.h"
#include "game/world/PlayerFormManager.h"

namespace {

constexpr int16_t kFrameTicks = 6;
// Opening, the grate slams free after the first frame and the gate's release sounds halfway, after
// frame 7; closing, it slams shut after frame 7.
constexpr int16_t kMarkerFrame = 7;
constexpr uint8_t kStateScriptHold = PlayerFormManager::kStateScriptedHold;
constexpr uint8_t kWalkInDoor = 45, kWalkOutDoor = 46, kWalkInCave = 47, kUseKeyPose = 52, kWalkInGate = 68;
constexpr uint8_t kItemList = 6;
// The heroine's states in which she can use a door; in any other state IsPlayerAtDoor turns her
// down even when she stands in the box.
constexpr uint8_t kAtDoorStates[] = {2, 3, 4, 20, 21, 25};

struct Steps {
    // Room for the longest run: Moving(0, 14, true) makes 15 frames, 2 sound markers and the end
    // step, 18 in all. The tables are built as constants, so a run past 20 steps fails to compile.
    std::array<AnimFrameStep, 20> steps{};
    uint32_t count = 0;
};

// One still frame that ends at once.
constexpr Steps Still(int16_t frame) {
    Steps s;
    s.steps[0] = {1, frame};
    s.steps[1] = {kAnimStep_End, 0};
    s.count = 2;
    return s;
}

// Frames from `from` to `to` (either way), each kFrameTicks, with their sound markers.
constexpr Steps Moving(int16_t from, int16_t to, bool opening) {
    Steps s;
    const int16_t dir = from < to ? 1 : -1;
    // The end test stands at the bottom so that frame `to` is included. Moving(0, 13, true) gives
    // 14 frames of 6 ticks, 84 ticks, with markers after frames 0 and 7; the closing run has just
    // the one after frame 7.
    for (int16_t f = from;; f = int16_t(f + dir)) {
        s.steps[s.count++] = {kFrameTicks, f};
        if (opening && f == from) s.steps[s.count++] = {kAnimStep_Marker, int16_t(Door::kSoundSlam)};
        if (f == kMarkerFrame)
            s.steps[s.count++] = {kAnimStep_Marker,
                                  int16_t(opening ? Door::kSoundRelease : Door::kSoundSlam)};
        if (f == to) break;
    }
    s.steps[s.count++] = {kAnimStep_End, 0};
    return s;
}

struct TypeSteps {
    uint16_t type;
    // In the order SequenceForState numbers them: open, closed, locked, opening, closing. Frame
    // numbers have no common direction: the lab doorway is open at frame 0, the boss doorway at 14
    // and the gate at 13.
    Steps sequences[Door::kSequences];
};

// The gate has no closing run of its own: it runs its opening backwards, as the doorways do.
constexpr TypeSteps kTypeSteps[] = {
    {Door::kType_CaveEntrance, {Still(0), Still(0), Still(0), Still(0), Still(0)}},
    {Door::kType_LabDoorway, {Still(0), Still(13), Still(14), Moving(13, 0, true), Moving(0, 13, false)}},
    {Door::kType_BossDoorway, {Still(14), Still(0), Still(0), Moving(0, 14, true), Moving(14, 0, false)}},
    {Door::kType_Gate, {Still(13), Still(0), Still(0), Moving(0, 13, true), Moving(13, 0, false)}},
};
constexpr size_t kTypes = std::size(kTypeSteps);

// The case numbers are positions in kTypeSteps, so a type added or moved there must be added or
// moved here and in kSequenceTable too. The descriptor takes a pointer to the steps, which is why
// they come from the namespace-level table and not from a local copy.
constexpr AnimSequenceDesc Desc(size_t type, uint32_t n) {
    const Steps& s = kTypeSteps[type].sequences[n];
    switch (type) {
    case 0:
        return MakeAnimSequence("cave_entrance.anm", 4, s.steps.data(), s.count);
    case 1:
        return MakeAnimSequence("lab_doorway.anm", 1, s.steps.data(), s.count);
    case 2:
        return MakeAnimSequence("lab_doorway_boss.anm", 1, s.steps.data(), s.count);
    default:
        return MakeAnimSequence("lab_entrancegate.anm", 1, s.steps.data(), s.count);
    }
}

template <size_t T> constexpr std::array<AnimSequenceDesc, Door::kSequences> DescsOf() {
    return {Desc(T, 0), Desc(T, 1), Desc(T, 2), Desc(T, 3), Desc(T, 4)};
}

constexpr std::array<AnimSequenceDesc, Door::kSequences> kSequenceTable[kTypes] = {
    DescsOf<0>(), DescsOf<1>(), DescsOf<2>(), DescsOf<3>()};

constexpr AnimFrameStep kKeySteps[] = {{1, 0}, {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kKeyClip =
    MakeAnimSequence("key.anm", Door::kKeyRow, kKeySteps, std::size(kKeySteps));
constexpr AnimSequenceDesc kForestKeyClip =
    MakeAnimSequence("key_forest.an4", Door::kKeyRow, kKeySteps, std::size(kKeySteps));

uint32_t RecordAsset(const LevelObjectRecord& record) {
    // The asset number is stored low byte first: 44 and 1 give 44 + 256 = 300.
    return uint32_t(record.params[12]) | uint32_t(record.params[13]) << 8;
}

bool IsHuman(const GameEntity& form) {
    return form.objectType == kObjectType_Human;
}

} // namespace

Door::Door(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, RecordAsset(record), kPaletteAsset, spawn) {
    tileContacts = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 128;
    flagIndex = record.params[3];
    flagList = record.params[4];
    state = kState_Open;
    if (record.params[2] != 0 && AcceptState(record.params[2], "record")) state = record.params[2];
    // For a door with a script id the record's state is just a starting point. A boss doorway
    // always starts closed. A door with a flag starts open if the flag is set and locked if not,
    // except that with index 11 or list 2 an unset flag leaves the record's state. The level byte
    // is looked at only when there is no flag.
    if (scriptObjectId != 0) {
        if (record.type == kType_BossDoorway) {
            state = kState_Closed;
        } else if (flagIndex != 0) {
            if (GameData::Get().TestFlag(flagList, flagIndex))
                state = kState_Open;
            else if (flagIndex != 11 && flagList != 2)
                state = kState_Locked;
        } else if (const uint8_t entry = StateEntry(); entry != 0 && AcceptState(entry, "level byte")) {
            state = entry;
        }
    }
    // UpdateAnimation looks the sequence up by objectType, so the type has to be in place before
    // the call.
    objectType = record.type;
    UpdateAnimation();
    depthBias = record.type == kType_Gate ? uint16_t(kGateDepthBias) : kDepthBias;
    doorTarget = record.params[1];
    // Nothing shoves a door aside.
    ignoresSolids = 1;
}

Door::~Door() = default;

GameEntity* Door::Construct(const EntityConstructArgs& args) {
    return new Door(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& Door::SequenceOf(uint16_t type, uint32_t n) {
    // An unknown type falls back to the lab doorway at index 1, and a sequence number out of range
    // to the open frame, so the table is never read outside its bounds.
    size_t t = 1;
    for (size_t i = 0; i < kTypes; ++i)
        if (kTypeSteps[i].type == type) t = i;
    return kSequenceTable[t][n < kSequences ? n : 0];
}

// States without a case count as open. That includes kState_Unlocking, which is why the door
// already looks open while the key is still rising.
uint32_t Door::SequenceForState(uint8_t state) {
    switch (state) {
    case kState_Closed:
    case kState_Combination:
    case kState_Shaking:
    case kState_ScriptClosed:
        return 1;
    case kState_Locked:
    case kState_ScriptLocked:
        return 2;
    case kState_Opening:
    case kState_ScriptOpening:
        return 3;
    case kState_Closing:
    case kState_ScriptClosing:
        return 4;
    default:
        return 0;
    }
}

void Door::EnterState() {
    // Only the start of a scripted move is reported here; StepState writes the finished state to
    // the same bank, so the entry shows both when a move begins and when it is over.
    if (state == kState_ScriptOpening || state == kState_ScriptClosing) WriteEntry(kMoveBank, state);
}

void Door::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    if (keySprite) keySprite->Draw(camera);
}

void Door::UpdateAnimation() {
    const AnimSequenceDesc* sequence = &SequenceOf(uint16_t(objectType), SequenceForState(state));
    // Unlocking shows the open frame as it comes, without the extra step a new sequence takes.
    if (state == kState_Unlocking)
        SetAnimation(sequence, false);
    else
        PlayAnimation(sequence, false);
}

void Door::UpdateDoor() {
    if (keySprite) keySprite->Update();
    StepState();
    // Scripts drive the door by writing its entry.
    if (scriptObjectId == 0) return;
    // Read after StepState, so a change the door makes itself this frame replaces a request that a
    // script wrote earlier. An entry of 0 asks for nothing.
    const uint8_t entry = StateEntry();
    if (entry != 0 && entry != state && AcceptState(entry, "level byte")) state = entry;
}

void Door::StepState() {
    switch (state) {
    case kState_Open:
        if (((GameTick::Get().held & kButton_Up) || walkInPending) && IsPlayerAtDoor()) {
            // Set before StartWalkIn because that call clears it again for a form that is not
            // human. While it stays set, the walk-in needs no further press of Up.
            walkInPending = 1;
            StartWalkIn();
        }
        if (walkInPending) LineUpHeroine();
        break;
    case kState_Closed: {
        const FixedVec2* player = environment ? environment->GetPlayerPosition() : nullptr;
        if (objectType != kType_BossDoorway || !player) break;
        // Widened to 64 bits before subtracting, so that two fixed-point positions far apart
        // cannot overflow the difference.
        const int64_t dx = std::llabs(int64_t(player->x) - position.x);
        const int64_t dy = std::llabs(int64_t(player->y) - position.y);
        if (dx < kBossReachX && dy < kBossReachY && !GameData::Get().TestFlag(flagIndex, 0))
            Become(kState_Opening);
        break;
    }
    case kState_Locked:
        // Takes a fresh press, where the open door accepts a held one: arriving with Up already
        // held does not use a key.
        if ((GameTick::Get().newlyPressed & kButton_Up) && IsPlayerAtDoor()) UseKey();
        break;
    case kState_Opening:
        if (Ended()) Become(kState_Open);
        break;
    case kState_Closing:
        if (Ended()) Become(kState_Closed);
        break;
    case kState_Unlocking:
        if (keySprite) {
            keySprite->position.x = position.x;
            keySprite->position.y -= kKeyRise;
        }
        // Both the rise and the animation have to be over. StartWalkIn then also gives back the
        // control that UseKey took from her; a door unlocking without a key sprite just opens.
        if (framesInState > kKeyRiseFrames && Ended()) {
            Become(kState_Open);
            if (keySprite) {
                StartWalkIn();
                keySprite.reset();
            }
        }
        break;
    case kState_Combination:
        UpdateCombination();
        break;
    case kState_Shaking:
        Shake();
        break;
    case kState_ScriptOpening:
        // Become updates the state entry as well; if it still held the opening state, UpdateDoor
        // would take that up again and the move would start over.
        if (Ended()) {
            Become(kState_ScriptOpen);
            WriteEntry(kMoveBank, state);
        }
        break;
    case kState_ScriptClosing:
        if (Ended()) {
            Become(kState_ScriptClosed);
            WriteEntry(kMoveBank, state);
        }
        break;
    default:
        break;
    }
}

bool Door::IsPlayerAtDoor() {
    PlayerFormManager* manager = PlayerFormManager::Live();
    if (!manager || !manager->form) return false;
    const GameEntity& form = *manager->form;
    if (form.state == kStateScriptHold || form.state == kWalkInDoor || form.state == kWalkOutDoor)
        return false;
    // UseKey switches control off for her key pose, so this test also keeps the door from
    // answering her until the walk-in.
    if (!manager->IsControlEnabled() || form.layer != layer) return false;
    CollisionBox box;
    GetCollisionBox(box, 2);
    if (!box.ContainsPoint(FixedToInt(form.position.x), FixedToInt(form.position.y))) return false;
    // Another form passes in nearly any state, since StartWalkIn merely turns it back into her.
    if (!IsHuman(form)) return true;
    for (uint8_t s : kAtDoorStates)
        if (form.state == s) return true;
    return false;
}

void Door::StartWalkIn() {
    PlayerFormManager* manager = PlayerFormManager::Live();
    if (!manager || !manager->form) return;
    GameEntity& form = *manager->form;
    if (!IsHuman(form)) {
        // Only she walks through doors: the first press turns her back, the next one walks in.
        walkInPending = 0;
        if (PlayerLiveForm != 0) manager->StartTransformation(0);
        return;
    }
    form.state = objectType == kType_CaveEntrance ? kWalkInCave
                 : objectType == kType_Gate       ? kWalkInGate
                                                  : kWalkInDoor;
    form.forceEnter = 1;
    // Her walk-in runs under her own control; taking it back stops her where she stands.
    PlayerFormManager::Factory().SetControlEnabled(form, true);
    PlayerFormManager::Factory().WalkIntoDoor(form, doorTarget);
}

void Door::LineUpHeroine() {
    PlayerFormManager* manager = PlayerFormManager::Live();
    if (!manager || !manager->form) return;
    GameEntity& form = *manager->form;
    // The gate's walk-in needs no lining up, and a walk-in cut short is over: either way nothing is
    // pending any more, or she would walk in unasked the next time she stands there.
    if (!IsHuman(form) || (form.state != kWalkInDoor && form.state != kWalkInCave)) {
        walkInPending = 0;
        return;
    }
    // Moves her one pixel a frame and stops within a pixel of the door's centre. With the door at
    // 100 and her at 103 she goes to 102, then 101; the third call finds 101 - 1 not greater than
    // 100 and ends the lining up, leaving her at 101.
    if (form.position.x + kFixedOne < position.x)
        form.position.x += kFixedOne;
    else if (form.position.x - kFixedOne > position.x)
        form.position.x -= kFixedOne;
    else
        walkInPending = 0;
}

// The key is checked before anything changes, so a try without one leaves the door locked and
// silent. On success the flag set at the end is what makes the constructor choose the open state
// the next time the door is built.
void Door::UseKey() {
    GameData& data = GameData::Get();
    const bool forest = flagList == kForestList;
    PlayerFormManager* manager = PlayerFormManager::Live();
    if (forest) {
        if (!data.TestFlag(kItemList, kForestKeyItem)) return;
        data.SetList3Bit(kForestDoorBit, true);
        // The cast gives null for an environment that is not a level; the subscreen is then
        // skipped, while the item's bit is cleared all the same.
        auto* level = dynamic_cast<EnvBase*>(environment);
        if (level && level->subscreen) level->subscreen->RemoveItem(kForestKeyItem);
        PlaySoundEffect(kSoundUseKey);
        data.SetItemBit(kForestKeyItem, false);
    } else {
        if (!manager || !manager->UseKey()) return;
        PlaySoundEffect(kSoundUseKey);
    }
    if (manager && manager->form && IsHuman(*manager->form)) {
        manager->SetControlEnabled(false);
        manager->form->state = kUseKeyPose;
        manager->form->forceEnter = 1;
    }
    keySprite = std::make_unique<GameEntity>(environment, layer, forest ? kForestKeyAsset : kKeyAsset,
                                             kKeyPaletteAsset);
    keySprite->paletteRowOverride = kKeyRow;
    keySprite->SetAnimation(forest ? &kForestKeyClip : &kKeyClip, true);
    // Up is towards smaller y: the key starts kKeyRaise above the door and StepState takes
    // kKeyRise off each frame. Both positions are set so that it has no movement on its first
    // frame.
    keySprite->position = keySprite->previousPosition = FixedVec2{position.x, position.y - kKeyRaise};
    keySprite->ignoreShade = 1;
    keySprite->depthBias = kKeyDepthBias;
    Become(kState_Unlocking);
    // Index 0 names no flag: the door has nothing to remember itself by.
    if (flagIndex != 0) data.SetFlag(flagList, flagIndex, true);
}

void Door::UpdateCombination() {
    GameData& data = GameData::Get();
    // A lock solved earlier goes straight to open, without the opening run that a fresh solution
    // gets.
    if (data.TestList2Bit(kCombinationSolvedBit)) {
        Become(kState_Open);
        return;
    }
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (!level || !data.TestList2Bit(kCombinationArmedBit)) return;
    for (uint8_t i = 0; i < 4; ++i) {
        const uint8_t value =
            uint8_t(2 * data.TestList2Bit(uint8_t(2 + 2 * i)) + data.TestList2Bit(uint8_t(3 + 2 * i)));
        // Each hidden value is two bits, high bit first, from bits 2 and 3 for eye 0 up to 8 and 9
        // for eye 3. Bits 1 and 0 make 2, which matches an entry of 3, since entries hold the
        // setting plus one. An entry of 0 has not been written, so the lock stays shut until all
        // four eyes have reported.
        const uint8_t entry = level->levelBytes.Get(kCombinationBank, kCombinationEntry + i);
        if (entry == 0 || entry - 1 != value) return;
    }
    data.SetList2Bit(kCombinationSolvedBit, true);
    Become(kState_Opening);
}

void Door::Shake() {
    GameData& data = GameData::Get();
    if (data.TestList4Bit(kShakenBit) || StateEntry() == 0) return;
    CollisionBox box;
    // The burst fills collision box 0, not box 2, which is the area where the player can use the
    // door.
    GetCollisionBox(box, 0);
    auto* burst = new PopcornExplosion(environment, layer, box);
    burst->SetPosition(position);
    burst->previousPosition = position;
    burst->particles->rate = kBurstRate;
    burst->particles->emissionMode = Particles2D::kEmit_Frames;
    burst->particles->emissionCount = kBurstFrames;
    burst->particles->paletteRow = kBurstRow;
    // The burst outlives nothing of the door's and ends itself.
    burst->selfDelete = 1;

    auto* shake = new Wobble2D;
    shake->Reset();
    shake->duration = kShakeFrames;
    shake->amplitude.x = kShakeAmplitude;
    shake->step[0] = kShakeHalfPeriod;
    shake->decay = FixedVec2{kFixedOne, kFixedOne};
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (level && level->camera)
        level->camera->InstallShake(shake); // the camera owns it from here
    else
        delete shake;

    // The door starts opening in the same frame as the burst and the shake and waits for neither.
    Become(kState_Opening);
    data.SetList2Bit(kShakenBit, true);
}

void Door::Become(uint8_t next) {
    state = next;
    // Every change the door makes itself must go through here. UpdateDoor reads the entry back
    // right after StepState, and an old value left there would undo the change within the same
    // frame.
    WriteEntry(kStateBank, next);
}

uint8_t Door::StateEntry() const {
    const auto* level = dynamic_cast<const EnvBase*>(environment);
    // Returns 0 for a door without a script id or outside a level, which callers read as no
    // request. WriteEntry does nothing in the same cases, so Become works for such doors too.
    return level && scriptObjectId != 0 ? level->levelBytes.Get(kStateBank, scriptObjectId) : 0;
}

void Door::WriteEntry(uint32_t bank, uint8_t value) {
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (level && scriptObjectId != 0) level->levelBytes.Set(bank, scriptObjectId, value);
}

bool Door::AcceptState(uint8_t value, const char* from) {
    if (IsDoorState(value)) return true;
    if (!m_badStateLogged)
        qzPrintf("door %u: %s state %u is not a door's, ignored\n", scriptObjectId, from, value);
    // UpdateDoor checks the entry again each frame, so without this mark a bad value left in the
    // level bytes would fill the log. It covers the whole door: after one bad value, later ones
    // are ignored silently.
    m_badStateLogged = 1;
    return false;
}
