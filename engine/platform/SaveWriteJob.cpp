/*
 * Stores one save slot in a single step: the constructor copies the caller's data, and Step puts
 * the header text in front of it and writes the resulting file. Steam cloud storage is tried
 * first; the local folder is used only when the cloud is absent or its write fails. For a valid
 * job Step also updates the profile's copy of the header and asks for a new slot scan, whether or
 * not the write succeeded.
 */
#include "engine/platform/SaveWriteJob.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/platform/qzProfile.h"
#include "sys/os/WholeFiles.h"
#include "sys/os/os.h"
#include "sys/steam/steam.h"

namespace {

constexpr const char kThumbnailName[] = "SAVEICON0.png";

bool ReadWhole(const char* path, std::vector<uint8_t>* out) {
    sys::File* file = sys::OpenFileForRead(path);
    if (!file) return false;
    uint64_t size = 0;
    // Files over 64 MiB are refused, which also keeps the size within the 32-bit read length.
    bool ok = sys::GetFileSize(file, &size) && size <= (64u << 20);
    if (ok) {
        out->resize(size_t(size));
        ok = size == 0 || sys::ReadFileAt(file, out->data(), uint32_t(size), 0);
    }
    sys::CloseFile(file);
    return ok;
}

// Whether the file at path holds exactly these bytes.
bool Holds(const char* path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> held;
    return ReadWhole(path, &held) && held == bytes;
}

} // namespace

SaveWriteJob::SaveWriteJob(qzProfile* owner, const void* data, const char* text)
    : ProfileJob(kKind_SaveWrite, owner) {
    const char* header = text ? text : "";
    const size_t headerSize = std::strlen(header) + 1;
    // One allocation holds the block, the text with its zero byte and the thumbnail name, in that
    // order; the pointers set below point into it and last only as long as it does.
    const size_t size = kSaveBlockSize + headerSize + sizeof kThumbnailName;
    block.reset(new (std::nothrow) uint8_t[size]);
    if (!block) return;
    uint8_t* at = block.get();
    if (data)
        std::memcpy(at, data, kSaveBlockSize);
    else
        std::memset(at, 0, kSaveBlockSize);
    payload = at;
    at += kSaveBlockSize;
    std::memcpy(at, header, headerSize);
    headerText = reinterpret_cast<const char*>(at);
    at += headerSize;
    std::memcpy(at, kThumbnailName, sizeof kThumbnailName);
    thumbnailName = reinterpret_cast<const char*>(at);
}

void SaveWriteJob::Step() {
    if (done) return;
    // Set first, so a second call does nothing, even after a failure.
    done = 1;
    bool stored = false;
    if (profile && payload && slot < qzProfile::kSlotCount) {
        // The text is cut to 127 characters; the header's bytes after its end stay as they were.
        uint8_t* header = profile->slotHeaders[slot];
        // The limit leaves room for the zero byte: a 200-character text stores 127 characters and
        // the zero at index 127.
        const size_t textLength = strnlen(headerText, kSaveHeaderSize - 1);
        std::memcpy(header, headerText, textLength);
        header[textLength] = 0;

        uint8_t file[kSaveFileSize];
        std::memcpy(file, header, kSaveHeaderSize);
        std::memcpy(file + kSaveHeaderSize, payload, length);
        sys::steam::RemoteStorage* cloud =
            sys::steam::IsInitialized() ? sys::steam::SteamRemoteStorage() : nullptr;
        if (cloud) stored = cloud->FileWrite(CloudSaveName(slot).c_str(), file, int32_t(kSaveFileSize));
        if (!stored) {
            const std::string savePath = LocalSavePath(slot), thumbPath = LocalThumbPath(slot);
            std::vector<uint8_t> thumb;
            // The icon is the same file save after save: a thumbnail that already holds its bytes is left
            // as it is rather than written and flushed again inside the frame.
            const bool withThumb =
                thumbnailName && ReadWhole(thumbnailName, &thumb) && !Holds(thumbPath.c_str(), thumb);
            sys::WholeFile files[2] = {{savePath.c_str(), file, kSaveFileSize, false},
                                       {thumbPath.c_str(), thumb.data(), thumb.size(), false}};
            // The save comes first in the array, so a count of 1 leaves out just the icon.
            sys::WriteWholeFiles(files, withThumb ? 2 : 1);
            // Only the save file decides the result; an icon that could not be written does not
            // fail the job.
            stored = files[0].written;
        }
        // The slot headers count as stale from here on, so the next load runs a scan before it
        // reads.
        profile->rescan = 1;
    }
    if (!stored) qzPrintf("SaveWriteJob: save slot %u was not stored\n", slot);
    result = stored ? kResult_Succeeded : kResult_Failed;
}
