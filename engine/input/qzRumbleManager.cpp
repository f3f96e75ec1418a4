/*
 * Hands out timed rumble effects from a fixed set of records and picks one per slot for the
 * motors. AddEffect takes a record off the free list and stores its address in the slot's list.
 * Update counts the records down, gives ended ones back through FreeEffect, sorts the rest with
 * Stronger and sends the first when it differs from the one last sent. The player maps sit outside
 * any manager, so they outlast the instance.
 */
#include "engine/input/qzRumbleManager.h"

#include <algorithm>

#include "engine/core/qzEngineServices.h"
#include "engine/input/qzControllerManager.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzInputMap.h"

namespace {

qzRumbleManager* g_instance = nullptr;
qzInputMap* g_playerMaps[qzRumbleManager::kSlotCount] = {};

} // namespace

void SetRumble(qzControllerManager& controllers, const qzInputMap& map, float strengthA, float strengthB,
               float seconds) {
    if (!map.IsEnabled()) return;
    controllers.SetMotors(map.Slot(), strengthA, strengthB, seconds);
}

void SetRumble(const qzInputMap& map, float strengthA, float strengthB, float seconds) {
    qzInputManager* input = qzEngineServices::InputManager();
    if (input) SetRumble(input->Controllers(), map, strengthA, strengthB, seconds);
}

qzRumbleManager::qzRumbleManager(qzControllerManager* controllers) : m_controllers(controllers) {
    // Pushing from the last record down leaves m_effects[0] at the head, so records are first
    // handed out in array order.
    for (uint32_t i = kEffectCount; i-- > 0;) {
        m_effects[i].nextFree = m_freeHead;
        m_freeHead = &m_effects[i];
    }
    for (TimedEventList& list : m_lists) list.SetComparator(&Stronger, this);
    g_instance = this;
}

qzRumbleManager::~qzRumbleManager() {
    // A manager made later has taken over g_instance; the check keeps the older one's end from
    // clearing it.
    if (g_instance == this) g_instance = nullptr;
}

qzRumbleManager* qzRumbleManager::Instance() {
    return g_instance;
}

// The map is kept as a bare pointer that Update reads through, so the caller must set null here
// before the map goes away.
void qzRumbleManager::SetPlayerMap(uint32_t player, qzInputMap* map) {
    if (player < kSlotCount) g_playerMaps[player] = map;
}

qzInputMap* qzRumbleManager::PlayerMap(uint32_t player) {
    return player < kSlotCount ? g_playerMaps[player] : nullptr;
}

// Orders by the sum of both strengths: 0.5 + 0.5 comes before 0.9 + 0.0. Equal sums give false
// both ways, as a sort comparator must. Outside kState_Running everything compares equal, which is
// why Update sets the state before it sorts.
bool qzRumbleManager::Stronger(void* context, uintptr_t a, uintptr_t b) {
    const auto* manager = static_cast<const qzRumbleManager*>(context);
    if (manager->m_state != kState_Running) return false;
    const auto* ea = reinterpret_cast<const Effect*>(a);
    const auto* eb = reinterpret_cast<const Effect*>(b);
    return ea->strengthA + ea->strengthB > eb->strengthA + eb->strengthB;
}

// Returns only the record; the list node that holds its address is the caller's to remove.
void qzRumbleManager::FreeEffect(Effect* effect) {
    effect->nextFree = m_freeHead;
    m_freeHead = effect;
    --m_inUse;
}

bool qzRumbleManager::AddEffect(uint32_t slot, float strengthA, float strengthB, float seconds) {
    // Written as a negated comparison so that a NaN time is refused too.
    if (slot >= kSlotCount || !(seconds > 0.0f) || !m_freeHead) return false;
    Effect* effect = m_freeHead;
    m_freeHead = effect->nextFree;
    ++m_inUse;
    effect->strengthA = std::clamp(strengthA, 0.0f, 1.0f);
    effect->strengthB = std::clamp(strengthB, 0.0f, 1.0f);
    effect->secondsLeft = seconds;
    effect->nextFree = nullptr;
    if (!m_lists[slot].Insert(reinterpret_cast<uintptr_t>(effect))) {
        // No node holds the record now, so it must go back here or it would stay counted in
        // m_inUse for good.
        FreeEffect(effect);
        return false;
    }
    return true;
}

void qzRumbleManager::ClearEffects() {
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        for (qzListNode* node = m_lists[slot].First(); node; node = m_lists[slot].Next(node))
            FreeEffect(reinterpret_cast<Effect*>(node->value));
        m_lists[slot].Clear();
        m_current[slot] = nullptr;
    }
    m_state = 0;
}

void qzRumbleManager::Send(const qzInputMap& map, const Effect& effect) {
    if (m_controllers)
        SetRumble(*m_controllers, map, effect.strengthA, effect.strengthB, effect.secondsLeft);
    else
        SetRumble(map, effect.strengthA, effect.strengthB, effect.secondsLeft);
}

void qzRumbleManager::Update(float step) {
    if (m_paused) return;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const qzInputMap* map = g_playerMaps[slot];
        // Without a map the slot's effects do not age; they keep their records and their remaining
        // time until a map is set.
        if (!map) continue;
        TimedEventList& list = m_lists[slot];
        for (qzListNode* node = list.First(); node;) {
            auto* effect = reinterpret_cast<Effect*>(node->value);
            effect->secondsLeft -= step;
            if (effect->secondsLeft > 0.0f) {
                node = list.Next(node);
                continue;
            }
            // The record may be handed out again at the same address. Were it still current, the
            // new effect would look already sent and never reach the motors.
            if (m_current[slot] == effect) m_current[slot] = nullptr;
            FreeEffect(effect);
            // Freeing may move the list's nodes: go on from where the next one is now.
            node = list.FreeNode(node);
        }
        if (list.Count() == 0) continue;
        m_state = kState_Running;
        if (list.Count() > 1) list.Sort();
        auto* strongest = reinterpret_cast<Effect*>(list.First()->value);
        // Sends only on a change, with the time left. If A (1.0 + 1.0, 2 s) and B (0.5 + 0.5, 5 s)
        // start together, A is sent first; when it ends B is sent with about 3 s.
        if (strongest != m_current[slot]) {
            Send(*map, *strongest);
            m_current[slot] = strongest;
        }
    }
    if (m_inUse == 0) m_state = 0;
}
