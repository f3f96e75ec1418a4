#include <gtest/gtest.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/qzGameServer.h"
#include "sys/net/net.h"
#include "sys/os/os.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/HttpClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TrickleClient.h"

namespace {

std::string Words(std::initializer_list<uint32_t> words) {
    std::string out;
    for (uint32_t w : words) {
        const char bytes[4] = {char(w >> 24), char(w >> 16), char(w >> 8), char(w)};
        out.append(bytes, 4);
    }
    return out;
}

const std::string kPage =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nHello from qzEngine!<form method=\"POST\">"
    "<textarea name=\"data\"></textarea><input type=\"submit\"></form>\r\n";
const std::string kError = "HTTP/1.0 505 OK\r\nContent-Type: text/plain\r\n\r\n505 Internal Server Error\r\n";
const std::string kNotFound = "HTTP/1.0 404 OK\r\nContent-Type: text/plain\r\n\r\n404 Page Not Found\r\n";
const std::string kHeadTooLarge = "HTTP/1.0 431 Request Header Fields Too Large\r\nContent-Type: text/plain\r\n\r\n"
                                  "431 Request Header Fields Too Large\r\n";
const std::string kPathTooLong = "HTTP/1.0 414 URI Too Long\r\nContent-Type: text/plain\r\n\r\n414 URI Too Long\r\n";

// A request to path with the two headers and the body.
std::string Request(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

class qzGameServerTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        players.fill(ServerPlayerRecord{
            kServerFreePlayer,
            {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}});
        SetServerPlayerTable(players.data());
    }
    void TearDown() override {
        Stop();
        SetServerPlayerTable(nullptr);
        SetGameServerSettings(GameServerSettings());
        FreeServerLog();
        PlatformTest::TearDown();
    }

    // Starts a server on a free port of 127.0.0.1 and waits until it listens (unless it is to fail).
    void Start(uint32_t timeoutMs = 5000, uint16_t portToUse = 0, bool wait = true) {
        GameServerSettings settings;
        settings.port = portToUse;
        settings.timeoutMs = timeoutMs;
        SetGameServerSettings(settings);
        server = new qzGameServer();
        server->AddRoute("/RegisterPlayer", &RegisterPlayerHandler);
        server->AddRoute("/UnregisterPlayer", &UnregisterPlayerHandler);
        server->AddRoute("/UpdatePlayers", &UpdatePlayersHandler);
        thread = std::thread([this] { server->Run(); });
        for (int i = 0; wait && i < 2000 && !server->ListeningPort(); ++i) sys::Sleep(5);
        port = server->ListeningPort();
    }
    void Stop() {
        if (!server) return;
        SetServerKillFlag(true);
        if (thread.joinable()) thread.join();
        server->Release();
        server = nullptr;
    }

    // curl as a test client sends it: HTTP/1.0, the two headers in order and nothing else.
    std::string Curl(const std::string& path, const std::string& body) {
        const std::string bodyFile = root + "/body";
        qzSaveFileWriter::WriteFile(bodyFile, std::vector<uint8_t>(body.begin(), body.end()));
        return http_test::Curl(port, path, body.size(), bodyFile);
    }
    // A client that posts an 8 MiB echo with a small receive buffer and does not read it: once the echo
    // has begun, the server's send waits on it. Left open for the test to close.
    void PostAndDoNotRead(sys::net::Socket s) {
        const std::string request = Request("/test", std::string(8u << 20, 'b'));
        const int small = 4096;
        ASSERT_EQ(::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
        ASSERT_TRUE(sys::net::Connect(s, "127.0.0.1", port));
        ASSERT_EQ(sys::net::Send(s, request.data(), request.size()), int64_t(request.size()));
        ASSERT_EQ(sys::net::WaitReadable(s, 30000), 1) << "the echo has begun";
    }
    // A raw client: sends the pieces with a pause between them (then, when told, ends its side), and
    // reads until the server closes.
    std::string Raw(const std::vector<std::string>& pieces, uint32_t pauseMs, bool endSending = false) {
        sys::net::Socket s = sys::net::OpenStream();
        EXPECT_TRUE(sys::net::Connect(s, "127.0.0.1", port));
        for (const std::string& piece : pieces) {
            sys::net::Send(s, piece.data(), piece.size());
            sys::Sleep(pauseMs);
        }
        if (endSending) ::shutdown(s, SHUT_WR);
        std::string out;
        char buffer[4096];
        int64_t n;
        while ((n = sys::net::Receive(s, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
        sys::net::Close(s);
        return out;
    }
    // Sends text from a thread of its own (sending stops where the server stops reading) while this one
    // reads the answer to its end.
    std::string SendWhileReading(const std::string& text) {
        sys::net::Socket s = sys::net::OpenStream();
        EXPECT_TRUE(sys::net::Connect(s, "127.0.0.1", port));
        std::thread sender([&] { sys::net::Send(s, text.data(), text.size()); });
        std::string out;
        char buffer[4096];
        int64_t n;
        while ((n = sys::net::Receive(s, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
        sys::net::ShutdownBoth(s);
        sender.join();
        sys::net::Close(s);
        return out;
    }
    // A raw client that sends the whole text, then reads the answer to its end, each receive waiting
    // timeoutMs at most (a wait that runs out ends the answer there).
    std::string AnswerWithin(const std::string& text, uint32_t timeoutMs) {
        sys::net::Socket s = sys::net::OpenStream();
        EXPECT_TRUE(sys::net::Connect(s, "127.0.0.1", port));
        EXPECT_TRUE(sys::net::SetTimeouts(s, timeoutMs, timeoutMs));
        sys::net::Send(s, text.data(), text.size());
        std::string out;
        char buffer[4096];
        int64_t n;
        while ((n = sys::net::Receive(s, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
        sys::net::Close(s);
        return out;
    }
    bool WaitServing() const {
        for (int i = 0; i < 2000 && !server->Serving(); ++i) sys::Sleep(5);
        return server->Serving();
    }
    bool WaitEnded() const {
        for (int i = 0; i < 6000 && sys::AtomicLoad(server->running); ++i) sys::Sleep(5);
        return !sys::AtomicLoad(server->running);
    }
    void Register(uint32_t index, std::initializer_list<uint32_t> state) {
        players[index].id = index;
        uint32_t w = 0;
        for (uint32_t v : state) players[index].state[w++] = v;
    }

    std::array<ServerPlayerRecord, kServerMaxPlayers> players;
    qzGameServer* server = nullptr;
    std::thread thread;
    uint16_t port = 0;
};

// The table is the server thread's while it runs: the test reads and changes it only between runs,
// the join ordering its accesses after the server's.
TEST_F(qzGameServerTest, PlayersRegisterUpdateAndUnregister) {
    Start();
    ASSERT_NE(port, 0);
    LogCapture log;
    EXPECT_EQ(Curl("/RegisterPlayer", Words({0})), Words({0}));
    EXPECT_EQ(Curl("/REGISTERPLAYER/", Words({0})), Words({1})) << "no case, one trailing slash";
    Stop();
    EXPECT_EQ(players[1].id, 1u);
    EXPECT_TRUE(log.Contains("RegisterPlayer: 1\n"));

    players[0].id = kServerFreePlayer;
    Register(3, {});
    Register(5, {50, 51, 52, 53, 54, 55, 56});
    Start();
    const std::string answer = Curl("/UpdatePlayers", Words({3, 30, 31, 32, 33, 34, 35, 36}));
    EXPECT_EQ(answer.size(), 68u);
    EXPECT_EQ(answer, Words({2, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                             0xFFFFFFFFu, 0xFFFFFFFFu, 5, 50, 51, 52, 53, 54, 55, 56}));

    struct Case {
        const char* path;
        std::string body;
        const char* line;
    };
    const Case cases[] = {
        {"/UpdatePlayers", Words({3, 1}), "Unable to update player: 3, the request holds 8 of 32 bytes!\n"},
        {"/UpdatePlayers", "ab", "Unable to update player, the request holds no player ID!\n"},
        {"/UpdatePlayers", Words({64}), "Unable to update player: 64, invalid player ID!\n"},
        {"/UpdatePlayers", Words({7}), "Player 7 tried to retrieve world state, but was not registered!\n"},
        {"/UnregisterPlayer", Words({70}), "Unable to unregister player: 70, invalid player ID!\n"},
        {"/UnregisterPlayer", Words({7}), "Unable to unregister player: 7, was not marked active!\n"},
        {"/UnregisterPlayer", "", "Unable to unregister player, the request holds no player ID!\n"},
        {"/UnregisterPlayer", Words({5}), "Player 5 unregistered.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        EXPECT_EQ(Curl(c.path, c.body), "") << "no answer";
        EXPECT_EQ(log.Lines().back(), c.line);
    }
    Stop();
    EXPECT_EQ(players[3].state[0], 30u);
    EXPECT_EQ(players[3].state[6], 36u);
    EXPECT_EQ(players[5].id, kServerFreePlayer);
    EXPECT_EQ(players[3].state[1], 31u) << "a short update changes nothing";
}

TEST_F(qzGameServerTest, TheSixtyFifthPlayerGetsNoAnswer) {
    for (uint32_t i = 0; i < kServerMaxPlayers; ++i) Register(i, {});
    Start();
    LogCapture log;
    EXPECT_EQ(Curl("/RegisterPlayer", Words({0})), "");
    EXPECT_EQ(log.Lines().back(), "Unable to register player, max players reached!\n");
    EXPECT_GE(ServerLogCount(), 1u);
    FreeServerLog();
    EXPECT_EQ(ServerLogCount(), 0u);
}

TEST_F(qzGameServerTest, FixedRepliesAndMalformedRequests) {
    Start();
    LogCapture log;
    EXPECT_EQ(Curl("/test", "data=1"), kPage + "data=1");
    EXPECT_EQ(Curl("/nothing/here", ""), kNotFound);
    EXPECT_EQ(
        http_test::RunCommand("curl -s -i --http0.9 http://127.0.0.1:" + std::to_string(port) + "/test"),
        kError)
        << "a GET";
    EXPECT_TRUE(log.Contains("qzGameServer : Malformed request received from 127.0.0.1\n"));
    const std::string swapped = "POST /test HTTP/1.0\r\nContent-Length: 0\r\nContent-Type: "
                                "application/x-www-form-urlencoded\r\n\r\n";
    EXPECT_EQ(Raw({swapped}, 0), kError) << "headers out of order";
    const std::string huge = "POST /test HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 52428801\r\n\r\n";
    EXPECT_EQ(Raw({huge}, 0), kError) << "over the cap at once";
    EXPECT_EQ(Raw({"POST /te"}, 0, true), kError) << "the peer's end completes a request";
    EXPECT_EQ(Raw({"POST /test HTTP/1.0\r\nContent-Type: "
                   "application/x-www-form-urlencoded\r\nContent-Length: 9\r\n\r\nabc"},
                  0, true),
              kPage + "abc")
        << "the body is what arrived";
}

TEST_F(qzGameServerTest, ABodyInPiecesIsCollectedWhole) {
    Start();
    std::string body(1500, 0);
    for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
    const std::string head = "POST /test HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 1500\r\n\r\n";
    // Pieces that split the head, then the body in three.
    EXPECT_EQ(Raw({head.substr(0, 30), head.substr(30), body.substr(0, 100), body.substr(100, 700),
                   body.substr(800)},
                  30),
              kPage + body);
}

TEST_F(qzGameServerTest, AReplyArrivesWholeWhateverItsSizeAgainstOnePiece) {
    Start();
    // The echoed page is sent a piece at a time: replies just under, at and over one piece, and of several.
    const size_t fits = qzGameServer::kPieceSize - kPage.size();
    for (size_t size : {size_t(0), fits - 1, fits, fits + 1, 3 * qzGameServer::kPieceSize + 5}) {
        std::string body(size, 0);
        for (size_t i = 0; i < size; ++i) body[i] = char('a' + i % 26);
        const std::string reply = Raw({Request("/test", body)}, 0);
        EXPECT_EQ(reply.size(), kPage.size() + size) << size;
        EXPECT_TRUE(reply == kPage + body) << size;
    }
}

TEST_F(qzGameServerTest, ASilentClientIsDroppedAndTheNextAnswered) {
    Start(300);
    sys::net::Socket silent = sys::net::OpenStream();
    ASSERT_TRUE(sys::net::Connect(silent, "127.0.0.1", port));
    EXPECT_EQ(Curl("/test", "next"), kPage + "next");
    char buffer[256];
    std::string dropped;
    int64_t n;
    while ((n = sys::net::Receive(silent, buffer, sizeof buffer)) > 0) dropped.append(buffer, size_t(n));
    EXPECT_EQ(dropped, kError);
    sys::net::Close(silent);
}

TEST_F(qzGameServerTest, KillEndsRunAndATakenPortEndsItAtOnce) {
    Start();
    EXPECT_EQ(Curl("/kill", "dummyData"), "");
    thread.join();
    EXPECT_EQ(server->running, 0);
    EXPECT_EQ(server->ListeningPort(), 0);

    sys::net::Socket taken = sys::net::OpenStream();
    ASSERT_TRUE(sys::net::BindAndListen(taken, "127.0.0.1", 0, 1));
    const uint16_t takenPort = sys::net::LocalPort(taken);
    server->Release();
    server = nullptr;
    LogCapture log;
    Start(5000, takenPort, false);
    thread.join();
    EXPECT_EQ(server->running, 0);
    EXPECT_EQ(log.Lines().back(),
              "qzGameServer : Cannot listen on 127.0.0.1:" + std::to_string(takenPort) + "\n");
    sys::net::Close(taken);
}

TEST(qzGameServerRoutes, ThirtyTwoRoutesAtMost) {
    qzGameServer* server = new qzGameServer(); // "/test" and "/kill"
    LogCapture log;
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(server->AddRoute(("/r" + std::to_string(i)).c_str(), &RegisterPlayerHandler));
    EXPECT_FALSE(server->AddRoute("/one-more", &RegisterPlayerHandler));
    EXPECT_EQ(log.Lines().size(), 1u);
    server->Release();
}

} // namespace

namespace {

// Each byte of a request is looked at once: the bytes seen before each piece are overwritten before
// the next one is fed, so a scan that went back over them would find them spoiled.
qzGameServer::Scan ScanInPieces(const std::string& text, size_t piece, size_t* scanned) {
    std::string buffer = text;
    qzGameServer::Scanner scanner;
    qzGameServer::Scan scan = qzGameServer::kScan_NeedMore;
    for (size_t size = 0; size < text.size() && scan == qzGameServer::kScan_NeedMore;) {
        size = std::min(text.size(), size + piece);
        std::fill(buffer.begin(), buffer.begin() + std::ptrdiff_t(scanner.Scanned()), '\xFF');
        scan = scanner.Feed(reinterpret_cast<const uint8_t*>(buffer.data()), size);
        EXPECT_LE(scanner.Scanned(), size);
    }
    *scanned = scanner.Scanned();
    return scan;
}

TEST(qzGameServerScanner, EachByteIsLookedAtOnceAndHeadAndPathAreBounded) {
    const std::string head = "POST /test HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 0\r\n";
    // Pads the head with a header line so that it is exactly `size` bytes with its blank line.
    auto headOf = [&](size_t size) { return head + "X: " + std::string(size - head.size() - 7, 'a') + "\r\n\r\n"; };
    const std::string fourMiB(4u << 20, 'a');
    const std::string whole = Request("/test", std::string(1500, 'b'));
    struct Case {
        const char* name;
        std::string text;
        qzGameServer::Scan scan;
    };
    const Case cases[] = {
        {"a whole request", whole, qzGameServer::kScan_Complete},
        {"its body one byte short", whole.substr(0, whole.size() - 1), qzGameServer::kScan_NeedMore},
        {"blanks as any run, or none",
         "POST/x\tHTTP/1.1Content-Type:application/x-www-form-urlencoded Content-Length:2\r\n\r\nab",
         qzGameServer::kScan_Complete},
        {"a blank line after a stray CR", head + "\r\r\n\r\n", qzGameServer::kScan_Complete},
        {"a GET", "GET /test HTTP/1.0\r\n\r\n", qzGameServer::kScan_Malformed},
        {"version 1.2", "POST /x HTTP/1.2\r\n", qzGameServer::kScan_Malformed},
        {"a length that is no number",
         "POST /x HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: x\r\n\r\n",
         qzGameServer::kScan_Malformed},
        {"a length over the cap",
         "POST /x HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 52428801\r\n",
         qzGameServer::kScan_Malformed},
        {"a head of the largest size", headOf(qzGameServer::kMaxHead), qzGameServer::kScan_Complete},
        {"a head one byte larger", headOf(qzGameServer::kMaxHead + 1), qzGameServer::kScan_HeadTooLarge},
        {"a 4 MiB head", head + fourMiB, qzGameServer::kScan_HeadTooLarge},
        {"a head of blanks", "POST" + std::string(4u << 20, ' '), qzGameServer::kScan_HeadTooLarge},
        {"a path of the longest size",
         Request("/" + std::string(qzGameServer::kMaxPath - 1, 'p'), ""), qzGameServer::kScan_Complete},
        {"a path one byte longer", Request("/" + std::string(qzGameServer::kMaxPath, 'p'), ""),
         qzGameServer::kScan_PathTooLong},
        {"a 4 MiB path", "POST /" + fourMiB, qzGameServer::kScan_PathTooLong},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t(1), size_t(7), qzGameServer::kPieceSize, c.text.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            size_t scanned = 0;
            EXPECT_EQ(ScanInPieces(c.text, piece, &scanned), c.scan);
            // A refused head is refused at its limit, not after the 4 MiB that follow.
            if (c.scan == qzGameServer::kScan_HeadTooLarge) {
                EXPECT_EQ(scanned, qzGameServer::kMaxHead);
            }
            if (c.scan == qzGameServer::kScan_PathTooLong) {
                EXPECT_LE(scanned, qzGameServer::kMaxPath + 6);
            }
        }
        EXPECT_EQ(qzGameServer::ScanRequest(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.scan)
            << c.name;
    }
}

TEST_F(qzGameServerTest, AHeadOrPathTooLongIsRefused) {
    Start();
    LogCapture log;
    const std::string fourMiB(4u << 20, 'a');
    EXPECT_EQ(SendWhileReading("POST /test HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                               "Content-Length: 0\r\n" +
                               fourMiB),
              kHeadTooLarge);
    EXPECT_TRUE(log.Contains("qzGameServer : Request head over 8192 bytes from 127.0.0.1\n"));
    EXPECT_EQ(SendWhileReading("POST /" + fourMiB), kPathTooLong);
    EXPECT_TRUE(log.Contains("qzGameServer : Request path over 2048 bytes from 127.0.0.1\n"));
    EXPECT_EQ(Curl("/test", "after"), kPage + "after") << "the server goes on";
}

TEST_F(qzGameServerTest, ATricklingClientHoldsTheServerNoLongerThanTheDeadlineOrAStop) {
    enum Ending { kDeadline, kKillFlag, kStop };
    struct Case {
        const char* name;
        Ending ending;
        uint32_t timeoutMs;
        std::string answer;
        const char* line;
    };
    const Case cases[] = {
        {"the whole request's deadline", kDeadline, 200, kError,
         "qzGameServer : Request from 127.0.0.1 not whole within 200 ms\n"},
        {"the kill flag", kKillFlag, 600000, "", "qzGameServer : Stopped while receiving from 127.0.0.1\n"},
        {"a stop", kStop, 600000, "", "qzGameServer : Stopped while receiving from 127.0.0.1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.timeoutMs);
        LogCapture log;
        // A byte every 20 ms: no single receive waits long, the whole takes seconds.
        TrickleClient client(port, Request("/test", std::string(200, 'b')), 20);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(WaitServing());
        if (c.ending == kKillFlag) SetServerKillFlag(true);
        if (c.ending == kStop) server->Stop();
        EXPECT_EQ(client.Join(), c.answer);
        EXPECT_LT(client.Sent(), client.Size()) << "the server let go before the client was done";
        // A stop may close the client's socket before the server's thread has written its line.
        if (c.ending != kDeadline) {
            EXPECT_TRUE(WaitEnded());
        }
        EXPECT_TRUE(log.Contains(c.line));
        Stop();
    }
}

TEST_F(qzGameServerTest, AStopWakesASendToAClientThatDoesNotRead) {
    Start(600000);
    sys::net::Socket s = sys::net::OpenStream();
    PostAndDoNotRead(s);
    if (HasFatalFailure()) return;
    sys::Sleep(100);
    server->Stop();
    EXPECT_TRUE(WaitEnded());
    sys::net::Close(s);
}

// The reply as a whole has one deadline: a client that does not read it holds the server that long, not
// a deadline for every piece of it.
TEST_F(qzGameServerTest, AClientThatDoesNotReadItsReplyHoldsTheServerOneDeadlineAtMost) {
    Start(4000);
    LogCapture log;
    sys::net::Socket stuck = sys::net::OpenStream();
    PostAndDoNotRead(stuck);
    if (HasFatalFailure()) return;
    char head[15] = {};
    ASSERT_EQ(sys::net::Receive(stuck, head, sizeof head), int64_t(sizeof head));
    ASSERT_EQ(std::string(head, sizeof head), "HTTP/1.0 200 OK") << "the request arrived whole in time";
    // A deadline for every 512-byte piece would hold the server for hours.
    EXPECT_EQ(AnswerWithin(Request("/test", "next"), 30000), kPage + "next");
    EXPECT_TRUE(log.Contains("qzGameServer : Reply to 127.0.0.1 not taken within 4000 ms\n"));
    sys::net::Close(stuck);
}

// Connections that never send a byte are dropped after a second each, long before the request's own
// deadline, so a request queued behind them is answered.
TEST_F(qzGameServerTest, SilentConnectionsGiveWayToTheNextWithinASecondEach) {
    Start(GameServerSettings().timeoutMs);
    ASSERT_EQ(GameServerSettings().timeoutMs, 10000u);
    LogCapture log;
    sys::net::Socket silent[2];
    for (sys::net::Socket& s : silent) {
        s = sys::net::OpenStream();
        ASSERT_TRUE(sys::net::Connect(s, "127.0.0.1", port));
    }
    // Before the first silent connection's own 10 s deadline, let alone both.
    EXPECT_EQ(AnswerWithin(Request("/test", "next"), 9000), kPage + "next");
    for (sys::net::Socket s : silent) {
        char buffer[256];
        std::string dropped;
        int64_t n;
        while ((n = sys::net::Receive(s, buffer, sizeof buffer)) > 0) dropped.append(buffer, size_t(n));
        EXPECT_EQ(dropped, kError);
        sys::net::Close(s);
    }
    EXPECT_TRUE(log.Contains("qzGameServer : Nothing received from 127.0.0.1 within 1000 ms\n"));
}

} // namespace

namespace {

// The server's clock, moved 100 ms on by every reading: its deadlines then count the server's own
// waits and pieces, however loaded the machine is. Read by the test without moving it.
std::atomic<int64_t> g_serverMs{0};
int64_t ReadAndAdvance() {
    return g_serverMs.fetch_add(100) + 100;
}
struct AdvancingClock {
    AdvancingClock() {
        g_serverMs = 0;
        sys::SetClockForTest(&ReadAndAdvance, 1000);
    }
    ~AdvancingClock() { sys::SetClockForTest(nullptr, 0); }
};

// Clients that stop part-way (after one byte, after the head, in the body) or trickle their head give
// way to the next one long before their request's own deadline: a good request queued behind four of
// them is answered before the first one's deadline has come by the server's clock.
TEST_F(qzGameServerTest, ClientsThatStopPartWayGiveWayLongBeforeTheDeadline) {
    AdvancingClock clock;
    Start(GameServerSettings().timeoutMs);
    ASSERT_EQ(GameServerSettings().timeoutMs, 10000u);
    LogCapture log;
    const std::string head = "POST /test HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 9\r\n\r\n";
    struct Case {
        const char* name;
        std::string text;
        uint32_t pauseMs;
        const char* line;
    };
    // The trickler comes first: queued, it would have sent everything before its turn.
    const Case cases[] = {
        {"a head a byte every 20 ms", Request("/test", std::string(100, 'b')), 20,
         "qzGameServer : Request head from 127.0.0.1 not whole within 2000 ms\n"},
        {"one byte", "P", 0, "qzGameServer : Nothing more received from 127.0.0.1 within 1000 ms\n"},
        {"the whole head", head, 0, "qzGameServer : Nothing more received from 127.0.0.1 within 1000 ms\n"},
        {"a short body", head + "abc", 0,
         "qzGameServer : Nothing more received from 127.0.0.1 within 1000 ms\n"},
    };
    std::vector<std::unique_ptr<TrickleClient>> stalled;
    for (const Case& c : cases) {
        stalled.push_back(std::make_unique<TrickleClient>(port, c.text, c.pauseMs));
        ASSERT_TRUE(stalled.back()->Connected()) << c.name;
        if (c.pauseMs == 0) {
            ASSERT_TRUE(stalled.back()->WaitSent(c.text.size())) << c.name;
        }
    }
    TrickleClient next(port, Request("/test", "next"), 0);
    EXPECT_EQ(next.Join(), kPage + "next");
    EXPECT_LT(g_serverMs.load(), 10000) << "answered before the first stalled request's deadline";
    for (size_t i = 0; i < stalled.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(stalled[i]->Join(), kError);
        EXPECT_TRUE(log.Contains(cases[i].line));
    }
    EXPECT_LT(stalled[0]->Sent(), stalled[0]->Size());
    EXPECT_FALSE(log.Contains("not whole within 10000 ms")) << "no client held the server to its deadline";
    Stop();
}

} // namespace
