// The development game server: a tiny HTTP server run as a task of the engine's task pool, through
// which networked test clients register, unregister and exchange their state as big-endian 32-bit
// words, for up to 64 players. Requests are read whole, routed by a case-insensitive hash of their
// path and answered through a byte writer that sends on the client socket; one connection at a time.
// A request must arrive whole within the settings' time-out, its head within kHeadMs and kMaxHead bytes,
// its path within kMaxPath, with no pause of kQuietMs (nor before its first byte), and its reply be
// taken within the time-out; stopping the server wakes a connection it is waiting on. The deadlines
// read the engine's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/core/qzTaskPool.h"
#include "engine/platform/ByteWriter.h"

struct ServerRequest {
    const uint8_t* bodyStart;
    const uint8_t* bodyEnd;
    uint32_t bodyLength;
};
using ServerHandler = void (*)(const ServerRequest& request, ByteWriter* writer);

// A player's record as it travels: its id (its own index while registered, 0xFFFFFFFF when free) and
// seven state words the server keeps and forwards without reading them.
struct ServerPlayerRecord {
    uint32_t id;
    uint32_t state[7];
};
static_assert(sizeof(ServerPlayerRecord) == 32);
constexpr uint32_t kServerMaxPlayers = 64;
constexpr uint32_t kServerFreePlayer = 0xFFFFFFFFu;

// The table the player routes work on: the current server world's (none while there is none; the
// routes then only log).
void SetServerPlayerTable(ServerPlayerRecord* table);
ServerPlayerRecord* ServerPlayerTable();

// Where the server listens and how long a connection may stay silent.
struct GameServerSettings {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 1337;      // 0 picks a free port (tests)
    // The whole request must arrive within it, however the client spaces its bytes (its first byte and
    // every later piece within a second of the one before at most, its head within two); the whole reply
    // must be taken within it too.
    uint32_t timeoutMs = 10000;
};
void SetGameServerSettings(const GameServerSettings& settings);
GameServerSettings GetGameServerSettings();

// Stops the server: between accepts, or while a request is still arriving (within a tenth of a
// second), or after the request being answered.
void SetServerKillFlag(bool kill);
bool ServerKillFlag();

// Prints the message (at most 1023 characters) through the engine log and keeps it in the server log
// list until FreeServerLog.
void ServerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FreeServerLog();
uint32_t ServerLogCount();

// The player routes.
void RegisterPlayerHandler(const ServerRequest& request, ByteWriter* writer);
void UnregisterPlayerHandler(const ServerRequest& request, ByteWriter* writer);
void UpdatePlayersHandler(const ServerRequest& request, ByteWriter* writer);

class qzGameServer : public qzTask {
public:
    static constexpr uint32_t kMaxRoutes = 32;
    static constexpr size_t kBufferStep = 1048576;
    static constexpr size_t kMaxRequest = 52428800;
    static constexpr size_t kPieceSize = 512;
    // The head (up to its blank line) and the path within it; longer ones are refused at once.
    static constexpr size_t kMaxHead = 8192;
    static constexpr size_t kMaxPath = 2048;
    // How often a request still arriving looks at the kill flag.
    static constexpr uint32_t kKillPollMs = 100;
    // How long a new connection may stay silent (at most the settings' time-out) before the next one
    // is served.
    static constexpr uint32_t kFirstByteMs = 1000;
    // One connection is served at a time, so one that stops part-way must give way as soon as a silent
    // one does: a request pauses no longer than kQuietMs between pieces and has its head whole within
    // kHeadMs of the connection (each at most the time-out); only the body may take the whole time-out.
    static constexpr uint32_t kQuietMs = kFirstByteMs;
    static constexpr uint32_t kHeadMs = 2000;

    enum Scan : int32_t {
        kScan_NeedMore = 0,
        kScan_Complete = 1,
        kScan_Malformed = 2,
        kScan_HeadTooLarge = 3, // answered with 431
        kScan_PathTooLong = 4,  // answered with 414
    };

    // Follows a request as its pieces arrive and looks at every byte once: the head must match the
    // two headers in order as far as it has arrived; then the head and Content-Length body bytes
    // complete it.
    class Scanner {
    public:
        // data holds every byte received so far (size of them); only those not seen before are read.
        // Once the answer is not kScan_NeedMore it stays.
        Scan Feed(const uint8_t* data, size_t size);
        // Bytes looked at so far.
        size_t Scanned() const { return m_at; }
        // Whether the head has arrived through its blank line.
        bool HeadWhole() const { return m_bodyStart != 0; }

    private:
        Scan m_result = kScan_NeedMore;
        size_t m_at = 0;
        uint32_t m_step = 0;    // where in the head pattern the next byte goes
        uint32_t m_matched = 0; // bytes of the step's text (or the blank line) matched so far
        size_t m_pathLength = 0;
        uint64_t m_length = 0;  // Content-Length
        size_t m_bodyStart = 0; // after the blank line, once seen
    };

    // The settings' port, the 404 and 505 handlers, the routes "/test" and "/kill"; clears the kill flag.
    qzGameServer();

    // Binds, listens and serves connections until the kill flag is set; a failed bind or listen is
    // logged and ends it.
    void Run() override;
    // Appends a route; false (with a log line) when 32 are taken.
    bool AddRoute(const char* path, ServerHandler handler);

    // Whether the bytes received so far make a whole request (a Scanner given them all at once).
    static Scan ScanRequest(const uint8_t* data, size_t size);
    // Answers a received request (text terminated at text[size]) as the scan left it: parses, routes
    // and runs the handler; a malformed one gets the 505 reply, a head or path too long its refusal.
    void Respond(uint8_t* text, size_t size, Scan scan, ByteWriter* writer, const char* peer);
    // Sets the kill flag and wakes the connection being served, so Run ends at once.
    void Stop();
    // Whether a connection is being served.
    bool Serving();

    // The port Run is listening on (0 before it listens or after it ends).
    uint16_t ListeningPort() const;

    uint8_t running = 0;
    struct {
        uint32_t head = 0;
        uint32_t count = 0;
        uint32_t items[kMaxRoutes] = {};
    } routeHashes;
    struct {
        uint32_t head = 0;
        uint32_t count = 0;
        ServerHandler items[kMaxRoutes] = {};
    } routeHandlers;
    sys::CriticalSection lock{0x80000400};
    ServerHandler notFound;
    ServerHandler error;
    uint16_t port;

private:
    static constexpr int kDrainMs = 1000;
    static constexpr int kDrainStepMs = 100;

    // False when the connection is not worth draining: it never spoke, fell silent, or its reply failed.
    bool Serve(int client, uint32_t peer);
    void DrainBeforeClose(int client);
    ServerHandler FindRoute(uint32_t hash);

    GameServerSettings m_settings;
    uint16_t m_listeningPort = 0;
    std::mutex m_clientLock; // the socket being served, for Stop to wake
    int m_client = -1;
    uint8_t* m_buffer = nullptr;
    size_t m_capacity = 0;
};
