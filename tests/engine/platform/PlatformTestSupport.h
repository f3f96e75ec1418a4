// A fixture for the platform services: a temporary folder that is the working folder (with a save
// icon in it) and holds the user folder ($XDG_DATA_HOME) and the local Steam backend's cloud folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/AchievementUnlockJob.h"
#include "engine/platform/ProfileJobQueue.h"
#include "engine/platform/qzProfile.h"
#include "sys/os/os.h"
#include "sys/steam/steam.h"
#include "tools/qzSaveFileWriter.h"

// Gives each test its own file system surroundings and a clean set of platform services. SetUp
// redirects the environment and the working folder into a new temporary root, and shuts the
// profile manager down so that a test starts without an earlier profile. TearDown undoes this and
// also clears the Steam backend, achievement settings and injected write failure, which would
// otherwise leak into the next test. A derived fixture that overrides either method must call the
// base one. Steam stays down until a test calls StartSteam.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/qzplatformXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        const char* xdg = std::getenv("XDG_DATA_HOME");
        hadXdg = xdg != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (xdg) oldXdg = xdg;
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        oldCwd = sys::GetWorkingDirectory();
        ASSERT_TRUE(sys::SetWorkingDirectory(root.c_str()));
        ASSERT_TRUE(sys::CreateDirectories(sys::UserFolder().c_str()));
        icon = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
        ASSERT_TRUE(qzSaveFileWriter::WriteFile(root + "/SAVEICON0.png", icon));
        qzProfileManager::Shutdown();
    }
    void TearDown() override {
        qzProfileManager::Shutdown();
        sys::steam::local::Remove();
        SetAchievementSettings(0, nullptr);
        sys::FailNthWriteForTest(0);
        // Leaves root before it is deleted.
        sys::SetWorkingDirectory(oldCwd.c_str());
        // An unset variable is restored as unset, not as an empty one.
        if (hadXdg)
            ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Starts the local Steam client (app id 480, cloud in the temporary folder).
    void StartSteam() {
        sys::steam::local::Use(kAppId, (root + "/cloud").c_str());
        ASSERT_TRUE(sys::steam::Init());
    }
    std::string CloudPath(const char* name) const { return root + "/cloud/" + name; }
    static std::string UserPath(const char* name) { return sys::UserFolder() + "/" + name; }

    // A missing file and an empty one both give an empty vector.
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return bytes;
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
        return bytes;
    }

    static constexpr uint32_t kAppId = 480;
    std::string root;
    std::vector<uint8_t> icon;

private:
    bool hadXdg = false;
    std::string oldXdg;
    std::string oldCwd;
};
