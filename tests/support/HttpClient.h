// The development server's test client: curl posting as the game's tools do (HTTP/1.0, a form body
// with its two headers and nothing else), and the output of a shell command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace http_test {

// The command's standard output; empty when it cannot be started.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

// The whole response (status line and headers first) to a post to path on the local port: an empty
// body, or the bodySize bytes of bodyFile.
inline std::string Curl(uint16_t port, const std::string& path, size_t bodySize = 0,
                        const std::string& bodyFile = "") {
    const std::string data = bodyFile.empty() ? std::string("''") : "@" + bodyFile;
    return RunCommand("curl -s -i --http0.9 --http1.0 -H 'Content-Type: application/x-www-form-urlencoded'"
                      " -H 'Content-Length: " +
                      std::to_string(bodySize) + "' -H 'Host:' -H 'User-Agent:' -H 'Accept:' --data-binary " +
                      data + " 'http://127.0.0.1:" + std::to_string(port) + path + "'");
}

} // namespace http_test
