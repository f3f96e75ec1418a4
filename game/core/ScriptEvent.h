// The payload of a scripted object's mailbox: level scripts post it to the object's entry of bank 2 of
// the room flag table, and the object answers with the same two words in bank 3.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/core/Fixed.h"
#include "game/core/RoomFlagTable.h"

enum ScriptEventType : uint8_t {
    kScriptEvent_EnterState = 185,
    kScriptEvent_MoveTo = 194,
    kScriptEvent_SetState = 195,
    kScriptEvent_Show = 196,
    kScriptEvent_Ping = 218,
};

struct ScriptEvent {
    static constexpr uint32_t kMailboxBank = 2;
    static constexpr uint32_t kReplyBank = 3;
    static constexpr uint8_t kKeepFacing = 2; // 195's facing byte that leaves the facing as it is

    uint8_t type = 0;
    uint8_t show = 0;   // 196: non-zero shows, 0 hides
    uint8_t facing = 0; // 194: the flip X to take; 195: 0 or 1 sets it, 2 or more keeps it
    uint8_t state = 0;
    uint16_t speed = 0; // 194: 20.12 per frame; 0 jumps to the point at once
    FixedVec2 point;

    // The event word: type, show, facing, state, speed, two spare bytes.
    uint64_t EventWord() const {
        uint8_t b[8] = {type, show, facing, state, uint8_t(speed), uint8_t(speed >> 8), 0, 0};
        uint64_t w;
        std::memcpy(&w, b, 8);
        return w;
    }
    uint64_t PointWord() const { return uint64_t(uint32_t(point.x)) | uint64_t(uint32_t(point.y)) << 32; }

    static ScriptEvent FromWords(uint64_t eventWord, uint64_t pointWord) {
        uint8_t b[8];
        std::memcpy(b, &eventWord, 8);
        ScriptEvent e;
        e.type = b[0], e.show = b[1], e.facing = b[2], e.state = b[3];
        e.speed = uint16_t(b[4] | b[5] << 8);
        e.point = FixedVec2{Fixed(uint32_t(pointWord)), Fixed(uint32_t(pointWord >> 32))};
        return e;
    }
    static ScriptEvent From(const RoomFlag& flag) {
        return FromWords(flag.GeneralWord(0), flag.GeneralWord(1));
    }

    // The visible record of an object's mailbox that its reader has not yet acted on, none otherwise;
    // taking it remembers the sweep that made it visible in lastSweep, the reader's own field. A frozen
    // world leaves the record unswept and visible for many frames, yet it is acted on once.
    static RoomFlag* TakeFrom(RoomFlagTable* table, uint8_t scriptObjectId, uint32_t& lastSweep) {
        RoomFlag* flag = table ? table->GetVisible(kMailboxBank, scriptObjectId) : nullptr;
        if (!flag || lastSweep == table->SweepStamp()) return nullptr;
        lastSweep = table->SweepStamp();
        return flag;
    }

    // Posts it to an object's mailbox; false when the entry is taken this frame.
    bool PostTo(RoomFlagTable& table, uint8_t scriptObjectId) const {
        return table.Post(kMailboxBank, scriptObjectId, EventWord(), PointWord());
    }
};
