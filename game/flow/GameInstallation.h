// What the program installs before it runs: the game's factories, makers, screens, level classes and
// hooks that the lower folders read, and the game's callbacks in the engine object. main calls these
// and nothing else installs them, so a test that calls them sees the program's own wiring.
#pragma once

class qzEngine;

// Everything the game installs before the platform starts; the log goes to standard error.
void InstallGame();
// The engine's init, frame and shutdown callbacks and its fixed step of 1/60 s.
void InstallGameCallbacks(qzEngine& engine);
