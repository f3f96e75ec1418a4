// What the end-to-end tests share: the real program started offscreen on the demo data with a user
// folder of its own, its collected standard error, scripted runs read back as probe lines, and
// screenshots read back as pictures.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace game_run {

namespace fs = std::filesystem;

// What the program prints once its engine has booted and the frame loop runs.
constexpr const char* kReadyLine = "qzApplication::Run : the engine is ready, frames are running";
// The settings file in a user folder.
constexpr const char* kSettingsFile = "Corvane/gorvosgambit/qzEngine.ini";
// Only a guard against a hung program: generous for a sanitizer build on a busy machine.
constexpr auto kPatience = std::chrono::seconds(300);
// Frames a run may play past the one its wait names (counted from its mark, which follows the menus
// and loads) before the wait gives up.
constexpr long kFramesPast = 3000;

// The folder of this process's test files named name (a run's user folder keeps its name).
inline std::string TempPath(const std::string& name) {
    const char* base = std::getenv("QZ_TEST_TMP");
    return std::string(base ? base : "/tmp") + "/game_test_" + std::to_string(::getpid()) + "/" + name;
}

inline std::string TempDir(const std::string& name) {
    std::string dir = TempPath(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process whose standard error is collected as it arrives.
class Program {
public:
    // extraEnv: NAME=VALUE entries added to the environment; words: further command-line words.
    Program(const std::string& path, const std::string& userHome,
            const std::vector<std::string>& extraEnv = {}, const std::vector<std::string>& words = {}) {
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
        // The smallest window the program takes, unless the run wrote its own settings: the software
        // rasterizer's cost grows with the pixels, and every view fits the window's height.
        std::vector<std::string> args = {path};
        if (!fs::exists(userHome + "/" + kSettingsFile))
            args.insert(args.end(), {"-width", "640", "-height", "480"});
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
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

    // True once the text has appeared on standard error; false when the program ended without it,
    // wrote nothing for kPatience (a long run keeps writing its state hashes), or, when the text names
    // a probe's frame, played kFramesPast frames more than that from its start without it.
    bool WaitFor(const std::string& text) {
        const size_t named = text.find("frame ");
        const long lastFrame = named == std::string::npos ? -1 : std::atol(text.c_str() + named + 6);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (size_t from = 0;;) {
            if (m_text.find(text, from) != std::string::npos) return true;
            if (m_ended) return false;
            for (size_t at = m_text.find("StateHash: frame ", from);
                 lastFrame >= 0 && at != std::string::npos; at = m_text.find("StateHash: frame ", at + 1))
                if (std::atol(m_text.c_str() + at + 17) > lastFrame + kFramesPast) return false;
            const size_t seen = m_text.size();
            // Only the new text, and what the text could straddle, is searched again.
            from = seen >= text.size() ? seen - text.size() + 1 : 0;
            if (!m_changed.wait_for(lock, kPatience, [&] { return m_text.size() != seen || m_ended; }))
                return false;
        }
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

// One probe line of a scripted run.
struct Probe {
    int frame = -1, x = 0, y = 0, cameraX = 0, cameraY = 0, room = 0, playfield = 0, fade = 0, state = 0,
        health = 0, magic = 0, form = 0, item = 0, projectiles = 0, effects = 0, gems = 0;
    // The conversation's page state (0 none shown), the last conversation started, the scripts running.
    int dialogue = 0, conversation = 0, scripts = 0;
    // Her control (1 on), the cutscene letterbox (1 shown), the colour overlay's level (0-31), the area
    // music asked for.
    int control = 0, letterbox = 0, overlay = 0, music = 0;
    // The slot's keys; the door-state entry of the room's first door (-1 without one); the position of
    // the room's first track platform (-1 -1 without one); the slot's seals; the ship fight's level bytes
    // 10 (its result) and 20 (sunk).
    int keys = 0, door = -1, platformX = -1, platformY = -1, seals = 0, shipResult = 0, shipSunk = 0;
};

inline std::vector<Probe> ProbesOf(const std::string& log) {
    std::vector<Probe> probes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        Probe p;
        if (std::sscanf(
                line.c_str(),
                "LevelProbe: frame %d heroine %d %d camera %d %d room %d playfield %d fade %d state %d "
                "health %d magic %d form %d item %d projectiles %d effects %d gems %d dialogue %d "
                "conversation %d scripts %d control %d letterbox %d overlay %d music %d keys %d door %d "
                "platform %d %d seals %d ship %d %d",
                &p.frame, &p.x, &p.y, &p.cameraX, &p.cameraY, &p.room, &p.playfield, &p.fade, &p.state,
                &p.health, &p.magic, &p.form, &p.item, &p.projectiles, &p.effects, &p.gems, &p.dialogue,
                &p.conversation, &p.scripts, &p.control, &p.letterbox, &p.overlay, &p.music, &p.keys, &p.door,
                &p.platformX, &p.platformY, &p.seals, &p.shipResult, &p.shipSunk) == 30)
            probes.push_back(p);
    }
    return probes;
}

// The level camera's shake offset (x, y) of each probe that carries one, by frame.
inline std::map<int, std::pair<int, int>> ShakesOf(const std::string& log) {
    std::map<int, std::pair<int, int>> shakes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, x = 0, y = 0;
        const size_t at = line.find(" shake ");
        if (line.rfind("LevelProbe: frame ", 0) == 0 && at != std::string::npos &&
            std::sscanf(line.c_str(), "LevelProbe: frame %d", &frame) == 1 &&
            std::sscanf(line.c_str() + at, " shake %d %d", &x, &y) == 2)
            shakes[frame] = {x, y};
    }
    return shakes;
}

// The sound effects of each SoundProbe line, by frame.
inline std::map<int, std::vector<int>> SoundsOf(const std::string& log) {
    std::map<int, std::vector<int>> sounds;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, used = 0;
        if (std::sscanf(line.c_str(), "SoundProbe: frame %d ids%n", &frame, &used) != 1) continue;
        std::istringstream ids(line.substr(size_t(used)));
        for (int id; ids >> id;) sounds[frame].push_back(id);
    }
    return sounds;
}

inline const Probe* ProbeAt(const std::vector<Probe>& probes, int frame) {
    for (const Probe& p : probes)
        if (p.frame == frame) return &p;
    return nullptr;
}

// A copy of the program beside a copy of the demo data, in root/bin and root/data (the program finds
// the data folder beside the folder it runs from), for runs on data a test breaks. Returns root.
inline std::string CopyProgramAndData(const std::string& name) {
    const std::string root = TempDir(name);
    fs::create_directories(root + "/bin");
    fs::copy_file(QZ_GAME_PROGRAM, root + "/bin/gorvosgambit", fs::copy_options::overwrite_existing);
    fs::copy(QZ_DEMO_DATA, root + "/data", fs::copy_options::recursive);
    return root;
}

// The script with every line that counts from the start counted from the level's first tick instead.
inline std::string LevelFrames(const std::string& script) {
    std::string text;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] >= '0' && line[first] <= '9')
            line.insert(first, "level+");
        text += line + "\n";
    }
    return text;
}

// A script holding this line plays the logo and the intro whole; every other run starts with the word
// "-preview", whose state in the demo's table goes straight on to the title (the logo and the intro
// are half of a short run's time).
constexpr const char* kWholeStart = "# the logo and the intro play whole\n";
constexpr const char* kPreviewWord = "-preview";

// Waits for the program to end and returns its log: it must end with success, with no sanitizer's
// report and no line the scripted input refused.
inline std::string ExitedCleanly(Program& program) {
    const int status = program.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << program.Text();
    const std::string log = program.Text();
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("qzScriptedInput(ERROR)"), std::string::npos) << log;
    return log;
}

// Starts the program with a script of timed events and waits until its log shows the text.
// prepare, when given, readies the user folder first; programPath runs another copy of the program.
inline std::string RunProgram(const std::string& name, const std::string& script, const std::string& until,
                              const std::function<void(const std::string& home)>& prepare = {},
                              const std::string& programPath = QZ_GAME_PROGRAM) {
    const std::string home = TempDir(name);
    if (prepare) prepare(home);
    const std::string path = home + "/script.txt";
    const bool whole = script.find(kWholeStart) != std::string::npos;
    std::ofstream(path) << script;
    Program program(programPath, home, {"QZ_SCRIPTED_INPUT=" + path},
                    whole ? std::vector<std::string>{} : std::vector<std::string>{kPreviewWord});
    EXPECT_TRUE(program.Started());
    EXPECT_TRUE(program.WaitFor(until)) << program.Text();
    EXPECT_EQ(::kill(program.Pid(), SIGTERM), 0);
    return ExitedCleanly(program);
}

// Starts the program with a script of timed events and waits until it ends by itself (a quit the script
// chose); the run fails when it does not end, or ends with a failure status.
inline std::string RunProgramToExit(const std::string& name, const std::string& script,
                                    const std::function<void(const std::string& home)>& prepare = {}) {
    const std::string home = TempDir(name);
    if (prepare) prepare(home);
    const std::string path = home + "/script.txt";
    std::ofstream(path) << script;
    Program program(QZ_GAME_PROGRAM, home, {"QZ_SCRIPTED_INPUT=" + path}, {kPreviewWord});
    EXPECT_TRUE(program.Started());
    return ExitedCleanly(program);
}

// The way into the level: a key on the title once its input is on, then Return on the file select's
// focused slot (the first one played, else A) once its buttons have slid in.
constexpr int kTitleKeyFrame = 41;
constexpr int kFileSelectKeyFrame = 80;
inline std::string StartFirstSlot() {
    return std::to_string(kTitleKeyFrame) + " down Return\n" + std::to_string(kTitleKeyFrame + 2) +
           " up Return\nmenu4+" + std::to_string(kFileSelectKeyFrame) + " down Return\nmenu4+" +
           std::to_string(kFileSelectKeyFrame + 2) + " up Return\n";
}

// A script whose frames count from the level's first tick (lines may say "level+" themselves), after
// the title and the file select have started the first slot; waits until the probe of its last frame.
inline std::string RunScript(const std::string& name, const std::string& script, int lastFrame,
                             const std::function<void(const std::string& home)>& prepare = {},
                             const std::string& programPath = QZ_GAME_PROGRAM) {
    return RunProgram(name, StartFirstSlot() + LevelFrames(script),
                      "LevelProbe: frame " + std::to_string(lastFrame) + " ", prepare, programPath);
}

// The HUD's corners on the handheld screen: hearts, item frame and meter (top left) and the gem count
// (top right). They change with her health, magic and gems, over whatever the level draws there.
inline bool InTopHud(int x, int y) {
    return (y < 18 && x < 30 + 12 * 12) || (x < 40 && y < 40) || (x >= 236 && y < 12);
}

// A 32-bit bottom-up BMP as the screenshot writes it: its size, each pixel's (r, g, b) and its alpha.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb, alpha;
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
        alpha.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p =
                    reinterpret_cast<const uint8_t*>(bytes.data()) + offset + (size_t(h - 1 - y) * w + x) * 4;
                uint8_t* out = &rgb[(size_t(y) * w + x) * 3];
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
                alpha[size_t(y) * w + x] = p[3];
            }
        return true;
    }
};

// A message box's panel in the middle of a shot: the innermost pixels of its rim (0x..RRGGBB, within 60
// over the three channels), walking out from the middle along the middle row and column; -1 on a side
// where none is met.
struct RimBox {
    int left = -1, right = -1, top = -1, bottom = -1;
};
inline RimBox RimAroundMiddle(const Picture& picture, uint32_t rim) {
    const auto isRim = [&](int x, int y) {
        const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
        return std::abs(p[0] - int(rim >> 16 & 0xFF)) + std::abs(p[1] - int(rim >> 8 & 0xFF)) +
                   std::abs(p[2] - int(rim & 0xFF)) <=
               60;
    };
    const int cx = picture.width / 2, cy = picture.height / 2;
    RimBox box;
    for (int x = cx; x >= 0 && box.left < 0; --x)
        if (isRim(x, cy)) box.left = x;
    for (int x = cx; x < picture.width && box.right < 0; ++x)
        if (isRim(x, cy)) box.right = x;
    for (int y = cy; y >= 0 && box.top < 0; --y)
        if (isRim(cx, y)) box.top = y;
    for (int y = cy; y < picture.height && box.bottom < 0; ++y)
        if (isRim(cx, y)) box.bottom = y;
    return box;
}

// A box's words stand inside its panel's rim, clear of it by margin pixels: the panel's rim found round
// the middle on every side, and none of the words' white within the margin of the rim or beyond it, in
// the panel's rows and columns (the words that ran over a panel too small for them); some of it inside.
// White that a shot before the box showed at the same place (a gem's shine) is not the words'.
inline void ExpectWordsInsideRim(const Picture& picture, uint32_t rim, int margin,
                                 const Picture* before = nullptr) {
    const RimBox box = RimAroundMiddle(picture, rim);
    ASSERT_TRUE(box.left >= 0 && box.right >= 0 && box.top >= 0 && box.bottom >= 0)
        << "no rim round the middle: " << box.left << " " << box.right << " " << box.top << " " << box.bottom;
    int inside = 0, outside = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t at = (size_t(y) * picture.width + x) * 3;
            const auto white = [at](const Picture& shot) {
                return at + 2 < shot.rgb.size() && shot.rgb[at] >= 243 && shot.rgb[at + 1] >= 243 &&
                       shot.rgb[at + 2] >= 243;
            };
            if (!white(picture) || (before && white(*before))) continue;
            const bool rows = box.top < y && y < box.bottom;
            const bool columns = box.left < x && x < box.right;
            if (!rows && !columns) continue;
            const bool clear = x > box.left + margin && x < box.right - margin && y > box.top + margin &&
                               y < box.bottom - margin;
            (clear ? inside : outside) += 1;
        }
    EXPECT_EQ(outside, 0) << "the words over the rim of the panel " << box.left << ".." << box.right << " x "
                          << box.top << ".." << box.bottom;
    EXPECT_GT(inside, 100) << "the words in the panel";
}

// Pixels of a picture within 12 of a colour (0x..RRGGBB) whose rows lie between UI heights bottom and
// top: the view's height is 22.5 units, up from the middle, as the menus place their pictures.
inline int InkInBand(const Picture& picture, uint32_t colour, double bottom, double top) {
    const double unit = picture.height / 22.5;
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        const double at = (picture.height / 2.0 - y - 0.5) / unit;
        if (at < bottom || at > top) continue;
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
            count += std::abs(p[0] - int(colour >> 16 & 0xFF)) <= 12 &&
                     std::abs(p[1] - int(colour >> 8 & 0xFF)) <= 12 &&
                     std::abs(p[2] - int(colour & 0xFF)) <= 12;
        }
    }
    return count;
}

// A screenshot read back with the handheld screen's place in it: the game's view shows 191 of the
// screen's 192 rows over the window's height (its zoom of 12224 over the height, at 64 pixels a unit),
// centred on the screen's middle; the columns beside the 256 of the screen are margins.
struct ScreenPicture {
    static constexpr double kViewRows = 12224.0 / 64.0;
    Picture picture;
    double scale = 1.0;

    bool Read(const std::string& path) {
        if (!picture.Read(ReadFile(path))) return false;
        scale = picture.height / kViewRows;
        return true;
    }
    const uint8_t* Pixel(int x, int y) const { return &picture.rgb[(size_t(y) * picture.width + x) * 3]; }
    // The picture pixel in the middle of handheld pixel (x, y).
    const uint8_t* Handheld(int x, int y) const {
        const int px = int(std::floor(picture.width / 2.0 + (x + 0.5 - 128) * scale));
        const int py = int(std::floor(picture.height / 2.0 + (y + 0.5 - 96) * scale));
        return Pixel(std::clamp(px, 0, picture.width - 1), std::clamp(py, 0, picture.height - 1));
    }
    static bool Dark(const uint8_t* p) { return p[0] <= 8 && p[1] <= 8 && p[2] <= 8; }
    // Picture columns wholly in the margins.
    std::vector<int> MarginColumns() const {
        const double left = picture.width / 2.0 - 128 * scale, right = picture.width / 2.0 + 128 * scale;
        std::vector<int> columns;
        for (int x = 0; x < picture.width; ++x)
            if (x + 1 <= left || x >= right) columns.push_back(x);
        return columns;
    }
};

} // namespace game_run
