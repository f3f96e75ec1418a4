// Writes save files: a 128-byte header holding the description text (cut to 127 characters, the rest
// zero) followed by the 3072-byte save block. The block can be built from its fields: the progress of
// the three files with a correct or a chosen checksum, the settings record, the control words, the
// magic-mode byte and the achievement records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The 128-byte settings record: volumes, brightness and vibration, and the key and pad code of each of
// the 13 bindable actions in the record's order (the game's bindable-action table).
struct qzSettingsRecordSource {
    uint8_t music = 255, effects = 255, brightness = 127, vibration = 1;
    std::array<uint8_t, 13> keys{};
    std::array<uint32_t, 13> pads{};

    // Full volumes, half brightness, vibration on and the built-in controls.
    static qzSettingsRecordSource Defaults();
    // The key and pad code of an input-map action; false when the action is not bindable.
    bool Bind(uint32_t action, uint8_t key, uint32_t pad);
    bool BindKey(uint32_t action, uint8_t key);
    // The record; its four captured rows repeat the pad codes, as a capture of the bindings leaves them.
    std::vector<uint8_t> Bytes() const;
};

struct qzSaveBlockSource {
    static constexpr uint32_t kMagic = 0x54FED476;
    static constexpr uint32_t kVersion = 32;

    uint32_t magic = kMagic;
    uint32_t version = kVersion;
    // 536 bytes; word 0 is replaced by the checksum.
    std::vector<uint8_t> progress = NewFileProgress();
    // None: the checksum of progress bytes 4..535.
    std::optional<uint32_t> checksum;
    std::vector<uint8_t> settings = std::vector<uint8_t>(128, 0);
    uint8_t settingsPresent = 0;
    std::vector<uint32_t> controls = std::vector<uint32_t>(64, 0);
    uint8_t magicModeUnlocked = 0;
    // 26 records of five words: three progress words, flags, percent.
    std::vector<uint8_t> achievements = std::vector<uint8_t>(26 * 20, 0);

    // Three new files: 3 heart holders, always-run, 12 health, 100 magic, item 14, and the place of a
    // new file (state 17, level 255, room 0, playfield 0, x and y unset).
    static std::vector<uint8_t> NewFileProgress();
    // The place of one file.
    static void SetLocation(std::vector<uint8_t>& progress, uint32_t slot, uint8_t levelIndex, uint8_t room,
                            uint8_t stateNumber = 17);
    static void SetGems(std::vector<uint8_t>& progress, uint32_t slot, uint16_t gems);
    // A file in use: bit 14 of its gem word set and the play time in frames (a time of 0 reads as new).
    static void MarkInUse(std::vector<uint8_t>& progress, uint32_t slot, uint32_t playFrames);
    // The settings record, marked present, with the built-in controls as the control words.
    void SetSettings(const qzSettingsRecordSource& record);
    // A settings record with full volumes, half brightness, vibration on and these 13 pad codes.
    static std::vector<uint8_t> Settings(const std::vector<uint32_t>& padCodes);
    static void SetAchievement(std::vector<uint8_t>& records, uint32_t id, uint32_t progress0, uint32_t flags,
                               float percent);
};

class qzSaveFileWriter {
public:
    static constexpr size_t kHeaderSize = 128;
    static constexpr size_t kBlockSize = 3072;
    static constexpr size_t kProgressOffset = 632;
    static constexpr size_t kProgressSize = 536;

    // A block whose every byte is the low byte of (seed + its offset), so that two saves differ.
    static std::vector<uint8_t> PatternBlock(uint8_t seed);
    // The 3072-byte block of the fields.
    static std::vector<uint8_t> BuildBlock(const qzSaveBlockSource& source);
    // The progress checksum: lookup2 of bytes 4..535 of the 536-byte progress, initial value 0.
    static uint32_t ProgressChecksum(const uint8_t* progress);
    // The file's bytes; a block shorter than 3072 bytes is padded with zeros, a longer one cut.
    static std::vector<uint8_t> Build(const std::string& header, const std::vector<uint8_t>& block);
    // Writes bytes to a file; false when it cannot.
    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
};
