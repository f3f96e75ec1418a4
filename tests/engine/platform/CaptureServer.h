// A Python capture server on 127.0.0.1 at a free port: it keeps every request's raw bytes (head and
// Content-Length body, or up to the peer's close) in a numbered file and answers with a fixed reply.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/os/os.h"

// Lets a test see the exact bytes a client put on the wire. The constructor writes a script into
// the folder, spawns it with its standard output on a pipe, and blocks until the child prints the
// port it bound. From then on the two processes share only the folder: the child stores request i
// as i.bin and then creates i.done, and Requests polls for those markers. The destructor ends the
// child. Check Port() before use, because it stays 0 when startup fails.
extern char** environ;

class CaptureServer {
public:
    // The reply: a status line and 300 bytes, so that a reader needs several pieces.
    static std::string Reply() { return "HTTP/1.0 200 OK\r\n\r\n" + std::string(300, 'r'); }

    // Requests finds files by number alone, so the folder must hold none from an earlier server.
    // An early return leaves m_pid at -1 and m_port at 0.
    explicit CaptureServer(const std::string& folder) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        const std::string script = folder + "/capture.py";
        FILE* f = std::fopen(script.c_str(), "w");
        if (!f) return;
        std::fputs(kScript, f);
        std::fclose(f);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string python = "python3";
        char* argv[] = {python.data(), const_cast<char*>(script.c_str()), const_cast<char*>(folder.c_str()),
                        nullptr};
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent has closed its write end, so a child that dies before printing gives end of
        // file here instead of a hang.
        char line[32] = {};
        FILE* in = ::fdopen(out[0], "r");
        if (in && std::fgets(line, sizeof line, in)) m_port = uint16_t(std::atoi(line));
        if (in) std::fclose(in);
    }
    ~CaptureServer() {
        // The guard matters: kill with -1 would signal every process this user may signal. The
        // wait reaps the child so that no zombie stays behind.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    uint16_t Port() const { return m_port; }
    // The requests kept so far, in arrival order; waits (up to 20 s) until there are at least n.
    std::vector<std::string> Requests(size_t n) const {
        std::vector<std::string> out;
        for (int tries = 0; tries < 2000; ++tries) {
            out.clear();
            // Counts markers from 0 up to the first gap. With only 0.done present and n = 2 it
            // sleeps and starts again; after the last try it returns the one request, so callers
            // must check the size.
            for (size_t i = 0;; ++i) {
                const std::string path = m_folder + "/" + std::to_string(i) + ".done";
                if (!std::filesystem::exists(path)) break;
                out.push_back(ReadAll(m_folder + "/" + std::to_string(i) + ".bin"));
            }
            if (out.size() >= n) break;
            sys::Sleep(10);
        }
        return out;
    }

private:
    static std::string ReadAll(const std::string& path) {
        std::string s;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return s;
        int c;
        while ((c = std::fgetc(f)) != EOF) s.push_back(char(c));
        std::fclose(f);
        return s;
    }

    // Connections are handled one at a time, so the counter needs no lock. If the blank line
    // starts at byte 40 and Content-Length is 5, reading goes on to 40 + 4 + 5 = 49 bytes; without
    // that header the body counts as 0. The .bin is closed before the .done is created, so a
    // marker means a complete file. The reply must stay equal to Reply().
    static constexpr const char* kScript = R"PY(
import os, re, socketserver, sys
folder = sys.argv[1]
counter = [0]
class Keep(socketserver.BaseRequestHandler):
    def handle(self):
        data = b''
        while True:
            end = data.find(b'\r\n\r\n')
            if end >= 0:
                m = re.search(rb'Content-Length: *(\d+)', data[:end])
                if len(data) >= end + 4 + (int(m.group(1)) if m else 0):
                    break
            piece = self.request.recv(4096)
            if not piece:
                break
            data += piece
        n = counter[0]
        counter[0] += 1
        with open(os.path.join(folder, '%d.bin' % n), 'wb') as f:
            f.write(data)
        open(os.path.join(folder, '%d.done' % n), 'w').close()
        try:
            self.request.sendall(b'HTTP/1.0 200 OK\r\n\r\n' + b'r' * 300)
        except OSError:
            pass
server = socketserver.TCPServer(('127.0.0.1', 0), Keep)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

    std::string m_folder;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};
