/*
 * Holds a controls file handle from construction to destruction and turns its bytes into action
 * bindings once. An enabled map calls ParseControls from each Update, which returns false until
 * the file has loaded and does nothing once m_parsed is set. Both lookups are bounded by
 * m_actionCount, so before parsing every action reads as unbound.
 */
#include "engine/core/qzInputMap.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/core/qzResourceManager.h"

qzInputMap::qzInputMap(uint32_t slot, qzResourceManager* resources)
    : m_resources(resources), m_slot(static_cast<uint8_t>(slot)) {
    if (m_resources) m_controls = m_resources->Acquire(kControlsName);
}

qzInputMap::~qzInputMap() {
    if (m_controls && m_resources) m_resources->Release(m_controls);
}

uint32_t qzInputMap::PadButton(uint32_t action) const {
    return action < m_actionCount ? m_padButtons[action] : kUnmappedButton;
}

uint8_t qzInputMap::Key(uint32_t action) const {
    return action < m_actionCount ? m_keys[action] : 0;
}

// A zero count unbinds everything, since both lookups test it first. Only slot 0 logs, so maps
// sharing the file don't repeat the message.
void qzInputMap::UseBuiltInDefaults(const char* why) {
    if (m_slot == 0) qzPrintf("qzInputMap::ParseControls : %s %s, no action is bound\n", kControlsName, why);
    m_actionCount = 0;
    m_parsed = 1;
}

bool qzInputMap::ParseControls() {
    if (m_parsed) return true;
    if (!m_controls) {
        UseBuiltInDefaults("could not be requested");
        return true;
    }
    if (!m_controls->IsLoaded()) return false;
    const uint8_t* data = m_controls->data;
    const uint32_t size = m_controls->size;
    if (!data || size == 0) {
        UseBuiltInDefaults("has no data");
        return true;
    }
    uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, data, 4);
    // N, N pad buttons, N keys, two words.
    const uint64_t needed = 4 + uint64_t(count) * 5 + 8;
    // The count limit protects the fixed arrays. For 18 actions the file needs 4 + 90 + 8 = 102
    // bytes; extra bytes are accepted.
    if (size < 4 || count > kMaxActions || size < needed) {
        UseBuiltInDefaults("is broken");
        return true;
    }
    std::memcpy(m_padButtons, data + 4, count * 4);
    std::memcpy(m_keys, data + 4 + count * 4, count);
    // Copied bytewise because the offset can be unaligned: with one action it is 9.
    std::memcpy(&m_wordA, data + 4 + count * 5, 4);
    std::memcpy(&m_wordB, data + 8 + count * 5, 4);
    for (uint32_t i = 0; i < count; ++i)
        if (m_padButtons[i] > kUnmappedButton) m_padButtons[i] = kUnmappedButton;
    m_actionCount = count;
    m_parsed = 1;
    return true;
}

void qzInputMap::Update(float step) {
    (void)step;
    if (!m_enabled) return;
    ParseControls();
}
