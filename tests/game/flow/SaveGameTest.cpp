// The save block through the real profile jobs in a temporary user folder: the first run, old, corrupt
// and edited saves, the queue of saves, the stamp and the records kept beside the progress.
#include "game/flow/GameStateFactory.h"
#include "game/progress/SaveGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/platform/ProfileJobQueue.h"
#include "engine/platform/qzProfile.h"
#include "engine/resource/qzResourceManager.h"
#include "game/flow/StandardWorld.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/ui/FileMenu.h"
#include "game/world/GameStateStack.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SlotStart.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzSaveFileWriter.h"

namespace {

// Both messages end in a fresh save, so the tests tell the paths apart by them. kInvalid appears
// when no usable block is found, as on the first run, after a wrong magic or for a file cut short.
// kUpgrade belongs to a block with the right magic and an older version.
constexpr const char* kInvalid = "Load is invalid! Clear the save data";
constexpr const char* kUpgrade = "Upgrade error! Clear the save data";

// Nothing is loaded until a test calls Load, so a test can first place a file with WriteSave or
// change the input, the profile or the achievement table. Results are then judged from two sides:
// the live data behind SaveGame::Data() and GameData, and the bytes that StoredBlock reads back
// from disk.
class SaveGameTest : public PlatformTest {
protected:
    void SetUp() override {
        InstallGameStateFactories();
        PlatformTest::SetUp();
        qzProfileManager::Init();
        // Save queues nothing while the profile is inactive, as NoSaveWithoutAnActiveProfile
        // shows, so the tests that read a written file back depend on this call.
        qzProfileManager::Profile()->SetActive(true);
        SaveGame::Init();
    }
    void TearDown() override {
        SaveGame::Shutdown();
        // Some tests start the achievement table themselves; shutting it down here for all of them
        // keeps its records from reaching the next test.
        AchievementTable::Shutdown();
        PlatformTest::TearDown();
    }

    // Plays one engine frame. The profile jobs run first and the two polls then pick up what they
    // finished, so a save that was submitted before the call is on disk after it, and a save
    // waiting behind it is then the next to run.
    static void Frame() {
        qzProfileManager::RunFrame();
        SaveGame::PollLoad();
        SaveGame::PollSaves();
    }
    // Loads slot 0 and lets the save that follows a cleared load reach the disk.
    static void Load() {
        // RequestLoad starts the load and returns; the result arrives through Frame. A failed
        // ASSERT in here leaves this helper and not the test that called it, so the calling test
        // still runs its own checks.
        SaveGame::RequestLoad();
        ASSERT_TRUE(SaveGame::LoadPending());
        // Both conditions are needed: a load that clears the save asks for a save of its own, and
        // stopping at the end of the load would leave that one unwritten. The limit of 10 frames
        // turns a job that never finishes into a failed assert instead of an endless loop.
        for (int i = 0; i < 10 && (SaveGame::LoadPending() || SaveGame::PendingSaves()); ++i) Frame();
        ASSERT_FALSE(SaveGame::LoadPending());
        ASSERT_EQ(SaveGame::PendingSaves(), 0u);
    }
    // Starts the save system again with the engine's input manager as input, and loads.
    static void LoadWithInput(qzInputManager& input) {
        // The pointer is static so that the lambda below can reach it without a capture; it is set
        // again on each call to the manager the test passes in.
        static qzInputManager* s_input = nullptr;
        s_input = &input;
        qzEngineServices& services = qzEngineServices::Get();
        // A full copy of the services, put back after the load, so that the replaced input manager
        // lasts no longer than this helper. The restore also runs when an ASSERT inside Load
        // fails, because that returns from Load alone.
        const qzEngineServices saved = services;
        services.inputManager = [] { return s_input; };
        SaveGame::Shutdown();
        SaveGame::Init();
        Load();
        services = saved;
    }
    static void WriteSave(const std::vector<uint8_t>& block) {
        // Wraps the block in a file header with the description "a save" and puts it where the
        // load looks for slot 0. Tests that need a damaged or oddly sized file call WriteFile
        // themselves with their own bytes.
        ASSERT_TRUE(
            qzSaveFileWriter::WriteFile(UserPath("save0.sav"), qzSaveFileWriter::Build("a save", block)));
    }
    // The block of the file in the user folder.
    static std::vector<uint8_t> StoredBlock() {
        const std::vector<uint8_t> file = ReadFile(UserPath("save0.sav"));
        // A whole file is 3200 bytes, a 128-byte header and a 3072-byte block. Any other size
        // gives an empty vector, so callers check the size, or that it is not empty, before they
        // index into the result.
        if (file.size() != qzSaveFileWriter::kHeaderSize + qzSaveFileWriter::kBlockSize) return {};
        return std::vector<uint8_t>(file.begin() + qzSaveFileWriter::kHeaderSize, file.end());
    }
    // Reads four bytes in the machine's byte order through memcpy, which needs no alignment. The
    // offset is not checked: the caller must know that at + 4 lies within the bytes.
    static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t w = 0;
        std::memcpy(&w, bytes.data() + at, 4);
        return w;
    }
    static void ExpectValidBlock(const std::vector<uint8_t>& block) {
        // An ASSERT, because the reads below would run past the end of the empty vector
        // StoredBlock returns for a file of the wrong size.
        ASSERT_EQ(block.size(), SaveData::kSize);
        EXPECT_EQ(Word(block, 0), SaveData::kMagic);
        EXPECT_EQ(Word(block, 4), SaveData::kVersion);
        // The progress starts at 632 and its first word is its own checksum, so the stored word
        // must equal the one the writer tool computes from the same bytes. This checks the game's
        // checksum against a second implementation.
        EXPECT_EQ(Word(block, 632), qzSaveFileWriter::ProgressChecksum(block.data() + 632));
        // The settings record takes 1168 to 1295, right after the 536 bytes of progress, and this
        // byte follows it. A save made by the game is expected to carry settings even when the
        // load found none.
        EXPECT_EQ(block[1296], 1) << "settings present";
    }
};

TEST_F(SaveGameTest, FirstRunClearsAndWritesAValidBlock) {
    LogCapture log;
    // The user folder holds no save0.sav yet, so the load finds nothing, clears the data and
    // queues a save, which Load waits for.
    Load();
    EXPECT_TRUE(log.Contains(kInvalid));
    EXPECT_TRUE(log.Contains("GameSettingsManager::Init()"));
    EXPECT_FALSE(sys::FileExists(UserPath(SaveGame::kBadCopyName).c_str())) << "nothing was refused";
    const std::vector<uint8_t> block = StoredBlock();
    ExpectValidBlock(block);
    // The progress is a fresh block, not zeros.
    GameData data;
    // Reads the progress from the stored bytes instead of the live save data, so the loop below
    // judges what reached the disk. The two numbers are the offset and the length: 632 + 536 =
    // 1168, where the settings begin.
    data.Init(block.data() + 632, 536);
    for (uint8_t slot = 0; slot < GameData::kSlotCount; ++slot) {
        // 255 marks a file that was never started. A block of zeros would give 0 here and in
        // reserved4, so these two values show that the block was initialized.
        EXPECT_EQ(data.SlotLocation(slot).stateNumber, 255);
        EXPECT_EQ(data.SlotLocation(slot).reserved4, 1);
    }
    EXPECT_TRUE(sys::FileExists(UserPath("save0.thumb").c_str()));

    // A second run takes it as it is and writes nothing.
    SaveGame::Shutdown();
    SaveGame::Init();
    log.Clear();
    Load();
    EXPECT_FALSE(log.Contains(kInvalid));
    EXPECT_EQ(StoredBlock(), block);
}

TEST_F(SaveGameTest, WithoutALoadTheProgressStartsFromAFreshBlock) {
    // The fixture made the save data; nothing was loaded.
    GameData data;
    // Without arguments, Init takes the progress from the save data that SaveGame holds, here the
    // block made in SetUp.
    data.Init();
    for (uint8_t slot = 0; slot < GameData::kSlotCount; ++slot) {
        SCOPED_TRACE(int(slot));
        const GameLocation location = data.SlotLocation(slot);
        EXPECT_EQ(location.stateNumber, 255);
        EXPECT_EQ(location.reserved4, 1);
        EXPECT_EQ(location.levelIndex, 255);
        EXPECT_EQ(location.x, GameData::kUnsetCoordinate);
        EXPECT_EQ(location.y, GameData::kUnsetCoordinate);
    }
    // The fresh block must already carry a matching checksum, before any save has had the chance
    // to write one.
    EXPECT_EQ(data.StoredChecksum(), data.ComputeChecksum());
    EXPECT_EQ(SaveGame::Data()->magic, 0u) << "no save was made yet";
}

// The first run takes the first player's controls as they are, remapped ones included, into the block
// and both of the profile's control tables.
TEST_F(SaveGameTest, TheFirstRunCapturesTheFirstPlayersControls) {
    // The input manager is given a pointer to the resource manager, so the latter is declared
    // first and destroyed last.
    qzResourceManager resources;
    qzInputManager input(&resources);
    // One update is enough to parse the controls, which the next assert confirms; the remaps are
    // then made on top of the parsed map.
    input.Update(1.0f / 60.0f);
    ASSERT_TRUE(input.ControlsParsed());
    input.Map(0).SetPadButton(0, 7);
    input.Map(0).SetPadButton(5, 2);
    input.Map(1).SetPadButton(0, 9); // another player's map is not taken
    LoadWithInput(input);

    // Actions the map does not have stay 0, so the comparison below also shows that the unused
    // control words are stored as zeros.
    std::vector<uint32_t> expected(SaveData::kControlCount, 0);
    for (uint32_t a = 0; a < input.Map(0).ActionCount(); ++a) expected[a] = input.Map(0).PadButton(a);
    // These three guard the test itself: the two remaps must have taken effect and an untouched
    // action must have a button other than 0, or the loop could pass by comparing zeros with
    // zeros.
    ASSERT_EQ(expected[0], 7u);
    ASSERT_EQ(expected[5], 2u);
    ASSERT_NE(expected[1], 0u);
    const std::vector<uint8_t> block = StoredBlock();
    ASSERT_EQ(block.size(), SaveData::kSize);
    for (uint32_t a = 0; a < SaveData::kControlCount; ++a) {
        SCOPED_TRACE(a);
        // The control words lie four bytes apart from 1304. Action 5, remapped to 2, is read at
        // 1304 + 20 = 1324.
        EXPECT_EQ(Word(block, 1304 + 4 * a), expected[a]);
        EXPECT_EQ(qzProfileManager::Profile()->controlTables[0][a], expected[a]);
        EXPECT_EQ(qzProfileManager::Profile()->controlTables[1][a], expected[a]);
    }
}

// The description in front of the block is only text: a local save is judged by its block.
TEST_F(SaveGameTest, ALocalSaveWithAnEmptyDescriptionIsJudgedByItsBlock) {
    // An empty checksum lets the writer compute the right one; a given value is stored as it is.
    // That makes the checksum the single fault of the second case and the magic the single fault
    // of the third.
    struct Case {
        const char* name;
        uint32_t magic;
        std::optional<uint32_t> checksum;
        bool kept;
    };
    const Case cases[] = {
        {"sound block", SaveData::kMagic, std::nullopt, true},
        {"wrong checksum", SaveData::kMagic, 0x12345678u, false},
        {"wrong magic", 0x54FED477u, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveGame::Shutdown();
        // A refusal takes the first free name, so a copy left by the case before would push this
        // one to another name and the comparison at the end would read old bytes.
        std::remove(UserPath(SaveGame::kBadCopyName).c_str());
        qzProfileManager::Profile()->rescan = 1;
        SaveGame::Init();
        qzSaveBlockSource source;
        source.magic = c.magic;
        source.checksum = c.checksum;
        // 321 gems mark this save: the number survives only if the progress was taken, while a
        // cleared or refused save starts with 0.
        qzSaveBlockSource::SetGems(source.progress, 0, 321);
        const std::vector<uint8_t> file = qzSaveFileWriter::Build("", qzSaveFileWriter::BuildBlock(source));
        ASSERT_TRUE(qzSaveFileWriter::WriteFile(UserPath("save0.sav"), file));
        LogCapture log;
        Load();
        EXPECT_EQ(log.Contains(kInvalid), !c.kept);
        GameData data;
        data.Init();
        EXPECT_EQ(data.Gems(), c.kept ? 321 : 0);
        if (c.kept) {
            // Compares the whole file, header included. A save made after the load would replace
            // the empty description or at least risk a difference, so equal bytes mean the file
            // was left alone.
            EXPECT_EQ(ReadFile(UserPath("save0.sav")), file) << "nothing rewritten";
        } else {
            ExpectValidBlock(StoredBlock());
            // The copy is the complete refused file, its header as well as its block, and not just
            // the part the load looked at.
            EXPECT_EQ(ReadFile(UserPath(SaveGame::kBadCopyName)), file);
        }
    }
}

TEST_F(SaveGameTest, OldVersionTakesTheUpgradePath) {
    qzSaveBlockSource source;
    // One below the program's version 32, with everything else in order, so the version alone
    // decides the path. The outcome matches a refusal, a fresh save and a ".bad" copy; the message
    // is what differs.
    source.version = 31;
    WriteSave(qzSaveFileWriter::BuildBlock(source));
    const std::vector<uint8_t> original = ReadFile(UserPath("save0.sav"));
    LogCapture log;
    Load();
    EXPECT_TRUE(log.Contains(kUpgrade));
    EXPECT_FALSE(log.Contains(kInvalid));
    ExpectValidBlock(StoredBlock());
    EXPECT_EQ(ReadFile(UserPath(SaveGame::kBadCopyName)), original);
}

// Saves broken on disk: a refused one keeps every byte under the first free ".bad" name, which the log
// names; an accepted one says what it left out or replaced.
TEST_F(SaveGameTest, SavesBrokenOnDiskKeepTheirBytesUnderALoggedName) {
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> build; // the whole file
        bool earlierRefusal;                         // a ".bad" copy is there already
        const char* aside;                           // where the bytes go; none: the save is taken
        std::vector<const char*> logged;
        std::vector<const char*> notLogged = {};
    };
    // Builds a sound file with 77 gems and settings, after giving the case a chance to change the
    // source. Changes made here come before the checksum is computed, so an edited field does not
    // by itself break it; a case that wants a wrong checksum sets s.checksum. Cuts and added bytes
    // are applied to the returned file instead.
    auto file = [](const std::function<void(qzSaveBlockSource&)>& change) {
        qzSaveBlockSource s;
        qzSaveBlockSource::SetGems(s.progress, 0, 77);
        s.settings = qzSaveBlockSource::Settings({0, 2, 3, 1, 7, 5, 8, 11, 4, 15, 6, 12, 14});
        s.settingsPresent = 1;
        change(s);
        return qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(s));
    };
    const Case cases[] = {
        {"refused, over 1 MiB",
         [&] {
             auto bytes = file([](qzSaveBlockSource& s) { s.checksum = 0x12345678; });
             // The file grows to 3200 + 1048576 + 5 = 1051781 bytes, so the copy has to carry more
             // than 1 MiB, with an odd rest. The wrong checksum causes the refusal; extra bytes
             // alone do not, as the case with appended bytes shows.
             bytes.resize(bytes.size() + (1u << 20) + 5, 0xAB);
             return bytes;
         },
         false,
         "save0.sav.bad",
         {"checksum"}},
        {"a second refusal",
         [&] { return file([](qzSaveBlockSource& s) { s.magic = 1; }); },
         true,
         "save0.sav.bad.1",
         {kInvalid}},
        {"newer version",
         [&] { return file([](qzSaveBlockSource& s) { s.version = 33; }); },
         false,
         "save0.sav.bad",
         {"version 33, newer than this program's 32"}},
        {"bytes appended",
         [&] {
             auto bytes = file([](qzSaveBlockSource&) {});
             // The file is 3300 bytes long. The save in its first 3200 is whole, so it is
             // accepted, and the log only mentions the rest.
             bytes.insert(bytes.end(), 100, 0x5A);
             return bytes;
         },
         false,
         nullptr,
         {"holds 100 bytes past its save"}},
        {"cut to 1600 bytes",
         [&] {
             auto bytes = file([](qzSaveBlockSource&) {});
             // 1600 bytes are the header and 1472 bytes of the block. That still includes the
             // magic, the version and all of the progress, which ends at 128 + 1168 = 1296; the
             // cut falls among the control words. The save is refused all the same, for its
             // length.
             bytes.resize(1600);
             return bytes;
         },
         false,
         "save0.sav.bad",
         {kInvalid, "save0.sav has 1600 bytes, shorter than a save's 3200: it was cut short"},
         {kUpgrade}},
        {"cut to nothing",
         [] { return std::vector<uint8_t>{}; },
         false,
         "save0.sav.bad",
         {kInvalid, "save0.sav has 0 bytes, shorter than a save's 3200: it was cut short"},
         {kUpgrade}},
        {"flipped control word",
         [&] { return file([](qzSaveBlockSource& s) { s.controls[5] = 0x40000005; }); },
         false,
         nullptr,
         {"control word 5 is 1073741829"}},
        {"flipped vibration and magic-mode bytes",
         [&] {
             return file([](qzSaveBlockSource& s) {
                 // 0x81 is 129, where the load lets no more than 1 stand. Both bytes lie outside
                 // the progress, so they are replaced and the gems are kept.
                 s.settings[3] = 0x81;
                 s.magicModeUnlocked = 4;
             });
         },
         false,
         nullptr,
         {"vibration byte is 129", "magic-mode byte is 4"}},
        {"infinite achievement percent",
         [&] {
             return file([](qzSaveBlockSource& s) {
                 qzSaveBlockSource::SetAchievement(s.achievements, 2, 1, 0,
                                                   std::numeric_limits<float>::infinity());
             });
         },
         false,
         nullptr,
         {"achievement 2's percent is inf"}},
        {"reserved bytes set",
         [&] {
             auto bytes = file([](qzSaveBlockSource& s) { s.settingsPresent = 3; });
             // Block offset 2100 lies in the reserved range, which starts at 2092 where the 26
             // achievement records end. The byte is set in the finished file, past the 128-byte
             // header, at 2228.
             bytes[qzSaveFileWriter::kHeaderSize + 2100] = 9;
             return bytes;
         },
         false,
         nullptr,
         {"reserved bytes 2092 to 3071 are not zero", "settings-present byte is 3"}},
    };
    const std::vector<uint8_t> earlier = {1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveGame::Shutdown();
        // Both names must be free at the start of a case, since the name a refusal gets depends on
        // which ones are taken.
        for (const char* old : {"save0.sav.bad", "save0.sav.bad.1"}) std::remove(UserPath(old).c_str());
        if (c.earlierRefusal) {
            ASSERT_TRUE(qzSaveFileWriter::WriteFile(UserPath("save0.sav.bad"), earlier));
        }
        SaveGame::Init();
        const std::vector<uint8_t> original = c.build();
        ASSERT_TRUE(qzSaveFileWriter::WriteFile(UserPath("save0.sav"), original));
        LogCapture log;
        Load();
        for (const char* text : c.logged) EXPECT_TRUE(log.Contains(text)) << text;
        for (const char* text : c.notLogged) EXPECT_FALSE(log.Contains(text)) << text;
        if (c.aside) {
            EXPECT_EQ(ReadFile(UserPath(c.aside)), original);
            EXPECT_TRUE(log.Contains(UserPath(c.aside).c_str()));
            // A fresh, valid save takes its place.
            ExpectValidBlock(StoredBlock());
        } else {
            EXPECT_FALSE(sys::FileExists(UserPath("save0.sav.bad").c_str()));
            GameData data;
            data.Init();
            EXPECT_EQ(data.Gems(), 77) << "the progress is taken";
        }
        if (c.earlierRefusal) {
            EXPECT_EQ(ReadFile(UserPath("save0.sav.bad")), earlier);
        }
        // Checked for refused and accepted saves alike: whatever the file held, the data in memory
        // ends up within its ranges, so the code that uses it can rely on them.
        const SaveData* saved = SaveGame::Data();
        ASSERT_NE(saved, nullptr);
        for (uint32_t a = 0; a < SaveData::kControlCount; ++a)
            EXPECT_LE(saved->controls[a], qzInputMap::kUnmappedButton) << a;
        EXPECT_LE(saved->settings[3], 1);
        EXPECT_LE(saved->magicModeUnlocked, 1);
        EXPECT_LE(saved->settingsPresent, 1);
        for (uint8_t b : saved->reserved2092) EXPECT_EQ(b, 0);
    }
    std::remove(UserPath("save0.sav.bad.1").c_str());
}

// The outcome of each broken or edited save: refused ones leave every file new and their bytes in the
// ".bad" copy; accepted ones keep every slot, fixing only what their own checks cover.
TEST_F(SaveGameTest, CorruptAndEditedSaves) {
    // Both kCleared and kRefused keep the bytes aside and write a new save, but the progress
    // differs. kCleared, for a wrong magic or a short file, leaves files that were never started,
    // at state 255. kRefused, for a wrong checksum under a good header, gives three new files at
    // state 17 with 12 health.
    enum Outcome { kCleared, kRefused, kKept };
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> build; // a block, or a whole file
        Outcome outcome;
        const char* logged;
    };
    auto source = [] {
        qzSaveBlockSource s;
        // The slots get 100, 101 and 102 gems, so a slot that was lost or swapped with another
        // shows in the check at the end.
        for (uint32_t slot = 0; slot < 3; ++slot)
            qzSaveBlockSource::SetGems(s.progress, slot, uint16_t(100 + slot));
        s.settings = qzSaveBlockSource::Settings({0, 2, 3, 1, 7, 5, 8, 11, 4, 15, 6, 12, 14});
        s.settingsPresent = 1;
        for (uint32_t a = 0; a < 13; ++a) s.controls[a] = kDefaultControls[a].padButton;
        return s;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"wrong checksum",
         [&] {
             auto s = source();
             s.checksum = 0x12345678;
             return qzSaveFileWriter::BuildBlock(s);
         },
         kRefused, "checksum"},
        {"truncated file",
         [&] {
             auto file = qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source()));
             // 1000 bytes leave 872 of the block. The cut falls 240 bytes into the progress, so
             // the magic and version are still readable and the length has to give the reason.
             file.resize(1000);
             return file;
         },
         // Said as what it is, not as an old version.
         kCleared, "has 1000 bytes, shorter than a save's 3200: it was cut short"},
        {"wrong magic",
         [&] {
             auto s = source();
             s.magic = 0x54FED477;
             return qzSaveFileWriter::BuildBlock(s);
         },
         kCleared, kInvalid},
        {"level index 100",
         [&] {
             auto s = source();
             // The index sits in the progress and the checksum is computed over it, so the save
             // passes as sound. The load does not ask whether a level 100 exists.
             qzSaveBlockSource::SetLocation(s.progress, 0, 100, 0, 20);
             return qzSaveFileWriter::BuildBlock(s);
         },
         kKept, nullptr},
        {"room 200",
         [&] {
             auto s = source();
             qzSaveBlockSource::SetLocation(s.progress, 0, FileMenu::kFirstLevel, 200, 20);
             return qzSaveFileWriter::BuildBlock(s);
         },
         kKept, nullptr},
        {"pad code 1000",
         [&] {
             auto s = source();
             s.settings = qzSaveBlockSource::Settings({0, 2, 3, 1, 1000, 5, 8, 11, 4, 15, 6, 12, 14});
             // The same bad code is placed in two records that are repaired separately: the
             // settings' pad code 4 and control word 7, each of which gets its own default back.
             s.controls[7] = 1000;
             return qzSaveFileWriter::BuildBlock(s);
         },
         kKept, nullptr},
        {"NaN percent",
         [&] {
             auto s = source();
             // The two records differ in the flag before the percent. After the load, record 3
             // with flag 0 must read 0 percent and record 9 with flag 1 must read 100, while the
             // progress of 7 stays.
             qzSaveBlockSource::SetAchievement(s.achievements, 3, 7, 0, nan);
             qzSaveBlockSource::SetAchievement(s.achievements, 9, 7, 1, nan);
             return qzSaveFileWriter::BuildBlock(s);
         },
         kKept, nullptr},
    };
    sprite_test::ResourceService resources;
    for (const auto& [name, bytes] : demo_level::Files()) resources.Add(name, bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveGame::Shutdown();
        std::remove(UserPath(SaveGame::kBadCopyName).c_str());
        SaveGame::Init();
        std::vector<uint8_t> written = c.build();
        // A case may return a bare block or a whole file. The size tells which: 3072 bytes still
        // need a header, while the cut file of 1000 bytes goes to disk as it is.
        if (written.size() == SaveData::kSize) {
            WriteSave(written);
        } else {
            ASSERT_TRUE(qzSaveFileWriter::WriteFile(UserPath("save0.sav"), written));
        }
        const std::vector<uint8_t> original = ReadFile(UserPath("save0.sav"));
        LogCapture log;
        Load();
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        const bool bad = sys::FileExists(UserPath(SaveGame::kBadCopyName).c_str());
        EXPECT_EQ(bad, c.outcome != kKept);
        if (bad) {
            EXPECT_EQ(ReadFile(UserPath(SaveGame::kBadCopyName)), original);
        }

        GameData data;
        data.Init();
        // Without arguments the table takes the records of the loaded save, which the NaN case
        // reads further down.
        AchievementTable::Init();
        for (uint8_t slot = 0; slot < GameData::kSlotCount; ++slot) {
            SCOPED_TRACE(int(slot));
            ASSERT_TRUE(data.SetCurrentSlot(slot));
            const GameLocation location = data.Location();
            switch (c.outcome) {
            case kCleared: // a fresh block, unstarted files
                EXPECT_EQ(location.stateNumber, 255);
                EXPECT_EQ(data.Gems(), 0);
                break;
            case kRefused: // three new files
                EXPECT_EQ(location.stateNumber, 17);
                EXPECT_EQ(data.Gems(), 0);
                EXPECT_EQ(data.Health(), 12);
                break;
            case kKept:
                EXPECT_EQ(data.Gems(), 100 + slot);
                break;
            }
        }
        if (c.outcome != kKept) ExpectValidBlock(StoredBlock());
        if (c.outcome == kKept) {
            // Repairs stay in memory. The pad code of 1000 and the NaN percents are still in the
            // file after the load, and would be written in their repaired form by the next save.
            EXPECT_EQ(StoredBlock(), std::vector<uint8_t>(written.begin(), written.end()))
                << "nothing rewritten";
            // The edited slot's place is left for the level to judge.
            ASSERT_TRUE(data.SetCurrentSlot(0));
            if (std::string(c.name) == "level index 100") {
                EXPECT_EQ(data.Location().levelIndex, 100);
            }
            if (std::string(c.name) == "room 200") {
                EXPECT_EQ(data.Location().room, 200);
            }
        }
        const SaveData* saved = SaveGame::Data();
        ASSERT_NE(saved, nullptr);
        if (std::string(c.name) == "pad code 1000") {
            uint32_t code = 0;
            // The pad codes start at byte 76 of the settings record, four bytes each, so code 4 is
            // at 76 + 16 = 92. The record is a byte array, hence the memcpy.
            std::memcpy(&code, saved->settings + 76 + 4 * 4, 4);
            EXPECT_EQ(code, GameSettingsManager::Instance().defaultPadCodes[4]);
            EXPECT_EQ(saved->controls[7], kDefaultControls[7].padButton);
            EXPECT_EQ(qzProfileManager::Profile()->controlTables[1][7], kDefaultControls[7].padButton);
        }
        if (std::string(c.name) == "NaN percent") {
            EXPECT_EQ(GetAchievementRecord(3)->percent, 0.0f);
            EXPECT_EQ(GetAchievementRecord(9)->percent, 100.0f);
            EXPECT_EQ(GetAchievementRecord(9)->progress[0], 7u);
        }

        // Whatever slot 0 holds, the file select's start of it reaches the test level.
        GameData::Get().Init();
        qzTest::StartSlotAsTheFileSelect(0);
        {
            StandardWorld world(FileMenu::kFirstAreaState);
            EXPECT_TRUE(world.Env()->Built());
            EXPECT_NE(world.Env()->player, nullptr);
            EXPECT_EQ(GameData::Get().Location().levelIndex, FileMenu::kFirstLevel);
        }
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
    }
}

TEST_F(SaveGameTest, ANewerSaveReplacesTheWaitingOneButNotTheRunningOne) {
    Load();
    GameData& game = GameData::Get();
    game.MakeFresh();
    game.ClearSlot(0);
    std::vector<ProfileJob*> submitted;
    for (uint16_t gems : {111, 222, 333}) {
        // Save(false) stores the progress as it is at the call. The first frame below writes 111
        // although the game already holds 333 by then.
        game.SetGems(gems);
        SaveGame::Save(false);
        submitted.push_back(ProfileJobQueue::QueuedCount() ? ProfileJobQueue::Current() : nullptr);
    }
    // One save is running and one is waiting. The request for 333 took the place of the waiting
    // 222, so three requests count as two.
    EXPECT_EQ(SaveGame::PendingSaves(), 2u);
    EXPECT_EQ(ProfileJobQueue::QueuedCount(), 1u) << "only the first is submitted";
    // The first runs and is written, then the third; the second never is.
    Frame();
    std::vector<uint8_t> block = StoredBlock();
    ASSERT_FALSE(block.empty());
    GameData data;
    data.Init(block.data() + 632, 536);
    EXPECT_EQ(data.Gems(), 111);
    EXPECT_EQ(SaveGame::PendingSaves(), 1u);
    Frame();
    block = StoredBlock();
    data.Init(block.data() + 632, 536);
    EXPECT_EQ(data.Gems(), 333);
    EXPECT_EQ(SaveGame::PendingSaves(), 0u);
    ExpectValidBlock(block);
}

// Whoever saves, the stored progress carries its checksum: a save that keeps the block's own copy
// and the deletion of every file alike.
TEST_F(SaveGameTest, EverySaveStoresTheProgressChecksum) {
    Load();
    // Runs the given action, which must ask for a save itself, then plays up to four frames until
    // it is written and returns the stored block.
    auto saveAndRead = [](auto save) {
        save();
        for (int i = 0; i < 4 && SaveGame::PendingSaves(); ++i) Frame();
        return StoredBlock();
    };
    std::vector<uint8_t> block = saveAndRead([] {
        // Byte 4 is the first after the checksum word, so the flip makes the old checksum stale.
        // Save(true) writes this copy without taking the progress from GameData, and the checksum
        // must be renewed on the way.
        SaveGame::Data()->gameData[4] ^= 0x3C;
        SaveGame::Save(true);
    });
    ExpectValidBlock(block);
    EXPECT_EQ(block[632 + 4], SaveGame::Data()->gameData[4]) << "the block's own copy was kept";

    GameData& game = GameData::Get();
    // Gems and a shared byte that are not 0 give the deletion something to remove.
    game.SetGems(500);
    game.Block()[GameData::kSharedByteOffset] = 9;
    block = saveAndRead([&] { game.DeleteData(); });
    ExpectValidBlock(block);
    GameData stored;
    stored.Init(block.data() + 632, 536);
    EXPECT_EQ(stored.Block()[GameData::kSharedByteOffset], 0);
    for (uint8_t slot = 0; slot < GameData::kSlotCount; ++slot) {
        ASSERT_TRUE(stored.SetCurrentSlot(slot));
        EXPECT_EQ(stored.Gems(), 0);
        // State 17 shows that the deletion itself reached the disk: the block stored before it
        // came from a cleared load, whose files stand at 255. Gems of 0 would not tell the two
        // apart.
        EXPECT_EQ(stored.Location().stateNumber, 17);
    }
    EXPECT_EQ(game.CurrentSlot(), 0);
}

TEST_F(SaveGameTest, NoSaveWithoutAnActiveProfile) {
    Load();
    std::remove(UserPath("save0.sav").c_str());
    qzProfileManager::Profile()->SetActive(false);
    // The request is dropped at the call. Neither the pending count nor the job queue grows, so
    // nothing waits for the profile to become active again.
    SaveGame::Save(false);
    EXPECT_EQ(SaveGame::PendingSaves(), 0u);
    EXPECT_EQ(ProfileJobQueue::QueuedCount(), 0u);
}

TEST_F(SaveGameTest, StampWritesTimeAndShortYearDate) {
    struct Case {
        int year, month, day, hour, minute;
        const char* date;
        const char* time;
    };
    // Month, day, hour and minute are padded to two digits and the year is not: 2026 gives "26"
    // and 2005 gives "5".
    const Case cases[] = {
        {2026, 3, 7, 9, 5, "03/07/26", "09:05"},
        {2005, 2, 1, 23, 59, "02/01/5", "23:59"},
    };
    for (const Case& c : cases) {
        std::tm local = {};
        // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        SaveGame::StampDateTime(local);
        EXPECT_STREQ(SaveGame::Data()->files[0].date, c.date);
        EXPECT_STREQ(SaveGame::Data()->files[0].time, c.time);
    }
}

TEST_F(SaveGameTest, AchievementRecordsRoundTripThroughTheBlock) {
    std::vector<uint8_t> records(26 * 20);
    // The pattern puts varied values in the bytes that SetAchievement does not write, so the
    // comparison covers the full 520 bytes. The percent is then set to 12.5, an ordinary number
    // the load has no reason to replace.
    for (size_t i = 0; i < records.size(); ++i) records[i] = uint8_t(i * 3 + 1);
    for (uint32_t id = 0; id < 26; ++id)
        qzSaveBlockSource::SetAchievement(records, id, id * 1000 + 1, id & 1, 12.5f);
    // The table is filled before the load. The folder is empty, so the load clears the save, and
    // the records must survive that to be written by the save below.
    AchievementTable::Init(records.data(), records.size());
    Load();
    SaveGame::Save(false);
    for (int i = 0; i < 4 && SaveGame::PendingSaves(); ++i) Frame();
    const std::vector<uint8_t> block = StoredBlock();
    ASSERT_FALSE(block.empty());
    // 26 records of 20 bytes fill 1572 to 2091, which is where the reserved bytes begin.
    EXPECT_TRUE(std::equal(records.begin(), records.end(), block.begin() + 1572));
    AchievementTable::Init(block.data() + 1572, 520);
    for (uint32_t id = 0; id < 26; ++id)
        EXPECT_EQ(std::memcmp(GetAchievementRecord(id), records.data() + 20 * id, 20), 0) << id;
}

// Bindings applied and saved in one run are the bindings of the next one.
TEST_F(SaveGameTest, ASaveWithSettingsBringsBackItsBindings) {
    const std::vector<uint32_t> pads = {0, 2, 3, 1, 7, 5, 8, 11, 4, 15, 6, 12, 14};
    qzSaveBlockSource source;
    source.settings = qzSaveBlockSource::Settings(pads);
    // The keys are single bytes from offset 60 of the record, 65 to 77 for the 13 actions, which
    // are the letters A to M.
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) source.settings[60 + i] = uint8_t(65 + i);
    source.settingsPresent = 1;
    WriteSave(qzSaveFileWriter::BuildBlock(source));
    // The settings object is shared by all tests, so the flag is set to 0 first; the check at the
    // end then speaks for this load, which must not raise it.
    GameSettingsManager::Instance().bindingsReload = 0;
    Load();
    const GameSettingsManager& settings = GameSettingsManager::Instance();
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
        EXPECT_EQ(settings.keys[i], 65 + i) << i;
        EXPECT_EQ(settings.padCodes[i], pads[i]) << i;
    }
    EXPECT_EQ(settings.bindingsReload, 0);
}

// A save the tools write reads back through the game's own load: the files in use with their play
// times, the new file, the magic-mode byte, and the settings record with its bindings in the input map.
TEST_F(SaveGameTest, AWrittenSaveReadsBackAsFilesInUseWithItsSettings) {
    // Play time is counted in sixtieths of a second: 60 * 60 * 60 = 216000 for an hour. 123 hours
    // read as "123:00", and the 3600 given to slot 2 are one minute, "00:01".
    constexpr uint32_t kHour = 216000;
    constexpr uint8_t kJump = 7, kAttack = 0, kUp = 12;
    qzSaveBlockSource source;
    qzSaveBlockSource::MarkInUse(source.progress, 0, 123 * kHour);
    qzSaveBlockSource::MarkInUse(source.progress, 2, 3600);
    source.magicModeUnlocked = 1;
    qzSettingsRecordSource record = qzSettingsRecordSource::Defaults();
    record.music = 64, record.effects = 128, record.brightness = 204, record.vibration = 0;
    // BindKey changes the key and leaves the pad button at its default, while Bind changes both.
    // The checks on the input map below rely on that difference.
    ASSERT_TRUE(record.BindKey(kJump, 'K'));
    ASSERT_TRUE(record.Bind(kAttack, 'J', 9));
    EXPECT_FALSE(record.Bind(13, 'Q', 1)) << "action 13 is not bindable";
    source.SetSettings(record);
    WriteSave(qzSaveFileWriter::BuildBlock(source));

    qzResourceManager resources;
    qzInputManager input(&resources);
    // The controls are parsed before the load, so the bindings of the save have a map to go into.
    input.Update(1.0f / 60.0f);
    LoadWithInput(input);

    const SaveData* data = SaveGame::Data();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->magicModeUnlocked, 1);
    EXPECT_EQ(data->settingsPresent, 1);
    GameData& game = GameData::Get();
    game.Init();
    EXPECT_EQ(game.StoredChecksum(), game.ComputeChecksum());
    struct Slot {
        bool inUse;
        const char* label;
    } slots[] = {{true, "123:00"}, {false, nullptr}, {true, "00:01"}};
    for (uint8_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(int(s));
        EXPECT_EQ(FileMenu::SlotInUse(game, s), slots[s].inUse);
        ASSERT_TRUE(game.SetCurrentSlot(s));
        if (slots[s].label) EXPECT_EQ(FileMenu::FormatPlayTime(game.PlayTime()), slots[s].label);
        else EXPECT_EQ(game.PlayTime(), 0u);
    }

    const GameSettingsManager& settings = GameSettingsManager::Instance();
    // The stored byte runs from 0 to 255, so 204 / 255 gives 0.8.
    EXPECT_NEAR(settings.brightness, 0.8f, 1e-3f);
    EXPECT_EQ(settings.vibration, 0);
    const qzInputMap& map = input.Map(0);
    EXPECT_EQ(map.Key(kJump), 'K');
    EXPECT_EQ(map.PadButton(kJump), kDefaultControls[kJump].padButton);
    EXPECT_EQ(map.Key(kAttack), 'J');
    EXPECT_EQ(map.PadButton(kAttack), 9u);
    EXPECT_EQ(map.Key(kUp), kDefaultControls[kUp].key) << "unbound actions keep the built-in controls";
    EXPECT_EQ(map.PadButton(kUp), kDefaultControls[kUp].padButton);
    // Attack has pad button 9 in the input map, yet the profile's table is expected to hold the
    // built-in button: the bindings of the settings record go to the map and not to this table.
    for (uint32_t a = 0; a < qzInputMap::kMaxActions; ++a)
        EXPECT_EQ(qzProfileManager::Profile()->controlTables[0][a], kDefaultControls[a].padButton) << a;
    // The volumes come from the program's settings file; the record keeps what was written.
    const std::vector<uint8_t> block = StoredBlock();
    ASSERT_EQ(block.size(), SaveData::kSize);
    EXPECT_EQ(block[1168], 64);
    EXPECT_EQ(block[1169], 128);
}

// Checks the writer the other tests build their files with, so it runs without the fixture: no
// folder, profile or load is involved.
TEST(SaveFileWriterTest, BlockFieldsLandAtTheirOffsets) {
    qzSaveBlockSource source;
    source.settingsPresent = 1;
    // Word 63 and achievement 25 are the last of their arrays. The word ends at 1304 + 256 = 1560
    // and the record at 1572 + 520 = 2092, so a wrong offset or size would show at these ends
    // first.
    source.controls[63] = 0xA1B2C3D4;
    source.magicModeUnlocked = 1;
    qzSaveBlockSource::SetAchievement(source.achievements, 25, 5, 1, 100.0f);
    const std::vector<uint8_t> correct = qzSaveFileWriter::BuildBlock(source);
    source.checksum = 0xCAFEF00D;
    const std::vector<uint8_t> chosen = qzSaveFileWriter::BuildBlock(source);
    ASSERT_EQ(correct.size(), SaveData::kSize);
    // The cast works because SaveData is laid out as the block is; the assert on the size comes
    // first so that no field is read past the end.
    const SaveData* data = reinterpret_cast<const SaveData*>(correct.data());
    EXPECT_EQ(data->magic, SaveData::kMagic);
    EXPECT_EQ(data->version, SaveData::kVersion);
    GameData game;
    game.Init(data->gameData, sizeof data->gameData);
    EXPECT_EQ(game.StoredChecksum(), game.ComputeChecksum());
    EXPECT_EQ(game.Location().stateNumber, 17);
    EXPECT_EQ(data->settingsPresent, 1);
    EXPECT_EQ(data->controls[63], 0xA1B2C3D4u);
    EXPECT_EQ(data->magicModeUnlocked, 1);
    EXPECT_EQ(data->achievements[20 * 25], 5);
    const SaveData* edited = reinterpret_cast<const SaveData*>(chosen.data());
    uint32_t stored;
    std::memcpy(&stored, edited->gameData, 4);
    EXPECT_EQ(stored, 0xCAFEF00Du);
    // The first four bytes of the progress, 632 to 635, hold the checksum. From 636 on the two
    // blocks must be equal, so choosing a checksum changes nothing after it.
    EXPECT_TRUE(std::equal(correct.begin() + 636, correct.end(), chosen.begin() + 636));
}

} // namespace
