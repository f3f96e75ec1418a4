// End to end: the real program, started offscreen on the demo data with a user folder of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
#include "game/framework/GameData.h"
#include "sys/os/os.h"
#include "tests/support/DemoLevelRoute.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzSaveFileWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What the program prints once its engine has booted and the frame loop runs.
constexpr const char* kReadyLine = "qzApplication::Run : the engine is ready, frames are running";
// Only a guard against a hung program: generous for a sanitizer build on a busy machine.
constexpr auto kPatience = std::chrono::seconds(300);

std::string TempDir(const std::string& name) {
    const char* base = std::getenv("QZ_TEST_TMP");
    std::string dir =
        std::string(base ? base : "/tmp") + "/game_test_" + std::to_string(::getpid()) + "/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process whose standard error is collected as it arrives.
class Program {
public:
    // extraEnv: NAME=VALUE entries added to the environment.
    Program(const std::string& path, const std::string& userHome,
            const std::vector<std::string>& extraEnv = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
                entry.rfind("XDG_DATA_HOME=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("XDG_DATA_HOME=" + userHome);
        for (const std::string& entry : extraEnv) env.push_back(entry);
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_fd = fds[0];
        m_reader = std::thread([this] { Collect(); });
    }

    ~Program() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable()) m_reader.join();
        if (m_fd >= 0) ::close(m_fd);
    }

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // True once the text has appeared on standard error; false when the program ended without it.
    bool WaitFor(const std::string& text) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] {
            return m_text.find(text) != std::string::npos || m_ended;
        }) && m_text.find(text) != std::string::npos;
    }

    // The wait status once the program has ended; -1 when it did not end in time (it is then killed).
    int WaitExit() {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, kPatience, [&] { return m_ended; });
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            // Standard error is closed but the process has not been reaped yet: give it the time it needs.
            for (auto start = std::chrono::steady_clock::now();
                 std::chrono::steady_clock::now() - start < kPatience;) {
                if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    m_reaped = true;
                    return status;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return -1;
        }
        m_reaped = true;
        return status;
    }

    std::string Text() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    void Collect() {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (n <= 0) {
                m_ended = true;
                m_changed.notify_all();
                return;
            }
            m_text.append(buffer, static_cast<size_t>(n));
            m_changed.notify_all();
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_reaped = false;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
    bool m_ended = false;
};

} // namespace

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

// The demo's engine states: the start-up's profile state, the logo screen for four seconds, the intro
// movie state, then the main game state with the title music, each switch behind the default fades;
// the main state asks whether to quit.
TEST(Game, TheDemoRunsFromTheProfileStateThroughTheLogoAndTheIntroIntoTheGame) {
    const std::string home = TempDir("states");
    Program program(QZ_GAME_PROGRAM, home);
    ASSERT_TRUE(program.Started());
    const char* steps[] = {
        "DemoStateFlow: state 0 \"Dev Init\" (kind 4) runs",
        "DemoStateFlow: state 1 \"QZSplash\" (kind 3) runs",
        "DemoStateFlow: the logo has shown for 4.0 s, on to \"Intro\"",
        "DemoStateFlow: state 3 \"Intro\" (kind 9) runs",
        "DemoStateFlow: state 4 \"Client\" (kind 8) runs",
        "DemoStateFlow: \"Client\" pulses its bloom from \"autoload:bloompulse.lua\"",
        "DemoQuitBox: asks \"Quit the demo?\"",
        "Playing Music 253",
        // The title hands over to the test level, whose layers load.
        "Starting State: Area",
        "level to load is: intro_ambush_",
        "Loading rects for layer cave_pf_1.lyr",
    };
    ASSERT_TRUE(program.WaitFor(steps[std::size(steps) - 1])) << program.Text();
    // Let the pulse's coroutine run a while: a script error would be logged.
    ::usleep(500 * 1000);
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const int status = program.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << program.Text();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.Text();

    const std::string log = program.Text();
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    // The main state found its effect banks and the widgets' glyph atlases.
    EXPECT_EQ(log.find("TestWorld(ERROR)"), std::string::npos) << log;
    EXPECT_EQ(log.find("GuiFontRegistry::AddFont(ERROR)"), std::string::npos) << log;
    // The intro state found its movie in "movies.pak" and played it.
    EXPECT_EQ(log.find("qzMoviePlayer"), std::string::npos) << log;
    EXPECT_EQ(log.find("movie_qz"), std::string::npos) << log;
}

// The save data across runs in one user folder: the first run finds no save and writes one, the second
// takes it as it is, and a copy whose progress was edited is refused, kept beside as ".bad" and
// replaced by a valid block, the game going on each time.
TEST(Game, TheFirstRunWritesTheSaveTheNextLoadsItAndAnEditedOneIsRefusedAndKept) {
    const std::string home = TempDir("saves");
    const std::string folder = home + "/Corvane/gorvosgambit";
    const std::string save = folder + "/save0.sav";
    auto run = [&](const char* name) {
        SCOPED_TRACE(name);
        Program program(QZ_GAME_PROGRAM, home);
        EXPECT_TRUE(program.Started());
        EXPECT_TRUE(program.WaitFor("Playing Music 253")) << program.Text();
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
    EXPECT_TRUE(valid(ReadFile(save)));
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
        // The program finds the data folder beside the folder it runs from.
        const std::string root = TempDir(c.name);
        fs::create_directories(root + "/bin");
        fs::copy_file(QZ_GAME_PROGRAM, root + "/bin/gorvosgambit", fs::copy_options::overwrite_existing);
        fs::copy(QZ_DEMO_DATA, root + "/data", fs::copy_options::recursive);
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

namespace {

// One probe line of a scripted run.
struct Probe {
    int frame = -1, x = 0, y = 0, cameraX = 0, cameraY = 0, room = 0, playfield = 0, fade = 0, state = 0,
        health = 0;
};

std::vector<Probe> ProbesOf(const std::string& log) {
    std::vector<Probe> probes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        Probe p;
        if (std::sscanf(
                line.c_str(),
                "LevelProbe: frame %d heroine %d %d camera %d %d room %d playfield %d fade %d state %d "
                "health %d",
                &p.frame, &p.x, &p.y, &p.cameraX, &p.cameraY, &p.room, &p.playfield, &p.fade, &p.state,
                &p.health) == 10)
            probes.push_back(p);
    }
    return probes;
}

const Probe* ProbeAt(const std::vector<Probe>& probes, int frame) {
    for (const Probe& p : probes)
        if (p.frame == frame) return &p;
    return nullptr;
}

// Starts the program with a script of timed events and waits until the probe of its last frame.
// prepare, when given, readies the user folder first.
std::string RunScript(const std::string& name, const std::string& script, int lastFrame,
                      const std::function<void(const std::string& home)>& prepare = {}) {
    const std::string home = TempDir(name);
    if (prepare) prepare(home);
    const std::string path = home + "/script.txt";
    std::ofstream(path) << script;
    Program program(QZ_GAME_PROGRAM, home, {"QZ_SCRIPTED_INPUT=" + path});
    EXPECT_TRUE(program.Started());
    EXPECT_TRUE(program.WaitFor("LevelProbe: frame " + std::to_string(lastFrame) + " ")) << program.Text();
    EXPECT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const int status = program.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << program.Text();
    const std::string log = program.Text();
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("qzScriptedInput(ERROR)"), std::string::npos) << log;
    return log;
}

// A 32-bit bottom-up BMP as the screenshot writes it: its size and each pixel's (r, g, b).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool Read(const std::string& bytes) {
        if (bytes.size() < 54) return false;
        uint32_t offset;
        int32_t w, h;
        uint16_t bits;
        std::memcpy(&offset, bytes.data() + 10, 4);
        std::memcpy(&w, bytes.data() + 18, 4);
        std::memcpy(&h, bytes.data() + 22, 4);
        std::memcpy(&bits, bytes.data() + 28, 2);
        if (bits != 32 || w <= 0 || h <= 0 || offset + uint64_t(w) * h * 4 > bytes.size()) return false;
        width = w, height = h;
        rgb.resize(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p =
                    reinterpret_cast<const uint8_t*>(bytes.data()) + offset + (size_t(h - 1 - y) * w + x) * 4;
                uint8_t* out = &rgb[(size_t(y) * w + x) * 3];
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
            }
        return true;
    }
};

} // namespace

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
}

// The heroine under the keys, in the real program: the quit question has closed, she falls onto the
// floor, runs right with the arrow key through door 1, over the spikes (one health) into the pit (two
// more), and comes back at door 2; the frame read back shows her hair where her position less the camera
// says. Z jumps with the camera rising after her, X swings the whip and gives her back, and Return and Space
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
    EXPECT_NE(log.find("DemoStateFlow: the level runs; Escape asks whether to quit"), std::string::npos);
    EXPECT_EQ(log.find("DemoQuitBox: \"yes\""), std::string::npos) << log;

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
    EXPECT_EQ(back->y - back->cameraY, jumped->y - jumped->cameraY) << "the camera rises with her";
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

// The launcher in the real program: with a save whose first file has begun and has the launchers'
// story flag, she takes the route into room 4, runs onto the pad and a jump carries her onto the
// playfield in front, where she lands.
TEST(Game, ScriptedKeysJumpFromTheLauncherOntoThePlayfieldInFront) {
    auto writeSave = [](const std::string& home) {
        const std::string folder = home + "/Corvane/gorvosgambit";
        fs::create_directories(folder);
        GameData& data = GameData::Get();
        data.MakeFresh();
        data.ClearSlot(0);
        data.MarkSlotStarted();
        data.AddPlayTimeFrame(); // a file in use has been played
        data.SetList4Bit(4, true);
        qzSaveBlockSource source;
        source.progress.assign(data.Block(), data.Block() + GameData::kBlockSize);
        ASSERT_TRUE(qzSaveFileWriter::WriteFile(
            folder + "/save0.sav", qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source))));
    };
    // From door 6 (x 880) onto the pad (x 940-963), then jump once.
    constexpr int kRun = int(demo_route::kRoomFourFrame) + 2, kStop = kRun + 34, kJump = kStop + 30;
    constexpr int kOnPad = kJump - 2, kLaunched = kJump + 2, kInFront = kJump + 30, kLanded = kJump + 90;
    std::string script = demo_route::ScriptText();
    script += std::to_string(kRun) + " down Right\n" + std::to_string(kStop) + " up Right\n" +
              std::to_string(kJump) + " down Z\n" + std::to_string(kJump + 6) + " up Z\n";
    for (int frame : {kOnPad, kLaunched, kInFront, kLanded}) script += std::to_string(frame) + " probe\n";
    const std::string log = RunScript("launch", script, kLanded, writeSave);
    EXPECT_EQ(log.find("Load is invalid!"), std::string::npos) << log;
    const std::vector<Probe> probes = ProbesOf(log);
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
    EXPECT_EQ(landed->y, 191);
    EXPECT_EQ(landed->room, 4);
    EXPECT_EQ(landed->playfield, 2);
    EXPECT_EQ(landed->state, 2);
    EXPECT_NE(log.find("ZLauncher Type:105\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\ncave_pf_1_s2.lyr\n"), std::string::npos) << log;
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

// The share of a screenshot's pixels that are not black.
double LitShare(const std::string& path) {
    Picture picture;
    if (!picture.Read(ReadFile(path)) || picture.rgb.empty()) return -1.0;
    size_t lit = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        if (picture.rgb[i] + picture.rgb[i + 1] + picture.rgb[i + 2] > 24) ++lit;
    return double(lit) / double(picture.rgb.size() / 3);
}

} // namespace

// Escape in the level asks whether to quit over the level, which stays drawn; "no" closes the box and
// gives the level back at once: drawn, without the box, and the heroine runs on the arrow keys.
TEST(Game, EscapeThenNoGivesTheRunningLevelBackDrawn) {
    const std::string dir = TempDir("quit-no-shots");
    const std::string before = dir + "/before.bmp", asking = dir + "/asking.bmp", after = dir + "/after.bmp";
    const std::string script = "50 probe\n50 shot " + before +
                               "\n"
                               "60 down Escape\n62 up Escape\n90 probe\n90 shot " +
                               asking +
                               "\n"
                               "100 down Return\n104 up Return\n110 probe\n110 shot " +
                               after +
                               "\n"
                               "112 down Right\n130 up Right\n130 probe\n";
    const std::string log = RunScript("quit-no", script, 130);
    EXPECT_NE(log.find("DemoQuitBox: \"no\": the box closes"), std::string::npos) << log;
    EXPECT_EQ(log.find("DemoQuitBox: \"yes\""), std::string::npos) << log;
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe* standing = ProbeAt(probes, 50);
    const Probe* back = ProbeAt(probes, 110);
    const Probe* ran = ProbeAt(probes, 130);
    ASSERT_TRUE(standing && back && ran) << log;
    EXPECT_EQ(back->x, standing->x);
    EXPECT_EQ(back->room, 1);
    EXPECT_GT(ran->x, back->x + 16) << "she runs again after \"no\"";
    for (const std::string& shot : {before, asking, after}) {
        SCOPED_TRACE(shot);
        EXPECT_GT(HairPixels(shot), 100) << "the heroine is drawn";
        EXPECT_GT(LitShare(shot), 0.3) << "the level is drawn";
    }
}

// Running right when Escape asks: the held arrow does not move the box's focus to "yes", so Return
// answers "no" and the game goes on, the heroine running on through door 1.
TEST(Game, AQuitBoxOpenedWhileRightIsHeldKeepsItsFocusOnNo) {
    const std::string script = "60 down Right\n64 down Escape\n66 up Escape\n"
                               "100 down Return\n104 up Return\n110 probe\n200 probe\n200 up Right\n";
    const std::string log = RunScript("quit-held", script, 200);
    EXPECT_NE(log.find("DemoQuitBox: \"no\": the box closes"), std::string::npos) << log;
    EXPECT_EQ(log.find("DemoQuitBox: \"yes\""), std::string::npos) << log;
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe* answered = ProbeAt(probes, 110);
    const Probe* later = ProbeAt(probes, 200);
    ASSERT_TRUE(answered && later) << log;
    EXPECT_EQ(later->room, 2) << "through door 1";
    EXPECT_NE(log.find("Switching to room: 2"), std::string::npos) << log;
}

// P pauses the level and Tab opens the subscreen: either way the level stands still under the held arrow
// and stays drawn, and the same key again lets it run (right after P, back left after Tab, short of the
// doors).
TEST(Game, PAndTabPauseTheLevelWhichStaysDrawnUntilPressedAgain) {
    const std::string dir = TempDir("pause-shots");
    struct Pause {
        const char* key;
        int at; // the key's press; the level runs again from at + 60
        const char* arrow;
        std::string shot;
    } pauses[] = {{"P", 50, "Right", dir + "/pause.bmp"}, {"Tab", 150, "Left", dir + "/subscreen.bmp"}};
    std::string script;
    for (const Pause& p : pauses) {
        const auto frame = [&](int offset) { return std::to_string(p.at + offset); };
        script += frame(0) + " down " + p.key + "\n" + frame(2) + " up " + p.key + "\n" + frame(10) +
                  " down " + p.arrow + "\n" + frame(20) + " probe\n" + frame(40) + " probe\n" + frame(40) +
                  " shot " + p.shot + "\n" + frame(50) + " up " + p.arrow + "\n" + frame(60) + " down " +
                  p.key + "\n" + frame(62) + " up " + p.key + "\n" + frame(70) + " down " + p.arrow + "\n" +
                  frame(90) + " probe\n" + frame(90) + " up " + p.arrow + "\n";
    }
    const std::string log = RunScript("pause", script, pauses[1].at + 90);
    const std::vector<Probe> probes = ProbesOf(log);
    for (const Pause& p : pauses) {
        SCOPED_TRACE(p.key);
        const Probe* held = ProbeAt(probes, p.at + 20);
        const Probe* still = ProbeAt(probes, p.at + 40);
        const Probe* resumed = ProbeAt(probes, p.at + 90);
        ASSERT_TRUE(held && still && resumed) << log;
        EXPECT_EQ(still->x, held->x) << "paused, the arrow does not move her";
        EXPECT_EQ(still->y, held->y);
        EXPECT_GT(HairPixels(p.shot), 100) << "the heroine is drawn";
        EXPECT_GT(LitShare(p.shot), 0.3) << "the level is drawn";
        EXPECT_EQ(resumed->room, still->room);
        EXPECT_GT(std::abs(resumed->x - still->x), 16) << "she runs again";
    }
}
