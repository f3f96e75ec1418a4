// Feeds arbitrary bytes to the game server as one connection's request, in 512-byte pieces as the
// socket would give them: the scan must never read outside what has arrived, a malformed request must
// get exactly the 505 reply, and the routes must cope with any body.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/platform/qzGameServer.h"

namespace {

const char kError[] = "HTTP/1.0 505 OK\r\nContent-Type: text/plain\r\n\r\n505 Internal Server Error\r\n";

void Collect(ByteWriter* writer, void* user) {
    static_cast<std::string*>(user)->append(reinterpret_cast<char*>(writer->start), writer->Buffered());
}

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static ServerPlayerRecord players[kServerMaxPlayers];
    static qzGameServer* server = [] {
        qzSetPrintHook(&Quiet);
        auto* s = new qzGameServer();
        s->AddRoute("/RegisterPlayer", &RegisterPlayerHandler);
        s->AddRoute("/UnregisterPlayer", &UnregisterPlayerHandler);
        s->AddRoute("/UpdatePlayers", &UpdatePlayersHandler);
        return s;
    }();
    // Registrations from earlier inputs stay: a full table is worth reaching too, now and then.
    if (size && data[0] == 0xFF) std::memset(players, 0xFF, sizeof players);
    SetServerPlayerTable(players);

    // Pieces arrive into exact-size copies, so the address sanitizer sees any read past them.
    size_t received = 0;
    bool malformed = false;
    while (received < size) {
        received += std::min(qzGameServer::kPieceSize, size - received);
        std::vector<uint8_t> sofar(data, data + received);
        const qzGameServer::Scan scan = qzGameServer::ScanRequest(sofar.data(), sofar.size());
        if (scan == qzGameServer::kScan_Malformed) malformed = true;
        if (scan != qzGameServer::kScan_NeedMore) break;
    }
    std::vector<uint8_t> text(data, data + received);
    text.push_back(0);
    std::string reply;
    uint8_t buffer[qzGameServer::kPieceSize];
    ByteWriter writer(buffer, sizeof buffer, &Collect, &reply);
    server->Respond(text.data(), received, malformed, &writer, "127.0.0.1");
    if (malformed && reply != kError) std::abort();
    if (writer.Buffered() != 0) std::abort();
    FreeServerLog();
    SetServerKillFlag(false);
    return 0;
}
