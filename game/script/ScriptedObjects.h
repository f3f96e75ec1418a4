#pragma once

// Makes the objects that exist only for level scripts to command known to the level's entity factory
// (the camera box, the boss-clear toss) and to the script machine (the script bubble).
class ScriptedObjects {
public:
    // main and the tests that load scripted levels call it.
    static void Install();
    // Forgets them again: their records then make nothing.
    static void Uninstall();
};
