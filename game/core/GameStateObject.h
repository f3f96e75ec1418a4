// The object of the current handheld game state: a menu engine, the developer menu or a world. One
// exists at a time; the game tick deletes the old one before it creates the next.
#pragma once

class GameStateObject {
public:
    virtual ~GameStateObject() = default;
    // Once per game tick; true while the state runs.
    virtual bool Update() = 0;
    // Before the tick, once per host frame.
    virtual void PreFrame() {}
    virtual void Slot3() {}
    virtual void Slot4() {}
    virtual void Slot5() {}
};
