/*
 * Checks how the program finds its data folder, picks a number of workers and prepares the user's
 * folder. Each folder test builds its own tree under a temporary root, calls the platform function
 * and then looks at the state it left: working folder, log, window focus. Working folder and
 * environment belong to the whole process, so a test that changes one puts it back for the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/qzPlatform.h"
#include "sys/os/os.h"
#include "tests/support/LogCapture.h"

namespace {

// The process id keeps runs side by side apart, and the name keeps cases apart, so one case's
// folders are not candidates in another.
std::string TempRoot(const std::string& name) {
    const char* base = std::getenv("QZ_TEST_TMP");
    return std::string(base ? base : "/tmp") + "/platform_test_" + std::to_string(::getpid()) + "/" + name;
}

// Restores the working folder the test started in.
class WorkingFolderGuard {
public:
    WorkingFolderGuard() : m_saved(sys::GetWorkingDirectory()) {}
    ~WorkingFolderGuard() { sys::SetWorkingDirectory(m_saved.c_str()); }

private:
    std::string m_saved;
};

} // namespace

// Most cases create several candidates at once, so that the result shows the search order: with
// both data and ../data present, ../data is entered.
TEST(PlatformInit, TheFirstExistingDataFolderIsEntered) {
    // The executable sits in root/a/b/bin, so every one of the five folders lies inside root.
    const struct {
        const char* name;
        std::vector<const char*> folders; // relative to the executable's folder
        const char* entered;              // null: none found
    } cases[] = {
        {"only-local", {"data"}, "data"},
        {"parent-first", {"data", "../data"}, "../data"},
        {"pc32", {"pc32/build/data", "data"}, "pc32/build/data"},
        {"three-up",
         {"../../../build/pc32/data", "../../build/pc32/data", "data"},
         "../../../build/pc32/data"},
        {"two-up", {"../../build/pc32/data", "data"}, "../../build/pc32/data"},
        {"none", {}, nullptr},
    };
    WorkingFolderGuard guard;
    for (const auto& c : cases) {
        std::string base = TempRoot(c.name) + "/a/b/bin";
        ASSERT_TRUE(sys::CreateDirectories(base.c_str()));
        for (const char* folder : c.folders)
            ASSERT_TRUE(sys::CreateDirectories((base + "/" + folder).c_str()));
        LogCapture log;
        EXPECT_EQ(EnterDataFolder(base), c.entered != nullptr) << c.name;
        // With no data folder the call returns false, yet the working folder is expected to be the
        // executable's own.
        std::string expected = c.entered ? base + "/" + c.entered : base;
        // realpath removes the ".." parts, as the reported working folder has none:
        // a/b/bin/../data becomes a/b/data. It needs an existing path, which the loop above has
        // made.
        char resolved[4096];
        ASSERT_NE(::realpath(expected.c_str(), resolved), nullptr);
        EXPECT_EQ(sys::GetWorkingDirectory(), resolved) << c.name;
        if (!c.entered) {
            // The message names every folder that was tried.
            for (const char* folder : kDataFolders) EXPECT_TRUE(log.Contains(folder)) << folder;
        } else {
            EXPECT_TRUE(log.Lines().empty()) << c.name;
        }
    }
}

TEST(PlatformInit, AFileNamedDataIsNoDataFolder) {
    WorkingFolderGuard guard;
    std::string base = TempRoot("file") + "/a/b/bin";
    ASSERT_TRUE(sys::CreateDirectories(base.c_str()));
    // The name exists but is a one-byte file, so a check for mere existence would accept it.
    ASSERT_TRUE(sys::WriteWholeFile((base + "/data").c_str(), "x", 1));
    LogCapture log;
    EXPECT_FALSE(EnterDataFolder(base));
}

// An unknown version gives 1 worker whatever the processors. Version 5 stays within 1 and 4 (16
// processors give 4), version 6 gives 2 even for one processor, and version 10 turns 32 into 10.
TEST(PlatformInit, WorkerCountFollowsTheOsVersionAndProcessors) {
    const struct {
        bool known;
        uint32_t major, processors, expected;
    } cases[] = {
        {false, 10, 8, 1}, {true, 5, 0, 1}, {true, 5, 3, 3},    {true, 5, 16, 4},
        {true, 6, 1, 2},   {true, 6, 7, 7}, {true, 10, 32, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkerCountFor(c.known, c.major, c.processors), c.expected)
            << c.known << " " << c.major << " " << c.processors;
}

TEST(PlatformInit, TheUserFolderIsCreated) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    std::string home = TempRoot("xdg");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    // Cleared first, so that the true read below can only come from InitUserFolder.
    SetWindowHasFocus(false);
    EXPECT_TRUE(InitUserFolder());
    EXPECT_TRUE(sys::DirectoryExists((home + "/Corvane/gorvosgambit").c_str()));
    EXPECT_TRUE(WindowHasFocus());
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
