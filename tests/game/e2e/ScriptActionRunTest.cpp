// End to end: the town's cutscene and save crystal in the real program. Walking into the square takes
// her control under the letterbox, pans the camera to the crate, fades to black and back to the
// square's music, and gives control and the camera back once the talk is closed. Return at the save
// house's crystal writes the save 91 frames later, and a run started from that save starts where she
// stood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/Fixed.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoTown.h"
#include "tools/qzSaveFileWriter.h"

using namespace game_run;

namespace {

// A saved game in the town, playfield 0, at a door of its street.
SavedRun InTheTownAt(uint8_t door) {
    return {{}, 0, 12, 0, door, uint8_t(demo_town::kArea), demo_town::kSceneName, 0};
}

// The mean of the channels over the handheld screen.
double Brightness(const std::string& shot) {
    ScreenPicture picture;
    EXPECT_TRUE(picture.Read(shot)) << shot;
    if (picture.picture.width == 0) return 0.0;
    double sum = 0.0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = picture.Handheld(x, y);
            sum += p[0] + p[1] + p[2];
        }
    return sum / (256.0 * 192.0 * 3.0);
}

std::string SavePath(const std::string& home) {
    return home + "/Corvane/gorvosgambit/save0.sav";
}

// The save file's progress block read back as the game reads it: a sound block, then slot 0's place.
struct ReadBack {
    bool sound = false;
    GameLocation location{};
};

ReadBack ReadSave(const std::string& path) {
    const std::string bytes = ReadFile(path);
    ReadBack back;
    if (bytes.size() < qzSaveFileWriter::kHeaderSize + qzSaveFileWriter::kBlockSize) return back;
    const auto* block = reinterpret_cast<const uint8_t*>(bytes.data()) + qzSaveFileWriter::kHeaderSize;
    back.sound = SaveGame::IsSoundBlock(block);
    GameData& data = GameData::Get();
    data.MakeFresh();
    std::memcpy(data.Block(), block + qzSaveFileWriter::kProgressOffset, GameData::kBlockSize);
    back.location = data.Location();
    EXPECT_EQ(data.StoredChecksum(), data.ComputeChecksum());
    return back;
}

} // namespace

// The probe line's new fields come back through the parser with the old ones in their places.
TEST(ScriptActionRun, TheProbeLineCarriesControlLetterboxOverlayAndMusic) {
    LevelProbe::Fields f;
    f.frame = 321, f.x = 530, f.y = 191, f.cameraX = -4, f.cameraY = 64, f.room = 1, f.scripts = 3;
    f.conversation = 5140, f.control = 0, f.letterbox = 1, f.overlay = 31, f.music = 12;
    const std::vector<Probe> probes = ProbesOf("noise\n" + LevelProbe::Line(f) + "LevelProbe: frame 9\n");
    ASSERT_EQ(probes.size(), 1u);
    const Probe& p = probes[0];
    EXPECT_EQ(p.frame, 321);
    EXPECT_EQ(p.x, 530);
    EXPECT_EQ(p.cameraX, -4);
    EXPECT_EQ(p.room, 1);
    EXPECT_EQ(p.conversation, 5140);
    EXPECT_EQ(p.scripts, 3);
    EXPECT_EQ(p.control, 0);
    EXPECT_EQ(p.letterbox, 1);
    EXPECT_EQ(p.overlay, 31);
    EXPECT_EQ(p.music, 12);
}

// From door 3 she walks right into the square: the cutscene locks her control under the letterbox and
// pans the camera to the crate step by step; the screen fades to black (overlay 31) and back while the
// square's music starts; the talk shows, Return closes it, and the camera pans back to her before her
// control and the letterbox come back.
TEST(ScriptActionRun, EnteringTheSquareRunsItsCutscene) {
    constexpr int kWalk = 30, kWalkEnd = 110, kFirstShot = 60, kLastShot = 600, kEnd = 900;
    const std::string shots = TempDir("square-shots");
    std::string script = Hold(kWalk, kWalkEnd, "Right") + EveryFrame(1, kEnd);
    // Return every 40 frames turns the talk's pages whenever it shows; nothing else in the square
    // takes it.
    for (int frame = 200; frame < kEnd - 100; frame += 40) script += Press(frame, "Return");
    for (int frame = kFirstShot; frame <= kLastShot; frame += 4)
        script += std::to_string(frame) + " shot " + shots + "/" + std::to_string(frame) + ".bmp\n";
    const std::string log = RunFromSave("square", script, kEnd, InTheTownAt(demo_town::kBeforeSquareDoor));
    const std::vector<Probe> probes = ProbesOf(log);

    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.playfield, 0);
    EXPECT_EQ(start.control, 1);
    EXPECT_EQ(start.letterbox, 0);
    EXPECT_EQ(start.overlay, 0);
    EXPECT_NE(start.music, demo_town::kSquareMusic);
    EXPECT_LT(start.x, demo_town::kSquareEntry.left);
    const int offset = start.cameraX - start.x; // where the camera keeps her

    // In the square's entry her control goes and the letterbox comes.
    const int locked = FirstFrame(probes, 1, [](const Probe& p) { return p.control == 0; });
    ASSERT_GT(locked, 0) << log;
    const Probe& lock = At(probes, locked);
    EXPECT_GE(lock.x, demo_town::kSquareEntry.left);
    EXPECT_LE(lock.x, demo_town::kSquareEntry.right + 4);
    EXPECT_EQ(lock.letterbox, 1);

    // The camera pans to the crate: it moves right a few pixels a frame, never in one cut, until the
    // crate is near the view's middle.
    const int arrived = FirstFrame(probes, locked, [](const Probe& p) {
        return std::abs(p.cameraX + 128 - demo_town::kCameraBoxX) <= 16;
    });
    ASSERT_GT(arrived, locked) << log;
    EXPECT_GT(arrived - locked, 10);
    for (int frame = locked + 1; frame <= arrived; ++frame) {
        const int step = At(probes, frame).cameraX - At(probes, frame - 1).cameraX;
        EXPECT_GE(step, 0) << frame;
        EXPECT_LE(step, 16) << frame;
    }
    EXPECT_LE(std::abs(At(probes, arrived).x - lock.x), 8); // she stays where she was stopped

    // The fade to black after the pan, and back; the music changes while it is dark.
    const int black = FirstFrame(probes, arrived, [](const Probe& p) { return p.overlay == 31; });
    ASSERT_GT(black, arrived) << log;
    EXPECT_GE(black - arrived, 30);
    EXPECT_EQ(At(probes, black - 10).control, 0);
    const int music =
        FirstFrame(probes, locked, [](const Probe& p) { return p.music == demo_town::kSquareMusic; });
    ASSERT_GT(music, 0) << log;
    EXPECT_GE(music, black);
    const int clear = FirstFrame(probes, black, [](const Probe& p) { return p.overlay == 0; });
    ASSERT_GT(clear, black) << log;
    EXPECT_GE(clear - black, 30);
    // The darkest shot is black beside the street before the cutscene.
    int darkest = 0;
    for (int frame = kFirstShot; frame <= kLastShot; frame += 4)
        if (At(probes, frame).overlay > (darkest ? At(probes, darkest).overlay : -1)) darkest = frame;
    ASSERT_GT(darkest, 0);
    EXPECT_GE(At(probes, darkest).overlay, 28);
    const double street = Brightness(shots + "/" + std::to_string(kFirstShot) + ".bmp");
    EXPECT_GT(street, 40.0);
    EXPECT_LT(Brightness(shots + "/" + std::to_string(darkest) + ".bmp"), street * 0.2);

    // The talk, then control and the letterbox back with the camera back on her.
    const int talk = FirstFrame(
        probes, clear, [](const Probe& p) { return p.conversation == demo_town::kSquareConversation; });
    ASSERT_GT(talk, 0) << log;
    const int freed = FirstFrame(probes, talk, [](const Probe& p) { return p.control == 1; });
    ASSERT_GT(freed, talk) << log;
    const Probe& free = At(probes, freed);
    EXPECT_EQ(free.letterbox, 0);
    EXPECT_EQ(free.dialogue, 0);
    EXPECT_LE(std::abs(free.cameraX - free.x - offset), 8) << free.cameraX << " " << free.x;
    EXPECT_EQ(At(probes, kEnd).music, demo_town::kSquareMusic);
    EXPECT_EQ(At(probes, kEnd).control, 1);
}

// At door 7 she stands at the crystal inside the save house; a few steps right, still at the crystal,
// Return saves her place 91 frames later (not before), in a file whose block the game takes as sound,
// and a run from that file starts her at the saved place, not at the door.
TEST(ScriptActionRun, ReturnAtTheCrystalSavesAndASecondRunStartsThere) {
    constexpr int kPress = 60, kBefore = kPress + 85, kAfter = kPress + 140;
    const SavedRun save = InTheTownAt(demo_town::kAtCrystalDoor);
    const std::string script = Hold(40, 46, "Right") + Press(kPress, "Return");
    std::string beforeHome, afterHome;

    // Not yet written 85 frames on: the file is still the one the run started from. The pause menu,
    // opened the frame after, holds the level there, so the file is read before the save however late
    // the program is stopped.
    constexpr int kHeld = kBefore + 4;
    const std::string early = RunScript(
        "crystal-early", script + Press(kBefore + 1, "P") + EveryFrame(1, kHeld), kHeld, [&](const std::string& home) {
            WriteSavedRun(home, save);
            beforeHome = home;
        });
    const size_t held = early.find("LevelProbe: frame " + std::to_string(kHeld) + " ");
    ASSERT_NE(held, std::string::npos) << early;
    ASSERT_NE(early.substr(held, early.find('\n', held) - held).find(" pause 2 "), std::string::npos)
        << "the pause menu never held the level";
    const ReadBack untouched = ReadSave(SavePath(beforeHome));
    EXPECT_TRUE(untouched.sound);
    EXPECT_EQ(untouched.location.x, GameData::kUnsetCoordinate) << early;

    const std::string late =
        RunScript("crystal", script + EveryFrame(1, kAfter), kAfter, [&](const std::string& home) {
            WriteSavedRun(home, save);
            afterHome = home;
        });
    const std::vector<Probe> probes = ProbesOf(late);
    const Probe& stood = At(probes, kPress);
    EXPECT_GE(stood.x, demo_town::kCrystalArea.left);
    EXPECT_LE(stood.x, demo_town::kCrystalArea.right);
    EXPECT_GT(stood.x, At(probes, 1).x); // off the door's place
    EXPECT_EQ(At(probes, kAfter).x, stood.x);
    const ReadBack saved = ReadSave(SavePath(afterHome));
    ASSERT_TRUE(saved.sound) << late;
    EXPECT_EQ(FixedToInt(saved.location.x), stood.x);
    EXPECT_EQ(FixedToInt(saved.location.y), stood.y);
    EXPECT_EQ(saved.location.playfield, 0);

    // The second run, from that file.
    const std::string saveFile = SavePath(afterHome);
    const std::string again = RunScript("crystal-again", EveryFrame(1, 60), 60, [&](const std::string& home) {
        std::filesystem::create_directories(home + "/Corvane/gorvosgambit");
        std::filesystem::copy_file(saveFile, SavePath(home));
    });
    const std::vector<Probe> second = ProbesOf(again);
    const Probe& first = At(second, 60);
    EXPECT_EQ(first.playfield, 0);
    EXPECT_EQ(first.x, stood.x);
    EXPECT_EQ(first.y, stood.y);
}
