#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "sys/net/net.h"

namespace {

// A listening socket on the loopback, a client connected to it and the connection it accepted, all
// closed when it goes. Open reports failures as fatal: call it under ASSERT_NO_FATAL_FAILURE.
struct ConnectedPair {
    sys::net::Socket listening = sys::net::kInvalidSocket;
    sys::net::Socket client = sys::net::kInvalidSocket;
    sys::net::Socket served = sys::net::kInvalidSocket;

    void Open() {
        listening = sys::net::OpenStream();
        ASSERT_TRUE(sys::net::BindAndListen(listening, "127.0.0.1", 0, 4));
        client = sys::net::OpenStream();
        ASSERT_TRUE(sys::net::Connect(client, "127.0.0.1", sys::net::LocalPort(listening)));
        served = sys::net::Accept(listening, 5000);
        ASSERT_NE(served, sys::net::kInvalidSocket);
    }
    ~ConnectedPair() {
        for (sys::net::Socket socket : {served, client, listening})
            if (socket != sys::net::kInvalidSocket) sys::net::Close(socket);
    }
};

TEST(Net, AddressesParseOnlyAsDottedIpv4) {
    uint32_t a = 0;
    EXPECT_TRUE(sys::net::ParseAddress("127.0.0.1", &a));
    EXPECT_EQ(sys::net::AddressText(a), "127.0.0.1");
    for (const char* bad : {"", "localhost", "1.2.3", "256.0.0.1", "1.2.3.4 "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sys::net::ParseAddress(bad, &a));
    }
    EXPECT_FALSE(sys::net::ParseAddress(nullptr, &a));
}

TEST(Net, AConnectionCarriesBytesBothWaysAndEndsWithZero) {
    sys::net::Socket listening = sys::net::OpenStream();
    ASSERT_TRUE(sys::net::BindAndListen(listening, "127.0.0.1", 0, 4));
    const uint16_t port = sys::net::LocalPort(listening);
    ASSERT_NE(port, 0);
    EXPECT_EQ(sys::net::Accept(listening, 0), sys::net::kInvalidSocket) << "nobody is waiting";

    sys::net::Socket client = sys::net::OpenStream();
    ASSERT_TRUE(sys::net::Connect(client, "127.0.0.1", port));
    uint32_t peer = 0;
    sys::net::Socket served = sys::net::Accept(listening, 5000, &peer);
    ASSERT_NE(served, sys::net::kInvalidSocket);
    EXPECT_EQ(sys::net::AddressText(peer), "127.0.0.1");

    EXPECT_EQ(sys::net::WaitReadable(served, 0), 0) << "nothing sent yet";
    EXPECT_EQ(sys::net::Send(client, "hello", 5), 5);
    EXPECT_EQ(sys::net::WaitReadable(served, 5000), 1);
    char buffer[16] = {};
    EXPECT_EQ(sys::net::Receive(served, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    ASSERT_TRUE(sys::net::SetTimeouts(served, 100, 100));
    EXPECT_EQ(sys::net::Receive(served, buffer, sizeof buffer), -1)
        << "silent peer: the time-out ends the wait";

    sys::net::ShutdownBoth(client);
    sys::net::Close(client);
    EXPECT_EQ(sys::net::WaitReadable(served, 5000), 1) << "the peer's end is there to read";
    EXPECT_EQ(sys::net::Receive(served, buffer, sizeof buffer), 0);
    // Writing to a peer that has gone fails as a value, never as a signal that ends the process.
    int64_t sent = 0;
    for (int i = 0; i < 1000 && sent >= 0; ++i) sent = sys::net::Send(served, "x", 1);
    EXPECT_EQ(sent, -1);
    sys::net::Close(served);

    sys::net::Socket second = sys::net::OpenStream();
    EXPECT_FALSE(sys::net::BindAndListen(second, "127.0.0.1", port, 1)) << "port taken";
    sys::net::Close(second);
    sys::net::Close(listening);
    sys::net::Socket again = sys::net::OpenStream();
    EXPECT_FALSE(sys::net::Connect(again, "127.0.0.1", port)) << "nobody listens any more";
    sys::net::Close(again);
}

TEST(Net, AReceiveNowNeverWaits) {
    ConnectedPair pair;
    ASSERT_NO_FATAL_FAILURE(pair.Open());
    const sys::net::Socket client = pair.client, served = pair.served;
    // With a time-out set, a receive that waited would end it with -1.
    ASSERT_TRUE(sys::net::SetTimeouts(served, 100, 100));
    char buffer[16] = {};
    EXPECT_EQ(sys::net::ReceiveNow(served, buffer, sizeof buffer), sys::net::kWouldBlock) << "nothing sent yet";
    EXPECT_EQ(sys::net::Send(client, "hello", 5), 5);
    ASSERT_EQ(sys::net::WaitReadable(served, 5000), 1);
    EXPECT_EQ(sys::net::ReceiveNow(served, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(sys::net::ReceiveNow(served, buffer, sizeof buffer), sys::net::kWouldBlock) << "all taken";
    sys::net::ShutdownSend(client);
    ASSERT_EQ(sys::net::WaitReadable(served, 5000), 1);
    EXPECT_EQ(sys::net::ReceiveNow(served, buffer, sizeof buffer), 0) << "the peer's end";
    EXPECT_EQ(sys::net::ReceiveNow(sys::net::kInvalidSocket, buffer, sizeof buffer), -1);
}

TEST(Net, ShuttingASocketDownWakesAReceiveWaitingOnIt) {
    ConnectedPair pair;
    ASSERT_NO_FATAL_FAILURE(pair.Open());
    const sys::net::Socket served = pair.served;
    // A time-out far longer than the test: -1 would mean the wait ran out instead of being woken.
    ASSERT_TRUE(sys::net::SetTimeouts(served, 60000, 60000));
    int64_t received = -2;
    std::thread waiting([&] {
        char buffer[16];
        received = sys::net::Receive(served, buffer, sizeof buffer);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sys::net::ShutdownBoth(served);
    waiting.join();
    EXPECT_EQ(received, 0);
}

// A bounded send gives up on a peer that does not read once the time is spent, and delivers to one
// that does.
TEST(Net, ASendWithinATimeEndsWhenThePeerDoesNotRead) {
    ConnectedPair pair;
    ASSERT_NO_FATAL_FAILURE(pair.Open());
    const sys::net::Socket client = pair.client, served = pair.served;
    // Blocking sends here would wait a minute: the bound must come from the call itself.
    ASSERT_TRUE(sys::net::SetTimeouts(served, 60000, 60000));
    const std::string small = "hello";
    EXPECT_EQ(sys::net::SendWithin(served, small.data(), small.size(), 1000), 5);
    char buffer[16] = {};
    EXPECT_EQ(sys::net::Receive(client, buffer, sizeof buffer), 5);
    const std::string big(32u << 20, 'x'); // more than both sides' buffers hold
    EXPECT_EQ(sys::net::SendWithin(served, big.data(), big.size(), 200), -1);
    EXPECT_EQ(sys::net::SendWithin(-1, small.data(), small.size(), 200), -1);
}

} // namespace
