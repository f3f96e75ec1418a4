/*
 * Collects pad-button and key pairs with two extra words and turns them into the bytes of a
 * controls file. Buttons and keys live in parallel vectors, matched by position. WriteFile saves
 * what Write returns, and an empty result means failure.
 */
#include "tools/qzControlsWriter.h"

#include <utility>

#include "engine/input/qzInputMap.h"
#include "sys/os/os.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

} // namespace

qzControlsWriter::qzControlsWriter(std::vector<uint32_t> padButtons, std::vector<uint8_t> keys,
                                   uint32_t wordA, uint32_t wordB)
    : m_padButtons(std::move(padButtons)), m_keys(std::move(keys)), m_wordA(wordA), m_wordB(wordB) {}

qzControlsWriter qzControlsWriter::Defaults() {
    qzControlsWriter writer;
    for (const qzControlsBinding& binding : kDefaultControls) writer.Add(binding.padButton, binding.key);
    return writer;
}

void qzControlsWriter::Add(uint32_t padButton, uint8_t key) {
    m_padButtons.push_back(padButton);
    m_keys.push_back(key);
}

void qzControlsWriter::SetWords(uint32_t wordA, uint32_t wordB) {
    m_wordA = wordA;
    m_wordB = wordB;
}

std::vector<uint8_t> qzControlsWriter::Write() const {
    std::vector<uint8_t> out;
    // Only the constructor can make the lengths differ, as Add extends both. Empty is unambiguous,
    // since even zero actions give 12 bytes.
    if (m_padButtons.size() != m_keys.size()) return out;
    PutU32(out, Count());
    for (uint32_t button : m_padButtons) PutU32(out, button);
    out.insert(out.end(), m_keys.begin(), m_keys.end());
    // The words follow the key bytes without padding: with 18 actions they start at byte 4 + 72 +
    // 18 = 94.
    PutU32(out, m_wordA);
    PutU32(out, m_wordB);
    return out;
}

bool qzControlsWriter::WriteFile(const char* path) const {
    const std::vector<uint8_t> bytes = Write();
    if (bytes.empty()) return false;
    return sys::WriteWholeFile(path, bytes.data(), bytes.size());
}
