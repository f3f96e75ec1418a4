// Reads the save block of slot 0 back into the caller's block: from Steam cloud storage while Steam runs,
// else (or when the cloud has nothing) from the user folder. When the profile's slot headers are stale
// a slot scan runs first. Only a whole block is ever copied. The caller polls the result, checks the
// block and deletes the job.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/platform/ScanSaveSlotsJob.h"

class SaveLoadJob : public ProfileJob {
public:
    SaveLoadJob(qzProfile* profile, void* destination)
        : ProfileJob(kKind_SaveLoad, profile), destination(static_cast<uint8_t*>(destination)) {}
    // Deletes its scan, which leaves the queue and stops being the profile's scan in progress.
    ~SaveLoadJob() override;
    // 1 when a save was looked for (the destination holds it when one was whole), 2 without Steam and
    // with an empty slot header, unless the local block passes blockCheck.
    void Step() override;

    // The caller's test of a whole local block. The header text is only a description: a block that
    // passes is a save even when its header is empty. None: an empty header means no save.
    using BlockCheck = bool (*)(const uint8_t* block);
    BlockCheck blockCheck = nullptr;

    uint8_t* destination;
    uint32_t length = kSaveBlockSize;
    uint32_t slot = 0;
    uint8_t done = 0;
    // The size of the local file the block was looked for in; -1 when none was (no file, or the cloud
    // gave the save).
    int64_t localSize = -1;
    std::unique_ptr<ScanSaveSlotsJob> scanJob;
};
