// The game's two factories: the state manager's creation callback, which makes the state object of a
// state kind (the engine's states, and the game's main and movie states), and the typed factory that
// makes objects from a type hash (the engine's classes first, then the game's worlds). Both are
// installed before main wherever this file is part of the program.
#pragma once

#include <cstdint>

class qzGameObject;
class qzObject;
class qzWorld;

// The state object of a kind with its 64 bytes of state data: kinds 8 (TestWorld) and 9
// (MovieWorld) here, the rest as the engine makes them; kind 4 also makes the first player's input
// map the game's current one. None for a kind without a state (1, 6, above 10) or a failed allocation.
qzWorld* CreateGameStateByKind(uint32_t kind, const uint8_t* stateData);

// The object of a type hash: whatever the engine's factory makes, else the game's main or movie state
// (built, then initialised with the descriptor under the parent). None for any other hash.
qzObject* CreateObjectByTypeHash(uint32_t typeHash, const void* descriptor, qzGameObject* parent);

// Installs both, and the game tick's makers of the world and menu states (done before main; harmless
// again).
void InstallGameStateFactories();
