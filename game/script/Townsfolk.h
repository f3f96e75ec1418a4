#pragma once

// Makes the townsfolk (the standing and the wandering kinds) and the antagonist known to the level's
// entity factory.
class Townsfolk {
public:
    static void Install();
    static void Uninstall();
};
