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
#include <mutex>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/qzApplication.h"
#include "game/framework/GameData.h"
#include "sys/os/os.h"
#include "tools/qzSaveFileWriter.h"
#include "tests/support/DemoLevelRoute.h"
#include "tests/support/LogCapture.h"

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
    Program(const std::string& path, const std::string& userHome) {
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

// The real program under scripted keys: from the level's first tick the heroine walks through two
// doors into room 3, climbs the ladder, dives into the pool, climbs out and walks through the Up door
// into room 4, as the probes' log lines show.
TEST(Game, ScriptedKeysClimbTheLadderSwimAndTakeTheDoorIntoRoomFour) {
    const std::string home = TempDir("route");
    const std::string script = home + "/route.txt";
    {
        std::ofstream out(script);
        out << demo_route::ScriptText();
        // The last probe only says the one before it has been written whole.
        for (uint32_t frame : {demo_route::kClimbFrame, demo_route::kSwimFrame, demo_route::kRoomFourFrame,
                               demo_route::kRoomFourFrame + 1})
            out << frame << " probe\n";
    }
    ::setenv("QZ_SCRIPTED_INPUT", script.c_str(), 1);
    Program program(QZ_GAME_PROGRAM, home);
    ::unsetenv("QZ_SCRIPTED_INPUT");
    ASSERT_TRUE(program.Started());
    const std::string last = "LevelProbe: frame " + std::to_string(demo_route::kRoomFourFrame + 1) + " ";
    ASSERT_TRUE(program.WaitFor(last)) << program.Text();
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const int status = program.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << program.Text();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.Text();

    const std::string log = program.Text();
    auto probe = [&](uint32_t frame) {
        const std::string head = "LevelProbe: frame " + std::to_string(frame) + " ";
        const size_t at = log.find(head);
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    // Climbing at the ladder's middle, x 616 (column 38).
    const std::string climb = probe(demo_route::kClimbFrame);
    EXPECT_NE(climb.find("heroine 616 "), std::string::npos) << climb;
    EXPECT_NE(climb.find(" room 3 "), std::string::npos) << climb;
    EXPECT_NE(climb.find(" state 8 "), std::string::npos) << climb;
    // In the pool: floating, swimming or diving.
    const std::string swim = probe(demo_route::kSwimFrame);
    EXPECT_NE(swim.find(" room 3 "), std::string::npos) << swim;
    EXPECT_TRUE(swim.find(" state 31 ") != std::string::npos ||
                swim.find(" state 32 ") != std::string::npos || swim.find(" state 33 ") != std::string::npos)
        << swim;
    // Through the Up door: standing at door 6 in room 4.
    const std::string after = probe(demo_route::kRoomFourFrame);
    EXPECT_NE(after.find("heroine 880 191 "), std::string::npos) << after;
    EXPECT_NE(after.find(" room 4 "), std::string::npos) << after;
    EXPECT_NE(after.find(" state 2 "), std::string::npos) << after;
    EXPECT_NE(log.find("Switching to room: 6"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

// With a save whose first file has the story flag that opens the launchers: the same route into room
// 4, then right onto the launcher pad and jump, which carries her onto the playfield in front, where
// she lands and stands.
TEST(Game, ScriptedKeysJumpFromTheLauncherOntoThePlayfieldInFront) {
    const std::string home = TempDir("launch");
    const std::string folder = home + "/Corvane/gorvosgambit";
    fs::create_directories(folder);
    // The progress a first run starts from, with the flag set in slot 0 (list 4, bit 4).
    GameData& data = GameData::Get();
    data.MakeFresh();
    qzSaveBlockSource source;
    source.progress.assign(data.Block(), data.Block() + GameData::kBlockSize);
    source.progress[GameData::kList4Offset] |= 1 << 4;
    ASSERT_TRUE(qzSaveFileWriter::WriteFile(
        folder + "/save0.sav", qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source))));
    // Walk from door 6 (x 880) onto the pad (x 952), stop, press jump once.
    constexpr uint32_t kWalk = 1130, kStop = 1200, kJump = 1210;
    constexpr uint32_t kOnPad = 1208, kLaunched = 1212, kInFront = 1240, kLanded = 1300;
    const std::string script = home + "/route.txt";
    {
        std::ofstream out(script);
        out << demo_route::ScriptText();
        out << kWalk << " down Right\n"
            << kStop << " up Right\n"
            << kJump << " down Z\n"
            << kJump + 6 << " up Z\n";
        for (uint32_t frame : {kOnPad, kLaunched, kInFront, kLanded, kLanded + 1}) out << frame << " probe\n";
    }
    ::setenv("QZ_SCRIPTED_INPUT", script.c_str(), 1);
    Program program(QZ_GAME_PROGRAM, home);
    ::unsetenv("QZ_SCRIPTED_INPUT");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitFor("LevelProbe: frame " + std::to_string(kLanded + 1) + " ")) << program.Text();
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const int status = program.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << program.Text();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.Text();

    const std::string log = program.Text();
    EXPECT_EQ(log.find("Load is invalid!"), std::string::npos) << log;
    auto probe = [&](uint32_t frame) {
        const std::string head = "LevelProbe: frame " + std::to_string(frame) + " ";
        const size_t at = log.find(head);
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    auto x = [](const std::string& line) {
        const size_t at = line.find("heroine ");
        return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 8);
    };
    // Standing on the pad (x 940-963) on playfield 1.
    const std::string onPad = probe(kOnPad);
    EXPECT_NE(onPad.find(" room 4 playfield 1 "), std::string::npos) << onPad;
    EXPECT_NE(onPad.find(" state 2 "), std::string::npos) << onPad;
    EXPECT_GE(x(onPad), 940) << onPad;
    EXPECT_LE(x(onPad), 963) << onPad;
    // The press launched her: the depth jump, not the plain jump.
    const std::string launched = probe(kLaunched);
    EXPECT_NE(launched.find(" playfield 1 "), std::string::npos) << launched;
    EXPECT_NE(launched.find(" state 49 "), std::string::npos) << launched;
    // In the air over the playfield in front, then standing on its floor.
    const std::string inFront = probe(kInFront);
    EXPECT_NE(inFront.find(" playfield 2 "), std::string::npos) << inFront;
    EXPECT_NE(inFront.find(" state 49 "), std::string::npos) << inFront;
    const std::string landed = probe(kLanded);
    EXPECT_NE(landed.find(" 191 camera "), std::string::npos) << landed;
    EXPECT_NE(landed.find(" room 4 playfield 2 "), std::string::npos) << landed;
    EXPECT_NE(landed.find(" state 2 "), std::string::npos) << landed;
    EXPECT_NE(log.find("ZLauncher Type:105\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\ncave_pf_1_s2.lyr\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}
