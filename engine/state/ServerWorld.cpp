#include "engine/state/ServerWorld.h"

#include <cstring>
#include <new>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzTaskPool.h"
#include "engine/platform/HttpPost.h"
#include "engine/render/qzRenderLayer.h"
#include "sys/os/os.h"

namespace {

void SetSceneClear(uint32_t colour) {
    if (qzRenderLayer* scene = qzRenderLayer::FromBit(qzRenderLayer::kBit_Scene)) {
        scene->flags |= qzRenderLayer::kFlag_ClearColor;
        scene->clearColor = colour;
    }
}

} // namespace

ServerWorld::ServerWorld() {
    std::memset(players, 0xFF, sizeof players);
    SetServerPlayerTable(players);
}

ServerWorld::ServerWorld(const uint8_t* stateData) : qzWorld(stateData) {
    std::memset(players, 0xFF, sizeof players);
    SetServerPlayerTable(players);
}

ServerWorld::~ServerWorld() {
    if (server) {
        // The flag stops a server between accepts even when the post below reaches nobody (or someone
        // else on the port), and the wake-up ends a request a client is still sending.
        server->Stop();
        const GameServerSettings settings = GetGameServerSettings();
        const uint16_t port = server->ListeningPort() ? server->ListeningPort() : server->port;
        static const char kDummy[] = "dummyData";
        const auto* body = reinterpret_cast<const uint8_t*>(kDummy);
        HttpPost(settings.bindAddress.c_str(), port, "/kill", body, body + sizeof kDummy - 1, nullptr,
                 nullptr);
    }
    SetSceneClear(0);
    while (server && sys::AtomicLoad(server->running)) sys::YieldThread();
    if (ServerPlayerTable() == players) SetServerPlayerTable(nullptr);
    if (server) server->Release();
    server = nullptr;
}

void ServerWorld::OnEnter() {
    SetSceneClear(kClearColor);
    qzTaskPool* pool = qzEngineServices::TaskPool();
    if (!pool) {
        qzPrintf("ServerWorld : no task pool to run the game server on\n");
        return;
    }
    server = new (std::nothrow) qzGameServer();
    if (!server) return;
    server->AddRoute("/RegisterPlayer", &RegisterPlayerHandler);
    server->AddRoute("/UnregisterPlayer", &UnregisterPlayerHandler);
    server->AddRoute("/UpdatePlayers", &UpdatePlayersHandler);
    // The pool holds a reference of its own while the server runs.
    server->AddRef();
    pool->Post(server);
}

void ServerWorld::UpdateState() {
    qzWorld::UpdateState();
    FreeServerLog();
}
