/*
 * Runs save, load and slot scan jobs through the real job queue against files in the temporary
 * folder and the local Steam cloud. Each test prepares the files, pushes a job, steps frames until
 * it ends, then compares the result code, the files or destination buffer, and the profile's
 * rescan flag and slot headers. A save file here is 3200 bytes: a 128-byte description header and
 * a 3072-byte block. The frame counts are part of what is tested, since a load with a rescan due
 * has to wait for a scan.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include "engine/platform/SaveLoadJob.h"
#include "engine/platform/SaveWriteJob.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

class SaveJobsTest : public PlatformTest {
protected:
    // Init comes first because tests shut the manager down between cases. It leaves a rescan due,
    // which the load tests rely on.
    qzProfile* Profile() {
        qzProfileManager::Init();
        qzProfile* profile = qzProfileManager::Profile();
        profile->active = 1;
        return profile;
    }
    // Runs a pushed job frame by frame until it ends; the frames it took.
    static int RunToEnd(ProfileJob& job) {
        ProfileJobQueue::Push(&job);
        int frames = 0;
        // The cap of 10 frames turns a job that never ends into a failed expectation instead of a
        // hang.
        while (job.result == ProfileJob::kResult_Running && frames < 10) {
            qzProfileManager::RunFrame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(SaveJobsTest, WritesGoToTheCloudOrElseTheUserFolder) {
    struct Case {
        const char* name;
        bool steam;
        uint32_t failures;
        bool icon; // "SAVEICON0.png" in the working folder
        bool local;
        bool cloud;
    };
    // The local file is expected exactly when the cloud did not take the save, either because
    // Steam is down or because its write fails. A missing icon does not fail the save; it only
    // means no thumbnail.
    const Case cases[] = {
        {"steam down", false, 0, true, true, false},
        {"working cloud", true, 0, true, false, true},
        {"failing cloud", true, sys::steam::local::kFail_CloudWrite, true, true, false},
        {"no save icon", false, 0, false, true, false},
    };
    const std::string text(200, 'h');
    const std::vector<uint8_t> block = qzSaveFileWriter::PatternBlock(7);
    const std::vector<uint8_t> expected = qzSaveFileWriter::Build(text, block);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one root, so the backend and the files of the previous case are removed
        // first. A leftover save0.sav would otherwise pass for one written by this case.
        sys::steam::local::Remove();
        std::filesystem::remove_all(root + "/cloud");
        std::filesystem::remove(UserPath("save0.sav"));
        std::filesystem::remove(UserPath("save0.thumb"));
        if (c.steam) StartSteam();
        sys::steam::local::SetFailures(c.failures);
        if (c.icon)
            ASSERT_TRUE(qzSaveFileWriter::WriteFile(root + "/SAVEICON0.png", icon));
        else
            std::filesystem::remove(root + "/SAVEICON0.png");
        qzProfile* profile = Profile();
        // Cleared so that the check for 1 below proves the save itself asked for a rescan.
        profile->rescan = 0;
        SaveWriteJob job(profile, block.data(), text.c_str());
        EXPECT_EQ(RunToEnd(job), 1);
        EXPECT_EQ(job.result, ProfileJob::kResult_Succeeded);
        EXPECT_EQ(profile->rescan, 1);
        // The text has 200 characters, but the slot header holds 127 of them and a terminating
        // zero, 128 bytes in all.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(profile->slotHeaders[0])), text.substr(0, 127));
        // ReadFile gives an empty vector for a missing file, so the empty expectation means
        // nothing was stored there.
        EXPECT_EQ(ReadFile(UserPath("save0.sav")), c.local ? expected : std::vector<uint8_t>());
        EXPECT_EQ(ReadFile(UserPath("save0.thumb")), c.local && c.icon ? icon : std::vector<uint8_t>());
        EXPECT_FALSE(sys::FileExists(UserPath("save0.thumb.tmp").c_str()));
        EXPECT_EQ(ReadFile(CloudPath("save0.sav")), c.cloud ? expected : std::vector<uint8_t>());
        EXPECT_FALSE(sys::FileExists(UserPath("save0.sav.tmp").c_str()));
        qzProfileManager::Shutdown();
    }
}

TEST_F(SaveJobsTest, AWriteThatFailsHalfWayLeavesTheOldSaveWhole) {
    qzProfile* profile = Profile();
    const std::vector<uint8_t> oldBlock = qzSaveFileWriter::PatternBlock(1);
    SaveWriteJob first(profile, oldBlock.data(), "old");
    RunToEnd(first);
    const std::vector<uint8_t> before = ReadFile(UserPath("save0.sav"));
    // 128 header bytes plus the 3072-byte block.
    ASSERT_EQ(before.size(), 3200u);

    // Starts after the first save so that the exact comparison below sees only the second one's
    // line.
    LogCapture log;
    // Armed only now, so the first save is stored normally and the next write fails.
    sys::FailNthWriteForTest(1);
    const std::vector<uint8_t> newBlock = qzSaveFileWriter::PatternBlock(2);
    SaveWriteJob second(profile, newBlock.data(), "new");
    RunToEnd(second);
    EXPECT_EQ(second.result, ProfileJob::kResult_Failed);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SaveWriteJob: save slot 0 was not stored\n"}));
    // The old bytes survive and no temporary file is left, so a failed save costs the player
    // nothing already stored.
    EXPECT_EQ(ReadFile(UserPath("save0.sav")), before);
    EXPECT_FALSE(sys::FileExists(UserPath("save0.sav.tmp").c_str()));
    EXPECT_EQ(profile->rescan, 1);
}

TEST_F(SaveJobsTest, AThumbnailThatHoldsTheIconIsLeftAndAnyOtherReplaced) {
    // The file itself, not only its bytes: a replaced file is a new one.
    auto fileId = [&](const char* name) {
        // Gives the inode number, or 0 when the file is missing. Comparing inodes tells a file
        // left alone from one rewritten with equal bytes.
        struct stat st {};
        return ::stat(UserPath(name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(qzSaveFileWriter::WriteFile(root + "/SAVEICON0.png", icon));
    qzProfile* profile = Profile();
    const std::vector<uint8_t> block = qzSaveFileWriter::PatternBlock(5);
    SaveWriteJob first(profile, block.data(), "first");
    RunToEnd(first);
    const ino_t thumb = fileId("save0.thumb"), save = fileId("save0.sav");
    ASSERT_NE(thumb, ino_t(0));

    SaveWriteJob same(profile, block.data(), "same icon");
    RunToEnd(same);
    EXPECT_EQ(same.result, ProfileJob::kResult_Succeeded);
    // The thumbnail already held the icon and keeps its inode, while the save file is a new one
    // even though its block is unchanged.
    EXPECT_EQ(fileId("save0.thumb"), thumb);
    EXPECT_NE(fileId("save0.sav"), save);
    EXPECT_EQ(ReadFile(UserPath("save0.sav")), qzSaveFileWriter::Build("same icon", block));

    struct Case {
        const char* name;
        std::vector<uint8_t> held; // what save0.thumb holds before the save
    };
    std::vector<uint8_t> changedByte = icon;
    // Flips the last byte from 5 to 4. The length stays 9, so a comparison of sizes alone would
    // miss it.
    changedByte.back() ^= 1;
    const Case cases[] = {
        {"one byte differs", changedByte},
        {"one byte short", {icon.begin(), icon.end() - 1}},
        {"one byte more", [&] {
             std::vector<uint8_t> longer = icon;
             longer.push_back(0);
             return longer;
         }()},
        {"empty", {}},
    };
    // The held thumbnails are 9, 8, 10 and 0 bytes long; the icon is 9. In each case the save must
    // put the exact icon back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qzSaveFileWriter::WriteFile(UserPath("save0.thumb"), c.held));
        SaveWriteJob job(profile, block.data(), "other");
        RunToEnd(job);
        EXPECT_EQ(ReadFile(UserPath("save0.thumb")), icon);
    }
    qzProfileManager::Shutdown();
}

TEST_F(SaveJobsTest, LoadsTakeOnlyAWholeBlock) {
    // Which source the destination must match after the load; kUntouched means it keeps its fill
    // bytes.
    enum Expect { kUntouched, kLocal, kCloud };
    struct Case {
        const char* name;
        bool steam;
        int cloudSize; // -1: no cloud file
        int localSize; // -1: no local file
        int32_t result;
        Expect block;
    };
    // Success does not imply that a block was loaded: a short local file, or Steam running with no
    // file at all, succeeds and leaves the destination alone. Only Steam down with no local file
    // fails. A cloud file of 3199 bytes, one short, falls back to the local one.
    const Case cases[] = {
        {"steam down, no file", false, -1, -1, ProfileJob::kResult_Failed, kUntouched},
        {"steam down, local file", false, -1, 3200, ProfileJob::kResult_Succeeded, kLocal},
        {"short local file", false, -1, 3000, ProfileJob::kResult_Succeeded, kUntouched},
        {"header only", false, -1, 128, ProfileJob::kResult_Succeeded, kUntouched},
        {"cloud file", true, 3200, 3200, ProfileJob::kResult_Succeeded, kCloud},
        {"empty cloud", true, -1, 3200, ProfileJob::kResult_Succeeded, kLocal},
        {"short cloud file", true, 3199, 3200, ProfileJob::kResult_Succeeded, kLocal},
        {"nothing anywhere", true, -1, -1, ProfileJob::kResult_Succeeded, kUntouched},
    };
    // Different patterns, so the destination shows which of the two files was read.
    const std::vector<uint8_t> cloud = qzSaveFileWriter::Build("cloud", qzSaveFileWriter::PatternBlock(3));
    const std::vector<uint8_t> local = qzSaveFileWriter::Build("local", qzSaveFileWriter::PatternBlock(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys::steam::local::Remove();
        std::filesystem::remove_all(root + "/cloud");
        std::filesystem::remove(UserPath("save0.sav"));
        if (c.steam) StartSteam();
        // A size of -1 writes no file, while smaller sizes cut the full save short from its end.
        if (c.cloudSize >= 0)
            qzSaveFileWriter::WriteFile(CloudPath("save0.sav"), {cloud.begin(), cloud.begin() + c.cloudSize});
        if (c.localSize >= 0)
            qzSaveFileWriter::WriteFile(UserPath("save0.sav"), {local.begin(), local.begin() + c.localSize});
        qzProfile* profile = Profile();
        ASSERT_EQ(profile->rescan, 1);
        // The 0xEE fill makes a partial or unwanted copy visible.
        std::vector<uint8_t> destination(3072, 0xEE);
        SaveLoadJob job(profile, destination.data());
        EXPECT_EQ(RunToEnd(job), 3) << "the scan runs first, then the load";
        EXPECT_EQ(job.result, c.result);
        EXPECT_EQ(profile->rescan, 0);
        // The header comes from the local file even when the block comes from the cloud, and only
        // if all 128 bytes are there: a size of 128 fills it, -1 leaves it empty.
        EXPECT_EQ(profile->slotHeaders[0][0] != 0, c.localSize >= 128);
        const std::vector<uint8_t>& source = c.block == kCloud ? cloud : local;
        // The block starts after the header, and 3200 - 128 = 3072 bytes fill the destination
        // exactly.
        EXPECT_EQ(destination, c.block == kUntouched
                                   ? std::vector<uint8_t>(3072, 0xEE)
                                   : std::vector<uint8_t>(source.begin() + 128, source.end()));
        EXPECT_FALSE(ProfileJobQueue::HasPending());
        qzProfileManager::Shutdown();
    }
}

// Without the cloud, a local file whose description is empty is a save when the caller's block check
// passes its whole block; without a check it is none.
TEST_F(SaveJobsTest, AnEmptyDescriptionLeavesTheLocalBlockToTheCallersCheck) {
    struct Case {
        const char* name;
        SaveLoadJob::BlockCheck check;
        int localSize;
        int32_t result;
        bool loaded;
    };
    // Looks at both ends of the block, 5 first and 4 last, so it passes only if the check receives
    // the block without the header and up to its last byte.
    const SaveLoadJob::BlockCheck accepts = [](const uint8_t* block) {
        return block[0] == 5 && block[3071] == 4;
    };
    const SaveLoadJob::BlockCheck refuses = [](const uint8_t*) { return false; };
    // The short file fails although its check would accept. With an empty description there is
    // nothing else to show that the slot holds a save, unlike the short files with a description
    // above, whose loads succeed.
    const Case cases[] = {
        {"no check", nullptr, 3200, ProfileJob::kResult_Failed, false},
        {"check passes", accepts, 3200, ProfileJob::kResult_Succeeded, true},
        {"check fails", refuses, 3200, ProfileJob::kResult_Failed, false},
        {"short file", accepts, 3199, ProfileJob::kResult_Failed, false},
    };
    const std::vector<uint8_t> file = qzSaveFileWriter::Build("", qzSaveFileWriter::PatternBlock(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzSaveFileWriter::WriteFile(UserPath("save0.sav"), {file.begin(), file.begin() + c.localSize});
        qzProfile* profile = Profile();
        std::vector<uint8_t> destination(3072, 0xEE);
        SaveLoadJob job(profile, destination.data());
        // Set before the push, since the job consults it while running.
        job.blockCheck = c.check;
        EXPECT_EQ(RunToEnd(job), 3);
        EXPECT_EQ(profile->slotHeaders[0][0], 0) << "the scan found the file's empty description";
        EXPECT_EQ(job.result, c.result);
        EXPECT_EQ(destination,
                  c.loaded ? qzSaveFileWriter::PatternBlock(5) : std::vector<uint8_t>(3072, 0xEE));
        qzProfileManager::Shutdown();
    }
}

TEST_F(SaveJobsTest, ALoadWithoutARescanDueReadsAtOnce) {
    qzSaveFileWriter::WriteFile(UserPath("save0.sav"),
                                qzSaveFileWriter::Build("slot", qzSaveFileWriter::PatternBlock(9)));
    qzProfile* profile = Profile();
    // Running the scan by itself settles the due rescan, so the load below takes 1 frame instead
    // of 3.
    ScanSaveSlotsJob scan(profile);
    EXPECT_EQ(RunToEnd(scan), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(profile->slotHeaders[0]), "slot");
    // Slot 1 has no file, so its header is empty.
    EXPECT_EQ(profile->slotHeaders[1][0], 0);
    std::vector<uint8_t> destination(3072);
    SaveLoadJob job(profile, destination.data());
    EXPECT_EQ(RunToEnd(job), 1);
    EXPECT_EQ(destination, qzSaveFileWriter::PatternBlock(9));
}

TEST_F(SaveJobsTest, ALoadDeletedDuringItsScanTakesTheScanWithIt) {
    qzProfile* profile = Profile();
    std::vector<uint8_t> destination(3072);
    // On the heap because the test destroys the job in the middle of its run.
    auto* job = new SaveLoadJob(profile, destination.data());
    ProfileJobQueue::Push(job);
    qzProfileManager::RunFrame();
    // After one frame the load has queued its scan and waits for it; the profile and the queue
    // both point at that scan.
    ASSERT_NE(profile->scanJob, nullptr);
    EXPECT_EQ(ProfileJobQueue::Current(), profile->scanJob);
    delete job;
    // Deleting the load must clear both pointers, or the next frame would run a job that is gone.
    EXPECT_EQ(profile->scanJob, nullptr);
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    // One more frame checks that the manager runs on with an empty queue.
    qzProfileManager::RunFrame();
}

} // namespace
