/*
 * Runs a ServerWorld against real loopback sockets and checks that entering it starts a server and
 * that deleting it brings that server to an end, be it idle, refused its port or in the middle of
 * a request. The fixture publishes a task pool through the engine services before a world is made,
 * and each test sets the port in the global settings before OnEnter. As the server works on
 * another thread, the tests poll with a bounded wait for its port, its log line or its serving
 * flag before they go on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzTaskPool.h"
#include "engine/platform/qzGameServer.h"
#include "engine/state/ServerWorld.h"
#include "sys/net/net.h"
#include "sys/os/os.h"
#include "tests/support/HttpClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TrickleClient.h"

namespace {

using http_test::Curl;

class ServerWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool = new qzTaskPool(2);
        ASSERT_TRUE(pool->Start());
        // The services get the address of this member, not the pool itself, so the entry has to be
        // cleared before the pool is deleted.
        qzEngineServices::Get().taskPool = &pool;
    }
    void TearDown() override {
        qzEngineServices::Get().taskPool = nullptr;
        pool->Stop();
        delete pool;
        // The settings are global: without this, one test's port and timeout would carry over into
        // the next.
        SetGameServerSettings(GameServerSettings());
    }
    static void UsePort(uint16_t port, uint32_t timeoutMs = GameServerSettings().timeoutMs) {
        GameServerSettings settings;
        settings.port = port;
        settings.timeoutMs = timeoutMs;
        SetGameServerSettings(settings);
    }
    // Polls up to 2000 times with 5 ms between, so about ten seconds at most, and returns 0 if the
    // server never listened; callers must check for that.
    static uint16_t WaitForPort(const ServerWorld& world) {
        for (int i = 0; i < 2000 && !world.server->ListeningPort(); ++i) sys::Sleep(5);
        return world.server->ListeningPort();
    }

    qzTaskPool* pool = nullptr;
};

TEST_F(ServerWorldTest, TheWorldRunsTheServerUntilItIsLeft) {
    UsePort(0);
    auto* world = new ServerWorld();
    EXPECT_EQ(ServerPlayerTable(), world->players);
    for (const ServerPlayerRecord& record : world->players) EXPECT_EQ(record.id, kServerFreePlayer);
    world->OnEnter();
    ASSERT_NE(world->server, nullptr);
    const uint16_t port = WaitForPort(*world);
    ASSERT_NE(port, 0);
    EXPECT_NE(Curl(port, "/test").find("Hello from qzEngine!"), std::string::npos);
    // The reply is a binary id of four bytes, high byte first. The explicit length is needed
    // because a plain literal would end at its first zero and compare as empty.
    EXPECT_EQ(Curl(port, "/registerplayer"), std::string("\0\0\0\0", 4));
    // The table is the server thread's while it runs: the next registration reads it there.
    EXPECT_EQ(Curl(port, "/registerplayer"), std::string("\0\0\0\1", 4));
    world->UpdateState();
    EXPECT_EQ(ServerLogCount(), 0u) << "the update frees the server log";

    qzGameServer* server = world->server;
    // This extra reference keeps the server object readable after the world is gone, so that its
    // running flag can be checked; the Release below gives it back.
    server->AddRef();
    delete world; // returns once the server has ended
    EXPECT_EQ(server->running, 0);
    EXPECT_EQ(ServerPlayerTable(), nullptr);
    server->Release();
    sys::net::Socket s = sys::net::OpenStream();
    EXPECT_FALSE(sys::net::Connect(s, "127.0.0.1", port)) << "nobody listens any more";
    sys::net::Close(s);
}

TEST_F(ServerWorldTest, LeavingReturnsWhenThePortWasTaken) {
    // Binding to port 0 takes a free port, which UsePort then hands to the world, so its own
    // listen is bound to fail.
    sys::net::Socket taken = sys::net::OpenStream();
    ASSERT_TRUE(sys::net::BindAndListen(taken, "127.0.0.1", 0, 1));
    UsePort(sys::net::LocalPort(taken));
    LogCapture log;
    auto* world = new ServerWorld();
    world->OnEnter();
    delete world;
    // TearDown stops the same pool again, so a second Stop has to be harmless.
    pool->Stop(); // the server's task has run by now
    sys::net::Close(taken);
    EXPECT_TRUE(log.Contains("qzGameServer : Cannot listen on 127.0.0.1:"));
}

TEST_F(ServerWorldTest, AServerThatCouldNotListenSendsNothingToThePortsHolder) {
    sys::net::Socket taken = sys::net::OpenStream();
    ASSERT_TRUE(sys::net::BindAndListen(taken, "127.0.0.1", 0, 4));
    UsePort(sys::net::LocalPort(taken));
    LogCapture log;
    auto* world = new ServerWorld();
    world->OnEnter();
    ASSERT_NE(world->server, nullptr);
    // Waiting for the message makes sure that the listen has failed before the world is deleted;
    // otherwise the test could pass without reaching that case.
    for (int i = 0; i < 2000 && !log.Contains("qzGameServer : Cannot listen on 127.0.0.1:"); ++i) sys::Sleep(5);
    ASSERT_TRUE(log.Contains("qzGameServer : Cannot listen on 127.0.0.1:"));
    delete world;
    // A post would have connected before the world was gone: its connection would wait to be taken.
    const sys::net::Socket posted = sys::net::Accept(taken, 0);
    EXPECT_EQ(posted, sys::net::kInvalidSocket) << "the port's holder was sent a request";
    sys::net::Close(posted);
    sys::net::Close(taken);
}

TEST_F(ServerWorldTest, LeavingEndsARequestStillArriving) {
    UsePort(0, 600000); // only the leaving can end it
    auto* world = new ServerWorld();
    world->OnEnter();
    ASSERT_NE(world->server, nullptr);
    const uint16_t port = WaitForPort(*world);
    ASSERT_NE(port, 0);
    TrickleClient client(port, "POST /test HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                               "Content-Length: 100\r\n\r\n" + std::string(100, 'b'),
                         20);
    ASSERT_TRUE(client.WaitSent(3));
    // Serving is set from the server's side, so bytes sent by the client do not yet prove that the
    // request is being read.
    for (int i = 0; i < 2000 && !world->server->Serving(); ++i) sys::Sleep(5);
    ASSERT_TRUE(world->server->Serving());
    // Capturing starts only here, so the message checked below must come from the leaving.
    LogCapture log;
    delete world; // returns once the server has ended
    EXPECT_EQ(client.Join(), "") << "dropped unanswered";
    EXPECT_LT(client.Sent(), client.Size()) << "the server ended before the client was done";
    EXPECT_TRUE(log.Contains("qzGameServer : Stopped while receiving from 127.0.0.1\n"));
}

} // namespace
