/*
 * Follows analytics hits from the buffered writer through the HTTP post to the queue and its
 * worker thread. A CaptureServer on the local machine keeps the raw requests, so heads and bodies
 * can be compared byte for byte. Events are put in a bounded queue by AnalyticsSendEvent;
 * AnalyticsStart adds a view hit and lets the worker send them, and AnalyticsStop ends that. The
 * writer tests use RecordFlush to see how the data is split.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/AnalyticsQueue.h"
#include "engine/platform/ByteWriter.h"
#include "engine/platform/HttpPost.h"
#include "sys/net/net.h"
#include "tests/engine/platform/CaptureServer.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

struct Flushes {
    std::vector<size_t> sizes;
    std::string bytes;
};

// Copies the bytes at once, because the writer fills the same buffer again after a flush.
void RecordFlush(ByteWriter* writer, void* user) {
    auto* f = static_cast<Flushes*>(user);
    f->sizes.push_back(writer->Buffered());
    f->bytes.append(reinterpret_cast<char*>(writer->start), writer->Buffered());
}

// 1300 bytes make two full pieces of 512, and the remaining 276 wait in the buffer for a later
// write or flush.
TEST(ByteWriterTest, WritesLargerThanTheBufferGoInBufferSizedPieces) {
    uint8_t buffer[512];
    Flushes flushes;
    ByteWriter writer(buffer, sizeof buffer, &RecordFlush, &flushes);
    std::string data(1300, 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    writer.Write(data.data(), data.size());
    EXPECT_EQ(flushes.sizes, (std::vector<size_t>{512, 512}));
    EXPECT_EQ(writer.Buffered(), 276u);
    writer.Write("ab", 2);
    EXPECT_EQ(writer.Buffered(), 278u) << "fits behind what is buffered";
    writer.Write(data.data(), 300);
    // 278 + 300 = 578 is more than 512, so the 278 go out first and the 300 start an empty buffer.
    EXPECT_EQ(flushes.sizes, (std::vector<size_t>{512, 512, 278})) << "does not fit: flushed first";
    writer.Flush();
    EXPECT_EQ(flushes.bytes, data + "ab" + data.substr(0, 300));
}

class AnalyticsTest : public PlatformTest {
protected:
    void SetUp() override {
        // The base goes first, since the server's folder is built from root.
        PlatformTest::SetUp();
        server = std::make_unique<CaptureServer>(root + "/capture");
        ASSERT_NE(server->Port(), 0);
    }
    void TearDown() override {
        // The worker has to end before the settings it uses are reset and the server it posts to
        // is gone.
        AnalyticsStop();
        SetAnalyticsSettings(AnalyticsSettings());
        server.reset();
        PlatformTest::TearDown();
    }
    static std::string Head(uint32_t length, const char* host) {
        std::string head = "POST /collect HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                           "Content-Length: " +
                           std::to_string(length) + "\r\n";
        // The Host line comes last and is left out altogether when no host is given.
        if (host) head += std::string("Host: ") + host + "\r\n";
        return head + "\r\n";
    }
    std::unique_ptr<CaptureServer> server;
};

TEST_F(AnalyticsTest, APostSendsTheExactHeadAndBody) {
    const std::string hit = "v=1&t=event";
    const auto* body = reinterpret_cast<const uint8_t*>(hit.c_str());
    for (const char* host : {static_cast<const char*>(nullptr), "collect.example"}) {
        EXPECT_EQ(
            HttpPost("127.0.0.1", server->Port(), "/collect", body, body + hit.size() + 1, nullptr, host),
            kHttpPost_Ok);
    }
    const std::vector<std::string> requests = server->Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], Head(12, nullptr) + hit + std::string(1, '\0'));
    EXPECT_EQ(requests[1], Head(12, "collect.example") + hit + std::string(1, '\0'));
}

TEST_F(AnalyticsTest, TheAnswerIsReadIntoTheWriterUntilThePeerCloses) {
    uint8_t buffer[128];
    Flushes flushes;
    ByteWriter writer(buffer, sizeof buffer, &RecordFlush, &flushes);
    EXPECT_EQ(HttpPost("127.0.0.1", server->Port(), "/collect", nullptr, nullptr, &writer, nullptr),
              kHttpPost_Ok);
    // The writer hands on full buffers by itself; what is left of the answer needs this flush.
    writer.Flush();
    EXPECT_EQ(flushes.bytes, CaptureServer::Reply());
    // Null for both body pointers gives a content length of 0.
    EXPECT_EQ(server->Requests(1).at(0), Head(0, nullptr));
}

TEST_F(AnalyticsTest, PostsThatCannotBeMadeFail) {
    // A port that was free a moment ago: nobody listens there.
    sys::net::Socket s = sys::net::OpenStream();
    ASSERT_TRUE(sys::net::BindAndListen(s, "127.0.0.1", 0, 1));
    const uint16_t closedPort = sys::net::LocalPort(s);
    // Closing the listener leaves a port number that was valid but has nobody to accept.
    sys::net::Close(s);
    EXPECT_EQ(HttpPost("127.0.0.1", closedPort, "/collect", nullptr, nullptr, nullptr, nullptr),
              kHttpPost_ConnectFailed);
    // Text that is not an address ends in the same result as a refused connection.
    EXPECT_EQ(HttpPost("no address", server->Port(), "/collect", nullptr, nullptr, nullptr, nullptr),
              kHttpPost_ConnectFailed);

    LogCapture log;
    // The connection works here, but a path of 1001 characters makes the transfer fail and logs
    // one line.
    const std::string longPath = "/" + std::string(1000, 'p');
    EXPECT_EQ(HttpPost("127.0.0.1", server->Port(), longPath.c_str(), nullptr, nullptr, nullptr, nullptr),
              kHttpPost_TransferFailed);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Twenty events go into a queue that holds 16, so 0 to 3 are lost. The view hit from
// AnalyticsStart then pushes out 4, which leaves 5 to 19 and the view hit itself.
TEST_F(AnalyticsTest, TheWorkerPostsTheNewestSixteenHitsInOrder) {
    AnalyticsSettings settings;
    settings.collectionAddress = "127.0.0.1";
    settings.collectionHost = "collect.example";
    settings.collectionPort = server->Port();
    settings.trackingId = "UA-12345678-1";
    settings.applicationName = "tavinka-gg";
    // Larger than a signed 32-bit number can hold, so it would print as negative if treated as
    // one.
    settings.clientId = 4000000000u;
    settings.buildLabel = "dev";
    SetAnalyticsSettings(settings);
    const std::string prefix = "v=1&tid=UA-12345678-1&cid=4000000000&an=tavinka-gg&t=";
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < 20; ++i) {
        // Odd events carry a label; for the even ones a null label must leave out the el field.
        const bool labelled = i % 2;
        AnalyticsSendEvent("Player", "MagicJams", labelled ? "Found" : nullptr, i);
        if (i >= 5)
            expected.push_back(prefix + "event&ec=Player&ea=MagicJams&ev=" + std::to_string(i) +
                               (labelled ? "&el=Found" : ""));
    }
    EXPECT_EQ(Analytics().Count(), 16u);
    AnalyticsStart(); // its view hit drops one more of the oldest
    expected.push_back(prefix + "appview&av=437096&cd=dev-DX9Final");

    const std::vector<std::string> requests = server->Requests(16);
    ASSERT_EQ(requests.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        const std::string& hit = expected[i];
        EXPECT_EQ(requests[i],
                  Head(uint32_t(hit.size() + 1), "collect.example") + hit + std::string(1, '\0'));
    }
    AnalyticsStop();
    EXPECT_EQ(server->Requests(0).size(), 16u) << "nothing more was sent";
}

TEST_F(AnalyticsTest, HitsAreCutAndWithoutAnAddressDroppedUnsent) {
    AnalyticsSendEvent("Game", "GameCompletionTime", std::string(300, 'x').c_str(), 1);
    ASSERT_EQ(Analytics().Count(), 1u);
    char* hit = Analytics().Take();
    // The 300-character label does not fit, and the hit is cut to 127 characters, 128 with its
    // terminator.
    EXPECT_EQ(std::strlen(hit), 127u);
    // Take passes ownership of the array to the caller.
    delete[] hit;

    // No address has been set, so the view hit and the three events must leave the queue without
    // reaching the server.
    AnalyticsStart();
    for (int i = 0; i < 3; ++i) AnalyticsSendEvent("Player", "CostumeSwap", "Summer", 0);
    AnalyticsStop();
    EXPECT_EQ(Analytics().Count(), 0u);
    EXPECT_TRUE(server->Requests(0).empty());
}

} // namespace
