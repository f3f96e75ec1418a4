// The object of the current handheld game state: a menu screen, the developer menu or a world. One
// exists at a time; the game tick deletes the old one before it creates the next.
#pragma once

class HandheldState {
public:
    virtual ~HandheldState() = default;
    // Once per game tick.
    virtual void Update() = 0;
    virtual void Slot2() {}
    virtual void Slot3() {}
    virtual void Slot4() {}
};
