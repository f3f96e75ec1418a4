// The development server's state: while it is current, the game server runs on the task pool and the
// screen stays black. It owns the player table the server's routes work on. Leaving it stops the
// server and waits until the server has ended.
#pragma once

#include <cstdint>

#include "engine/object/qzWorld.h"
#include "engine/platform/qzGameServer.h"

class ServerWorld : public qzWorld {
    QZ_OBJECT_CLASS(ServerWorld, qzWorld, qzClassId::ServerWorld)

public:
    static constexpr uint32_t kClearColor = 0xff000000u;

    // Every player record free; the world becomes the current server world.
    ServerWorld();
    explicit ServerWorld(const uint8_t* stateData);
    // Kills the server (the kill flag and a wake-up of the connection it serves, then a "/kill" post to
    // the port it listens on, none when it could not listen), keeps the scene clearing to colour 0,
    // waits for the server to end and drops its reference.
    ~ServerWorld() override;

    // The scene clears to opaque black; the server gets the player routes and goes to the task pool.
    void OnEnter() override;
    // The world's update, then the server log entries queued so far are freed.
    void UpdateState() override;

    qzGameServer* server = nullptr;
    ServerPlayerRecord players[kServerMaxPlayers];
};
