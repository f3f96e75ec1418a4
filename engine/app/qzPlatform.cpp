/*
 * Start-up runs as one sequence in PlatformInit, which leaves its results in file-level variables
 * that the getters read back. Finding a data folder is the only step whose failure ends the
 * sequence. Until it has succeeded, the getters give their initial values: one worker, a frequency
 * of 0.0 and a client id of two zeros.
 */
#include "engine/app/qzPlatform.h"

#include <algorithm>

#include "engine/core/qzAllocator.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/platform/GameSuspend.h"
#include "sys/os/os.h"

const char* const kDataFolders[kDataFolderCount] = {
    "../data", "./pc32/build/data", "../../../build/pc32/data", "../../build/pc32/data", "./data"};

namespace {

uint32_t g_workerCount = 1;
double g_counterFrequency = 0.0;
uint32_t g_clientId[2] = {};

constexpr size_t kComputerNameMax = 128;

} // namespace

bool EnterDataFolder(const std::string& base) {
    // The result is not checked: the candidates below are built from base itself, and each one's
    // own result decides.
    sys::SetWorkingDirectory(base.c_str());
    for (const char* folder : kDataFolders) {
        std::string path = base + "/" + folder;
        if (sys::SetWorkingDirectory(path.c_str())) return true;
    }
    qzPrintf("No data folder found below %s. Tried:\n", base.c_str());
    for (const char* folder : kDataFolders) qzPrintf("  %s/%s\n", base.c_str(), folder);
    return false;
}

// On version 10, 16 processors give 10 workers and a single one gives 2; on version 5, 8
// processors give 4.
uint32_t WorkerCountFor(bool versionKnown, uint32_t majorVersion, uint32_t processorCount) {
    if (!versionKnown) return 1;
    if (majorVersion < 6) return std::clamp(processorCount, 1u, 4u);
    return std::clamp(processorCount, 2u, 10u);
}

bool PlatformInit(int argc, char** argv) {
    if (!sys::SetProcessPriorityAboveNormal()) qzPrintf("PlatformInit: the priority stays normal\n");

    if (!EnterDataFolder(sys::ExecutableDirectory())) return false;

    // The program name in argv[0] is skipped; with no arguments at all the parser gets a count of
    // 0 and null.
    qzCommandLine::Parse(argc > 1 ? argc - 1 : 0, argc > 1 ? argv + 1 : nullptr);
    InitMemoryPools();

    uint32_t major = 0, minor = 0;
    bool versionKnown = sys::GetOsVersion(&major, &minor);
    g_workerCount = WorkerCountFor(versionKnown, major, sys::ProcessorCount());

    g_counterFrequency = static_cast<double>(sys::QueryPerformanceFrequency());

    std::string name = sys::ComputerName();
    if (name.size() > kComputerNameMax) name.resize(kComputerNameMax);
    // The hash takes both words by pointer, so they are zeroed first to start from the same values
    // on each call.
    g_clientId[0] = 0;
    g_clientId[1] = 0;
    HashString2(name.data(), name.size(), &g_clientId[0], &g_clientId[1]);

    // BSD sockets need no start-up call.

    // Without a user folder the game still runs; its settings and saves are not kept.
    InitUserFolder();
    return true;
}

uint32_t GetWorkerCount() {
    return g_workerCount;
}

double GetCounterFrequency() {
    return g_counterFrequency;
}

uint64_t GetPerformanceCounter() {
    return static_cast<uint64_t>(sys::QueryPerformanceCounter());
}

void GetAnalyticsClientId(uint32_t* primary, uint32_t* secondary) {
    *primary = g_clientId[0];
    *secondary = g_clientId[1];
}

bool InitUserFolder() {
    // The input maps and the window title start empty with the engine object that owns them.
    RegisterOverlayCallback();
    // The flags and the focus are set before the folder is tried, so they hold even when this
    // returns false.
    ClearEngineSuspendFlags();
    SetWindowHasFocus(true);
    std::string folder = sys::UserFolder();
    if (!sys::CreateDirectories(folder.c_str())) {
        qzPrintf("InitUserFolder: cannot create %s\n", folder.c_str());
        return false;
    }
    return true;
}
