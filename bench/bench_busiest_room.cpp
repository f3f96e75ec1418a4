// The demo's busiest room played by the real program on the demo data, as a share of the 1/60 s frame
// budget: the second arena (nine enemies), the heroine stepping and lashing among them, their shots and
// the effects, the HUD; the engine thread and the render thread together, with the program's other
// threads of its own. A thread's cost is its CPU time (the kernel's per-thread run time) between two
// probes 360 frames apart; the graphics driver's rasterizer threads and SDL's audio thread are not
// counted (they carry their own names), and neither is the time a thread waits for the frame's pace.
// The driver's work done on the render thread itself is counted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "game/core/AssetNameTable.h"
#include "game/progress/GameData.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzSaveFileWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFirstProbe = 120,
              kLastProbe = kFirstProbe + 360; // level frames, before the enemies wear her down
constexpr uint8_t kLevelArea = 21;            // the demo level's area state
constexpr auto kPatience = std::chrono::seconds(120);

// A save standing at the room's arrival.
bool WriteSave(const std::string& folder) {
    GameData& data = GameData::Get();
    data.MakeFresh();
    data.ClearSlot(0);
    GameLocation location = data.Location();
    location.stateNumber = kLevelArea;
    location.levelIndex = uint8_t(AssetNameTable::Find(demo_level::kSceneName));
    location.playfield = 1;
    location.room = demo_level::kSecondArenaStart;
    data.SetLocation(location);
    qzSaveBlockSource source;
    source.progress.assign(data.Block(), data.Block() + GameData::kBlockSize);
    qzSaveBlockSource::MarkInUse(source.progress, 0, 1);
    return qzSaveFileWriter::WriteFile(
        folder + "/save0.sav", qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source)));
}

// The title and the file select's first slot, then on through the room: 40 frames' run with a jump and
// two lashes, again and again; a probe every 30 frames of the measured ones.
std::string Script() {
    std::string text = "41 down Return\n43 up Return\nmenu4+80 down Return\nmenu4+82 up Return\n";
    const auto at = [](int frame) { return "level+" + std::to_string(frame); };
    for (int frame = 20; frame < kLastProbe; frame += 70) {
        text += at(frame) + " down Right\n" + at(frame + 40) + " up Right\n";
        text += at(frame + 10) + " down Z\n" + at(frame + 24) + " up Z\n";
        for (int lash = frame + 42; lash < frame + 70; lash += 14)
            text += at(lash) + " down X\n" + at(lash + 2) + " up X\n";
    }
    for (int frame = kFirstProbe; frame <= kLastProbe; frame += 30) text += at(frame) + " probe\n";
    return text;
}

// Nanoseconds each of the process's own threads (those still named after the program) has run, by id.
std::map<std::string, long long> OwnThreadsNs(pid_t pid) {
    std::map<std::string, long long> threads;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(task, error)) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        long long ns = 0;
        if (name == "gorvosgambit" && std::ifstream(entry.path() / "schedstat") >> ns)
            threads[entry.path().filename()] = ns;
    }
    return threads;
}

// The program's standard error, read as it comes.
class Run {
public:
    Run(const std::string& home) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (const char* entry : {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=1",
                                  "MESA_SHADER_CACHE_DISABLE=true"})
            env.emplace_back(entry);
        env.push_back("XDG_DATA_HOME=" + home);
        env.push_back("QZ_SCRIPTED_INPUT=" + home + "/script.txt");
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {QZ_GAME_PROGRAM, "-width", "640", "-height", "480"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, QZ_GAME_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_fd = fds[0];
    }
    ~Run() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) ::close(m_fd);
    }
    pid_t Pid() const { return m_pid; }

    // The first line from the collected text on that starts with the prefix; empty when the program
    // ended or took too long.
    std::string WaitForLine(const std::string& prefix) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            for (size_t at = m_text.find(prefix, m_from); at != std::string::npos;
                 at = m_text.find(prefix, at + 1)) {
                const size_t close = m_text.find('\n', at);
                if ((at == 0 || m_text[at - 1] == '\n') && close != std::string::npos) {
                    m_from = close;
                    return m_text.substr(at, close - at);
                }
                if (close == std::string::npos) break;
            }
            if (m_pid <= 0 || std::chrono::steady_clock::now() > end) return {};
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 100) < 0) return {};
            if (fd.revents & (POLLIN | POLLHUP)) {
                char buffer[4096];
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n <= 0) return {};
                m_text.append(buffer, size_t(n));
            }
        }
    }
    const std::string& Text() const { return m_text; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_text;
    size_t m_from = 0;
};

void BusiestRoomFrame(benchmark::State& state) {
    const std::string home = fs::temp_directory_path() / ("qzbench_room_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home + "/Corvane/gorvosgambit");
    std::ofstream(home + "/script.txt") << Script();
    if (!WriteSave(home + "/Corvane/gorvosgambit")) {
        state.SkipWithError("the save could not be written");
        return;
    }
    for (auto _ : state) {
        Run run(home);
        const std::string first = run.WaitForLine("LevelProbe: frame " + std::to_string(kFirstProbe) + " ");
        const auto from = OwnThreadsNs(run.Pid());
        const std::string last = run.WaitForLine("LevelProbe: frame " + std::to_string(kLastProbe) + " ");
        const auto to = OwnThreadsNs(run.Pid());
        int room = -1;
        std::sscanf(first.c_str(), "LevelProbe: frame %*d heroine %*d %*d camera %*d %*d room %d", &room);
        // The room's kinds met in the measured frames, each enemy of the room once at least.
        std::set<int> kinds;
        for (size_t at = run.Text().find("EnemyProbe: frame "); at != std::string::npos;
             at = run.Text().find("EnemyProbe: frame ", at + 1)) {
            int frame = 0, type = 0;
            char list = 0;
            if (std::sscanf(run.Text().c_str() + at, "EnemyProbe: frame %d list %c type %d", &frame, &list,
                            &type) == 3 &&
                list == 'E' && frame >= kFirstProbe)
                kinds.insert(type);
        }
        int missing = 0;
        for (const demo_level::Object& object : demo_level::kSecondArenaObjects)
            missing += kinds.count(object.type) ? 0 : 1;
        if (first.empty() || last.empty()) {
            state.SkipWithError("the program did not reach the room's probes");
        } else if (room != int(demo_level::kSecondArenaRoom) || missing > 0) {
            state.SkipWithError(("not every enemy of the busiest room: room " + std::to_string(room) + ", " +
                                 std::to_string(missing) + " kinds never met")
                                    .c_str());
        } else {
            // The whole, and the busiest thread's part of it.
            long long total = 0, most = 0;
            for (const auto& [id, ns] : to) {
                const auto before = from.find(id);
                const long long ran = ns - (before == from.end() ? 0 : before->second);
                total += ran;
                most = std::max(most, ran);
            }
            state.SetIterationTime(double(total) * 1e-9 / (kLastProbe - kFirstProbe));
            state.counters["busiest_thread_part"] = total ? double(most) / double(total) : 0.0;
            state.counters["kinds"] = double(kinds.size());
        }
        ::kill(run.Pid(), SIGTERM);
    }
    fs::remove_all(home);
}

} // namespace

BENCHMARK(BusiestRoomFrame)->UseManualTime()->Iterations(1);

QZ_FIGURE_CONST(busiestRoom, "busiest-room-frame-share", "BusiestRoomFrame/iterations:1/manual_time",
                1.0 / 60, "<0.05", "1/60 s frame budget");
