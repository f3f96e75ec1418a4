// Writes controls files (".acts"), little-endian: the action count N, N pad-button words (0..17, 18
// unmapped), N virtual-key bytes, then two trailing words. The engine reads at most 18 actions; the
// writer writes whatever it is given, so that tests can make files the engine refuses.
#pragma once

#include <cstdint>
#include <vector>

class qzControlsWriter {
public:
    qzControlsWriter() = default;
    qzControlsWriter(std::vector<uint32_t> padButtons, std::vector<uint8_t> keys, uint32_t wordA = 0,
                     uint32_t wordB = 0);
    // The engine's built-in controls (kDefaultControls), 18 actions.
    static qzControlsWriter Defaults();

    void Add(uint32_t padButton, uint8_t key);
    void SetWords(uint32_t wordA, uint32_t wordB);
    uint32_t Count() const { return static_cast<uint32_t>(m_padButtons.size()); }

    // The file's bytes; empty when the pad buttons and keys differ in number.
    std::vector<uint8_t> Write() const;
    // Write() into a file; false when there is nothing to write or the file cannot be written.
    bool WriteFile(const char* path) const;

private:
    std::vector<uint32_t> m_padButtons;
    std::vector<uint8_t> m_keys;
    uint32_t m_wordA = 0;
    uint32_t m_wordB = 0;
};
