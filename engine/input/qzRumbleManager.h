// Timed rumble effects per controller slot. Each frame the strongest running effect of a slot is sent
// to that slot's motors; when it ends, the next strongest takes over. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/TimedEventList.h"

class qzControllerManager;
class qzInputMap;

// Runs both motors of the map's slot for seconds, when the map is enabled; strengths are clamped to
// 0..1.
void SetRumble(qzControllerManager& controllers, const qzInputMap& map, float strengthA, float strengthB,
               float seconds);
// The same on the controller manager of the engine's input manager; nothing while there is none.
void SetRumble(const qzInputMap& map, float strengthA, float strengthB, float seconds);

class qzRumbleManager {
public:
    static constexpr uint32_t kEffectCount = 20;
    static constexpr uint32_t kSlotCount = 4;
    // The state word while effects run.
    static constexpr uint32_t kState_Running = 2;

    struct Effect {
        float strengthA;
        float strengthB;
        float secondsLeft;
        Effect* nextFree;
    };

    // Effects go to controllers, or to the engine's controller manager when none is given.
    explicit qzRumbleManager(qzControllerManager* controllers = nullptr);
    virtual ~qzRumbleManager();
    qzRumbleManager(const qzRumbleManager&) = delete;
    qzRumbleManager& operator=(const qzRumbleManager&) = delete;

    // The one made by the game's init; null before and after.
    static qzRumbleManager* Instance();

    // The input map of each player (slot); effects run only for slots that have one.
    static void SetPlayerMap(uint32_t player, qzInputMap* map);
    static qzInputMap* PlayerMap(uint32_t player);

    // Counts the effects down, drops those that ended and sends each slot's strongest one when it
    // changed. Nothing while paused.
    virtual void Update(float step);

    // Queues an effect for a slot, strengths clamped to 0..1. False when the slot or the time is out of
    // range or every record is in use.
    bool AddEffect(uint32_t slot, float strengthA, float strengthB, float seconds);
    // Drops every effect of every slot (the motors run out by themselves).
    void ClearEffects();

    void SetPaused(bool paused) { m_paused = paused; }
    bool Paused() const { return m_paused; }
    uint32_t State() const { return m_state; }
    uint32_t EffectsInUse() const { return m_inUse; }
    uint32_t EffectCount(uint32_t slot) const { return slot < kSlotCount ? m_lists[slot].Count() : 0; }
    // The effect last sent to the slot, or null.
    const Effect* CurrentEffect(uint32_t slot) const { return slot < kSlotCount ? m_current[slot] : nullptr; }

private:
    static bool Stronger(void* context, uintptr_t a, uintptr_t b);
    void FreeEffect(Effect* effect);
    void Send(const qzInputMap& map, const Effect& effect);

    qzControllerManager* m_controllers;
    uint32_t m_state = 0;
    Effect m_effects[kEffectCount] = {};
    Effect* m_freeHead = nullptr;
    uint32_t m_inUse = 0;
    TimedEventList m_lists[kSlotCount];
    Effect* m_current[kSlotCount] = {};
    bool m_paused = false;
};
