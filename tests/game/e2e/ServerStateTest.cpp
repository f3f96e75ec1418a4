// End to end: the real program, offscreen, on the demo data with a state table whose first state is
// the development server's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resource/qzPakArchive.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/state/qzStateManager.h"
#include "sys/net/net.h"
#include "sys/os/os.h"
#include "tests/support/HttpClient.h"
#include "tests/support/TrickleClient.h"
#include "tools/qzPakWriter.h"
#include "tools/qzStateTableWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The demo data with "Dev Init" made a server state.
bool WriteServerData(const std::string& folder) {
    fs::copy(QZ_DEMO_DATA, folder, fs::copy_options::recursive);
    const std::string path = folder + "/autoload.pak";
    std::vector<uint8_t> bytes(fs::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    std::vector<qzPakEntryView> entries;
    if (!read || !qzPakArchive::Parse(bytes.data(), uint32_t(bytes.size()), kResourceNameMax - 1,
                                      "autoload.pak", &entries))
        return false;
    std::vector<qzStateTableSourceEntry> states = DemoStateTableEntries();
    states[0].kind = kStateKind_Server;
    qzPakWriter pak;
    for (const qzPakEntryView& entry : entries) {
        const std::string name(entry.name, entry.nameLength);
        if (name == "autoload:gamestates.gsb")
            pak.Add(name, WriteStateTable(states));
        else
            pak.Add(name, entry.data, entry.size);
    }
    return pak.WriteFile(path.c_str());
}

uint16_t FreePort() {
    sys::net::Socket s = sys::net::OpenStream();
    const uint16_t port = sys::net::BindAndListen(s, "127.0.0.1", 0, 1) ? sys::net::LocalPort(s) : 0;
    sys::net::Close(s);
    return port;
}

using http_test::Curl;

// Standard error read so far into text; false when the program closed it before the line came.
bool WaitForLine(int fd, std::string* text, const std::string& line) {
    char buffer[4096];
    while (text->find(line) == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text->append(buffer, size_t(n));
    }
    return true;
}

// The program started on the server data in a folder of its own, its standard error read through a
// pipe.
struct ServerProgram {
    std::string root;
    uint16_t port = 0;
    pid_t pid = -1;
    int errorFd = -1;
    std::string log;

    // Copies the program and the data, and starts it; true once it listens.
    bool Start(const char* name) {
        const char* base = std::getenv("QZ_TEST_TMP");
        root = std::string(base ? base : "/tmp") + "/" + name + "_" + std::to_string(::getpid());
        fs::remove_all(root);
        fs::create_directories(root + "/bin");
        fs::copy_file(QZ_GAME_PROGRAM, root + "/bin/gorvosgambit");
        port = FreePort();
        if (!WriteServerData(root + "/data") || port == 0) return false;

        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("SDL_VIDEODRIVER=", 0) && entry.rfind("SDL_AUDIODRIVER=", 0) &&
                entry.rfind("XDG_DATA_HOME=", 0))
                env.push_back(entry);
        }
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("XDG_DATA_HOME=" + root + "/home");
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string program = root + "/bin/gorvosgambit", option = "-serverport",
                          value = std::to_string(port);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()),
                        const_cast<char*>(value.c_str()), nullptr};
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        errorFd = fds[0];
        if (spawned != 0) pid = -1;
        return pid > 0 && WaitForLine(errorFd, &log, "qzGameServer : Listening on port " + value + "\n");
    }
    // Sends SIGTERM and waits for the end; the exit status.
    int Terminate() {
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        WaitForLine(errorFd, &log, "\x01never\x01"); // to the end of standard error
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        pid = -1;
        return status;
    }
    void ExpectACleanEnd(int status) const {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << log;
        EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
        EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    }
    ~ServerProgram() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (errorFd >= 0) ::close(errorFd);
        if (!root.empty()) fs::remove_all(root);
    }
};

TEST(ServerState, TheProgramServesUntilKilledAndEndsOnSigterm) {
    ServerProgram program;
    const bool listening = program.Start("server_state_test");
    ASSERT_TRUE(listening) << program.log;
    const uint16_t port = program.port;
    EXPECT_NE(Curl(port, "/test").find("Hello from qzEngine!"), std::string::npos);
    EXPECT_EQ(Curl(port, "/kill"), "");
    // The server closes its socket once it has answered the kill.
    bool closed = false;
    for (int i = 0; i < 3000 && !closed; ++i) {
        sys::net::Socket s = sys::net::OpenStream();
        closed = !sys::net::Connect(s, "127.0.0.1", port);
        sys::net::Close(s);
        if (!closed) sys::Sleep(10);
    }
    EXPECT_TRUE(closed);
    program.ExpectACleanEnd(program.Terminate());
}

TEST(ServerState, SigtermEndsTheProgramWhileAClientTrickles) {
    ServerProgram program;
    ASSERT_TRUE(program.Start("server_trickle_test")) << program.log;
    // A byte every 200 ms: the request would take half a minute, well past the server's deadline.
    TrickleClient client(program.port,
                         "POST /test HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                         "Content-Length: 100\r\n\r\n" + std::string(100, 'b'),
                         200);
    ASSERT_TRUE(client.WaitSent(3));
    program.ExpectACleanEnd(program.Terminate());
    // The stop, not the request's deadline, ended the receive: the deadline would log its own line, and
    // the client had more to send.
    EXPECT_EQ(program.log.find("not whole within"), std::string::npos) << program.log;
    EXPECT_LT(client.Sent(), client.Size());
    EXPECT_NE(program.log.find("qzGameServer : Stopped while receiving from 127.0.0.1\n"), std::string::npos)
        << program.log;
}

} // namespace
