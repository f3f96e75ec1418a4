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

TEST(ServerState, TheProgramServesUntilKilledAndEndsOnSigterm) {
    const char* base = std::getenv("QZ_TEST_TMP");
    const std::string root =
        std::string(base ? base : "/tmp") + "/server_state_test_" + std::to_string(::getpid());
    fs::remove_all(root);
    fs::create_directories(root + "/bin");
    fs::copy_file(QZ_GAME_PROGRAM, root + "/bin/gorvosgambit");
    ASSERT_TRUE(WriteServerData(root + "/data"));
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);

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
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = root + "/bin/gorvosgambit", option = "-serverport",
                      value = std::to_string(port);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()),
                    const_cast<char*>(value.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);

    std::string log;
    const bool listening = WaitForLine(fds[0], &log, "qzGameServer : Listening on port " + value + "\n");
    EXPECT_TRUE(listening) << log;
    if (listening) {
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
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    WaitForLine(fds[0], &log, "\x01never\x01"); // to the end of standard error
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << log;
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    fs::remove_all(root);
}

} // namespace
