// Feeds arbitrary bytes to the game server as one connection's request, in 512-byte pieces as the
// socket would give them: the scan must never read outside what has arrived and must look at each byte
// once, a malformed request must get exactly the 505 reply (a head or path too long its refusal), and
// the routes must cope with any body.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/platform/qzGameServer.h"

namespace {

const char kError[] = "HTTP/1.0 505 OK\r\nContent-Type: text/plain\r\n\r\n505 Internal Server Error\r\n";
const char kHeadTooLarge[] = "HTTP/1.0 431 ";
const char kPathTooLong[] = "HTTP/1.0 414 ";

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
    qzGameServer::Scanner scanner;
    qzGameServer::Scan scan = qzGameServer::kScan_NeedMore;
    while (received < size && scan == qzGameServer::kScan_NeedMore) {
        received += std::min(qzGameServer::kPieceSize, size - received);
        std::vector<uint8_t> sofar(data, data + received);
        scan = scanner.Feed(sofar.data(), sofar.size());
        if (scanner.Scanned() > received) std::abort();
    }
    if (scan == qzGameServer::kScan_HeadTooLarge && scanner.Scanned() != qzGameServer::kMaxHead) std::abort();
    std::vector<uint8_t> text(data, data + received);
    text.push_back(0);
    std::string reply;
    uint8_t buffer[qzGameServer::kPieceSize];
    ByteWriter writer(buffer, sizeof buffer, &Collect, &reply);
    server->Respond(text.data(), received, scan, &writer, "127.0.0.1");
    if (scan == qzGameServer::kScan_Malformed && reply != kError) std::abort();
    if (scan == qzGameServer::kScan_HeadTooLarge && reply.rfind(kHeadTooLarge, 0) != 0) std::abort();
    if (scan == qzGameServer::kScan_PathTooLong && reply.rfind(kPathTooLong, 0) != 0) std::abort();
    if (writer.Buffered() != 0) std::abort();
    FreeServerLog();
    SetServerKillFlag(false);
    return 0;
}
