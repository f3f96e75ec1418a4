/*
 * Builds the names of the save files and fills the profile's slot headers from the local ones.
 * Step does the whole scan in a single call: it zeroes the headers first, so a slot whose file is
 * missing or too short stays blank, then copies in each header it can read.
 */
#include "engine/platform/ScanSaveSlotsJob.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/qzProfile.h"
#include "sys/os/os.h"

namespace {

std::string SlotName(const char* folder, const char* pattern, uint32_t slot) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, slot);
    return std::string(folder) + "/" + name;
}

} // namespace

std::string LocalSavePath(uint32_t slot) {
    return SlotName(sys::UserFolder().c_str(), "save%u.sav", slot);
}

std::string LocalThumbPath(uint32_t slot) {
    return SlotName(sys::UserFolder().c_str(), "save%u.thumb", slot);
}

std::string CloudSaveName(uint32_t slot) {
    return SlotName(".", "save%u.sav", slot);
}

void ScanSaveSlotsJob::Step() {
    if (result != kResult_Running) return;
    if (profile) {
        std::memset(profile->slotHeaders, 0, sizeof profile->slotHeaders);
        for (uint32_t slot = 0; slot < qzProfile::kSlotCount; ++slot) {
            sys::File* file = sys::OpenFileForRead(LocalSavePath(slot).c_str());
            if (!file) continue;
            // A file too short for its header counts as no save.
            uint8_t header[kSaveHeaderSize];
            if (sys::ReadFileAt(file, header, kSaveHeaderSize, 0))
                std::memcpy(profile->slotHeaders[slot], header, kSaveHeaderSize);
            sys::CloseFile(file);
        }
        profile->rescan = 0;
    }
    // Reached even without a profile or a single save file: an empty scan counts as success too.
    result = kResult_Succeeded;
}
