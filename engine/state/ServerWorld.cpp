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
        // The flag stops a server between accepts, and the wake-up ends a request a client is still
        // sending. The post goes only to a port this server listens on: one that could not listen
        // would reach whatever else holds the port.
        server->Stop();
        if (const uint16_t port = server->ListeningPort()) {
            const GameServerSettings settings = GetGameServerSettings();
            static const char kDummy[] = "dummyData";
            const auto* body = reinterpret_cast<const uint8_t*>(kDummy);
            HttpPost(settings.bindAddress.c_str(), port, "/kill", body, body + sizeof kDummy - 1, nullptr,
                     nullptr);
        }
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
