// The damage message combat objects exchange. Every record built takes a new id from one counter and
// keeps it twice; a receiver's hit history is keyed by it.
#pragma once

#include <cstdint>

class qzGameObject;

extern uint32_t qzHitRecordIdCounter;

struct qzHitRecord {
    static constexpr uint32_t kFlag_LeaveOne = 0x1; // cannot take health below 1
    static constexpr uint32_t kFlag_NoMirror = 0x4; // vectors 2 and 3 keep their x for a left-facing source
    static constexpr uint32_t kFlag_Refusable = 0x200; // a guarding receiver refuses it
    static constexpr uint32_t kKind_Default = 0;
    static constexpr uint32_t kKind_Grab = 2; // handled apart by the receiver
    static constexpr uint32_t kKind_Valued = 3;

    // Everything zero but the id.
    qzHitRecord();
    qzHitRecord(float damage, float guardTime, float secondValue);

    uint32_t id = 0;
    float damage = 0.0f;
    float secondValue = 0.0f;
    float stunFactor = 0.0f;
    float holdStunTime = 0.0f;
    uint32_t reserved0 = 0;
    float vectors[5][3] = {};
    uint32_t reserved1 = 0;
    uint32_t kind = kKind_Default;
    uint32_t flags = 0;
    uint32_t reserved2[4] = {};
    qzGameObject* source = nullptr;
    uint32_t reserved3 = 0;
    float guardTime = 0.0f; // how long a receiver ignores this id again
    uint32_t idCopy = 0;
};
