// The platform services: "/UpdatePlayers" requests on loopback against a minimal server that accepts,
// reads the request, writes the same answer bytes and closes; and a save job's step (temporary file,
// flush, rename) against a plain write with a flush of the one file it writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/qzBench.h"
#include "engine/core/qzLog.h"
#include "engine/platform/SaveWriteJob.h"
#include "engine/platform/ScanSaveSlotsJob.h"
#include "engine/platform/qzGameServer.h"
#include "engine/platform/qzProfile.h"
#include "sys/net/net.h"
#include "sys/os/os.h"
#include "tools/qzSaveFileWriter.h"

namespace {

constexpr uint32_t kPlayer = 3;

void Quiet(const char*) {}

std::string Word(uint32_t w) {
    const char bytes[4] = {char(w >> 24), char(w >> 16), char(w >> 8), char(w)};
    return std::string(bytes, 4);
}

std::string UpdateRequest() {
    std::string body = Word(kPlayer);
    for (uint32_t w = 0; w < 7; ++w) body += Word(100 + w);
    return "POST /UpdatePlayers HTTP/1.0\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One client request: connect, send, read until the server closes; the bytes answered.
size_t Exchange(uint16_t port, const std::string& request) {
    sys::net::Socket s = sys::net::OpenStream();
    size_t answered = 0;
    if (sys::net::Connect(s, "127.0.0.1", port) && sys::net::Send(s, request.data(), request.size()) >= 0) {
        char buffer[4096];
        int64_t n;
        while ((n = sys::net::Receive(s, buffer, sizeof buffer)) > 0) answered += size_t(n);
    }
    sys::net::Close(s);
    return answered;
}

void RegisterAll(ServerPlayerRecord* players) {
    for (uint32_t i = 0; i < kServerMaxPlayers; ++i) {
        players[i].id = i;
        for (uint32_t w = 0; w < 7; ++w) players[i].state[w] = i * 7 + w;
    }
}

void ServerUpdatePlayers(benchmark::State& state) {
    qzSetPrintHook(&Quiet);
    static ServerPlayerRecord players[kServerMaxPlayers];
    RegisterAll(players);
    SetServerPlayerTable(players);
    GameServerSettings settings;
    settings.port = 0;
    SetGameServerSettings(settings);
    auto* server = new qzGameServer();
    server->AddRoute("/UpdatePlayers", &UpdatePlayersHandler);
    std::thread thread([server] { server->Run(); });
    for (int i = 0; i < 2000 && !server->ListeningPort(); ++i) sys::Sleep(1);
    const uint16_t port = server->ListeningPort();
    const std::string request = UpdateRequest();
    size_t answered = 0;
    for (auto _ : state) answered = Exchange(port, request);
    if (answered != 4 + 63 * 32) state.SkipWithError("the answer was not 63 players");
    SetServerKillFlag(true);
    thread.join();
    server->Release();
    SetServerPlayerTable(nullptr);
    SetGameServerSettings(GameServerSettings());
    qzSetPrintHook(nullptr);
}

// Accepts, reads the whole request, writes the fixed answer and closes: no parsing, no routing.
void ServerMinimalReference(benchmark::State& state) {
    ServerPlayerRecord players[kServerMaxPlayers];
    RegisterAll(players);
    std::string answer = Word(63);
    for (uint32_t i = 0; i < kServerMaxPlayers; ++i) {
        if (i == kPlayer) continue;
        answer += Word(i);
        for (uint32_t w = 0; w < 7; ++w) answer += Word(players[i].state[w]);
    }
    const std::string request = UpdateRequest();
    sys::net::Socket listening = sys::net::OpenStream();
    if (!sys::net::BindAndListen(listening, "127.0.0.1", 0, 10)) return state.SkipWithError("cannot listen");
    const uint16_t port = sys::net::LocalPort(listening);
    std::atomic<bool> stop{false};
    std::thread thread([&] {
        std::vector<char> buffer(4096);
        while (!stop) {
            const sys::net::Socket client = sys::net::Accept(listening, 100);
            if (client == sys::net::kInvalidSocket) continue;
            size_t got = 0;
            int64_t n;
            while (got < request.size() && (n = sys::net::Receive(client, buffer.data(), buffer.size())) > 0)
                got += size_t(n);
            sys::net::Send(client, answer.data(), answer.size());
            sys::net::Close(client);
        }
    });
    size_t answered = 0;
    for (auto _ : state) answered = Exchange(port, request);
    if (answered != answer.size()) state.SkipWithError("the answer was not 63 players");
    stop = true;
    thread.join();
    sys::net::Close(listening);
}

struct SaveFolder {
    std::string root;
    std::string icon;
    std::vector<uint8_t> iconBytes;
    SaveFolder() {
        const char* base = std::getenv("QZ_TEST_TMP");
        root = std::string(base && *base ? base : "/tmp") + "/qzbench_save_" + std::to_string(getpid());
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        sys::CreateDirectories(sys::UserFolder().c_str());
        icon = root + "/SAVEICON0.png";
        iconBytes.assign(6000, 0x5A);
        qzSaveFileWriter::WriteFile(icon, iconBytes);
        // Like every save after a game's first, the job finds the thumbnail already holding the icon
        // and writes the save file alone.
        qzSaveFileWriter::WriteFile(LocalThumbPath(0), iconBytes);
    }
    ~SaveFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void SaveJobStep(benchmark::State& state) {
    SaveFolder folder;
    qzProfileManager::Init();
    qzProfile* profile = qzProfileManager::Profile();
    const std::vector<uint8_t> block = qzSaveFileWriter::PatternBlock(1);
    const ino_t thumb = Inode(LocalThumbPath(0));
    for (auto _ : state) {
        SaveWriteJob job(profile, block.data(), "bench");
        job.thumbnailName = folder.icon.c_str();
        job.Step();
        if (job.result != ProfileJob::kResult_Succeeded) state.SkipWithError("the save failed");
    }
    // The reference writes the save file alone: a job that replaced the thumbnail too did more.
    if (thumb == 0 || Inode(LocalThumbPath(0)) != thumb) state.SkipWithError("the job rewrote the thumbnail");
    qzProfileManager::Shutdown();
}

// A plain save of the file the job writes: truncated, rewritten and flushed in place, so the figure
// measures the job's own work (its temporary, its rename, its look at the thumbnail) over the write.
bool PlainWrite(const std::string& path, const std::vector<uint8_t>& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, data.data(), data.size()) == ssize_t(data.size());
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

void SavePlainWrite(benchmark::State& state) {
    SaveFolder folder;
    const std::vector<uint8_t> file = qzSaveFileWriter::Build("bench", qzSaveFileWriter::PatternBlock(1));
    const std::string path = LocalSavePath(0);
    for (auto _ : state) {
        if (!PlainWrite(path, file)) state.SkipWithError("a plain write failed");
    }
}

} // namespace

BENCHMARK(ServerUpdatePlayers)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(ServerMinimalReference)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SaveJobStep)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SavePlainWrite)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// Requests a second against the minimal server's: its time per request over ours.
QZ_FIGURE(serverRequests, "server-update-players-vs-minimal",
          "ServerMinimalReference/min_time:1.000/real_time", "ServerUpdatePlayers/min_time:1.000/real_time",
          ">=0.8", "minimal accept-read-write-close server");
QZ_FIGURE(saveStep, "save-job-vs-plain-write", "SaveJobStep/min_time:1.000/real_time",
          "SavePlainWrite/min_time:1.000/real_time", "<=1.5",
          "plain write of the same file with the same flush");
