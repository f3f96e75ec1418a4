// End to end: the real program, started offscreen on the demo data with a user folder of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/qzApplication.h"
#include "game/player/PlayerHumanClips.h"
#include "game/progress/GameData.h"
#include "sys/os/os.h"
#include "tests/game/e2e/GameRun.h"
#include "tests/game/e2e/SavedRun.h"
#include "tests/support/DemoLevelRoute.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPanels.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzSaveFileWriter.h"

using namespace game_run;

TEST(Game, AQuitSignalEndsTheProgramLikeClosingTheWindow) {
    const struct {
        const char* name;
        int signal;
        const char* sendAfter;
    } cases[] = {
        {"term", SIGTERM, kReadyLine},
        // During start-up the quit waits, like the window's close, until the engine has booted.
        {"int-during-start-up", SIGINT, "SteamAPI Init"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = TempDir(c.name);
        Program program(QZ_GAME_PROGRAM, home);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.WaitFor(c.sendAfter)) << program.Text();

        ASSERT_EQ(::kill(program.Pid(), c.signal), 0);
        const int status = program.WaitExit();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << program.Text();
        EXPECT_EQ(WEXITSTATUS(status), 0) << program.Text();

        const std::string log = program.Text();
        EXPECT_NE(log.find(kReadyLine), std::string::npos) << log;
        EXPECT_NE(log.find("SteamAPI Init - FAILURE!"), std::string::npos) << log;
        EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
        EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;

        // The settings were written back at quit, the window mode among them.
        const std::string settings = ReadFile(home + "/Corvane/gorvosgambit/qzEngine.ini");
        EXPECT_NE(settings.find("windowed=true\r\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("volMusic=1.000000\r\n"), std::string::npos) << settings;
    }
}

// The save data across runs in one user folder: the first run finds no save and writes one, the second
// takes it as it is, a copy whose progress was edited is refused, kept beside as ".bad" and replaced by
// a valid block, and a valid one with an empty description is taken as it is, the game going on each
// time.
TEST(Game, TheFirstRunWritesTheSaveTheNextLoadsItAndAnEditedOneIsRefusedAndKept) {
    const std::string home = TempDir("saves");
    const std::string folder = home + "/Corvane/gorvosgambit";
    const std::string save = folder + "/save0.sav";
    auto run = [&](const char* name) {
        SCOPED_TRACE(name);
        Program program(QZ_GAME_PROGRAM, home);
        EXPECT_TRUE(program.Started());
        EXPECT_TRUE(program.WaitFor("StartStates: state 1 \"QZSplash\" (kind 3) runs")) << program.Text();
        EXPECT_EQ(::kill(program.Pid(), SIGTERM), 0);
        const int status = program.WaitExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const std::string log = program.Text();
        EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
        EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
        return log;
    };
    // The progress checksum and the magic of a stored save.
    auto valid = [](const std::string& bytes) {
        if (bytes.size() != 3200) return false;
        uint32_t magic, version, sum;
        std::memcpy(&magic, bytes.data() + 128, 4);
        std::memcpy(&version, bytes.data() + 132, 4);
        std::memcpy(&sum, bytes.data() + 128 + 632, 4);
        return magic == 0x54FED476 && version == 32 &&
               sum == qzSaveFileWriter::ProgressChecksum(reinterpret_cast<const uint8_t*>(bytes.data()) +
                                                         128 + 632);
    };

    std::string log = run("first");
    EXPECT_NE(log.find("Load is invalid! Clear the save data"), std::string::npos) << log;
    const std::string first = ReadFile(save);
    EXPECT_TRUE(valid(first));
    EXPECT_FALSE(fs::exists(folder + "/save0.sav.bad"));

    log = run("second");
    EXPECT_EQ(log.find("Load is invalid!"), std::string::npos) << log;
    EXPECT_EQ(log.find("every file starts anew"), std::string::npos) << log;

    std::string edited = ReadFile(save);
    ASSERT_EQ(edited.size(), 3200u);
    edited[128 + 632 + 4] ^= 0x55; // slot 0's gems
    {
        std::ofstream out(save, std::ios::binary | std::ios::trunc);
        out << edited;
    }
    log = run("edited");
    EXPECT_NE(log.find("the progress checksum does not match"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(folder + "/save0.sav.bad"), edited);
    std::string sound = ReadFile(save);
    EXPECT_TRUE(valid(sound));

    // The description in front of the block is only text: a sound save without one is loaded as it is.
    std::fill(sound.begin(), sound.begin() + 128, '\0');
    {
        std::ofstream out(save, std::ios::binary | std::ios::trunc);
        out << sound;
    }
    log = run("undescribed");
    EXPECT_EQ(log.find("Load is invalid!"), std::string::npos) << log;
    EXPECT_EQ(log.find("every file starts anew"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(save), sound);
}

TEST(Game, WithoutADataFolderTheProgramSaysWhereItLookedAndFails) {
    // A copy of the program in a folder with none of the five data folders around it.
    const std::string root = TempDir("nodata");
    const std::string copy = root + "/a/b/bin/gorvosgambit";
    fs::create_directories(root + "/a/b/bin");
    fs::copy_file(QZ_GAME_PROGRAM, copy, fs::copy_options::overwrite_existing);

    Program program(copy, root + "/home");
    ASSERT_TRUE(program.Started());
    const int status = program.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << program.Text();
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string log = program.Text();
    EXPECT_NE(log.find("No data folder found"), std::string::npos) << log;
    for (const char* folder :
         {"../data", "./pc32/build/data", "../../../build/pc32/data", "../../build/pc32/data", "./data"})
        EXPECT_NE(log.find(folder), std::string::npos) << folder << "\n" << log;
    // It ended before it opened anything.
    EXPECT_EQ(log.find("SteamAPI"), std::string::npos) << log;
}

// A start-up pak that is not a pak is refused with a line naming it, before its bytes are read, and
// the program runs on as it does without that pak.
TEST(Game, APakThatIsNotAPakIsRefusedAndTheProgramRunsOn) {
    const struct {
        const char* name;
        const char* pak;
        uint64_t size; // of zeros, most of them a hole the file system does not store
    } cases[] = {
        {"zeroed-global", "global.pak", fs::file_size(std::string(QZ_DEMO_DATA) + "/global.pak")},
        {"huge-autoload", "autoload.pak", uint64_t{2} << 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = CopyProgramAndData(c.name);
        const std::string pak = root + "/data/" + c.pak;
        fs::resize_file(pak, 0);
        fs::resize_file(pak, c.size);

        Program program(root + "/bin/gorvosgambit", root + "/home");
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.WaitFor(kReadyLine)) << program.Text();
        ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
        const int status = program.WaitExit();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << program.Text();
        EXPECT_EQ(WEXITSTATUS(status), 0) << program.Text();

        const std::string log = program.Text();
        EXPECT_NE(log.find(std::string("qzPakArchive::CheckHeader(ERROR) : ") + c.pak + " is not a pak"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
        EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
        fs::remove_all(root);
    }
}

// The restart after quit reason 4 starts the executable again, with no arguments and without waiting
// for it. The game's only way to ask for it is the options menu, so the relaunch step runs here on a
// small script that records that it ran and with how many arguments.
TEST(Game, QuitReasonFourStartsTheExecutableAgain) {
    const std::string dir = TempDir("relaunch");
    const std::string script = dir + "/relaunched.sh";
    const std::string marker = dir + "/ran";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho \"$#\" > '" << marker << ".tmp' && mv '" << marker << ".tmp' '" << marker
            << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);

    QuitState().restart = 0;
    LogCapture log;
    EXPECT_FALSE(RelaunchIfRequested(script)); // no restart was asked for

    OnQuitRequest(4);
    EXPECT_FALSE(RelaunchIfRequested(dir + "/missing-program"));
    EXPECT_TRUE(log.Contains("cannot start"));
    ASSERT_TRUE(RelaunchIfRequested(script));

    auto start = std::chrono::steady_clock::now();
    while (!fs::exists(marker) && std::chrono::steady_clock::now() - start < kPatience)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(marker));
    EXPECT_EQ(ReadFile(marker), "0\n");

    QuitState().restart = 0;
    while (QuitState().quitSemaphore.Wait(0)) {
    }
}

// The real program under scripted keys: from the level's first tick the heroine runs through two
// doors into room 3, climbs the ladder, dives into the pool, climbs out and walks through the Up door
// into room 4, then runs along it with the camera following her to the wall, as the probes show.
TEST(Game, ScriptedKeysClimbTheLadderSwimAndTakeTheDoorIntoRoomFour) {
    constexpr int kWallFrame = int(demo_route::kRoomFourFrame) + 300;
    std::string script = demo_route::ScriptText();
    script += std::to_string(demo_route::kRoomFourFrame + 1) + " down Right\n";
    for (int frame : {int(demo_route::kClimbFrame), int(demo_route::kSwimFrame),
                      int(demo_route::kRoomFourFrame), kWallFrame})
        script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("route", script, kWallFrame);
    const std::vector<Probe> probes = ProbesOf(log);
    // Climbing fast at the ladder's middle, x 616 (column 38).
    const Probe* climb = ProbeAt(probes, int(demo_route::kClimbFrame));
    ASSERT_NE(climb, nullptr) << log;
    EXPECT_EQ(climb->x, 616);
    EXPECT_EQ(climb->room, 3);
    EXPECT_EQ(climb->state, 29);
    // In the pool: floating, swimming or diving.
    const Probe* swim = ProbeAt(probes, int(demo_route::kSwimFrame));
    ASSERT_NE(swim, nullptr) << log;
    EXPECT_EQ(swim->room, 3);
    EXPECT_TRUE(swim->state == 31 || swim->state == 32 || swim->state == 33) << swim->state;
    // Through the Up door: standing at door 6 in room 4, the camera at the room's left edge.
    const Probe* after = ProbeAt(probes, int(demo_route::kRoomFourFrame));
    ASSERT_NE(after, nullptr) << log;
    EXPECT_EQ(after->x, 880);
    EXPECT_EQ(after->y, 191);
    EXPECT_EQ(after->room, 4);
    EXPECT_EQ(after->state, 2);
    EXPECT_EQ(after->cameraX, 768);
    EXPECT_NE(log.find("Switching to room: 6"), std::string::npos) << log;
    // Along room 4 to its wall, the camera a screen further on.
    const Probe* wall = ProbeAt(probes, kWallFrame);
    ASSERT_NE(wall, nullptr) << log;
    EXPECT_EQ(wall->room, 4);
    EXPECT_EQ(wall->cameraX, 1024);
    EXPECT_GT(wall->x, demo_level::kEndWallColumn * 16 - 32);
    EXPECT_LT(wall->x, demo_level::kEndWallColumn * 16);
    // Her landings raise dust before the ladder; the pool splashes and bubbles after it.
    const size_t atClimb = log.find("LevelProbe: frame " + std::to_string(demo_route::kClimbFrame) + " ");
    const size_t atRoomFour =
        log.find("LevelProbe: frame " + std::to_string(demo_route::kRoomFourFrame) + " ");
    ASSERT_NE(atClimb, std::string::npos);
    ASSERT_NE(atRoomFour, std::string::npos);
    EXPECT_LT(log.find("Creating ParticleEmitter from landing_dust.anm\n"), atClimb) << log;
    for (const char* pool : {"water_particle.anm", "air_bubbles.anm"}) {
        const size_t made = log.find(std::string("Creating ParticleEmitter from ") + pool + "\n", atClimb);
        EXPECT_LT(made, atRoomFour) << pool << "\n" << log;
    }
    EXPECT_EQ(log.find("Particles2D::Build: no animation"), std::string::npos) << log;
}

// The heroine under the keys, in the real program: she falls onto the floor, runs right with the arrow key through door 1, over the spikes (one health) into the pit (two
// more), and comes back at door 2; the frame read back shows her hair where her position less the camera
// says. Z jumps with the view holding still, X swings the whip and gives her back, and Return and Space
// answer nothing.
TEST(Game, TheHeroineRunsIntoThePitRespawnsAndTheFrameShowsHerWhereHerPositionSays) {
    const std::string shot = TempDir("pit-shot") + "/respawn.bmp";
    std::string script = "# frames from the level's first tick\n"
                         "40 probe\n70 probe\n60 down Right\n262 up Right\n"
                         "400 probe\n400 shot " +
                         shot +
                         "\n"
                         "420 down Z\n424 up Z\n428 probe\n"
                         "470 down X\n474 up X\n476 probe\n540 probe\n"
                         "560 down Return\n564 up Return\n570 down Space\n574 up Space\n600 probe\n";
    for (int frame = 100; frame < 400; frame += 2) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("pit", script, 600);
    const std::vector<Probe> probes = ProbesOf(log);

    const Probe* landed = ProbeAt(probes, 40);
    ASSERT_NE(landed, nullptr) << log;
    EXPECT_EQ(landed->y, 191); // on the floor of tile row 12
    EXPECT_EQ(landed->room, 1);
    const Probe* running = ProbeAt(probes, 70);
    ASSERT_NE(running, nullptr);
    EXPECT_GT(running->x, landed->x);
    EXPECT_EQ(running->y, 191);

    // Through door 1 into room 2, over the spikes, which cost one health, then the pit, which costs
    // two: the restart fades the screen and she comes back at door 2.
    const Probe* inRoom2 = nullptr;
    const Probe* spiked = nullptr;
    const Probe* restart = nullptr;
    for (const Probe& p : probes) {
        if (!inRoom2 && p.room == 2 && p.fade == 0) inRoom2 = &p;
        if (inRoom2 && !spiked && p.health == 11) spiked = &p;
        if (inRoom2 && !restart && p.state == 10) restart = &p;
    }
    ASSERT_NE(inRoom2, nullptr) << log;
    ASSERT_NE(spiked, nullptr) << log;
    ASSERT_NE(restart, nullptr) << log;
    EXPECT_EQ(inRoom2->health, 12);
    EXPECT_NEAR(spiked->x, 352 + 8, 16); // on the spikes' column
    EXPECT_EQ(restart->health, 9);
    EXPECT_GE(restart->x, 400); // over the pit's columns
    EXPECT_GT(restart->y, 191);
    const Probe* fading = restart;
    while (fading != &probes.back() && fading->fade != 2) ++fading;
    EXPECT_EQ(fading->fade, 2) << "the restart fades the screen";

    const Probe* back = ProbeAt(probes, 400);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->room, 2);
    EXPECT_EQ(back->x, 288); // door 2's point
    EXPECT_EQ(back->y, 191);
    EXPECT_EQ(back->fade, 0);
    EXPECT_EQ(back->health, 9);

    const Probe* jumped = ProbeAt(probes, 428);
    ASSERT_NE(jumped, nullptr);
    EXPECT_LT(jumped->y, back->y - 8);
    EXPECT_EQ(jumped->cameraY, back->cameraY) << "in a room one screen high the view holds still";
    const Probe* swinging = ProbeAt(probes, 476);
    const Probe* after = ProbeAt(probes, 540);
    ASSERT_TRUE(swinging && after);
    EXPECT_EQ(swinging->state, 27);
    EXPECT_EQ(after->state, 2);

    // The hair's colour: its pixels' centre lies where her head is, her origin being the middle of
    // her feet and the 256 x 192 screen fitted to the picture's height.
    ASSERT_NE(log.find("qzScriptedInput: screenshot written to " + shot), std::string::npos) << log;
    Picture picture;
    ASSERT_TRUE(picture.Read(ReadFile(shot)));
    const uint16_t hair = demo_heroine::CostumeColors(0)[demo_heroine::kHair];
    auto expand = [](uint32_t five) { return int((five << 3) | (five >> 2)); };
    const int want[3] = {expand(hair & 31), expand((hair >> 5) & 31), expand((hair >> 10) & 31)};
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
            if (std::abs(p[0] - want[0]) <= 8 && std::abs(p[1] - want[1]) <= 8 &&
                std::abs(p[2] - want[2]) <= 8)
                sumX += x, sumY += y, ++count;
        }
    ASSERT_GT(count, 100) << "her hair is drawn";
    const double scale = picture.height / 192.0;
    const double left = (picture.width - 256 * scale) / 2;
    const double screenX = (sumX / count - left) / scale;
    const double screenY = sumY / count / scale;
    EXPECT_NEAR(screenX, back->x - back->cameraX, 8.0);
    EXPECT_LT(screenY, back->y - back->cameraY - 24) << "the hair is on her head";
    EXPECT_GT(screenY, back->y - back->cameraY - int(demo_heroine::kHeight));
}

// Door 1 switches rooms through the fade: the log's switch, the fade to black and back, and her place
// at door 2 in room 2 with the camera on the room.
TEST(Game, ADoorSwitchesRoomsThroughTheFade) {
    std::string script = "60 down Right\n";
    for (int frame = 60; frame <= 180; frame += 2) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("door", script, 180);
    const std::vector<Probe> probes = ProbesOf(log);
    const size_t switched = log.find("Switching to room: 2");
    ASSERT_NE(switched, std::string::npos) << log;

    std::vector<int> fades; // each fade state as it comes
    for (const Probe& p : probes)
        if (fades.empty() || fades.back() != p.fade) fades.push_back(p.fade);
    EXPECT_EQ(fades, (std::vector<int>{0, 2, 1, 0})) << log;
    const Probe* last = ProbeAt(probes, 180);
    ASSERT_NE(last, nullptr) << log;
    EXPECT_EQ(last->room, 2);
    EXPECT_GE(last->x, 288);
    EXPECT_EQ(last->y, 191);
    EXPECT_EQ(last->cameraX, 256); // the right half's left edge
    // Before the switch she was in room 1, under the camera of the left half.
    EXPECT_EQ(probes.front().room, 1);
    EXPECT_EQ(probes.front().cameraX, 0);
    // Her place when the fade back begins: door 2's point.
    for (const Probe& p : probes)
        if (p.fade == 1) {
            EXPECT_EQ(p.room, 2);
            EXPECT_NEAR(p.x, 288, 2);
            break;
        }
}

namespace {

// From a new file: the route into room 4, to the lever beside the closed pad and Up there; once the level
// is back with her at the lever, onto the pad (x 940-963), then one jump.
constexpr int kToLever = int(demo_route::kRoomFourFrame) + 2, kAtLever = kToLever + 18, kLever = kAtLever + 20,
              kLeverRun = kLever + 130, kLeverStop = kLeverRun + 14, kLeverJump = kLeverStop + 30;
std::string LeverLauncherRoute() {
    std::string script = demo_route::ScriptText();
    script += std::to_string(kToLever) + " down Right\n" + std::to_string(kAtLever) + " up Right\n" +
              std::to_string(kLever) + " down Up\n" + std::to_string(kLever + 2) + " up Up\n";
    script += std::to_string(kLeverRun) + " down Right\n" + std::to_string(kLeverStop) + " up Right\n" +
              std::to_string(kLeverJump) + " down Z\n" + std::to_string(kLeverJump + 6) + " up Z\n";
    return script;
}

} // namespace

// The launcher in the real program, from a new file: she takes the route into room 4, where the pad is
// closed, stops at the lever beside it and presses Up. The lever's script opens the pad and the level
// loads again with her at the lever; she runs onto the pad and a jump carries her onto the playfield in
// front, where she lands.
TEST(Game, ScriptedKeysOpenTheLauncherAtItsLeverAndJumpOntoThePlayfieldInFront) {
    constexpr int kRun = kLeverRun, kJump = kLeverJump;
    constexpr int kOnPad = kJump - 2, kLaunched = kJump + 2, kInFront = kJump + 30, kLanded = kJump + 100;
    std::string script = LeverLauncherRoute();
    for (int frame : {kLever - 1, kRun - 1, kOnPad, kLaunched, kInFront, kLanded})
        script += std::to_string(frame) + " probe\n";
    const std::string shots = TempDir("launch-shots");
    script += std::to_string(kOnPad) + " shot " + shots + "/pad.bmp\n";
    script += std::to_string(kInFront) + " shot " + shots + "/jump.bmp\n";
    const std::string log = RunScript("launch", script, kLanded);
    const std::vector<Probe> probes = ProbesOf(log);
    // At the lever in room 4, the level's script waiting for her press.
    const Probe* atLever = ProbeAt(probes, kLever - 1);
    ASSERT_NE(atLever, nullptr) << log;
    EXPECT_EQ(atLever->room, 4);
    EXPECT_EQ(atLever->state, 2);
    EXPECT_GE(atLever->x, demo_level::kLeverArea.left);
    EXPECT_LE(atLever->x, demo_level::kLeverArea.right);
    // The lever's script, the pedestal's and room 10's crystal's, each waiting for her Return, the
    // dance's, waiting for the elephant's token, room 13's, waiting for her arrival there, and room 14's
    // water's and the rooms' chimes', waiting for her in their rooms.
    EXPECT_EQ(atLever->scripts, 7);
    // The press went through the reload door; the level came back with her at the lever, its script
    // done with the flag set, and the pad made once more.
    const size_t reload = log.find(
        "Transporting Player based on data from rectID:" + std::to_string(demo_level::kReloadDoor) + "\n");
    ASSERT_NE(reload, std::string::npos) << log;
    EXPECT_NE(log.find("level to load is: intro_ambush_", reload), std::string::npos) << log;
    EXPECT_NE(log.find("ZLauncher Type:105\n", reload), std::string::npos) << log;
    const Probe* back = ProbeAt(probes, kRun - 1);
    ASSERT_NE(back, nullptr) << log;
    EXPECT_EQ(back->room, 4);
    EXPECT_EQ(back->playfield, 1);
    EXPECT_EQ(back->fade, 0);
    EXPECT_EQ(back->state, 2);
    EXPECT_EQ(back->x, (demo_level::kLeverArea.left + demo_level::kLeverArea.right + 1) / 2);
    EXPECT_EQ(back->scripts, 6) << "the lever's script is done; the others wait";
    // Standing on the pad on playfield 1.
    const Probe* onPad = ProbeAt(probes, kOnPad);
    ASSERT_NE(onPad, nullptr) << log;
    EXPECT_EQ(onPad->room, 4);
    EXPECT_EQ(onPad->playfield, 1);
    EXPECT_EQ(onPad->state, 2);
    EXPECT_GE(onPad->x, 940);
    EXPECT_LE(onPad->x, 963);
    // The press launched her: the depth jump, not the plain jump.
    const Probe* launched = ProbeAt(probes, kLaunched);
    ASSERT_NE(launched, nullptr) << log;
    EXPECT_EQ(launched->playfield, 1);
    EXPECT_EQ(launched->state, 49);
    // In the air over the playfield in front, then standing on its floor.
    const Probe* inFront = ProbeAt(probes, kInFront);
    ASSERT_NE(inFront, nullptr) << log;
    EXPECT_EQ(inFront->playfield, 2);
    EXPECT_EQ(inFront->state, 49);
    const Probe* landed = ProbeAt(probes, kLanded);
    ASSERT_NE(landed, nullptr) << log;
    EXPECT_EQ(landed->y, demo_level::kFrontFloorRow * 16 - 1);
    EXPECT_EQ(landed->room, 4);
    EXPECT_EQ(landed->playfield, 2);
    EXPECT_EQ(landed->state, 2);
    EXPECT_NE(log.find("ZLauncher Type:105\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\ncave_pf_1_s2.lyr\n"), std::string::npos) << log;
    // The depth jump leaves her bluish afterimages behind; standing on the pad she has none.
    auto trailPixels = [](const std::string& path) {
        Picture shot;
        EXPECT_TRUE(shot.Read(ReadFile(path))) << path;
        size_t count = 0;
        for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
            const int r = shot.rgb[i], g = shot.rgb[i + 1], b = shot.rgb[i + 2];
            count += std::abs(r - g) <= 8 && b >= r + 40 && r >= 24;
        }
        return count;
    };
    const size_t onPadTrail = trailPixels(shots + "/pad.bmp"), jumpTrail = trailPixels(shots + "/jump.bmp");
    EXPECT_GE(jumpTrail, onPadTrail + 40) << "pad " << onPadTrail << ", jump " << jumpTrail;
}

namespace {

// The demo level's floor colours: the ground tile's two inks.
bool IsGround(const uint8_t* p) {
    auto near = [&](uint16_t colour) {
        auto expand = [](uint32_t five) { return int((five << 3) | (five >> 2)); };
        return std::abs(p[0] - expand(colour & 31)) <= 8 &&
               std::abs(p[1] - expand((colour >> 5) & 31)) <= 8 &&
               std::abs(p[2] - expand((colour >> 10) & 31)) <= 8;
    };
    return near(demo_level::LayerColor(2)) || near(demo_level::LayerColor(3));
}

} // namespace

// The floor of rooms 3 and 4 in the real program, as she walks to the ladder and then runs along room 4
// with the camera following her: in every shot the floor's top edge is one straight row, tile row 12
// less the camera, across the whole screen. Layer 3, drawn smaller behind layer 1, must show no floor
// of its own above that edge.
TEST(Game, TheFloorOfRoomsThreeAndFourIsOneStraightEdgeWhereverTheCameraIs) {
    const std::string dir = TempDir("floor-shots");
    const int frames[] = {380, int(demo_route::kRoomFourFrame), int(demo_route::kRoomFourFrame) + 60,
                          int(demo_route::kRoomFourFrame) + 130, int(demo_route::kRoomFourFrame) + 200};
    std::string script = demo_route::ScriptText();
    script += std::to_string(demo_route::kRoomFourFrame + 1) + " down Right\n";
    for (int frame : frames)
        script += std::to_string(frame) + " probe\n" + std::to_string(frame) + " shot " + dir + "/" +
                  std::to_string(frame) + ".bmp\n";
    const std::string log = RunScript("floor", script, frames[std::size(frames) - 1]);
    const std::vector<Probe> probes = ProbesOf(log);

    std::vector<int> cameras;
    for (int frame : frames) {
        SCOPED_TRACE(frame);
        const Probe* probe = ProbeAt(probes, frame);
        ASSERT_NE(probe, nullptr) << log;
        EXPECT_TRUE(probe->room == 3 || probe->room == 4) << probe->room;
        cameras.push_back(probe->cameraX);
        ScreenPicture shot;
        ASSERT_TRUE(shot.Read(dir + "/" + std::to_string(frame) + ".bmp"));
        const int floorTop = demo_level::kFloorRow * 16 - probe->cameraY;
        ASSERT_GT(floorTop, 2);
        ASSERT_LT(floorTop, 190);
        int wrong = 0;
        std::string where;
        for (int x = 0; x < 256; ++x) {
            const int column = (x + probe->cameraX) / 16;
            if (column >= demo_level::kPoolLeft && column <= demo_level::kPoolRight) continue; // water
            if (std::abs(x + probe->cameraX - probe->x) < 24) continue;                        // her feet
            if (std::abs(x + probe->cameraX - demo_level::kLauncher.x) < 24) continue;         // the pad
            const bool edge =
                !IsGround(shot.Handheld(x, floorTop - 2)) && !IsGround(shot.Handheld(x, floorTop - 1)) &&
                IsGround(shot.Handheld(x, floorTop)) && IsGround(shot.Handheld(x, floorTop + 1));
            if (!edge && wrong++ < 4) where += " " + std::to_string(x);
        }
        EXPECT_EQ(wrong, 0) << "columns whose floor edge is not at row " << floorTop << ":" << where;
    }
    // The camera moved between the shots.
    EXPECT_NE(cameras[1], cameras[std::size(frames) - 1]);
}

// A wide window, as most players' are: 16:9, 1024 x 576 so that it fits the offscreen display, the
// handheld screen 256 x 576 / 191 pixels wide in its middle; in a display mode ("resMode").
namespace {

std::function<void(const std::string&)> WideWindow(int resMode) {
    return [resMode](const std::string& home) {
        const std::string folder = home + "/Corvane/gorvosgambit";
        fs::create_directories(folder);
        std::ofstream(folder + "/qzEngine.ini") << "windowed=true\r\nresolutionX=1024\r\nresolutionY="
                                                   "576\r\nwindowWidth=1024\r\nwindowHeight=576\r\n"
                                                << "resMode=" << resMode << "\r\n";
    };
}

} // namespace

// The picture a player sees in the level, in the real program: in room 2 the window's margins beside
// the handheld screen stay black (room 1's floor and ledge are not drawn there), and the sky above the
// floor shows nothing of the logo screen's scene: the screen holds the level alone.
TEST(Game, TheLevelFillsTheHandheldScreenAloneWithBlackMarginsBesideIt) {
    const std::string dir = TempDir("margins-shot");
    const std::string roomTwo = dir + "/room2.bmp";
    // Through door 1; standing at door 2 in room 2 once the fade is over.
    const std::string script = "60 down Right\n120 up Right\n240 probe\n240 shot " + roomTwo + "\n";
    const std::string log = RunScript("margins", script, 240, WideWindow(0));
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe* probe = ProbeAt(probes, 240);
    ASSERT_NE(probe, nullptr) << log;
    ASSERT_EQ(probe->room, 2) << log;
    ASSERT_EQ(probe->fade, 0) << log;
    ASSERT_NE(log.find("qzScriptedInput: screenshot written to " + roomTwo), std::string::npos) << log;

    ScreenPicture shot;
    ASSERT_TRUE(shot.Read(roomTwo));
    ASSERT_EQ(shot.picture.width, 1024);
    ASSERT_EQ(shot.picture.height, 576);
    ASSERT_GT(shot.MarginColumns().size(), 100u) << "a window wider than the screen leaves margins";
    // The floor is on the screen: tile row 12 less the camera, to the bottom.
    const int floorTop = 12 * 16 - probe->cameraY;
    ASSERT_GT(floorTop, 96);
    ASSERT_LT(floorTop, 190);
    EXPECT_TRUE(IsGround(shot.Handheld(8, floorTop + 4)));
    EXPECT_TRUE(IsGround(shot.Handheld(200, floorTop + 4)));

    // The margins: black, rows of the floor included.
    int lit = 0;
    for (int x : shot.MarginColumns())
        for (int y = 0; y < shot.picture.height; ++y) lit += !ScreenPicture::Dark(shot.Pixel(x, y));
    EXPECT_EQ(lit, 0) << "margin pixels that are not black";

    // The sky: every handheld pixel above the floor's top row of tiles (row 11, with the water and the
    // spikes), left of the wall, away from the heroine and outside the HUD's hearts, item frame and meter
    // (top left) and gem count (top right), is black.
    int sky = 0;
    const int wall = demo_level::kWallColumn * 16 - probe->cameraX, her = probe->x - probe->cameraX;
    for (int y = 0; y < (demo_level::kFloorRow - 1) * 16 - probe->cameraY; ++y)
        for (int x = 0; x < wall; ++x)
            if (std::abs(x - her) > 24 && !InTopHud(x, y)) sky += !ScreenPicture::Dark(shot.Handheld(x, y));
    EXPECT_EQ(sky, 0) << "sky pixels that are not black";
}

// In the "Stretch" display mode ("resMode" 1) the handheld screen is drawn wider and no bars cover the
// window beside it: the floor reaches into the columns that are margins in the other modes.
TEST(Game, WithResModeOneTheLevelReachesIntoTheMarginsWithoutBars) {
    const std::string shot = TempDir("stretch-shot") + "/room2.bmp";
    const std::string script = "60 down Right\n120 up Right\n240 probe\n240 shot " + shot + "\n";
    const std::string log = RunScript("stretch", script, 240, WideWindow(1));
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe* probe = ProbeAt(probes, 240);
    ASSERT_NE(probe, nullptr) << log;
    ASSERT_EQ(probe->room, 2) << log;
    ScreenPicture picture;
    ASSERT_TRUE(picture.Read(shot));
    ASSERT_EQ(picture.picture.width, 1024);
    // The floor's rows, through the columns that are margins without the stretch.
    const int floorTop = 12 * 16 - probe->cameraY;
    int lit = 0, columns = 0;
    for (int x : picture.MarginColumns()) {
        ++columns;
        const int row = int(picture.picture.height / 2.0 + (floorTop + 8 - 96) * picture.scale);
        lit += !ScreenPicture::Dark(picture.Pixel(x, std::clamp(row, 0, picture.picture.height - 1)));
    }
    ASSERT_GT(columns, 100);
    EXPECT_GT(lit, columns / 2) << "margin columns with the floor in them";
}

namespace {

size_t CountOf(const std::string& log, const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
}

} // namespace

// The demo from its start to a second into the level, one run of the program for what it shows:
// - the engine states: the start-up's profile state, the logo screen for four seconds, the intro movie
//   state, then the main game state, whose title plays its music, each switch behind the default fades;
// - the window keeps its first name until the intro names it after the game, and the level's start,
//   which sets dozens of item bits, asks about each achievement's answer once in the log;
// - the first landing: from the tick she lands on the floor, the land clip plays every one of its
//   frames for its full steps, and on the tick after its last one she stands;
// - screenshots asked for on two frames in a row are both written, each logged once, and their pixels
//   are opaque (what blending left in the frame's alpha channel would show in a viewer that honours it).
TEST(Game, TheDemoRunsFromTheProfileStateThroughTheLogoAndTheIntroIntoItsFirstLanding) {
    const std::string folder = TempDir("two-shots");
    const std::string first = folder + "/first.bmp", second = folder + "/second.bmp";
    const std::string third = folder + "/third.bmp";
    std::string script = kWholeStart;
    for (int frame = 1; frame <= 60; ++frame) {
        if (frame == 30) script += "30 shot " + first + "\n";
        if (frame == 31) script += "31 shot " + second + "\n";
        if (frame == 38) script += "38 shot " + third + "\n";
        script += std::to_string(frame) + " probe\n";
    }
    const std::string log = RunScript("start", script, 60);

    const char* steps[] = {
        "StartStates: state 0 \"Dev Init\" (kind 4) runs",
        "StartStates: state 1 \"QZSplash\" (kind 3) runs",
        "StartStates: the logo has shown for 4.0 s, on to \"Intro\"",
        "StartStates: state 3 \"Intro\" (kind 9) runs",
        // The main state starts the title, which plays its music.
        "Starting State: Title Screen",
        "Playing Music 253",
        "StartStates: state 4 \"Client\" (kind 8) runs",
        // The title hands over to the test level, whose layers load.
        "Starting State: Area",
        "level to load is: intro_ambush_",
        "Loading rects for layer cave_pf_1.lyr",
    };
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found;
    }
    // The level's scripts ran a second: a script error would be logged.
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    // The main state found its effect banks and the widgets' glyph atlases.
    EXPECT_EQ(log.find("TestWorld(ERROR)"), std::string::npos) << log;
    EXPECT_EQ(log.find("GuiFontRegistry::AddFont(ERROR)"), std::string::npos) << log;
    // Without "-preview" the start-up never meets the state table's "Preview".
    EXPECT_EQ(log.find("\"Preview\""), std::string::npos) << log;
    // The intro state found its movie in "movies.pak" and played it.
    EXPECT_EQ(log.find("qzMoviePlayer"), std::string::npos) << log;
    EXPECT_EQ(log.find("movie_qz"), std::string::npos) << log;

    EXPECT_EQ(CountOf(log, "qzApplication: the window is titled \"Tavinka: Gorvo's Gambit\"\n"), 1u) << log;
    EXPECT_EQ(CountOf(log, "qzApplication: the window is titled \"\""), 0u) << log;
    std::istringstream lines(log);
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("AchievementID:", 0) != 0) continue;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), line), 0) << line;
        seen.push_back(line);
    }
    EXPECT_FALSE(seen.empty()) << "the level's item bits ask about an achievement";

    const std::vector<Probe> probes = ProbesOf(log);
    const AnimSequenceDesc& land = PlayerHumanClips::Get(HumanClip::kLand, 0);
    int length = 0;
    for (uint32_t i = 0; i < land.stepCount && land.steps[i].code != kAnimStep_End; ++i)
        if (land.steps[i].code >= 0) length += std::max<int>(land.steps[i].code, 1);
    ASSERT_EQ(length, 18) << "six frames of three ticks";
    const Probe* landed = nullptr;
    const Probe* standing = nullptr;
    for (const Probe& p : probes) {
        if (!landed && p.state == 25) landed = &p;
        if (landed && !standing && p.state == 2) standing = &p;
    }
    ASSERT_TRUE(landed && standing) << log;
    EXPECT_EQ(landed->y, 191);
    EXPECT_EQ(standing->frame - landed->frame, length + 1)
        << "the clip's frames from the tick after the landing, then the tick that reaches its end";
    for (const Probe& p : probes) {
        if (p.frame <= landed->frame || p.frame >= standing->frame) continue;
        EXPECT_EQ(p.state, 25) << p.frame;
    }

    for (const std::string& path : {first, second, third}) {
        EXPECT_EQ(CountOf(log, "qzScriptedInput: screenshot written to " + path + "\n"), 1u) << log;
        Picture shot;
        ASSERT_TRUE(shot.Read(ReadFile(path))) << path;
        size_t seeThrough = 0;
        for (uint8_t a : shot.alpha) seeThrough += a != 255;
        EXPECT_EQ(seeThrough, 0u) << path;
    }

    // The torch of room 1 burns: its inks fill its box, and two flame frames later the flame has moved.
    std::vector<uint16_t> master(256, 0);
    demo_effects::AddColors(master);
    auto torchInk = [&](const uint8_t* p) {
        for (int ink = demo_effects::kTorchInkFirst; ink <= demo_effects::kTorchInkLast; ++ink) {
            const uint16_t colour = master[5 * 16 + ink];
            auto expand = [](uint32_t five) { return int((five << 3) | (five >> 2)); };
            if (std::abs(p[0] - expand(colour & 31)) <= 8 &&
                std::abs(p[1] - expand((colour >> 5) & 31)) <= 8 &&
                std::abs(p[2] - expand((colour >> 10) & 31)) <= 8)
                return true;
        }
        return false;
    };
    // The torch's sheet is 16 x 32 with its origin at its foot.
    auto torchBox = [&](const std::string& path, int frame, std::vector<uint32_t>& box) {
        const Probe* at = ProbeAt(probes, frame);
        EXPECT_NE(at, nullptr) << frame;
        ScreenPicture shot;
        EXPECT_TRUE(shot.Read(path)) << path;
        if (!at) return 0;
        int count = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* p = shot.Handheld(demo_level::kTorch.x - 8 + x - at->cameraX,
                                                 demo_level::kTorch.y - 31 + y - at->cameraY);
                box.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
                count += torchInk(p);
            }
        return count;
    };
    std::vector<uint32_t> atFirst, atThird;
    EXPECT_GE(torchBox(first, 30, atFirst), 20);
    EXPECT_GE(torchBox(third, 38, atThird), 20);
    size_t changed = 0;
    for (size_t i = 0; i < atFirst.size() && i < atThird.size(); ++i) changed += atFirst[i] != atThird[i];
    EXPECT_GE(changed, 10u);
}

namespace {

// The share of a picture's pixels brighter than a dark grey, and their mean brightness.
struct Lightness {
    double brightShare = 0, mean = 0;
};
Lightness LightnessOf(const Picture& picture) {
    Lightness l;
    const size_t count = picture.rgb.size() / 3;
    size_t bright = 0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &picture.rgb[i * 3];
        const int most = std::max({p[0], p[1], p[2]});
        bright += most > 24;
        sum += most;
    }
    l.brightShare = count ? double(bright) / double(count) : 0;
    l.mean = count ? sum / double(count) : 0;
    return l;
}

} // namespace

// Doors both ways in the real program: right through door 1 the screen really darkens (read back from
// screenshots) while she walks on through it on the floor; in room 2 a jump where she arrives leaves her
// there; left through door 7 she walks on left, on the floor, to room 1, where door 1 takes her again.
TEST(Game, DoorsBothWaysDarkenTheScreenKeepHerOnTheFloorAndAJumpAtTheArrivalStays) {
    const std::string shots = TempDir("door-shots");
    constexpr int kJump = 170, kLeft = 230, kRightAgain = 340, kLast = 420;
    const int shotFrames[] = {70, 100, 104, 108, 112, 116, 120, 160};
    std::string script = "60 down Right\n100 up Right\n" + std::to_string(kJump) + " down Z\n" +
                         std::to_string(kJump + 10) + " up Z\n" + std::to_string(kLeft) + " down Left\n" +
                         std::to_string(kLeft + 20) + " up Left\n" + std::to_string(kRightAgain) +
                         " down Right\n";
    for (int frame = 60; frame <= kLast; ++frame) script += std::to_string(frame) + " probe\n";
    for (int frame : shotFrames)
        script += std::to_string(frame) + " shot " + shots + "/" + std::to_string(frame) + ".bmp\n";
    const std::string log = RunScript("doors-both-ways", script, kLast);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;

    // Each door's fade to black: the probes from its first fade-2 frame on while the fade lasts.
    auto fadeFrom = [&](int from) {
        std::vector<Probe> out;
        for (const Probe& p : probes) {
            if (p.frame < from) continue;
            if (p.fade == 2)
                out.push_back(p);
            else if (!out.empty())
                break;
        }
        return out;
    };
    struct Door {
        const char* what;
        int from, room, toRoom, arrivalX, step; // step: her x per frame's sign
    } doors[] = {{"door 1, from its left", 60, 1, 2, 288, 1},
                 {"door 7, from its right", kLeft, 2, 1, 200, -1},
                 {"door 1 again", kRightAgain, 1, 2, 288, 1}};
    for (const Door& d : doors) {
        SCOPED_TRACE(d.what);
        const std::vector<Probe> fade = fadeFrom(d.from);
        ASSERT_GE(fade.size(), 20u) << log;
        EXPECT_EQ(fade.front().room, d.room);
        for (size_t i = 0; i < fade.size(); ++i) {
            EXPECT_EQ(fade[i].y, 191) << "on the floor at frame " << fade[i].frame;
            EXPECT_EQ(fade[i].state, 79) << fade[i].frame;
            if (i > 0) {
                EXPECT_EQ((fade[i].x - fade[i - 1].x) * d.step, 2) << "walks on at frame " << fade[i].frame;
            }
        }
        const Probe* placed = ProbeAt(probes, fade.back().frame + 1);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->fade, 1);
        EXPECT_EQ(placed->room, d.toRoom);
        EXPECT_EQ(placed->x, d.arrivalX);
        EXPECT_EQ(placed->y, 191);
    }

    // The jump at the arrival in room 2 rises well clear of the floor and comes down there, no door taken.
    int highest = 191;
    for (const Probe& p : probes) {
        if (p.frame < kJump || p.frame >= kLeft) continue;
        highest = std::min(highest, p.y);
        EXPECT_EQ(p.fade, 0) << p.frame;
        EXPECT_EQ(p.room, 2) << p.frame;
        EXPECT_EQ(p.x, 288) << p.frame;
    }
    EXPECT_LT(highest, 191 - 40);
    const Probe* last = ProbeAt(probes, kLast);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->room, 2);
    auto count = [&](const std::string& text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Switching to room: 2\n"), 2) << log;
    EXPECT_EQ(count("Switching to room: 8\n"), 1) << log;
    EXPECT_EQ(count("Switching to room: 1\n"), 0) << log;

    // The pictures: lit before the door, darker and darker through the fade out to black, lit again in
    // room 2.
    std::vector<std::pair<int, Lightness>> seen;
    for (int frame : shotFrames) {
        const std::string path = shots + "/" + std::to_string(frame) + ".bmp";
        ASSERT_NE(log.find("qzScriptedInput: screenshot written to " + path), std::string::npos) << log;
        Picture picture;
        ASSERT_TRUE(picture.Read(ReadFile(path))) << path;
        seen.emplace_back(frame, LightnessOf(picture));
    }
    const std::vector<Probe> firstFade = fadeFrom(60);
    ASSERT_FALSE(firstFade.empty());
    const int fadeStart = firstFade.front().frame, fadeEnd = fadeStart + 2 * int(firstFade.size());
    double lastMean = 256;
    bool black = false;
    for (const auto& [frame, light] : seen) {
        SCOPED_TRACE("shot at frame " + std::to_string(frame));
        if (frame < fadeStart || frame > fadeEnd) {
            EXPECT_GT(light.brightShare, 0.1) << "a lit picture";
            continue;
        }
        if (frame <= firstFade.back().frame) {
            EXPECT_LE(light.mean, lastMean) << "darker as the fade goes on";
            lastMean = light.mean;
        }
        black = black || light.brightShare == 0;
    }
    EXPECT_TRUE(black) << "some picture of the fade is black";
}

// The hill left of the start, in the real program: she runs left over it to the floor beyond, then
// right back over it, her feet on its surface at every probe while on it, over its crest both ways,
// never stopped at its foot.
TEST(Game, ScriptedKeysRunOverTheHillBothWaysAlongItsSlopes) {
    // At a run, 2 px a frame, from her start at x 176: to x 78 and back short of door 1.
    constexpr int kLeft = 60, kTurn = 110, kBack = 120, kEnd = 172;
    std::string script = std::to_string(kLeft) + " down Left\n" + std::to_string(kTurn) + " up Left\n" +
                         std::to_string(kBack) + " down Right\n" + std::to_string(kEnd) + " up Right\n";
    for (int frame = kLeft; frame <= kEnd; ++frame) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("hill", script, kEnd);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_EQ(probes.size(), size_t(kEnd - kLeft + 1)) << log;
    const int hillLeft = demo_level::kHillColumn * 16, hillRight = hillLeft + 64;
    const int crest = (demo_level::kFloorRow - 1) * 16 - 1;
    // Each way: where she got to, how high she went, and how many probes had her on the hill.
    struct Way {
        int farthest, highest, onHill;
    };
    Way left{probes.front().x, 191, 0}, right{0, 191, 0};
    for (const Probe& p : probes) {
        Way& way = p.frame < kBack ? left : right;
        way.farthest = p.frame < kBack ? std::min(way.farthest, p.x) : std::max(way.farthest, p.x);
        way.highest = std::min(way.highest, p.y);
        EXPECT_EQ(p.room, 1) << p.frame;
        if (p.x < hillLeft || p.x >= hillRight) continue;
        ++way.onHill;
        EXPECT_EQ(p.y, demo_level::GroundTopNearHill(p.x) - 1) << "frame " << p.frame << " x " << p.x;
    }
    EXPECT_LT(left.farthest, hillLeft - 7) << "past its left foot";
    EXPECT_GT(right.farthest, hillRight + 6) << "back past its right foot";
    EXPECT_EQ(left.highest, crest);
    EXPECT_EQ(right.highest, crest);
    EXPECT_GT(left.onHill, 16);
    EXPECT_GT(right.onHill, 16);
}

// The one-way ledge in the real program: she jumps up onto it, holds Down to crouch there, and Z then
// drops her through it to the floor below instead of jumping.
TEST(Game, ScriptedKeysDropThroughTheLedgeWithDownAndJump) {
    constexpr int kJump = 60, kStop = 78, kCrouch = 110, kDrop = 125, kFloor = 180;
    std::string script = std::to_string(kJump) + " down Right\n" + std::to_string(kJump) + " down Z\n" +
                         std::to_string(kJump + 25) + " up Z\n" + std::to_string(kStop) + " up Right\n" +
                         std::to_string(kCrouch) + " down Down\n" + std::to_string(kDrop) + " down Z\n" +
                         std::to_string(kDrop + 6) + " up Z\n" + std::to_string(kDrop + 30) + " up Down\n";
    for (int frame = kCrouch - 1; frame <= kFloor; ++frame) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("ledge", script, kFloor);
    const std::vector<Probe> probes = ProbesOf(log);
    const int ledgeTop = demo_level::kLedgeRow * 16 - 1;
    const Probe* onLedge = ProbeAt(probes, kCrouch - 1);
    ASSERT_NE(onLedge, nullptr) << log;
    EXPECT_EQ(onLedge->y, ledgeTop) << "standing on the ledge";
    const Probe* crouched = ProbeAt(probes, kDrop - 1);
    ASSERT_NE(crouched, nullptr) << log;
    EXPECT_EQ(crouched->y, ledgeTop);
    EXPECT_EQ(crouched->state, 22);
    // The press drops her: never above the ledge again, and on the floor below it.
    const Probe* dropped = ProbeAt(probes, kDrop + 1);
    ASSERT_NE(dropped, nullptr) << log;
    EXPECT_EQ(dropped->state, 24);
    for (const Probe& p : probes) {
        if (p.frame >= kDrop) {
            EXPECT_GE(p.y, ledgeTop) << p.frame;
        }
    }
    const Probe* floor = ProbeAt(probes, kFloor);
    ASSERT_NE(floor, nullptr) << log;
    EXPECT_EQ(floor->y, demo_level::kFloorRow * 16 - 1);
    EXPECT_GE(floor->x, 192) << "under the ledge";
    EXPECT_LT(floor->x, 256);
}

namespace {

// Whether the probe's heroine is on the screen: her feet inside the 256 x 192 view.
bool HeroineOnScreen(const Probe& p) {
    return p.x >= p.cameraX && p.x < p.cameraX + 256 && p.y >= p.cameraY && p.y < p.cameraY + 192;
}

// A save whose first file has begun and has the launchers' story flag, so that the pad opens.
void WriteLauncherSave(const std::string& home) {
    const std::string folder = home + "/Corvane/gorvosgambit";
    fs::create_directories(folder);
    GameData& data = GameData::Get();
    data.MakeFresh();
    data.ClearSlot(0);
    data.MarkSlotStarted();
    data.AddPlayTimeFrame();
    data.SetList4Bit(4, true);
    qzSaveBlockSource source;
    source.progress.assign(data.Block(), data.Block() + GameData::kBlockSize);
    ASSERT_TRUE(qzSaveFileWriter::WriteFile(
        folder + "/save0.sav", qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source))));
}

// The shared route up to her climb out of the pool (its keys before the walk to door 5).
std::string RouteOutOfThePool(uint32_t lastFrame) {
    std::string text;
    for (const demo_route::Key& key : demo_route::kKeys)
        if (key.frame <= lastFrame)
            text += std::to_string(key.frame) + (key.down ? " down " : " up ") + key.name + "\n";
    return text;
}

// With the pad open from the start (a saved flag): from door 6 onto the pad, one jump, standing on the
// playfield in front.
constexpr int kPadRun = int(demo_route::kRoomFourFrame) + 2, kPadStop = kPadRun + 34,
              kPadJump = kPadStop + 30, kInFrontLanded = kPadJump + 90;
std::string LauncherRoute() {
    return demo_route::ScriptText() + std::to_string(kPadRun) + " down Right\n" + std::to_string(kPadStop) +
           " up Right\n" + std::to_string(kPadJump) + " down Z\n" + std::to_string(kPadJump + 6) + " up Z\n";
}

} // namespace

// Jumping right out of the pool instead of taking the Up door, she runs into the wall that ends room 3
// and stays there, in room 3 and on the screen.
TEST(Game, JumpingRightOutOfThePoolSheStopsAtTheWallOfRoomThree) {
    constexpr int kOut = 652, kEnd = kOut + 200;
    std::string script = RouteOutOfThePool(kOut - 1);
    script += std::to_string(kOut) + " down Right\n";
    script += std::to_string(kOut + 2) + " up Z\n";
    for (int frame = kOut; frame <= kEnd; frame += 10) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("pool-right", script, kEnd);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.frame);
        EXPECT_EQ(p.room, 3);
        EXPECT_TRUE(HeroineOnScreen(p)) << p.x << "," << p.y << " camera " << p.cameraX << "," << p.cameraY;
        EXPECT_LT(p.x, demo_level::kRoomThreeWallColumn * 16);
    }
    const Probe* last = ProbeAt(probes, kEnd);
    ASSERT_NE(last, nullptr) << log;
    EXPECT_EQ(last->y, 191);
    EXPECT_GT(last->x, demo_level::kRoomThreeWallColumn * 16 - 16) << "at the wall";
    EXPECT_EQ(last->cameraX, 512);
}

// Jumping left over the slope and holding Left, she meets the wall at the level's left side and
// stands on the floor in room 1, on the screen.
TEST(Game, JumpingLeftOverTheSlopeSheStopsAtTheLevelsLeftWall) {
    std::string script = "40 down Left\n";
    for (int frame = 44; frame < 300; frame += 40)
        script += std::to_string(frame) + " down Z\n" + std::to_string(frame + 24) + " up Z\n";
    for (int frame = 40; frame <= 400; frame += 10) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("slope-left", script, 400);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.frame);
        EXPECT_EQ(p.room, 1);
        EXPECT_GE(p.x, 16);
        EXPECT_TRUE(HeroineOnScreen(p)) << p.x << "," << p.y;
    }
    const Probe* last = ProbeAt(probes, 400);
    ASSERT_NE(last, nullptr) << log;
    EXPECT_EQ(last->y, 191);
    EXPECT_LT(last->x, 32) << "at the wall";
    EXPECT_EQ(last->cameraX, 0);
}

// In a room one screen high the view holds still while she jumps: no bobbing.
TEST(Game, InARoomOneScreenHighTheCameraHoldsStillWhileSheJumps) {
    std::string script = "60 down Z\n90 up Z\n";
    for (int frame = 56; frame <= 130; frame += 2) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("jump-still", script, 130);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    int highest = probes.front().y;
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.frame);
        highest = std::min(highest, p.y);
        EXPECT_EQ(p.room, 1);
        EXPECT_EQ(p.cameraY, probes.front().cameraY);
        EXPECT_TRUE(HeroineOnScreen(p)) << p.x << "," << p.y;
    }
    EXPECT_LT(highest, probes.front().y - 40) << "she jumped";
}

namespace {

// From a save with the launchers' flag, the route onto the playfield in front, then key held from her
// landing there, probed every step frames up to end. A fatal failure when she is not on it.
std::vector<Probe> HoldOnThePlayfieldInFront(const char* name, const char* key, int end, int step,
                                             std::string* log) {
    std::string script = LauncherRoute() + std::to_string(kInFrontLanded) + " down " + key + "\n";
    for (int frame = kInFrontLanded; frame <= end; frame += step)
        script += std::to_string(frame) + " probe\n";
    *log = RunScript(name, script, end, WriteLauncherSave);
    std::vector<Probe> probes = ProbesOf(*log);
    const Probe* landed = ProbeAt(probes, kInFrontLanded);
    [&] {
        ASSERT_NE(landed, nullptr) << *log;
        ASSERT_EQ(landed->playfield, 2) << "on the playfield in front";
    }();
    return probes;
}

} // namespace

// On the playfield in front, right is closed by a wall where the layer ends: she stops there, on the
// floor, in room 4 and on the screen.
TEST(Game, OnThePlayfieldInFrontTheWallAtItsEndHoldsHer) {
    constexpr int kEnd = kInFrontLanded + 50;
    std::string log;
    const std::vector<Probe> probes = HoldOnThePlayfieldInFront("front-right", "Right", kEnd, 10, &log);
    ASSERT_FALSE(HasFatalFailure());
    const Probe* right = ProbeAt(probes, kEnd);
    ASSERT_NE(right, nullptr) << log;
    EXPECT_EQ(right->y, demo_level::kFrontFloorRow * 16 - 1);
    EXPECT_EQ(right->room, 4);
    EXPECT_EQ(right->playfield, 2);
    EXPECT_LT(right->x, demo_level::kFrontEndWallColumn * 16);
    EXPECT_GT(right->x, demo_level::kFrontEndWallColumn * 16 - 16);
    EXPECT_TRUE(HeroineOnScreen(*right)) << right->x << " camera " << right->cameraX;
}

// Left on the playfield in front, past room 3's floor, she drops below the level, which takes her back
// like a pit: two health, the fade, and her place at the checkpoint in room 4. On the way the camera
// moves into room 3 as she enters it.
TEST(Game, OnThePlayfieldInFrontTheDropBelowTheLevelTakesHerBackLikeAPit) {
    constexpr int kEnd = kInFrontLanded + 282; // the first probe of the fade back in
    std::string log;
    const std::vector<Probe> probes = HoldOnThePlayfieldInFront("front-drop", "Left", kEnd, 6, &log);
    ASSERT_FALSE(HasFatalFailure());
    const int health = ProbeAt(probes, kInFrontLanded)->health;

    const Probe* inRoomThree = nullptr;
    for (const Probe& p : probes)
        if (p.x < 760 && p.x > 540 && p.fade == 0) {
            inRoomThree = &p;
            break;
        }
    ASSERT_NE(inRoomThree, nullptr) << log;
    EXPECT_EQ(inRoomThree->room, 3);
    EXPECT_EQ(inRoomThree->cameraX, 512);
    EXPECT_TRUE(HeroineOnScreen(*inRoomThree));

    const Probe* fell = nullptr;
    for (const Probe& p : probes)
        if (p.state == 10) {
            fell = &p;
            break;
        }
    ASSERT_NE(fell, nullptr) << log;
    EXPECT_EQ(fell->health, health - 2);
    for (const Probe& p : probes) EXPECT_LT(p.y, 400) << p.frame;
    const Probe* back = fell;
    while (back != &probes.back() && back->fade != 1) ++back;
    ASSERT_EQ(back->fade, 1) << "the fade back in";
    EXPECT_GE(back->x, 768);
    EXPECT_LE(back->y, demo_level::kFrontFloorRow * 16 - 1);
    EXPECT_EQ(back->playfield, 2);
    EXPECT_EQ(back->room, 4);
    EXPECT_EQ(back->health, health - 2);
    EXPECT_TRUE(HeroineOnScreen(*back));
}

namespace {

// The pixels of a screenshot that have the heroine's hair colour: she is drawn where there are many.
int HairPixels(const std::string& path) {
    Picture picture;
    if (!picture.Read(ReadFile(path))) return -1;
    const uint16_t hair = demo_heroine::CostumeColors(0)[demo_heroine::kHair];
    auto expand = [](uint32_t five) { return int((five << 3) | (five >> 2)); };
    const int want[3] = {expand(hair & 31), expand((hair >> 5) & 31), expand((hair >> 10) & 31)};
    int count = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        if (std::abs(picture.rgb[i] - want[0]) <= 8 && std::abs(picture.rgb[i + 1] - want[1]) <= 8 &&
            std::abs(picture.rgb[i + 2] - want[2]) <= 8)
            ++count;
    return count;
}

// The share of a screenshot's pixels that are not black: over a fifth with the level drawn in the default
// window (its sky and the margins are black).
double LitShare(const std::string& path) {
    Picture picture;
    if (!picture.Read(ReadFile(path)) || picture.rgb.empty()) return -1.0;
    size_t lit = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        if (picture.rgb[i] + picture.rgb[i + 1] + picture.rgb[i + 2] > 24) ++lit;
    return double(lit) / double(picture.rgb.size() / 3);
}

} // namespace

// P or Escape pauses the level and Tab opens the subscreen: each way the level stands still under the
// held arrow, drawn under the pause menu and covered by the subscreen's backdrop, and the same key again
// lets it run (right after P, back left after Tab, right again after Escape, short of the doors).
TEST(Game, PEscapeAndTabPauseTheLevelWhichStaysDrawnUntilPressedAgain) {
    const std::string dir = TempDir("pause-shots");
    struct Pause {
        const char* key;
        int at; // the key's press; the level runs again from at + 60
        const char* arrow;
        std::string shot;
    } pauses[] = {{"P", 50, "Right", dir + "/pause.bmp"},
                  {"Tab", 150, "Left", dir + "/subscreen.bmp"},
                  {"Escape", 250, "Right", dir + "/escape.bmp"}};
    std::string script;
    for (const Pause& p : pauses) {
        const auto frame = [&](int offset) { return std::to_string(p.at + offset); };
        script += frame(0) + " down " + p.key + "\n" + frame(2) + " up " + p.key + "\n" + frame(10) +
                  " down " + p.arrow + "\n" + frame(20) + " probe\n" + frame(40) + " probe\n" + frame(40) +
                  " shot " + p.shot + "\n" + frame(50) + " up " + p.arrow + "\n" + frame(60) + " down " +
                  p.key + "\n" + frame(62) + " up " + p.key + "\n" + frame(70) + " down " + p.arrow + "\n" +
                  frame(90) + " probe\n" + frame(90) + " up " + p.arrow + "\n";
    }
    const std::string log = RunScript("pause", script, pauses[2].at + 90);
    const std::vector<Probe> probes = ProbesOf(log);
    for (const Pause& p : pauses) {
        SCOPED_TRACE(p.key);
        const Probe* held = ProbeAt(probes, p.at + 20);
        const Probe* still = ProbeAt(probes, p.at + 40);
        const Probe* resumed = ProbeAt(probes, p.at + 90);
        ASSERT_TRUE(held && still && resumed) << log;
        EXPECT_EQ(still->x, held->x) << "paused, the arrow does not move her";
        EXPECT_EQ(still->y, held->y);
        if (p.key != std::string("Tab")) {
            EXPECT_GT(HairPixels(p.shot), 100) << "the heroine is drawn";
            EXPECT_GT(LitShare(p.shot), 0.15) << "the level is drawn";
        } else {
            // The subscreen's backdrop covers the screen inside the rim its scene draws.
            const Rgb steel = {int(demo_panels::kSteel >> 16 & 0xFF), int(demo_panels::kSteel >> 8 & 0xFF),
                               int(demo_panels::kSteel & 0xFF)};
            constexpr int kRim = int(demo_panels::kRimWidth);
            EXPECT_GT(CountColour(p.shot, Probe{}, kRim, 255 - kRim, kRim, 191 - kRim, steel),
                      (256 - 2 * kRim) * (192 - 2 * kRim) / 2);
        }
        EXPECT_EQ(resumed->room, still->room);
        EXPECT_GT(std::abs(resumed->x - still->x), 16) << "she runs again";
    }
}


namespace {

// The columns and top row of the heroine's hair on the handheld screen of a shot; none: left > right.
struct HairBox {
    int left = 256, right = -1, top = 192, pixels = 0;
};
HairBox HairIn(const std::string& path) {
    HairBox box;
    ScreenPicture shot;
    if (!shot.Read(path)) return box;
    const uint16_t hair = demo_heroine::CostumeColors(0)[demo_heroine::kHair];
    auto expand = [](uint32_t five) { return int((five << 3) | (five >> 2)); };
    const int want[3] = {expand(hair & 31), expand((hair >> 5) & 31), expand((hair >> 10) & 31)};
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = shot.Handheld(x, y);
            if (std::abs(p[0] - want[0]) > 8 || std::abs(p[1] - want[1]) > 8 || std::abs(p[2] - want[2]) > 8)
                continue;
            ++box.pixels;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x), box.top = std::min(box.top, y);
        }
    return box;
}

} // namespace

// Entered again at the lever, far into the level, she launches onto the playfield in front and runs to
// the wall at its end: every shot draws her where the probe has her, as on playfield 1 (her hair
// around her x, its top 38 px over her feet), and at the wall she is still in the picture.
TEST(Game, OnThePlayfieldInFrontEnteredAtTheLeverSheIsDrawnWhereSheStands) {
    constexpr int kLanded = kLeverJump + 100, kEnd = kLanded + 50;
    std::string script = LeverLauncherRoute() + std::to_string(kLanded) + " down Right\n";
    const std::string shots = TempDir("front-drawn-shots");
    const int frames[] = {kLeverJump - 2, kLanded, kLanded + 20, kEnd};
    for (int frame : frames) {
        script += std::to_string(frame) + " probe\n";
        script += std::to_string(frame) + " shot " + shots + "/" + std::to_string(frame) + ".bmp\n";
    }
    const std::vector<Probe> probes = ProbesOf(RunScript("front-drawn", script, kEnd));
    for (int frame : frames) {
        SCOPED_TRACE(frame);
        const Probe& p = At(probes, frame);
        EXPECT_EQ(p.playfield, frame == frames[0] ? 1 : 2);
        const HairBox hair = HairIn(shots + "/" + std::to_string(frame) + ".bmp");
        ASSERT_GT(hair.pixels, 20) << "she is in the picture";
        const int x = p.x - p.cameraX, y = p.y - p.cameraY;
        EXPECT_LE(std::abs((hair.left + hair.right) / 2 - x), 6) << hair.left << ".." << hair.right << " for " << x;
        EXPECT_LE(std::abs(hair.top - (y - 38)), 3) << hair.top << " for " << y;
    }
    const Probe& atWall = At(probes, kEnd);
    EXPECT_EQ(atWall.y, demo_level::kFrontFloorRow * 16 - 1);
    EXPECT_GT(atWall.x, demo_level::kFrontEndWallColumn * 16 - 16) << "at the wall";
}
