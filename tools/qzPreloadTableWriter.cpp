/*
 * Collects pairs and groups as flat word lists and writes them low byte first behind a three-word
 * header. Pairs come first in use, because AddGroup takes the indices that AddPair returned.
 */
#include "tools/qzPreloadTableWriter.h"

uint32_t qzPreloadTableWriter::AddPair(uint32_t assetA, uint32_t assetB, uint32_t flagsA, uint32_t flagsB) {
    m_pairs.insert(m_pairs.end(), {assetA, assetB, flagsA, flagsB});
    // Four words make a pair: after the third, 12 / 4 - 1 gives index 2.
    return static_cast<uint32_t>(m_pairs.size() / 4 - 1);
}

void qzPreloadTableWriter::AddGroup(uint32_t assetIndex, const std::vector<uint32_t>& pairs) {
    m_groups.push_back(assetIndex);
    m_groups.push_back(static_cast<uint32_t>(pairs.size()));
    if (pairs.empty())
        m_groups.push_back(0);
    else
        m_groups.insert(m_groups.end(), pairs.begin(), pairs.end());
    // Groups vary in length, so their number cannot be worked out from the word count.
    ++m_groupCount;
}

std::vector<uint8_t> qzPreloadTableWriter::Write(uint32_t magic) const {
    std::vector<uint32_t> words = {magic, static_cast<uint32_t>(m_pairs.size() / 4), m_groupCount};
    words.insert(words.end(), m_pairs.begin(), m_pairs.end());
    words.insert(words.end(), m_groups.begin(), m_groups.end());
    std::vector<uint8_t> out;
    out.reserve(words.size() * 4);
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}
