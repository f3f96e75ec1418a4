// End to end: the town's cutscene and save crystal in the real program. Walking into the square takes
// her control under the letterbox, pans the camera to the crate, fades to black and back to the
// square's music, and gives control and the camera back once the talk is closed. Return at the save
// house's crystal writes the save 91 frames later, and a run started from that save starts where she
// stood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/Fixed.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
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
    const std::string early =
        RunScript("crystal-early", script + Press(kBefore + 1, "P") + EveryFrame(1, kHeld), kHeld,
                  [&](const std::string& home) {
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

namespace {

// The water lines of a run, by frame: each rippling layer's band, each translucent layer's line and alpha.
struct WaterView {
    std::map<int, std::vector<std::pair<int, int>>> ripples; // (top, bottom) per rippling layer
    std::map<int, std::pair<int, int>> fade;                 // (line, alpha) of the translucent layer
};

WaterView WaterOf(const std::string& log) {
    WaterView view;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, layer = 0, a = 0, b = 0;
        if (std::sscanf(line.c_str(), "WaterProbe: frame %d layer %d ripple %d %d", &frame, &layer, &a, &b) ==
            4)
            view.ripples[frame].push_back({a, b});
        else if (std::sscanf(line.c_str(), "WaterProbe: frame %d layer %d line %d alpha %d", &frame, &layer,
                             &a, &b) == 4)
            view.fade[frame] = {a, b};
    }
    return view;
}

} // namespace

// From room 13's arrival, once its folk are at work: Space near the chef walks her up to him, to the side
// she stands on, her control taken on the way and given back there. Through room 13's door she reaches
// room 14, which chimes as it fades in; there the pool's depths ripple in the playfields and the water
// layer takes the pool's surface as its line, fading as she stands below it. Out through room 14's door
// the ripple stills, and room 10 chimes in turn.
TEST(ScriptActionRun, TheChefTheChimesAndRoomFourteensWater) {
    constexpr int kStep = 130, kSpace = 150, kToDoor = 240, kOut = 420, kEnd = 560;
    std::string script = EveryFrame(1, kEnd) + Hold(kStep, kStep + 12, "Right") + Press(kSpace, "Space");
    for (int at : {kToDoor, kOut}) script += Hold(at, at + 12, "Left") + Hold(at + 16, at + 22, "Up");
    SavedRun save;
    save.door = demo_level::kSwitchRoomStart + 4; // room 13's arrival
    const std::string log = RunFromSave("chef-water", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);

    // Space near the chef, a few steps right of where he would have her stand: her control goes at
    // once, she walks left to his side and stands, and her control comes back there.
    const Probe& asked = At(probes, kSpace - 1);
    EXPECT_EQ(asked.room, int(demo_level::kFolkRoom));
    EXPECT_EQ(asked.control, 1);
    EXPECT_GT(asked.x, demo_level::kChefStandX + 10);
    EXPECT_LE(asked.x, demo_level::kChef.x + demo_level::kChefReach);
    const int locked = FirstFrame(probes, kStep, [](const Probe& p) { return p.control == 0; });
    ASSERT_GE(locked, kSpace) << log.substr(0, 4000);
    EXPECT_LE(locked, kSpace + 2);
    const int freed = FirstFrame(probes, locked, [](const Probe& p) { return p.control == 1; });
    ASSERT_GT(freed, locked);
    EXPECT_LT(freed, kToDoor);
    bool walked = false;
    for (int frame = locked + 1; frame < freed; ++frame) {
        EXPECT_LE(At(probes, frame).x, At(probes, frame - 1).x) << frame;
        EXPECT_GE(At(probes, frame).x, demo_level::kChefStandX) << frame;
        walked = walked || At(probes, frame).state == 3;
    }
    EXPECT_TRUE(walked) << "she walks there";
    EXPECT_EQ(At(probes, freed).x, demo_level::kChefStandX);
    EXPECT_EQ(At(probes, freed).state, 2) << "standing";
    EXPECT_EQ(At(probes, kToDoor - 1).x, demo_level::kChefStandX) << "she stays there";

    // Room 14 chimes as it fades in, and room 10 after it; nothing chimed before room 14.
    const std::map<int, std::vector<int>> sounds = SoundsOf(log);
    std::vector<int> chimes;
    for (const auto& [frame, ids] : sounds)
        for (int id : ids)
            if (id == demo_level::kArrivalSound) chimes.push_back(frame);
    const int inPool =
        FirstFrame(probes, 1, [](const Probe& p) { return p.room == int(demo_level::kHazardRoom); });
    ASSERT_GT(inPool, kToDoor) << log.substr(0, 4000);
    const int outOfPool =
        FirstFrame(probes, inPool, [](const Probe& p) { return p.room == int(demo_level::kEndRoom); });
    ASSERT_GT(outOfPool, inPool);
    ASSERT_EQ(chimes.size(), 2u);
    for (const auto& [chime, room] :
         {std::pair{chimes[0], demo_level::kHazardRoom}, {chimes[1], demo_level::kEndRoom}}) {
        EXPECT_EQ(At(probes, chime).room, int(room)) << chime;
        EXPECT_NE(At(probes, chime).fade, 0) << "still fading in at " << chime;
    }

    // Before room 14 nothing ripples and the water layer keeps its own line and alpha.
    const WaterView water = WaterOf(log);
    for (int frame = 1; frame < inPool; ++frame) {
        EXPECT_EQ(water.ripples.count(frame), 0u) << frame;
        ASSERT_EQ(water.fade.count(frame), 1u) << frame;
        EXPECT_EQ(water.fade.at(frame).second, int(demo_level::kWaterLayerAlpha)) << frame;
    }
    // In room 14 the playfields' pool depths ripple, and the water line is the pool's surface (not the
    // ripple's top, which the ripple's own call sets first): standing on the floor below it, she sees
    // the layer fade by a tenth of her depth.
    const demo_level::Door& depths = demo_level::kPoolDepthsArea;
    const int surface = demo_level::kPoolSurfaceArea.top;
    for (int frame = inPool + 2; frame < outOfPool; ++frame) {
        const auto ripple = water.ripples.find(frame);
        ASSERT_NE(ripple, water.ripples.end()) << frame;
        EXPECT_EQ(ripple->second.size(), 3u) << "the three playfields at " << frame;
        for (const auto& [top, bottom] : ripple->second) {
            EXPECT_EQ(top, depths.top + 1) << frame;
            EXPECT_EQ(bottom, depths.bottom + 1) << frame;
        }
        const Probe& p = At(probes, frame);
        EXPECT_EQ(water.fade.at(frame).first, surface) << frame;
        EXPECT_EQ(water.fade.at(frame).second, int(demo_level::kWaterLayerAlpha) - (p.y - surface) / 10)
            << frame;
    }
    // Out of the room the ripple stills (once the scripts have seen her out); the line stays, and on
    // room 10's ledge she is less deep.
    for (int frame = outOfPool + 2; frame <= kEnd; ++frame)
        EXPECT_EQ(water.ripples.count(frame), 0u) << frame;
    const Probe& ledge = At(probes, kEnd);
    EXPECT_LT(ledge.y, At(probes, outOfPool - 1).y);
    EXPECT_EQ(water.fade.at(kEnd).first, surface);
    EXPECT_EQ(water.fade.at(kEnd).second, int(demo_level::kWaterLayerAlpha) - (ledge.y - surface) / 10);
}
