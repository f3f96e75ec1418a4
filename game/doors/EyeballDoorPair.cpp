/*
 * Each eye keeps its setting in the level bytes, where its partner can read it. A whip hit changes
 * setting, stored entry and state together, while the comparison with the partner and the request
 * to the door are left to the state entry.
 */
#include "game/doors/EyeballDoorPair.h"

#include "engine/core/qzLog.h"
#include "game/core/LevelByteTable.h"
#include "game/world/EntityFactory.h"

EyeballDoorPair::EyeballDoorPair(EntityEnvironment* environment, EntityLayer* layer,
                                 const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : LabEyeball(environment, layer, kAnimationAsset, kPaletteAsset, record, spawn, EyeSequence(), 128) {
    otherSlot = record.params[3];
    doorId = record.params[4];
    // Solid platforms must not shove it off the wall it is set in.
    ignoresSolids = 1;
    // The setting must be restored first, because ShowSetting derives both state and frame from
    // it.
    RestoreSetting(record.params[1], 3);
    ShowSetting();
}

bool EyeballDoorPair::QuarterTurnApart(uint8_t setting, uint8_t otherEntry) {
    // Entries are one higher than settings: setting 0 gives 2 clockwise and 4 anticlockwise, so
    // entries 1 and 3 open the door. An entry of 0, nothing stored yet, matches neither and opens
    // it too.
    const uint8_t clockwise = uint8_t(((setting + 1) & 3) + 1);
    const uint8_t anticlockwise = uint8_t(((setting + 3) & 3) + 1); // (setting - 1) mod 4, never negative
    return otherEntry == clockwise || otherEntry == anticlockwise;
}

void EyeballDoorPair::EnterState() {
    SetFrame(setting);
    // Slot 0 means no partner: the eye still turns but asks nothing of a door.
    if (otherSlot == 0) return;
    LevelByteTable* bytes = LevelBytes();
    if (!bytes) return;
    if (state == kStateFirst)
        qzPrintf("other eye: %u, door: %u\n", unsigned(bytes->Get(0, otherSlot)),
                 unsigned(bytes->Get(0, doorId)));
    DriveDoor();
}

void EyeballDoorPair::DriveDoor() {
    LevelByteTable* bytes = LevelBytes();
    if (!bytes) return;
    const uint8_t door = bytes->Get(1, doorId);
    if (QuarterTurnApart(setting, bytes->Get(0, otherSlot))) {
        // Only the resting value holds the request back, so a door still on its way is asked
        // again.
        if (door != kDoorClosed) bytes->Set(1, doorId, kDoorClosing);
    } else if (door != kDoorOpen) {
        bytes->Set(1, doorId, kDoorOpening);
    }
}

void EyeballDoorPair::UpdateState() {
    SetFrame(setting);
    tileContacts = 0;
    solidContacts = 0;
}

void EyeballDoorPair::TakeHit(AttackRecord& record) {
    if (record.kind != AttackRecord::kKind_HairWhip) return;
    PlaySoundEffect(kSoundFlip);
    setting = uint8_t((setting + 1) & 3);
    StoreSetting();
    state = uint8_t(kStateFirst + setting);
}

GameEntity* EyeballDoorPair::Construct(const EntityConstructArgs& args) {
    return new EyeballDoorPair(args.environment, args.layer, args.record, args.spawn);
}
