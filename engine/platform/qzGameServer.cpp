#include "engine/platform/qzGameServer.h"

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

namespace {

constexpr const char kNotFoundReply[] =
    "HTTP/1.0 404 OK\r\nContent-Type: text/plain\r\n\r\n404 Page Not Found\r\n";
constexpr const char kErrorReply[] =
    "HTTP/1.0 505 OK\r\nContent-Type: text/plain\r\n\r\n505 Internal Server Error\r\n";
constexpr const char kTestPage[] =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nHello from qzEngine!<form method=\"POST\"><textarea "
    "name=\"data\"></textarea><input type=\"submit\"></form>\r\n";

ServerPlayerRecord* g_players = nullptr;
uint8_t g_kill = 0;
std::mutex g_settingsLock;
GameServerSettings g_settings;
std::mutex g_logLock;
std::deque<std::string> g_log;

void WriteText(ByteWriter* writer, const char* text) {
    writer->Write(text, std::strlen(text));
}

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

void KillHandler(const ServerRequest&, ByteWriter*) {
    SetServerKillFlag(true);
}

// Sends what the writer holds on the client socket; a failed send is not the server's concern. The
// pieces of one reply go out together when the connection's sending side is shut after it.
void SendFlush(ByteWriter* writer, void* socket) {
    sys::net::Send(int(reinterpret_cast<intptr_t>(socket)), writer->start, writer->Buffered(), true);
}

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
    std::lock_guard<std::mutex> hold(g_settingsLock);
    g_settings = settings;
}

GameServerSettings GetGameServerSettings() {
    std::lock_guard<std::mutex> hold(g_settingsLock);
    return g_settings;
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
        for (uint32_t w = 0; w < 7; ++w) table[id].state[w] = ReadWord(request.bodyStart + 4 + 4 * w);
    } else {
        ServerLog("Unable to update player: %u, was not marked active!\n", id);
        ServerLog("Player %u tried to retrieve world state, but was not registered!\n", id);
        return;
    }
    uint32_t others = 0;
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

bool qzGameServer::AddRoute(const char* path, ServerHandler handler) {
    if (!path || !handler) return false;
    sys::Lock hold(lock);
    if (routeHashes.count >= kMaxRoutes) {
        qzPrintf("qzGameServer : no room for the route %s\n", path);
        return false;
    }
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

qzGameServer::Scan qzGameServer::ScanRequest(const uint8_t* data, size_t size) {
    size_t i = 0;
    // 0 matched, 1 the bytes end inside it, 2 a byte differs.
    auto literal = [&](const char* text) {
        for (; *text; ++text, ++i) {
            if (i >= size) return 1;
            if (data[i] != uint8_t(*text)) return 2;
        }
        return 0;
    };
    auto blanks = [&] {
        while (i < size && IsBlank(data[i])) ++i;
    };
    auto step = [](int r) { return r == 1 ? kScan_NeedMore : kScan_Malformed; };

    if (int r = literal("POST")) return step(r);
    blanks();
    const size_t path = i;
    while (i < size && !IsBlank(data[i])) ++i;
    if (i >= size) return kScan_NeedMore;
    if (i == path) return kScan_Malformed;
    blanks();
    if (int r = literal("HTTP/1.")) return step(r);
    if (i >= size) return kScan_NeedMore;
    if (data[i] != '0' && data[i] != '1') return kScan_Malformed;
    ++i;
    blanks();
    if (int r = literal("Content-Type:")) return step(r);
    blanks();
    if (int r = literal("application/x-www-form-urlencoded")) return step(r);
    blanks();
    if (int r = literal("Content-Length:")) return step(r);
    blanks();
    if (i >= size) return kScan_NeedMore;
    if (!std::isdigit(data[i])) return kScan_Malformed;
    uint64_t length = 0;
    while (i < size && std::isdigit(data[i])) {
        length = length * 10 + uint64_t(data[i++] - '0');
        if (length > kMaxRequest) return kScan_Malformed;
    }
    if (i >= size) return kScan_NeedMore;
    for (; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, "\r\n\r\n", 4) == 0)
            return size - (i + 4) >= length ? kScan_Complete : kScan_NeedMore;
    }
    return kScan_NeedMore;
}

void qzGameServer::Respond(uint8_t* text, size_t size, bool malformed, ByteWriter* writer, const char* peer) {
    uint32_t hash = 0;
    ServerRequest request{nullptr, nullptr, 0};
    if (!malformed) malformed = size < 9 || std::memcmp(text, "POST", 4) != 0;
    if (!malformed) {
        size_t i = 4;
        while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t path = i;
        while (i < size && text[i] != ' ' && text[i] != '\t' && text[i] != '?') ++i;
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

void qzGameServer::Serve(int client, uint32_t peer) {
    sys::net::SetTimeouts(client, m_settings.timeoutMs, m_settings.timeoutMs);
    // The first 1 MiB is kept from one connection to the next; more is given back after the request.
    if (!m_buffer) {
        m_buffer = static_cast<uint8_t*>(std::malloc(kBufferStep));
        m_capacity = m_buffer ? kBufferStep : 0;
    }
    uint8_t* buffer = m_buffer;
    size_t capacity = m_capacity;
    size_t size = 0;
    bool malformed = buffer == nullptr;
    while (!malformed) {
        if (capacity - size < kPieceSize + 1) {
            auto* grown = static_cast<uint8_t*>(std::realloc(buffer, capacity + kBufferStep));
            if (!grown) {
                malformed = true;
                break;
            }
            buffer = grown;
            capacity += kBufferStep;
        }
        const int64_t n = sys::net::Receive(client, buffer + size, kPieceSize);
        // An error or a silent peer past the time-out spoils the request; a close ends it.
        if (n < 0) malformed = true;
        if (n <= 0) break;
        size += size_t(n);
        if (size > kMaxRequest) malformed = true;
        const Scan scan = malformed ? kScan_Malformed : ScanRequest(buffer, size);
        if (scan == kScan_Malformed) malformed = true;
        if (scan != kScan_NeedMore) break;
    }
    uint8_t reply[kPieceSize];
    ByteWriter writer(reply, sizeof reply, &SendFlush, reinterpret_cast<void*>(intptr_t(client)));
    const std::string from = sys::net::AddressText(peer);
    if (buffer) {
        buffer[size] = 0;
        Respond(buffer, size, malformed, &writer, from.c_str());
    } else {
        uint8_t empty[1] = {0};
        Respond(empty, 0, true, &writer, from.c_str());
    }
    if (buffer && capacity > kBufferStep) {
        std::free(buffer);
        buffer = static_cast<uint8_t*>(std::malloc(kBufferStep));
        capacity = buffer ? kBufferStep : 0;
    }
    m_buffer = buffer;
    m_capacity = capacity;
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
        Serve(client, peer);
        sys::net::ShutdownSend(client);
        sys::net::Close(client);
    }
    sys::net::Close(listening);
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    sys::AtomicStore(m_listeningPort, uint16_t(0));
    sys::AtomicStore(running, uint8_t(0));
}
