/*
 * Runs a small HTTP server that answers one connection at a time and lets game clients share a
 * table of player records. Run accepts a socket and passes it to Serve, which collects bytes until
 * Scanner finds the request whole or refuses it; Respond then parses the text afresh, finds the
 * handler by path hash and lets it write to a ByteWriter whose flush sends on the socket. The
 * player table, kill flag, settings and log are process-wide, so they work without a server
 * object. Settings must be in place before a server is constructed, since it copies them then.
 */
#include "engine/platform/qzGameServer.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "sys/net/net.h"
#include "sys/os/os.h"

namespace {

// None of the canned replies carries a Content-Length; the client knows a reply has ended when Run
// shuts the sending side.
constexpr const char kNotFoundReply[] =
    "HTTP/1.0 404 OK\r\nContent-Type: text/plain\r\n\r\n404 Page Not Found\r\n";
constexpr const char kErrorReply[] =
    "HTTP/1.0 505 OK\r\nContent-Type: text/plain\r\n\r\n505 Internal Server Error\r\n";
constexpr const char kHeadTooLargeReply[] = "HTTP/1.0 431 Request Header Fields Too Large\r\nContent-Type: "
                                           "text/plain\r\n\r\n431 Request Header Fields Too Large\r\n";
constexpr const char kPathTooLongReply[] =
    "HTTP/1.0 414 URI Too Long\r\nContent-Type: text/plain\r\n\r\n414 URI Too Long\r\n";
constexpr const char kTestPage[] =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nHello from qzEngine!<form method=\"POST\"><textarea "
    "name=\"data\"></textarea><input type=\"submit\"></form>\r\n";

ServerPlayerRecord* g_players = nullptr;
uint8_t g_kill = 0;
std::mutex g_serverSettingsLock;
GameServerSettings g_serverSettings;
std::mutex g_logLock;
std::deque<std::string> g_log;

void WriteText(ByteWriter* writer, const char* text) {
    writer->Write(text, std::strlen(text));
}

// Sends the high byte first whatever the host's own order: 0x01020304 goes out as 01 02 03 04, and
// ReadWord reverses it.
void WriteWord(ByteWriter* writer, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    writer->Write(bytes, sizeof bytes);
}

uint32_t ReadWord(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

void NotFoundHandler(const ServerRequest&, ByteWriter* writer) {
    WriteText(writer, kNotFoundReply);
}

void ErrorHandler(const ServerRequest&, ByteWriter* writer) {
    WriteText(writer, kErrorReply);
}

void TestHandler(const ServerRequest& request, ByteWriter* writer) {
    WriteText(writer, kTestPage);
    writer->Write(request.bodyStart, request.bodyLength);
}

// Writes nothing, and since SendFlush sends nothing once the flag is set, the client sees the
// connection end without a reply.
void KillHandler(const ServerRequest&, ByteWriter*) {
    SetServerKillFlag(true);
}

// The engine's clock in milliseconds.
int64_t NowMs() {
    const int64_t counter = sys::QueryPerformanceCounter(), frequency = sys::QueryPerformanceFrequency();
    // Whole seconds and the rest are scaled apart, because counter * 1000 could overflow on a
    // large counter. At a frequency of 10000000, a counter of 25000000 gives 2 * 1000 + 5000000 *
    // 1000 / 10000000 = 2500.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

// Where a reply goes: the client socket, the one deadline the whole reply must meet, and whether a send
// has failed (nothing more is sent then).
struct ReplySink {
    int socket;
    int64_t deadlineMs;
    bool failed;
};

// Sends what the writer holds on the client socket. The pieces of one reply go out together when the
// connection's sending side is shut after it. A client that does not read holds the reply until its
// deadline at most; a failed send, a missed deadline or a stop ends the reply.
void SendFlush(ByteWriter* writer, void* user) {
    auto* sink = static_cast<ReplySink*>(user);
    if (sink->failed || ServerKillFlag()) return;
    const int64_t left = sink->deadlineMs - NowMs();
    // A passed deadline fails before the cast, so a negative remainder is never turned into a huge
    // unsigned wait.
    sink->failed = left <= 0 || sys::net::SendWithin(sink->socket, writer->start, writer->Buffered(),
                                                     uint32_t(left), true) < 0;
}

// Line ends count as blanks here, which lets a blanks step of the scanner pass from one header
// line to the next. The unsigned parameter keeps the value in the range isspace accepts.
bool IsBlank(uint8_t c) {
    return std::isspace(c) != 0;
}

} // namespace

// ---- settings, flags and the log -----------------------------------------------------------------

void SetServerPlayerTable(ServerPlayerRecord* table) {
    sys::AtomicStore(g_players, table);
}

ServerPlayerRecord* ServerPlayerTable() {
    return sys::AtomicLoad(g_players);
}

void SetGameServerSettings(const GameServerSettings& settings) {
    std::lock_guard<std::mutex> hold(g_serverSettingsLock);
    g_serverSettings = settings;
}

GameServerSettings GetGameServerSettings() {
    std::lock_guard<std::mutex> hold(g_serverSettingsLock);
    return g_serverSettings;
}

void SetServerKillFlag(bool kill) {
    sys::AtomicStore(g_kill, uint8_t(kill ? 1 : 0));
}

bool ServerKillFlag() {
    return sys::AtomicLoad(g_kill) != 0;
}

void ServerLog(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    qzPrintf("%s", message);
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.emplace_back(message);
}

void FreeServerLog() {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.clear();
}

uint32_t ServerLogCount() {
    std::lock_guard<std::mutex> hold(g_logLock);
    return uint32_t(g_log.size());
}

// ---- the player routes -----------------------------------------------------------------------------

void RegisterPlayerHandler(const ServerRequest&, ByteWriter* writer) {
    ServerPlayerRecord* table = ServerPlayerTable();
    if (!table) {
        ServerLog("Unable to register player, there is no server world!\n");
        return;
    }
    // The lowest free index becomes the ID. The client gets it as four raw bytes with no HTTP
    // status line, and gets an empty reply when there is no table or no free record.
    for (uint32_t i = 0; i < kServerMaxPlayers; ++i) {
        if (table[i].id != kServerFreePlayer) continue;
        table[i].id = i;
        ServerLog("RegisterPlayer: %u\n", i);
        WriteWord(writer, i);
        return;
    }
    ServerLog("Unable to register player, max players reached!\n");
}

void UnregisterPlayerHandler(const ServerRequest& request, ByteWriter*) {
    ServerPlayerRecord* table = ServerPlayerTable();
    if (!table || request.bodyLength < 4) {
        ServerLog("Unable to unregister player, the request holds no player ID!\n");
        return;
    }
    const uint32_t id = ReadWord(request.bodyStart);
    // The range check must come before the table is indexed. A free record holds 0xFFFFFFFF, which
    // can equal no index, so the next test also turns away an ID that was already released.
    if (id >= kServerMaxPlayers) {
        ServerLog("Unable to unregister player: %u, invalid player ID!\n", id);
    } else if (table[id].id != id) {
        ServerLog("Unable to unregister player: %u, was not marked active!\n", id);
    } else {
        table[id].id = kServerFreePlayer;
        ServerLog("Player %u unregistered.\n", id);
    }
}

void UpdatePlayersHandler(const ServerRequest& request, ByteWriter* writer) {
    ServerPlayerRecord* table = ServerPlayerTable();
    if (!table || request.bodyLength < 4) {
        ServerLog("Unable to update player, the request holds no player ID!\n");
        return;
    }
    const uint32_t id = ReadWord(request.bodyStart);
    if (id >= kServerMaxPlayers) {
        ServerLog("Unable to update player: %u, invalid player ID!\n", id);
        return;
    }
    // A registered record holds its own index, so the table's entry alone tells whether id is known.
    const bool registered = table[id].id == id;
    if (registered) {
        if (request.bodyLength < sizeof(ServerPlayerRecord)) {
            ServerLog("Unable to update player: %u, the request holds %u of 32 bytes!\n", id,
                      request.bodyLength);
            return;
        }
        // Word 0 of the body is the ID, so state word w sits at 4 + 4 * w: the first at byte 4,
        // the last at bytes 28 to 31.
        for (uint32_t w = 0; w < 7; ++w) table[id].state[w] = ReadWord(request.bodyStart + 4 + 4 * w);
    } else {
        ServerLog("Unable to update player: %u, was not marked active!\n", id);
        ServerLog("Player %u tried to retrieve world state, but was not registered!\n", id);
        return;
    }
    uint32_t others = 0;
    // The count goes out ahead of the records, hence a pass of its own with the same test as the
    // sending loop. With three players registered the caller gets 4 + 2 * 32 = 68 bytes.
    for (uint32_t i = 0; i < kServerMaxPlayers; ++i) others += i != id && table[i].id == i;
    WriteWord(writer, others);
    for (uint32_t i = 0; i < kServerMaxPlayers; ++i) {
        if (i == id || table[i].id != i) continue;
        WriteWord(writer, table[i].id);
        for (uint32_t w = 0; w < 7; ++w) WriteWord(writer, table[i].state[w]);
    }
}

// ---- the server ---------------------------------------------------------------------------------------

qzGameServer::qzGameServer()
    : notFound(&NotFoundHandler), error(&ErrorHandler), m_settings(GetGameServerSettings()) {
    port = m_settings.port;
    AddRoute("/test", &TestHandler);
    AddRoute("/kill", &KillHandler);
    SetServerKillFlag(false);
}

// Only the path's hash is kept. Respond drops one trailing slash before hashing, so register
// "/test" rather than "/test/"; requests for "/test/" and "/TEST" then both find it.
bool qzGameServer::AddRoute(const char* path, ServerHandler handler) {
    if (!path || !handler) return false;
    sys::Lock hold(lock);
    if (routeHashes.count >= kMaxRoutes) {
        qzPrintf("qzGameServer : no room for the route %s\n", path);
        return false;
    }
    // Both rings use the same slot, so their heads and counts must move together: FindRoute takes
    // a handler by its hash's position.
    const uint32_t at = (routeHashes.head + routeHashes.count) % kMaxRoutes;
    routeHashes.items[at] = HashStringNoCase(path, std::strlen(path));
    routeHandlers.items[at] = handler;
    ++routeHashes.count;
    ++routeHandlers.count;
    return true;
}

ServerHandler qzGameServer::FindRoute(uint32_t hash) {
    sys::Lock hold(lock);
    for (uint32_t i = 0; i < routeHashes.count; ++i) {
        const uint32_t at = (routeHashes.head + i) % kMaxRoutes;
        if (routeHashes.items[at] == hash) return routeHandlers.items[at];
    }
    return notFound;
}

uint16_t qzGameServer::ListeningPort() const {
    return sys::AtomicLoad(m_listeningPort);
}

namespace {

// The request head as the scanner walks it, a byte at a time.
enum StepKind : uint8_t { kText, kBlanks, kPath, kVersion, kFirstDigit, kDigits, kBlankLine, kBody };
struct Step {
    StepKind kind;
    const char* text;
};
// A request such as "POST /test HTTP/1.1", then its Content-Type and Content-Length lines, walks
// these steps in order; the kBlanks steps may be empty and also cover the line ends. After the
// length digits, kBlankLine skips over further headers. kBody must stay last: the scanner stops
// stepping there, which keeps m_step inside the table.
constexpr Step kHeadSteps[] = {
    {kText, "POST"},
    {kBlanks, nullptr},
    {kPath, nullptr},
    {kBlanks, nullptr},
    {kText, "HTTP/1."},
    {kVersion, nullptr},
    {kBlanks, nullptr},
    {kText, "Content-Type:"},
    {kBlanks, nullptr},
    {kText, "application/x-www-form-urlencoded"},
    {kBlanks, nullptr},
    {kText, "Content-Length:"},
    {kBlanks, nullptr},
    {kFirstDigit, nullptr},
    {kDigits, nullptr},
    {kBlankLine, "\r\n\r\n"},
    {kBody, nullptr},
};

} // namespace

// Each byte goes to the current step, which decides two things: take consumes the byte, next moves
// to the following step. Next without take hands the same byte on, as when the "/" of "/test" ends
// the blanks and is then counted as the first path byte. Progress lives in members, so a piece may
// end anywhere.
qzGameServer::Scan qzGameServer::Scanner::Feed(const uint8_t* data, size_t size) {
    while (m_result == kScan_NeedMore && m_at < size) {
        const Step& step = kHeadSteps[m_step];
        if (step.kind == kBody) {
            m_at = size; // body bytes are counted, not read
            break;
        }
        const uint8_t c = data[m_at];
        bool next = false, take = true;
        switch (step.kind) {
        case kText:
            if (c != uint8_t(step.text[m_matched])) {
                m_result = kScan_Malformed;
                return m_result;
            }
            next = step.text[++m_matched] == 0;
            break;
        case kBlanks:
            take = IsBlank(c);
            next = !take;
            break;
        case kPath:
            take = !IsBlank(c);
            next = !take;
            if (take && ++m_pathLength > kMaxPath) {
                m_result = kScan_PathTooLong;
                return m_result;
            }
            break;
        case kVersion:
            if (c != '0' && c != '1') {
                m_result = kScan_Malformed;
                return m_result;
            }
            next = true;
            break;
        case kFirstDigit:
            if (!std::isdigit(c)) {
                m_result = kScan_Malformed;
                return m_result;
            }
            // The digit is only looked at, so that kDigits adds it to the length; this step exists
            // to refuse an empty number.
            take = false;
            next = true;
            break;
        case kDigits:
            take = std::isdigit(c) != 0;
            next = !take;
            if (take) {
                m_length = m_length * 10 + uint64_t(c - '0');
                // Testing after every digit bounds the value long before 64 bits could overflow:
                // "120" grows 1, 12, 120, and anything above 52428800 ends the scan.
                if (m_length > kMaxRequest) {
                    m_result = kScan_Malformed;
                    return m_result;
                }
            }
            break;
        case kBlankLine:
            // "\r\n\r\n" shares only "\r" between a prefix and a suffix: a mismatch restarts there.
            if (c == uint8_t(step.text[m_matched]))
                ++m_matched;
            else
                m_matched = c == '\r' ? 1 : 0;
            next = m_matched == 4;
            break;
        case kBody:
            break;
        }
        if (take) ++m_at;
        if (next) {
            ++m_step;
            m_matched = 0;
            // m_at has already passed the blank line's last byte, so this is the body's first
            // offset. It is never 0, which HeadWhole relies on.
            if (kHeadSteps[m_step].kind == kBody) m_bodyStart = m_at;
        }
        // A head of exactly 8192 bytes still passes, because its last byte has just moved the step
        // on to kBody.
        if (take && kHeadSteps[m_step].kind != kBody && m_at >= kMaxHead) m_result = kScan_HeadTooLarge;
    }
    // Tested after the loop so that a Content-Length of 0 completes with the head's last byte.
    // With the body at offset 120 and a length of 11, 131 bytes complete the request; surplus
    // bytes do not prevent it.
    if (m_result == kScan_NeedMore && kHeadSteps[m_step].kind == kBody && size - m_bodyStart >= m_length)
        m_result = kScan_Complete;
    return m_result;
}

qzGameServer::Scan qzGameServer::ScanRequest(const uint8_t* data, size_t size) {
    return Scanner().Feed(data, size);
}

// Works from the text alone and takes nothing from the scanner but its verdict. A scan still at
// kScan_NeedMore, left when the peer closed early, is therefore parsed like a whole one and is
// routed if its path and blank line are there.
void qzGameServer::Respond(uint8_t* text, size_t size, Scan scan, ByteWriter* writer, const char* peer) {
    if (scan == kScan_HeadTooLarge || scan == kScan_PathTooLong) {
        if (scan == kScan_HeadTooLarge)
            qzPrintf("qzGameServer : Request head over %u bytes from %s\n", unsigned(kMaxHead), peer ? peer : "");
        else
            qzPrintf("qzGameServer : Request path over %u bytes from %s\n", unsigned(kMaxPath), peer ? peer : "");
        WriteText(writer, scan == kScan_HeadTooLarge ? kHeadTooLargeReply : kPathTooLongReply);
        writer->Flush();
        return;
    }
    uint32_t hash = 0;
    ServerRequest request{nullptr, nullptr, 0};
    bool malformed = scan == kScan_Malformed;
    if (!malformed) malformed = size < 9 || std::memcmp(text, "POST", 4) != 0;
    if (!malformed) {
        size_t i = 4;
        while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t path = i;
        while (i < size && text[i] != ' ' && text[i] != '\t' && text[i] != '?') ++i;
        // The path ends at a blank or a "?", so a query is left out of the hash: "/test?x=1"
        // hashes as "/test". An empty path, or one that runs to the end of the data, is malformed.
        malformed = i == path || i >= size;
        if (!malformed) {
            size_t length = i - path;
            if (text[path + length - 1] == '/') --length;
            hash = HashStringNoCase(text + path, length);
            malformed = true;
            for (; i + 4 <= size; ++i) {
                if (std::memcmp(text + i, "\r\n\r\n", 4) != 0) continue;
                request.bodyStart = text + i + 4;
                request.bodyEnd = text + size;
                // The body length is what really arrived after the blank line, not the
                // Content-Length the client declared.
                request.bodyLength = uint32_t(size - (i + 4));
                malformed = false;
                break;
            }
        }
    }
    if (malformed) {
        qzPrintf("qzGameServer : Malformed request received from %s\n", peer ? peer : "");
        request = ServerRequest{text + size, text + size, 0};
        error(request, writer);
    } else {
        FindRoute(hash)(request, writer);
    }
    writer->Flush();
}

void qzGameServer::Stop() {
    // The flag goes first: a connection that Run records only after this lock is released then
    // finds it set, and Serve drops it. The lock keeps Run from closing the socket, and the system
    // from reusing its number, before the shutdown.
    SetServerKillFlag(true);
    // A shut connection ends a wait to receive or send on it at once.
    std::lock_guard<std::mutex> hold(m_clientLock);
    if (m_client != sys::net::kInvalidSocket) sys::net::ShutdownBoth(m_client);
}

bool qzGameServer::Serving() {
    std::lock_guard<std::mutex> hold(m_clientLock);
    return m_client != sys::net::kInvalidSocket;
}

bool qzGameServer::Serve(int client, uint32_t peer) {
    // Receives wait only on data already there; the request as a whole has the deadline, its head and
    // each pause a shorter one, so that a connection that says nothing soon, or stops, gives way to the
    // next.
    sys::net::SetTimeouts(client, m_settings.timeoutMs, kKillPollMs);
    const int64_t accepted = NowMs();
    const int64_t deadline = accepted + m_settings.timeoutMs;
    const uint32_t headMs = std::min(m_settings.timeoutMs, kHeadMs);
    const uint32_t quietMs = std::min(m_settings.timeoutMs, kQuietMs);
    const uint32_t firstByteMs = std::min(m_settings.timeoutMs, kFirstByteMs);
    int64_t lastPiece = accepted;
    // The first 1 MiB is kept from one connection to the next; more is given back after the request.
    if (!m_buffer) {
        m_buffer = static_cast<uint8_t*>(std::malloc(kBufferStep));
        m_capacity = m_buffer ? kBufferStep : 0;
    }
    // m_buffer is out of date from the first realloc until the end, where the local buffer is
    // stored back, so no path may return in between.
    uint8_t* buffer = m_buffer;
    size_t capacity = m_capacity;
    size_t size = 0;
    Scanner scanner;
    Scan scan = buffer ? kScan_NeedMore : kScan_Malformed;
    // Which deadline a late request missed: before the first byte only that one counts; after it the
    // whole request's wins a tie.
    enum Late { kLate_No, kLate_FirstByte, kLate_Whole, kLate_Head, kLate_Quiet } late = kLate_No;
    // An error, a request that misses a deadline or one over the cap is malformed; the peer's end
    // completes what has arrived; the kill flag drops it.
    while (scan == kScan_NeedMore && !ServerKillFlag()) {
        int64_t until = deadline;
        Late missing = kLate_Whole;
        const auto earlier = [&](int64_t at, Late why) {
            if (at < until) until = at, missing = why;
        };
        if (size == 0) {
            until = accepted + firstByteMs;
            missing = kLate_FirstByte;
        } else {
            // Worked with the default settings: first byte at 900 ms, next piece at 1800 ms. The
            // quiet limit is then 2800, the head limit 2000 and the whole limit 10000, so an
            // unfinished head fails at 2000.
            if (!scanner.HeadWhole()) earlier(accepted + headMs, kLate_Head);
            earlier(lastPiece + quietMs, kLate_Quiet);
        }
        const int64_t left = until - NowMs();
        if (left <= 0) {
            late = missing;
            scan = kScan_Malformed;
            break;
        }
        // The extra byte is for the terminator written before Respond; with the first block,
        // growth starts once size passes 1048063.
        if (capacity - size < kPieceSize + 1) {
            auto* grown = static_cast<uint8_t*>(std::realloc(buffer, capacity + kBufferStep));
            // A failed realloc leaves the old block valid, so buffer still serves for the error
            // reply and the clean-up.
            if (!grown) {
                scan = kScan_Malformed;
                break;
            }
            buffer = grown;
            capacity += kBufferStep;
        }
        // What has arrived is taken at once; only an empty socket is waited on.
        int64_t n = sys::net::ReceiveNow(client, buffer + size, kPieceSize);
        if (n == sys::net::kWouldBlock) {
            // Capped at 100 ms so that the kill flag and the deadlines are looked at again; a wait
            // that runs out just starts the next round.
            const int ready = sys::net::WaitReadable(client, uint32_t(std::min<int64_t>(left, kKillPollMs)));
            if (ready == 0) continue;
            n = ready < 0 ? -1 : sys::net::Receive(client, buffer + size, kPieceSize);
        }
        if (n < 0) scan = kScan_Malformed;
        if (n <= 0) break;
        size += size_t(n);
        lastPiece = NowMs();
        // The cap covers head and body together, so the largest body is smaller than 52428800 by
        // the length of its head.
        scan = size > kMaxRequest ? kScan_Malformed : scanner.Feed(buffer, size);
    }
    const std::string from = sys::net::AddressText(peer);
    // A client that fell silent has stopped sending: there is nothing to drain.
    bool sound = late != kLate_FirstByte && late != kLate_Quiet;
    if (scan == kScan_NeedMore && ServerKillFlag()) {
        qzPrintf("qzGameServer : Stopped while receiving from %s\n", from.c_str());
    } else {
        if (late == kLate_FirstByte)
            qzPrintf("qzGameServer : Nothing received from %s within %u ms\n", from.c_str(), unsigned(firstByteMs));
        else if (late == kLate_Whole)
            qzPrintf("qzGameServer : Request from %s not whole within %u ms\n", from.c_str(),
                     unsigned(m_settings.timeoutMs));
        else if (late == kLate_Head)
            qzPrintf("qzGameServer : Request head from %s not whole within %u ms\n", from.c_str(),
                     unsigned(headMs));
        else if (late == kLate_Quiet)
            qzPrintf("qzGameServer : Nothing more received from %s within %u ms\n", from.c_str(),
                     unsigned(quietMs));
        uint8_t reply[kPieceSize];
        ReplySink sink{client, NowMs() + m_settings.timeoutMs, false};
        ByteWriter writer(reply, sizeof reply, &SendFlush, &sink);
        if (buffer) {
            buffer[size] = 0;
            Respond(buffer, size, scan, &writer, from.c_str());
        } else {
            uint8_t empty[1] = {0};
            Respond(empty, 0, kScan_Malformed, &writer, from.c_str());
        }
        if (sink.failed && !ServerKillFlag()) {
            qzPrintf("qzGameServer : Reply to %s not taken within %u ms\n", from.c_str(),
                     unsigned(m_settings.timeoutMs));
            sound = false;
        }
    }
    if (buffer && capacity > kBufferStep) {
        // Freed and allocated anew, as the old bytes are not needed. If this malloc fails, the
        // next connection tries again.
        std::free(buffer);
        buffer = static_cast<uint8_t*>(std::malloc(kBufferStep));
        capacity = buffer ? kBufferStep : 0;
    }
    m_buffer = buffer;
    m_capacity = capacity;
    return sound;
}

// A client still sending when its answer went out (a refused head, a late request) would otherwise
// meet a closed socket: the reset that follows can drop the answer before the client reads it. Its
// bytes are read and dropped until it closes, for a second at most, and not while stopping.
void qzGameServer::DrainBeforeClose(int client) {
    uint8_t scratch[kPieceSize];
    for (int waited = 0; waited < kDrainMs && !ServerKillFlag(); waited += kDrainStepMs) {
        const int ready = sys::net::WaitReadable(client, kDrainStepMs);
        if (ready < 0) return;
        if (ready == 0) continue;
        if (sys::net::Receive(client, scratch, sizeof scratch) <= 0) return;
    }
}

void qzGameServer::Run() {
    sys::AtomicStore(running, uint8_t(1));
    sys::net::Socket listening = sys::net::OpenStream();
    if (!sys::net::BindAndListen(listening, m_settings.bindAddress.c_str(), port, 10)) {
        qzPrintf("qzGameServer : Cannot listen on %s:%u\n", m_settings.bindAddress.c_str(), unsigned(port));
        sys::net::Close(listening);
        sys::AtomicStore(running, uint8_t(0));
        return;
    }
    sys::AtomicStore(m_listeningPort, sys::net::LocalPort(listening));
    qzPrintf("qzGameServer : Listening on port %u\n", unsigned(ListeningPort()));
    // The kill flag is read between accepts too, so a server nobody calls still stops.
    while (!ServerKillFlag()) {
        uint32_t peer = 0;
        const sys::net::Socket client = sys::net::Accept(listening, 100, &peer);
        if (client == sys::net::kInvalidSocket) continue;
        {
            std::lock_guard<std::mutex> hold(m_clientLock);
            m_client = client;
        }
        const bool sound = Serve(client, peer);
        // Ends the reply for the client while its own bytes can still be received, which the drain
        // needs.
        sys::net::ShutdownSend(client);
        if (sound) DrainBeforeClose(client);
        {
            std::lock_guard<std::mutex> hold(m_clientLock);
            // Cleared before the close, so that Stop cannot shut down a number the system has
            // meanwhile given to another socket.
            m_client = sys::net::kInvalidSocket;
        }
        sys::net::Close(client);
    }
    sys::net::Close(listening);
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    sys::AtomicStore(m_listeningPort, uint16_t(0));
    // Comes last, so that whoever sees 0 here finds the port withdrawn and the socket and buffer
    // already released.
    sys::AtomicStore(running, uint8_t(0));
}
