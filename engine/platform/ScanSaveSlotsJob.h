// Save files: "save%u.sav" is a 128-byte header (description text, NUL-terminated) followed by the
// 3072-byte save block, the same bytes in the user folder and in Steam cloud storage; "save%u.thumb"
// beside the local one is a copy of the save icon. The slot scan reads the local headers into the
// profile before a load.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/ProfileJobQueue.h"

constexpr uint32_t kSaveBlockSize = 3072;
constexpr uint32_t kSaveHeaderSize = 128;
constexpr uint32_t kSaveFileSize = kSaveHeaderSize + kSaveBlockSize;

// "<user folder>/save%u.sav", "<user folder>/save%u.thumb", and "./save%u.sav" in cloud storage.
std::string LocalSavePath(uint32_t slot);
std::string LocalThumbPath(uint32_t slot);
std::string CloudSaveName(uint32_t slot);

class ScanSaveSlotsJob : public ProfileJob {
public:
    explicit ScanSaveSlotsJob(qzProfile* profile) : ProfileJob(kKind_SlotScan, profile) {}
    // Clears the five headers, reads the first 128 bytes of each local save file there is, clears the
    // rescan flag and succeeds.
    void Step() override;
};
