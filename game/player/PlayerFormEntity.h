// What the heroine's four forms share above the game entity: the host through which they ask the form
// manager and the level, and the buttons they read each frame.
#pragma once

#include <cstdint>
#include <memory>

#include "game/player/HumanFormHost.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"

class PlayerFormEntity : public GameEntity {
public:
    using GameEntity::GameEntity;

    HumanFormHost* host = nullptr;
    // A host she owns (the one the form factory gives her), else none.
    std::unique_ptr<HumanFormHost> ownedHost;
    // The buttons she reads this frame (the game tick's held and newly pressed masks unless a test sets
    // them); the jump is the jump action's bit.
    uint16_t heldButtons = 0;
    uint16_t pressedButtons = 0;
    bool readsGameTick = true;

protected:
    HumanFormHost& Host() const { return host ? *host : HumanFormHost::None(); }
    bool Held(uint16_t mask) const { return (heldButtons & mask) != 0; }
    bool Pressed(uint16_t mask) const { return (pressedButtons & mask) != 0; }
    bool FacingLeft() const { return (flags & kFlag_FlipX) != 0; }
    void Go(uint8_t next) {
        state = next;
        forceEnter = 0;
    }
    // The water's splash as she enters it at entrySpeed: drops both ways, more and higher for a fast
    // entry.
    void Splash(Fixed entrySpeed);
    // This frame's buttons, unless a test has set them.
    void ReadButtons() {
        if (!readsGameTick) return;
        heldButtons = GameTick::Get().held;
        pressedButtons = GameTick::Get().newlyPressed;
    }
};
