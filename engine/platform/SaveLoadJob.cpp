#include "engine/platform/SaveLoadJob.h"

#include <cstring>
#include <new>

#include "engine/platform/qzProfile.h"
#include "sys/os/os.h"
#include "sys/steam/steam.h"

namespace {

// The block of a local save file, only when the file holds all of it; *size is the file's size (-1
// without a file).
bool ReadLocalBlock(uint32_t slot, uint8_t* block, int64_t* size) {
    *size = -1;
    sys::File* file = sys::OpenFileForRead(LocalSavePath(slot).c_str());
    if (!file) return false;
    uint64_t bytes = 0;
    if (sys::GetFileSize(file, &bytes)) *size = int64_t(bytes);
    const bool ok = sys::ReadFileAt(file, block, kSaveBlockSize, kSaveHeaderSize);
    sys::CloseFile(file);
    return ok;
}

} // namespace

SaveLoadJob::~SaveLoadJob() {
    // A job may outlive its profile: only the live one is touched.
    qzProfile* live = qzProfileManager::Profile();
    if (live && live == profile && scanJob && live->scanJob == scanJob.get()) live->scanJob = nullptr;
}

void SaveLoadJob::Step() {
    if (done) return;
    if (!profile || slot >= qzProfile::kSlotCount) {
        result = kResult_Failed;
        done = 1;
        return;
    }
    if (profile->rescan) {
        if (!scanJob) scanJob.reset(new (std::nothrow) ScanSaveSlotsJob(profile));
        if (scanJob && scanJob->result == kResult_Running) {
            profile->scanJob = scanJob.get();
            ProfileJobQueue::RunFirst(scanJob.get());
            return;
        }
        // A scan that could not be made or has run leaves the headers as they are.
        profile->rescan = 0;
    }
    if (profile->scanJob == scanJob.get()) profile->scanJob = nullptr;

    const bool steam = sys::steam::IsInitialized();
    const bool described = profile->slotHeaders[slot][0] != 0;
    result = kResult_Failed;
    if (destination) {
        uint8_t file[kSaveFileSize];
        bool loaded = false;
        sys::steam::RemoteStorage* cloud = steam ? sys::steam::SteamRemoteStorage() : nullptr;
        // Less than a whole file from the cloud counts as nothing read.
        if (cloud && cloud->FileRead(CloudSaveName(slot).c_str(), file, int32_t(kSaveFileSize)) ==
                         int32_t(kSaveFileSize)) {
            std::memcpy(destination, file + kSaveHeaderSize, length);
            loaded = true;
        }
        if (!loaded) {
            const bool whole = ReadLocalBlock(slot, file, &localSize);
            // The description is only text: a save written with an empty one is a save all the same
            // when its block is sound.
            const bool save = steam || described || (whole && blockCheck && blockCheck(file));
            if (whole && save) std::memcpy(destination, file, length);
            loaded = save;
        }
        if (loaded) result = kResult_Succeeded;
    }
    done = 1;
}
