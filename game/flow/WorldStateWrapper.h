// The handheld state object of a level: owns its world and forwards the state's calls to it.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/GameStateObject.h"
#include "game/flow/StandardWorld.h"

class WorldStateWrapper : public GameStateObject {
public:
    explicit WorldStateWrapper(uint32_t area) : m_world(std::make_unique<StandardWorld>(area)) {}
    bool Update() override {
        m_world->Update();
        return true;
    }
    void PreFrame() override { m_world->Slot2(); }
    void Slot3() override { m_world->Slot3(); }

    StandardWorld& World() { return *m_world; }

private:
    std::unique_ptr<StandardWorld> m_world;
};
