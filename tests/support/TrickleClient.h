// A slow client of the development server: on its own thread it sends a request a byte at a time, a
// pause apart, until all of it is out or the server answers or closes the connection; then it reads
// the answer to its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "sys/net/net.h"
#include "sys/os/os.h"

class TrickleClient {
public:
    TrickleClient(uint16_t port, std::string text, uint32_t pauseMs) : m_text(std::move(text)) {
        m_socket = sys::net::OpenStream();
        m_connected = sys::net::Connect(m_socket, "127.0.0.1", port);
        // Bounds the reading of an answer that never comes.
        sys::net::SetTimeouts(m_socket, 30000, 30000);
        m_thread = std::thread([this, pauseMs] { Run(pauseMs); });
    }
    ~TrickleClient() {
        m_quit = true;
        Join();
    }

    bool Connected() const { return m_connected; }
    size_t Size() const { return m_text.size(); }
    size_t Sent() const { return m_sent; }
    // True once `count` bytes are out; false when the connection ended first (or after ten seconds).
    bool WaitSent(size_t count) const {
        for (int i = 0; i < 2000 && m_sent < count && !m_ended; ++i) sys::Sleep(5);
        return m_sent >= count;
    }
    // What the server answered, once the connection has ended.
    const std::string& Join() {
        if (m_thread.joinable()) m_thread.join();
        return m_answer;
    }

private:
    void Run(uint32_t pauseMs) {
        // An answer (or the server's end) waiting to be read stops the sending.
        while (m_connected && !m_quit && m_sent < m_text.size() && sys::net::WaitReadable(m_socket, 0) == 0) {
            if (sys::net::Send(m_socket, m_text.data() + m_sent, 1) != 1) break;
            ++m_sent;
            sys::Sleep(pauseMs);
        }
        char buffer[4096];
        int64_t n;
        while (m_connected && !m_quit && (n = sys::net::Receive(m_socket, buffer, sizeof buffer)) > 0)
            m_answer.append(buffer, size_t(n));
        m_ended = true;
        sys::net::Close(m_socket);
    }

    std::string m_text;
    sys::net::Socket m_socket = sys::net::kInvalidSocket;
    bool m_connected = false;
    std::atomic<size_t> m_sent{0};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_quit{false};
    std::string m_answer;
    std::thread m_thread;
};
