// Writes the save block behind its header: to Steam cloud storage while Steam runs, else (or when the
// cloud refuses) to the user folder through a temporary file, so a failed write leaves the old save
// whole. The caller owns the job and deletes it once it has finished.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/platform/ScanSaveSlotsJob.h"

class SaveWriteJob : public ProfileJob {
public:
    // Copies the 3072 payload bytes, the header text and the thumbnail name "SAVEICON0.png".
    SaveWriteJob(qzProfile* profile, const void* payload, const char* headerText);
    // One step: 1 when the cloud or the local file took the data, 2 (with a log line) when neither did.
    // The rescan flag is set either way.
    void Step() override;

    std::unique_ptr<uint8_t[]> block;
    const uint8_t* payload = nullptr;
    uint32_t length = kSaveBlockSize;
    const char* headerText = nullptr;
    const char* thumbnailName = nullptr;
    uint8_t done = 0;
    uint32_t slot = 0;
};
