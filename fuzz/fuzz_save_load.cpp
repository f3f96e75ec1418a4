// Puts arbitrary bytes in the user folder as save slot 0, then scans the slots and loads: the scan must
// take the header only from a file that holds one, and the load must copy a whole block or nothing.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/platform/SaveLoadJob.h"
#include "engine/platform/qzProfile.h"
#include "sys/os/os.h"
#include "tools/qzSaveFileWriter.h"

namespace {

void Quiet(const char*) {}

// A user folder of this process's own under /tmp.
bool Prepare() {
    qzSetPrintHook(&Quiet);
    const std::string home = "/tmp/qzfuzz_save_" + std::to_string(getpid());
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    return sys::CreateDirectories(sys::UserFolder().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    if (!ready || size > (1u << 16)) return 0;
    const std::string path = LocalSavePath(0);
    if (!qzSaveFileWriter::WriteFile(path, std::vector<uint8_t>(data, data + size))) return 0;

    qzProfileManager::Init();
    qzProfile* profile = qzProfileManager::Profile();
    profile->active = 1;
    profile->rescan = 1;
    std::vector<uint8_t> destination(kSaveBlockSize, 0xA5);
    SaveLoadJob job(profile, destination.data());
    ProfileJobQueue::Push(&job);
    for (int frame = 0; frame < 4 && job.result == ProfileJob::kResult_Running; ++frame)
        qzProfileManager::RunFrame();
    if (job.result == ProfileJob::kResult_Running) std::abort();

    uint8_t header[kSaveHeaderSize] = {};
    if (size >= kSaveHeaderSize) std::memcpy(header, data, kSaveHeaderSize);
    if (std::memcmp(profile->slotHeaders[0], header, kSaveHeaderSize) != 0) std::abort();
    const bool saved = header[0] != 0;
    if (job.result != (saved ? ProfileJob::kResult_Succeeded : ProfileJob::kResult_Failed)) std::abort();
    if (saved && size >= kSaveFileSize) {
        if (std::memcmp(destination.data(), data + kSaveHeaderSize, kSaveBlockSize) != 0) std::abort();
    } else {
        for (uint8_t b : destination)
            if (b != 0xA5) std::abort();
    }
    qzProfileManager::Shutdown();
    return 0;
}
