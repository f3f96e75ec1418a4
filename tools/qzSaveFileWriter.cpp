/*
 * Builds save images in memory and writes them to disk. A settings record and the progress helpers
 * fill the byte vectors of qzSaveBlockSource, BuildBlock copies those to fixed offsets and stores
 * the checksum of the progress as it stands then, and Build puts the text header in front. Edits
 * to the source therefore have to come before BuildBlock.
 */
#include "tools/qzSaveFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/input/qzInputMap.h"
#include "game/progress/GameSettingsManager.h"

namespace {

// Copies the value in host byte order and drops a write that would pass the end: in 536 bytes a
// 4-byte value fits at 532 but not at 533.
template <typename T> void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
    if (offset + sizeof value <= bytes.size()) std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

qzSettingsRecordSource qzSettingsRecordSource::Defaults() {
    qzSettingsRecordSource record;
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
        // The action number indexes the default controls, while i is only the position in the
        // record.
        const qzControlsBinding& binding = kDefaultControls[GameSettingsManager::kBindableActions[i]];
        record.keys[i] = binding.key;
        record.pads[i] = binding.padButton;
    }
    return record;
}

bool qzSettingsRecordSource::Bind(uint32_t action, uint8_t key, uint32_t pad) {
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i)
        if (GameSettingsManager::kBindableActions[i] == action) {
            keys[i] = key;
            pads[i] = pad;
            return true;
        }
    return false;
}

bool qzSettingsRecordSource::BindKey(uint32_t action, uint8_t key) {
    // Finds the position first, because Bind replaces both codes and needs the current pad code
    // handed back to keep it.
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i)
        if (GameSettingsManager::kBindableActions[i] == action) return Bind(action, key, pads[i]);
    return false;
}

std::vector<uint8_t> qzSettingsRecordSource::Bytes() const {
    std::vector<uint8_t> record(GameSettingsManager::kRecordSize, 0);
    record[0] = music;
    record[1] = effects;
    record[2] = brightness;
    record[3] = vibration;
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
        // With 13 actions a row is 13 bytes, so position 2 of row 1 lands at 4 + 13 + 2 = 19. A
        // row holds only the low byte of a pad code; the full word goes in from byte 76.
        for (uint32_t row = 0; row < GameSettingsManager::kRows; ++row)
            record[4 + row * GameSettingsManager::kBindableCount + i] = uint8_t(pads[i]);
        record[60 + i] = keys[i];
        Put<uint32_t>(record, 76 + 4 * i, pads[i]);
    }
    return record;
}

std::vector<uint8_t> qzSaveBlockSource::NewFileProgress() {
    std::vector<uint8_t> progress(qzSaveFileWriter::kProgressSize, 0);
    for (uint32_t s = 0; s < 3; ++s) {
        // The word is 0x2C00: the gem count in the low ten bits is 0, and bit 14, which MarkInUse
        // sets, stays clear.
        Put<uint16_t>(progress, 4 + 2 * s, uint16_t((3u << 10) | (1u << 13)));
        Put<uint64_t>(progress, 24 + 8 * s,
                      uint64_t(1) << 14 | uint64_t(1) << 33 | uint64_t(1) << 34 | uint64_t(1) << 35);
        progress[224 + s] = 12;
        progress[227 + s] = 100;
        SetLocation(progress, s, 255, 0);
    }
    return progress;
}

void qzSaveBlockSource::SetLocation(std::vector<uint8_t>& progress, uint32_t slot, uint8_t levelIndex,
                                    uint8_t room, uint8_t stateNumber) {
    // Places are 16 bytes apart: slot 2 starts at 208 and ends right before the health bytes at
    // 224.
    const size_t at = 176 + 16 * slot;
    if (at + 16 > progress.size()) return;
    progress[at + 1] = room;
    progress[at + 2] = 0;
    progress[at + 3] = stateNumber;
    progress[at + 4] = 1;
    progress[at + 5] = levelIndex;
    Put<int32_t>(progress, at + 8, -4096);
    Put<int32_t>(progress, at + 12, -4096);
}

void qzSaveBlockSource::SetGems(std::vector<uint8_t>& progress, uint32_t slot, uint16_t gems) {
    uint16_t word = 0;
    // Put checks only its own write, so the read below needs this test.
    if (4 + 2 * slot + 2 > progress.size()) return;
    std::memcpy(&word, progress.data() + 4 + 2 * slot, 2);
    // Replaces the low ten bits and keeps the rest: 0x2C00 with 5 gems becomes 0x2C05.
    Put<uint16_t>(progress, 4 + 2 * slot, uint16_t((word & ~0x3FFu) | (gems & 0x3FFu)));
}

void qzSaveBlockSource::MarkInUse(std::vector<uint8_t>& progress, uint32_t slot, uint32_t playFrames) {
    uint16_t word = 0;
    // The play time lies behind the gem word, so this one test covers both.
    if (144 + 4 * slot + 4 > progress.size()) return;
    std::memcpy(&word, progress.data() + 4 + 2 * slot, 2);
    Put<uint16_t>(progress, 4 + 2 * slot, uint16_t(word | 0x4000u));
    Put<uint32_t>(progress, 144 + 4 * slot, playFrames);
}

void qzSaveBlockSource::SetSettings(const qzSettingsRecordSource& record) {
    settings = record.Bytes();
    settingsPresent = 1;
    // The control words take the built-in pad codes whatever the record binds; words past the last
    // action keep their values.
    for (uint32_t a = 0; a < qzInputMap::kMaxActions && a < controls.size(); ++a)
        controls[a] = kDefaultControls[a].padButton;
}

std::vector<uint8_t> qzSaveBlockSource::Settings(const std::vector<uint32_t>& padCodes) {
    std::vector<uint8_t> record(128, 0);
    record[0] = 255;
    record[1] = 255;
    record[2] = 127;
    record[3] = 1;
    // Byte 76 is where Bytes() puts the pad codes too; the key bytes and captured rows stay 0
    // here.
    for (size_t i = 0; i < 13 && i < padCodes.size(); ++i) Put<uint32_t>(record, 76 + 4 * i, padCodes[i]);
    return record;
}

void qzSaveBlockSource::SetAchievement(std::vector<uint8_t>& records, uint32_t id, uint32_t progress0,
                                       uint32_t flags, float percent) {
    const size_t at = 20 * size_t(id);
    // The second and third progress words keep their values. Id 25 starts at 500 and fills the 520
    // bytes exactly.
    Put<uint32_t>(records, at, progress0);
    Put<uint32_t>(records, at + 12, flags);
    Put<float>(records, at + 16, percent);
}

std::vector<uint8_t> qzSaveFileWriter::PatternBlock(uint8_t seed) {
    std::vector<uint8_t> block(kBlockSize);
    for (size_t i = 0; i < kBlockSize; ++i) block[i] = uint8_t(seed + i);
    return block;
}

uint32_t qzSaveFileWriter::ProgressChecksum(const uint8_t* progress) {
    // Leaves out the first four bytes, since the checksum itself is stored there.
    return Lookup2Hash(progress + 4, kProgressSize - 4, 0);
}

std::vector<uint8_t> qzSaveFileWriter::BuildBlock(const qzSaveBlockSource& source) {
    std::vector<uint8_t> block(kBlockSize, 0);
    Put<uint32_t>(block, 0, source.magic);
    Put<uint32_t>(block, 4, source.version);
    std::vector<uint8_t> progress = source.progress;
    // The checksum reads all 536 bytes, so the copy must have its full size first.
    progress.resize(kProgressSize, 0);
    Put<uint32_t>(progress, 0, source.checksum ? *source.checksum : ProgressChecksum(progress.data()));
    std::copy(progress.begin(), progress.end(), block.begin() + kProgressOffset);
    // The settings follow the progress directly: 632 + 536 = 1168.
    std::copy_n(source.settings.begin(), std::min<size_t>(source.settings.size(), 128), block.begin() + 1168);
    block[1296] = source.settingsPresent;
    for (size_t i = 0; i < 64 && i < source.controls.size(); ++i)
        Put<uint32_t>(block, 1304 + 4 * i, source.controls[i]);
    block[1568] = source.magicModeUnlocked;
    std::copy_n(source.achievements.begin(), std::min<size_t>(source.achievements.size(), 520),
                block.begin() + 1572);
    return block;
}

std::vector<uint8_t> qzSaveFileWriter::Build(const std::string& header, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> bytes(kHeaderSize + kBlockSize, 0);
    // Copying at most 127 characters keeps a zero at the end of the header.
    std::copy_n(header.begin(), std::min(header.size(), kHeaderSize - 1), bytes.begin());
    std::copy_n(block.begin(), std::min(block.size(), kBlockSize), bytes.begin() + kHeaderSize);
    return bytes;
}

bool qzSaveFileWriter::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and a failed final
    // flush is reported.
    return std::fclose(f) == 0 && ok;
}
